// The view's text when nothing is open.
#ifndef LACQUER_VIEW_WELCOME_H
#define LACQUER_VIEW_WELCOME_H

class QCanvas;

// Draws the welcome text and the recent files over the view when neither a shader file nor a
// model is open; nothing otherwise.
void DrawWelcome(QCanvas *cv);

#endif
