/*
 * Keeps a journal file on disk while the document differs from its saved text. Steps come in
 * through Stepped, which updates the list of changed shaders in Track, starts a journal when one
 * is needed and appends the step's bytes. Opened, Saved and Discard end the journal once its
 * changes are saved or given up. The paths own and found tell this run's journal from one handed
 * over for recovery.
 */
#include "session_journal.h"

#include "document.h"
#include "recovery.h"

#include "vireo/log.h"
#include "vireo/pathname.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

SessionJournal::SessionJournal(const std::string &dir) : folder(dir), now([] { return (int64_t)std::time(nullptr); })
{}

std::string SessionJournal::PathFor(const std::string &shaderFile) const
{
    if (folder.empty() || shaderFile.empty())
        return std::string();
    return folder + "/" + JournalFileName(QAbsolutePath(shaderFile.c_str()));
}

void SessionJournal::Opened(const ShaderDocument &)
{
    Discard();
    counted = false;
}

void SessionJournal::Saved(const ShaderDocument &doc)
{
    // The text to compare with may be new, so the next step takes the full list again.
    counted = false;
    if (!doc.IsChanged())
        Discard();
}

void SessionJournal::Track(const ShaderDocument &doc, bool newText)
{
    if (!counted || newText) {
        changed = doc.ChangedShaders();
        counted = true;
        return;
    }
    for (int i : doc.LastChanged()) {
        // The list stays sorted. With 1 and 4 listed, a changed 3 goes in before 4; if 4 then
        // matches the file again it comes out, leaving 1 and 3.
        auto at = std::lower_bound(changed.begin(), changed.end(), i);
        const bool listed = at != changed.end() && *at == i, differs = doc.ShaderChanged(i);
        if (differs && !listed)
            changed.insert(at, i);
        else if (!differs && listed)
            changed.erase(at);
    }
}

void SessionJournal::ReplaceFound(const std::string &journalPath)
{
    // Must be set before recovered steps are journaled, or Start would move that file aside.
    found = journalPath;
}

void SessionJournal::Discard()
{
    if (!own.empty())
        journal.Discard();
    own.clear();
    if (!found.empty())
        std::remove(found.c_str());
    found.clear();
    restart = false;
}

bool SessionJournal::Start(const ShaderDocument &doc, std::string &error)
{
    const std::string path = PathFor(doc.GetPath());
    std::error_code ec;
    // A journal left by another run and not recovered is the user's work: it goes aside.
    if (path != own && path != found && std::filesystem::exists(path, ec))
        PutJournalAside(path, doc.GetPath(), "was not recovered");
    JournalHeader header;
    header.document = QAbsolutePath(doc.GetPath());
    header.fileHash = JournalHash(doc.GetText());
    header.started = now();
    // Claimed before the start, so that Discard also covers a start that failed.
    own = path;
    if (path == found)
        found.clear();
    return journal.Start(path, header, error);
}

bool SessionJournal::StepBytes(JournalStep step, std::string &bytes)
{
    std::string error;
    if (JournalStepBytes(step, bytes, error))
        return true;
    // A shader the file format cannot say (no save could write it either) is left out, so that
    // the others stay safe.
    std::vector<JournalShader> kept;
    // Each shader is tried alone: of A and B with B failing, the step keeps A, and B is warned
    // about once.
    for (const JournalShader &s : step.shaders) {
        JournalStep one;
        one.shaders.push_back(s);
        if (JournalStepBytes(one, bytes, error))
            kept.push_back(s);
        else if (unsafe.insert(s.group).second)
            QWarn("Changes to %s are not kept safe from a crash: %s", s.group.c_str(), error.c_str());
    }
    step.shaders.swap(kept);
    return !step.shaders.empty() && JournalStepBytes(step, bytes, error);
}

void SessionJournal::Stepped(const ShaderDocument &doc, const char *what, bool newText)
{
    if (folder.empty() || !*doc.GetPath())
        return;
    Track(doc, newText);
    // Undoing back to the saved text leaves nothing to recover.
    if (changed.empty()) {
        Discard();
        return;
    }
    std::string error;
    bool ok = true;
    const std::vector<int> *shaders = &doc.LastChanged();
    if (!journal.IsOpen() || newText || restart) {
        // A new journal begins at the file's text: it takes every shader changed against it.
        ok = Start(doc, error);
        shaders = &changed;
    }
    std::string bytes;
    if (ok && StepBytes(doc.JournalStepOf(*shaders, what, now()), bytes))
        ok = journal.AppendBytes(bytes, error);
    // After a failure the next step starts a new journal with all changed shaders, which makes up
    // for the lost one.
    restart = !ok;
    if (ok) {
        warned = false;
    } else if (!warned) {
        QWarn("Unsaved changes are not kept safe from a crash: %s", error.c_str());
        warned = true;
    }
}
