// Finding what a crash left: the journal of a shader file (see session_journal.h) read back and
// judged against the file as it is now, and the words the editor asks the user with. No window
// here: the program shows the question and applies the steps through the session.
#ifndef LACQUER_RECOVERY_H
#define LACQUER_RECOVERY_H

#include "journal.h"

#include <cstdint>
#include <string>
#include <vector>

struct FoundJournal
{
    enum State
    {
        NONE,     // no journal: nothing to recover
        FOUND,    // a journal of the file (perhaps damaged: see complete)
        UNUSABLE, // a file that cannot be read, is no journal, or is another file's journal
    };
    State state = NONE;
    std::string path; // the journal file
    JournalContents contents;
    int64_t lastTime = 0;     // when the last step was made (the start without steps)
    bool fileChanged = false; // the shader file's text differs from the one the journal began on
    // False when the journal ends in damage (a cut, a changed byte): its steps before are kept.
    bool complete = true;
    // Why it is damaged (FOUND) or cannot be used (UNUSABLE); empty otherwise.
    std::string problem;

    int Steps() const { return (int)contents.steps.size(); }
};

// Judges a journal's bytes as the journal of the shader file `document` (its absolute path),
// whose text is now `text`.
FoundJournal ExamineJournal(const std::string &bytes, const std::string &document, const std::string &text);
// Reads the journal file at journalPath, when there is one, and judges it as ExamineJournal does.
FoundJournal FindJournal(const std::string &journalPath, const std::string &document, const std::string &text);

// Renames a journal that is not to be used out of the way, never deleting it: "<path>.aside",
// else "<path>.aside2" and on. Answers the new path; empty with the reason in error when it
// cannot be renamed.
std::string SetJournalAside(const std::string &path, std::string &error);
// Sets the journal of `file` aside as SetJournalAside does and warns "The journal of <file> <why>;
// it is kept as <new path>" (or why it could not be renamed).
void PutJournalAside(const std::string &path, const std::string &file, const std::string &why);

// "1 change", "3 changes".
std::string ChangesText(int count);

// The question about a journal found for `file` (as the document names it): "Recover 3 unsaved
// changes to models/edit.shd from 2026-12-18 14:03?"
std::string RecoveryQuestion(const FoundJournal &found, const std::string &file);
// What the user should know before answering: the file changed on disk since, the journal is
// damaged. One line each; none when there is nothing to add.
std::vector<std::string> RecoveryNotes(const FoundJournal &found);

#endif
