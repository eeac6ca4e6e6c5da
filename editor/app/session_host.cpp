/*
 * Passes what the session reports on to the editor's title bar, status line, recent files and GL
 * context. Construction registers the object as host and listener and then starts the journal;
 * destruction takes both registrations back, so the session has to outlive it.
 */
#include "session_host.h"

#include "editor.h"
#include "open_car.h"
#include "recovery.h"
#include "ui/statusline.h"
#include "version.h"

#include "vireo/log.h"
#include "vireo/widgets.h"

#include <string>

EditorSessionHost::EditorSessionHost(EditSession &s, QTitleBar *bar) : session(s), titleBar(bar)
{
    session.SetHost(this);
    session.AddListener(this);
    EditorStartJournal(session);
}

EditorSessionHost::~EditorSessionHost()
{
    session.RemoveListener(this);
    session.SetHost(nullptr);
}

void EditorSessionHost::PrepareGraphics()
{
    SelectViewContext();
}

void EditorSessionHost::BeginMessagesAbout(const char *file, int line)
{
    // The new scope is built before reset destroys one still open, so the two overlap for a
    // moment.
    scope.reset(new MessageFileScope(file, line));
}

void EditorSessionHost::EndMessagesAbout()
{
    scope.reset();
}

void EditorSessionHost::SessionChanged(const EditSession &s)
{
    if (!titleBar)
        return;
    const ShaderDocument &doc = s.Document();
    std::string t = LacquerTitle();
    if (*doc.GetPath())
        t += " - " + EditorDocumentName() + (doc.IsChanged() ? " *" : "");
    // Repaints the bar only when its text differs: a second edit in a row leaves " *" as it is.
    if (t != titleBar->GetTitle()) {
        QDebug("Title: %s\n", t.c_str());
        titleBar->SetTitle(t.c_str());
        titleBar->Invalidate(nullptr);
    }
}

void EditorSessionHost::SessionOpened(const char *path)
{
    // A conversion's files are the editor's own, not the user's.
    if (editor.imported.source.empty())
        EditorRecordRecentFile(path ? path : "");
}

void EditorSessionHost::SessionStatus(const char *text)
{
    ShowStatus(text);
}
