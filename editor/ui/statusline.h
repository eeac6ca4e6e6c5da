// The status line at the bottom of the 3D view: the most severe recent message of the session,
// else the first warning or error the user has not seen yet, with a count of the unseen ones
// ("3 warnings, L to list"), so a user who never looks at the terminal sees the cause of a
// failure and that it still stands. Every message also goes to the session's message list.
#ifndef LACQUER_STATUSLINE_H
#define LACQUER_STATUSLINE_H

#include "core/messages.h"
#include "render/shader.h"

#include <string>

class MessageFileScope;
class QCanvas;

// The status line's state, kept in the editor's application object.
struct StatusLine
{
    MessageList list;                      // the session's messages
    std::string said;                      // the text last shown, as the terminal was told it
    MessageFileScope *innermost = nullptr; // the file the log's messages are about now
};

// The height of the line at the bottom of the view.
const int STATUS_LINE_HEIGHT = 22;
// How long a message counts as recent.
const int STATUS_SHOW_MS = 5000;

// Listens to the log's errors and warnings from now on.
void StartStatusLine();
// Says something done ("Saved models/edit.shd"); shown while it is recent.
void ShowStatus(const char *text);
// The session's messages.
MessageList &EditorMessages();
// The text shown at time now (milliseconds of the editor's clock), empty when there is none.
std::string StatusText(long long nowMs);
// Draws the line at the bottom of a view of the given size on its canvas.
void DrawStatusLine(QCanvas *canvas, int width, int height);
// Whether a point of the view (y down) is on the line.
bool StatusLineAt(int y, int height);

// While one lives, warnings and errors from the log are about this file, at the line given (0:
// not known).
class MessageFileScope
{
public:
    explicit MessageFileScope(const char *file, int line = 0);
    ~MessageFileScope();

private:
    MessageFileScope(const MessageFileScope &) = delete;
    MessageFileScope &operator=(const MessageFileScope &) = delete;
    std::string file;
    int line;
    MessageFileScope *outer;
    friend void PlaceMessage(std::string &file, int &line);
};

// Where the editor has the shader loader's findings go: to the log with "<file>:<line>: " in
// front (the terminal and the log file), and into the message list at that file and line.
class MessageDiagnostics : public DShaderDiagnostics
{
public:
    void Report(const char *file, int line, DDiagnosticSeverity severity, const char *text) override;
};

#endif
