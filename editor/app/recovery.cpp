/*
 * Gives the session a journal in the user's settings folder and, once a document is open, decides
 * what becomes of a journal left behind for the same file. The search is given the document's
 * text, so it has to run after the file is read. A leftover that is unusable or holds no step is
 * settled without a question; the others wait for the user's answer.
 */
#include "recovery.h"

#include "commands.h"
#include "editor.h"

#include "core/recovery.h"
#include "core/session.h"
#include "core/session_journal.h"
#include "core/settings.h"
#include "ui/recover_dialog.h"

#include "vireo/log.h"
#include "vireo/pathname.h"

#include <cstdio>

void EditorStartJournal(EditSession &session)
{
    // On a second call the session may still hold the journal freed here, so nothing may use it
    // before SetJournal replaces it.
    delete editor.journal;
    editor.journal = new SessionJournal(editor.settings.UserFolder());
    session.SetJournal(editor.journal);
}

void EditorOfferRecovery(EditSession &session)
{
    SessionJournal *j = session.GetJournal();
    const ShaderDocument &doc = session.Document();
    if (!j || !j->Enabled() || !*doc.GetPath())
        return;
    const char *file = doc.GetPath();
    const FoundJournal found = FindJournal(j->PathFor(file), QAbsolutePath(file), doc.GetText());
    if (found.state == FoundJournal::NONE)
        return;
    if (found.state == FoundJournal::UNUSABLE) {
        PutJournalAside(found.path, file, "can't be used (" + found.problem + ")");
        return;
    }
    if (found.Steps() == 0) {
        // Ended before its first change was whole: nothing in it to give back.
        if (found.complete)
            std::remove(found.path.c_str());
        else
            PutJournalAside(found.path, file, "is damaged before its first change");
        return;
    }
    // Asked over the car as its file has it, drawn once: the view has shown nothing yet at start.
    EditorRedrawView();
    switch (AskRecoverChanges(RecoveryQuestion(found, file), RecoveryNotes(found))) {
    case RECOVER_CHANGES: {
        j->ReplaceFound(found.path);
        std::string problems;
        const int applied = session.Recover(found.contents.steps, problems);
        const std::string recovered = "Recovered " + ChangesText(applied) + " to " + file;
        if (!found.complete)
            QWarn("%s; the rest of its journal is damaged", recovered.c_str());
        if (!problems.empty())
            QWarn("Recovering %s: %s", file, problems.c_str());
        // A complete journal whose steps met problems gets only the warning above, without the
        // number of changes; the status line is kept for a recovery with neither trouble.
        if (found.complete && problems.empty())
            session.Status(recovered);
        break;
    }
    case DISCARD_CHANGES:
        std::remove(found.path.c_str());
        session.Status(std::string("Discarded the unsaved changes to ") + file);
        break;
    case RECOVER_LATER:
        // Kept: the first change made now sets it aside.
        break;
    }
}
