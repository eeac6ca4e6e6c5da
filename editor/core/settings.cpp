#include "settings.h"

#include "userfiles.h"

#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/savefile.h"

#include <cstdlib>
#include <filesystem>

const char *const SETTINGS_FILE = "lacquer.ini";

static QInfo *settings = nullptr;
static QInfo *userSettings = nullptr;
static std::string settingsFile;
static std::string userSettingsFile;
static QRect rootRect(0, 0, 640, 480);
static QRect viewRect(16, 32, 512, 512);

// The user's settings tree on its file; the file is made (empty) when missing, so that the file
// dialog, which saves what it remembers at once, has a place to write to.
static QInfo *OpenUserSettings(const std::string &file)
{
    if (file.empty())
        return new QInfo();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::path(file), ec)) {
        fs::create_directories(fs::path(file).parent_path(), ec);
        if (!QSaveFile(file.c_str(), "", 0)) {
            QWarn("Can't make the settings file '%s'; settings are not kept this time", file.c_str());
            return new QInfo();
        }
    }
    return new QInfo(file.c_str());
}

void EditorLoadSettings(const std::string &modFile, const std::string &userFile)
{
    EditorFreeSettings();
    // The mod's file is read into a tree without a file, which is never written.
    settings = new QInfo();
    settingsFile = modFile;
    std::string text;
    if (!modFile.empty() && !QReadFile(modFile.c_str(), text))
        QWarn("Can't read the settings '%s'", modFile.c_str());
    settings->ReadMemory(text.data(), text.size());
    userSettings = OpenUserSettings(userFile);
    userSettingsFile = userFile;
    rootRect = QRect(0, 0, settings->GetInt("resolution.width", 640), settings->GetInt("resolution.height", 480));
    viewRect = QRect(16, 32, settings->GetInt("view.width", 512), settings->GetInt("view.height", 512));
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

void EditorLoadSettings(const std::string &modFile)
{
    EditorLoadSettings(modFile, EditorUserSettingsPath());
}

void EditorLoadSettings()
{
    EditorLoadSettings(QFileExists(SETTINGS_FILE) ? SETTINGS_FILE : "");
}

void EditorFreeSettings()
{
    delete settings;
    settings = nullptr;
    // Written through its file's atomic save when changed.
    delete userSettings;
    userSettings = nullptr;
    settingsFile.clear();
    userSettingsFile.clear();
}

QInfo *EditorSettings()
{
    return settings;
}

QInfo *EditorUserSettings()
{
    return userSettings;
}

const char *EditorSettingsFile()
{
    return settingsFile.c_str();
}

std::string EditorUserFolder()
{
    return userSettingsFile.empty() ? std::string() : std::filesystem::path(userSettingsFile).parent_path().string();
}

bool EditorModHasSettings()
{
    return !settingsFile.empty();
}

float EditorModelSize()
{
    return settings ? settings->GetFloat("prefs.size", 4.0f) : 4.0f;
}

const QRect &EditorRootRect()
{
    return rootRect;
}

const QRect &EditorViewRect()
{
    return viewRect;
}

void EditorSetStartRects(const QRect &root, const QRect &view)
{
    rootRect = root;
    viewRect = view;
}

void EditorSetViewRect(const QRect &r)
{
    viewRect = r;
}
