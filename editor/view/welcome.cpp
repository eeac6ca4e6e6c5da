/*
 * Builds the welcome lines from the user's recent files and paints them top to bottom, dim or
 * white, 22 units apart, while nothing is open.
 */
#include "welcome.h"

#include "app/editor.h"
#include "core/document_choices.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/userfiles.h"
#include "core/welcome.h"

#include "core/document.h"
#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/info.h"

void DrawWelcome(QCanvas *cv)
{
    // A session whose document has an empty path counts as nothing open, so the text still shows.
    if (!cv || editor.model || (editor.session && *editor.session->Document().GetPath()))
        return;
    RecentFiles recent;
    if (const QInfo *user = editor.settings.User())
        recent.Read(*user);
    const std::vector<WelcomeLine> lines = WelcomeText(recent.Files(), FileIsThere);
    if (qapp && qapp->GetArialFont())
        cv->SetFont(qapp->GetArialFont());
    int y = 70;
    for (const WelcomeLine &line : lines) {
        if (line.dim)
            cv->SetColor(150, 150, 170, 255);
        else
            cv->SetColor(255, 255, 255, 255);
        cv->Text(line.text.c_str(), 20, y);
        y += 22;
    }
}
