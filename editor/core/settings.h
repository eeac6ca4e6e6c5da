// The editor's process-wide settings: the mod's settings tree (its lacquer.ini: model, sizes,
// view, fog; read, never written back, since it belongs to the mod and its version control), the
// user's own settings tree (window place and size, remembered folders, recent files; written back
// when changed) and the two window rectangles derived from them.
#ifndef LACQUER_SETTINGS_H
#define LACQUER_SETTINGS_H

#include "vireo/object.h"

#include <string>

class QInfo;

// The mod's settings file, in the mod's folder.
extern const char *const SETTINGS_FILE;

// Reads the mod's settings file (none or empty: every key takes its default) and the user's
// (see UserSettingsFile; empty: kept in memory only, the folders made when missing) and derives
// the root window rectangle (0, 0, resolution.width, resolution.height) and the 3D view rectangle
// (16, 32, view.width, view.height) from the mod's. Trees loaded before are freed first.
void EditorLoadSettings(const std::string &modFile, const std::string &userFile);
// The user's settings file the environment names (see UserSettingsFile); empty when none does.
std::string EditorUserSettingsPath();
// The mod's settings file and the user's settings file the environment names.
void EditorLoadSettings(const std::string &modFile);
// The current folder's lacquer.ini, when it has one, and the user's settings file.
void EditorLoadSettings();
// Frees both trees; the user's is written back first when it was changed, the mod's never.
void EditorFreeSettings();

// The mod's settings tree; none before EditorLoadSettings and after EditorFreeSettings.
QInfo *EditorSettings();
// The user's settings tree, at the same times.
QInfo *EditorUserSettings();
// The mod's settings file as given to EditorLoadSettings ("" when the mod has none).
const char *EditorSettingsFile();
// The folder of the user's settings file as given to EditorLoadSettings ("" when there is none:
// a picture's start, or no folder named by the environment).
std::string EditorUserFolder();
// Whether the mod has a settings file, which then gives the window sizes (the keys it lacks take
// their defaults); without one the window is sized to the screen.
bool EditorModHasSettings();
// The radius a model is scaled to ("prefs.size"; 4 when the mod does not say).
float EditorModelSize();

const QRect &EditorRootRect();
const QRect &EditorViewRect();
// Replaces both start-up rectangles (a window made to fit the screen), before the windows are made.
void EditorSetStartRects(const QRect &root, const QRect &view);
// Records the view's rectangle after the root window changed size (the settings keep theirs).
void EditorSetViewRect(const QRect &r);

#endif
