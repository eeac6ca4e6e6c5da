#include "settings.h"

#include "vireo/info.h"

const char *const SETTINGS_FILE = "lacquer.ini";
const char *const SETTINGS_FALLBACK_FILE = "HOME:bin/lacquer.ini";

static QInfo *settings = nullptr;
static QRect rootRect(0, 0, 640, 480);
static QRect viewRect(16, 32, 512, 512);

void EditorLoadSettings()
{
    EditorFreeSettings();
    // The fallback name goes to the file layer as written; when it does not open, the tree is
    // empty and every key takes its default.
    settings = new QInfo(QFileExists(SETTINGS_FILE) ? SETTINGS_FILE : SETTINGS_FALLBACK_FILE);
    rootRect = QRect(0, 0, settings->GetInt("resolution.width", 640), settings->GetInt("resolution.height", 480));
    viewRect = QRect(16, 32, settings->GetInt("view.width", 512), settings->GetInt("view.height", 512));
}

void EditorFreeSettings()
{
    delete settings;
    settings = nullptr;
}

QInfo *EditorSettings()
{
    return settings;
}

const QRect &EditorRootRect()
{
    return rootRect;
}

const QRect &EditorViewRect()
{
    return viewRect;
}

void EditorSetViewRect(const QRect &r)
{
    viewRect = r;
}
