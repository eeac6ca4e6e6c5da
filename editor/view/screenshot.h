// The F12 screenshot of the root window.
#ifndef LACQUER_SCREENSHOT_H
#define LACQUER_SCREENSHOT_H

// The file the screenshot goes to, in the current folder.
extern const char SCREENSHOT_FILE[];

// Writes the root window, the 3D view included, to SCREENSHOT_FILE; a failure is reported in
// the log and on screen. False on failure or without a root window.
bool EditorScreenshot();

#endif
