/*
 * Reads the journal of a shader file, decides whether it can be used, and words what the user is
 * told. FindJournal fetches the bytes and hands them to ExamineJournal; the FoundJournal that
 * results feeds RecoveryQuestion and RecoveryNotes. A journal that is not wanted is renamed by
 * SetJournalAside, and PutJournalAside logs how that went.
 */
#include "recovery.h"

#include "document.h"
#include "messages.h"

#include "vireo/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

FoundJournal ExamineJournal(const std::string &bytes, const std::string &document, const std::string &text)
{
    FoundJournal f;
    f.state = FoundJournal::FOUND;
    if (!ReadJournal(bytes, f.contents)) {
        f.state = FoundJournal::UNUSABLE;
        // Copied out before the contents are emptied, so that an unusable journal keeps its reason
        // but counts no steps.
        f.problem = f.contents.problem;
        f.contents = JournalContents();
        return f;
    }
    // The paths are compared as plain text, so document must be spelled as the journal's header
    // spells it, which is an absolute path.
    if (f.contents.header.document != document) {
        // Two paths with the same file name: the journal belongs to the other.
        f.state = FoundJournal::UNUSABLE;
        f.problem = "it is the journal of " + f.contents.header.document;
        f.contents = JournalContents();
        return f;
    }
    f.complete = f.contents.complete;
    f.problem = f.contents.problem;
    f.fileChanged = f.contents.header.fileHash != JournalHash(text);
    // back() needs at least one step, so a journal without steps answers with its start time.
    f.lastTime = f.contents.steps.empty() ? f.contents.header.started : f.contents.steps.back().time;
    return f;
}

FoundJournal FindJournal(const std::string &journalPath, const std::string &document, const std::string &text)
{
    FoundJournal f;
    std::error_code ec;
    // An error while looking counts as no journal: the state stays NONE and the path empty.
    if (journalPath.empty() || !std::filesystem::exists(journalPath, ec))
        return f;
    std::string bytes, error;
    if (!ReadWholeFile(journalPath, bytes, error)) {
        f.state = FoundJournal::UNUSABLE;
        f.problem = error;
    } else {
        f = ExamineJournal(bytes, document, text);
    }
    // Set last, because ExamineJournal's result replaces the whole struct.
    f.path = journalPath;
    return f;
}

std::string SetJournalAside(const std::string &path, std::string &error)
{
    std::error_code ec;
    for (int n = 1; n < 1000; n++) {
        // Tries .aside, .aside2, .aside3 and on up to .aside999; taken names are passed over,
        // since a rename could replace the journal kept there.
        const std::string aside = path + ".aside" + (n > 1 ? std::to_string(n) : "");
        if (std::filesystem::exists(aside, ec))
            continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            error = "can't rename " + path + ": " + strerror(errno);
            return std::string();
        }
        return aside;
    }
    error = "can't rename " + path + ": every name beside it is taken";
    return std::string();
}

void PutJournalAside(const std::string &path, const std::string &file, const std::string &why)
{
    std::string error;
    const std::string aside = SetJournalAside(path, error);
    if (aside.empty())
        QWarn("The journal of %s %s, and %s", file.c_str(), why.c_str(), error.c_str());
    else
        QWarn("The journal of %s %s; it is kept as %s", file.c_str(), why.c_str(), aside.c_str());
}

std::string ChangesText(int count)
{
    return std::to_string(count) + (count == 1 ? " change" : " changes");
}

std::string RecoveryQuestion(const FoundJournal &found, const std::string &file)
{
    const int n = found.Steps();
    return "Recover " + std::to_string(n) + (n == 1 ? " unsaved change" : " unsaved changes") + " to " + file +
           " from " + LocalTimeText(found.lastTime) + "?";
}

std::vector<std::string> RecoveryNotes(const FoundJournal &found)
{
    std::vector<std::string> notes;
    if (found.fileChanged)
        notes.push_back("The file changed on disk since: the changes are applied to it as a reload would.");
    if (!found.complete)
        notes.push_back("The journal is damaged after its first " +
                        (found.Steps() == 1 ? std::string("change") : ChangesText(found.Steps())) +
                        "; what follows cannot be recovered.");
    return notes;
}
