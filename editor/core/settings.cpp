/*
 * Keeps two settings trees that differ in how they relate to their files. The mod's text is read
 * into memory and parsed into a tree that has no file, so nothing can flow back to it; the user's
 * tree is built on its file and writes its changes when deleted. Load frees the old trees, reads
 * both and derives the rectangles, while LoadMod swaps the mod's tree alone.
 */
#include "settings.h"

#include "userfiles.h"

#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/savefile.h"

#include <cstdlib>
#include <filesystem>

const char *const SETTINGS_FILE = "lacquer.ini";

namespace {

// The user's settings tree on its file; the file is made (empty) when missing, so that the file
// dialog, which saves what it remembers at once, has a place to write to.
QInfo *OpenUserSettings(const std::string &file)
{
    if (file.empty())
        return new QInfo();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::path(file), ec)) {
        // Errors land in ec instead of being thrown and are not looked at here: a folder that
        // could not be made shows up as the failed save below, which falls back to a tree in
        // memory.
        fs::create_directories(fs::path(file).parent_path(), ec);
        if (!QSaveFile(file.c_str(), "", 0)) {
            QWarn("Can't make the settings file '%s'; settings are not kept this time", file.c_str());
            return new QInfo();
        }
    }
    return new QInfo(file.c_str());
}

} // namespace

QInfo *EditorSettingsFiles::ReadMod(const std::string &file)
{
    QInfo *tree = new QInfo();
    std::string text;
    if (!file.empty() && !QReadFile(file.c_str(), text))
        QWarn("Can't read the settings '%s'", file.c_str());
    tree->ReadMemory(text.data(), text.size());
    return tree;
}

void EditorSettingsFiles::Load(const std::string &modPath, const std::string &userPath)
{
    // Must come first: the pointers are overwritten below, and the old user tree is written back
    // only when it is deleted.
    Free();
    mod = ReadMod(modPath);
    modFile = modPath;
    user = OpenUserSettings(userPath);
    userFile = userPath;
    rootRect = QRect(0, 0, mod->GetInt("resolution.width", 640), mod->GetInt("resolution.height", 480));
    viewRect = QRect(16, 32, mod->GetInt("view.width", 512), mod->GetInt("view.height", 512));
}

void EditorSettingsFiles::LoadMod(const std::string &modPath)
{
    // Pointers taken from Mod() earlier dangle after this, so callers must fetch the tree again.
    delete mod;
    mod = ReadMod(modPath);
    modFile = modPath;
}

std::string EditorUserSettingsPath()
{
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    return UserSettingsFile([](const char *name) { return (const char *)getenv(name); }, windows);
}

void EditorSettingsFiles::Free()
{
    delete mod;
    mod = nullptr;
    // Written through its file's atomic save when changed.
    delete user;
    user = nullptr;
    modFile.clear();
    userFile.clear();
}

std::string EditorSettingsFiles::UserFolder() const
{
    return userFile.empty() ? std::string() : std::filesystem::path(userFile).parent_path().string();
}

float EditorSettingsFiles::ModelSize() const
{
    return mod ? mod->GetFloat("prefs.size", 4.0f) : 4.0f;
}

void EditorSettingsFiles::SetStartRects(const QRect &root, const QRect &view)
{
    rootRect = root;
    viewRect = view;
}
