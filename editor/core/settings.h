// The editor's process-wide settings: the settings tree read at start and the two window
// rectangles derived from it.
#ifndef LACQUER_SETTINGS_H
#define LACQUER_SETTINGS_H

#include "vireo/object.h"

class QInfo;

// The settings file in the current directory, and the one tried when it is missing.
extern const char *const SETTINGS_FILE;
extern const char *const SETTINGS_FALLBACK_FILE;

// Reads "lacquer.ini" (else "HOME:bin/lacquer.ini") into the settings tree and derives the root
// window rectangle (0, 0, resolution.width, resolution.height) and the 3D view rectangle
// (16, 32, view.width, view.height). A tree loaded before is deleted first.
void EditorLoadSettings();
// Deletes the settings tree, which writes it back first when it was changed.
void EditorFreeSettings();

// The settings tree; none before EditorLoadSettings and after EditorFreeSettings.
QInfo *EditorSettings();
const QRect &EditorRootRect();
const QRect &EditorViewRect();
// Records the view's rectangle after the root window changed size (the settings keep theirs).
void EditorSetViewRect(const QRect &r);

#endif
