// Crash safety of the edit session: every document step the session makes (an edit, an undo, a
// redo, a reload, a recovered step) is appended to the journal of the document's file (see
// journal.h), flushed at once. The journals live in one folder (the user's settings folder), each
// named after its shader file's absolute path. A journal is started by the first step after an
// open or a save, its header naming the file's text as last read or saved; it is removed by a
// clean save, by a step that leaves nothing changed against the file, when another file is
// opened, and at a successful exit. No window here: the session calls it after each step.
#ifndef LACQUER_SESSION_JOURNAL_H
#define LACQUER_SESSION_JOURNAL_H

#include "journal.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class ShaderDocument;

class SessionJournal
{
public:
    // folder: where the journals live; empty: nothing is journaled (pictures, no settings folder).
    explicit SessionJournal(const std::string &folder);

    bool Enabled() const { return !folder.empty(); }
    // The journal file of a shader file (as the document names it); empty without a folder.
    std::string PathFor(const std::string &shaderFile) const;

    // A file became the document: the previous document's journal goes (its changes were saved
    // or given up before it was closed).
    void Opened(const ShaderDocument &doc);
    // After a step of the document: appends the shaders it changed, or removes the journal when
    // nothing is changed against the file any more. newText: the step read the file again, so
    // the journal starts over from the file's new text.
    void Stepped(const ShaderDocument &doc, const char *what, bool newText);
    // After a save, whether it worked or not: a clean document needs no journal.
    void Saved(const ShaderDocument &doc);
    // The journal file found at the document's start was recovered into it: the next step
    // replaces it, and Discard removes it. Any other file found where a journal is to start is
    // set aside (renamed) with a warning, never overwritten.
    void ReplaceFound(const std::string &journalPath);
    // Removes the document's journal: its changes were given up or the program ends normally.
    void Discard();

    bool IsWriting() const { return journal.IsOpen(); }
    // The time written into the journal, in seconds since 1970 (the system's clock by default).
    void SetClock(const std::function<int64_t()> &clock) { now = clock; }

private:
    SessionJournal(const SessionJournal &) = delete;
    SessionJournal &operator=(const SessionJournal &) = delete;

    bool Start(const ShaderDocument &doc, std::string &error);
    // Keeps `changed` up to date after a step: between an open, a save and a reading of the file,
    // only the shaders a step changed can have come to differ from the file or back.
    void Track(const ShaderDocument &doc, bool newText);
    // The bytes of the step without the shaders the journal cannot write, each said once; false
    // when none is left.
    bool StepBytes(JournalStep step, std::string &bytes);

    std::string folder;
    EditJournal journal;
    std::string own;              // the journal file this session made, while it may still be on disk
    std::string found;            // a journal recovered into the document, to be replaced
    std::vector<int> changed;     // the shaders that differ from the file, sorted
    bool counted = false;         // changed is known (else it is counted again at the next step)
    bool restart = false;         // the journal missed a step: the next one starts it over
    bool warned = false;          // a failure to write was said (once, until writing works again)
    std::set<std::string> unsafe; // the groups said to be left out of the journal
    std::function<int64_t()> now;
};

#endif
