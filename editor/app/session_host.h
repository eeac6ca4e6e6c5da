// The editor's side of the edit session: the title bar (the document's path and its changed
// mark), the status line for what the session did, the 3D view's GL context made current before
// files are read, and the messages of a file being read placed at that file.
#ifndef LACQUER_SESSION_HOST_H
#define LACQUER_SESSION_HOST_H

#include "core/session.h"
#include "ui/statusline.h"

#include <memory>

class MessageFileScope;
class QTitleBar;

class EditorSessionHost : public SessionHost, public SessionListener
{
public:
    // Registers itself with the session; the title bar may be none (no windows).
    EditorSessionHost(EditSession &session, QTitleBar *titleBar);
    ~EditorSessionHost() override;

    void PrepareGraphics() override;
    DShaderDiagnostics *Diagnostics() override { return &findings; }
    void BeginMessagesAbout(const char *file, int line) override;
    void EndMessagesAbout() override;
    // Sets the title bar: the program's name, the document's path and " *" while it is changed.
    void SessionChanged(const EditSession &session) override;
    void SessionStatus(const char *text) override;
    void SessionOpened(const char *path) override;

private:
    EditSession &session;
    QTitleBar *titleBar;
    std::unique_ptr<MessageFileScope> scope;
    MessageDiagnostics findings; // the loader's, placed at their lines
};

#endif
