// The status line at the bottom of the 3D view: the last warning or error of the log, shown
// for a few seconds so that a user who never looks at the terminal sees it.
#ifndef LACQUER_STATUSLINE_H
#define LACQUER_STATUSLINE_H

class QCanvas;

const int STATUS_SHOW_MS = 5000;

// Listens to the log's errors and warnings from now on.
void StartStatusLine();
// Shows a text now (as the log's messages are).
void ShowStatus(const char *text);
// The text shown at time now (milliseconds of the steady clock), or none when it has expired.
const char *StatusText(long long nowMs);
// Draws the line at the bottom of a view of the given size on its canvas.
void DrawStatusLine(QCanvas *canvas, int width, int height);

#endif
