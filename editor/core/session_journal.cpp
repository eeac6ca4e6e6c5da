#include "session_journal.h"

#include "document.h"
#include "recovery.h"

#include "vireo/log.h"
#include "vireo/pathname.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

SessionJournal::SessionJournal(const std::string &dir)
    : folder(dir), now([] { return (int64_t)std::time(nullptr); })
{
}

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
        auto at = std::lower_bound(changed.begin(), changed.end(), i);
        const bool listed = at != changed.end() && *at == i;
        if (doc.ShaderChanged(i) && !listed)
            changed.insert(at, i);
        else if (!doc.ShaderChanged(i) && listed)
            changed.erase(at);
    }
}

void SessionJournal::ReplaceFound(const std::string &journalPath)
{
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
    if (path != own && path != found && std::filesystem::exists(path, ec)) {
        std::string why;
        const std::string aside = SetJournalAside(path, why);
        if (aside.empty())
            QWarn("An earlier journal of %s was not recovered and %s", doc.GetPath(), why.c_str());
        else
            QWarn("An earlier journal of %s was not recovered; it is kept as %s", doc.GetPath(), aside.c_str());
    }
    JournalHeader header;
    header.document = QAbsolutePath(doc.GetPath());
    header.fileHash = JournalHash(doc.GetText());
    header.started = now();
    own = path;
    if (path == found)
        found.clear();
    return journal.Start(path, header, error);
}

void SessionJournal::Stepped(const ShaderDocument &doc, const char *what, bool newText)
{
    if (folder.empty() || !*doc.GetPath())
        return;
    Track(doc, newText);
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
    ok = ok && journal.Append(doc.JournalStepOf(*shaders, what, now()), error);
    restart = !ok;
    if (ok) {
        warned = false;
    } else if (!warned) {
        QWarn("Unsaved changes are not kept safe from a crash: %s", error.c_str());
        warned = true;
    }
}
