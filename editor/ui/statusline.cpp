#include "statusline.h"

#include "app/editor.h"
#include "core/messages.h"

#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/font.h"
#include "vireo/log.h"

#include <ctime>

// The file and line the innermost scope gives a message coming now.
void PlaceMessage(std::string &file, int &line)
{
    if (const MessageFileScope *scope = editor.status.innermost) {
        file = scope->file;
        line = scope->line;
    }
}

MessageFileScope::MessageFileScope(const char *f, int line)
    : file(f ? f : ""), line(line), outer(editor.status.innermost)
{
    editor.status.innermost = this;
}

MessageFileScope::~MessageFileScope()
{
    editor.status.innermost = outer;
}

void MessageDiagnostics::Report(const char *file, int line, DDiagnosticSeverity severity, const char *text)
{
    MessageFileScope scope(file, line);
    DLogDiagnostics().Report(file, line, severity, text);
}

namespace {

void Add(MessageLevel level, const char *text)
{
    std::string file;
    int line = 0;
    PlaceMessage(file, line);
    EditorMessages().Add(level, text ? text : "", file, line, editor.clock.NowMs(), (long long)time(nullptr));
}

void FromLog(int level, const char *message)
{
    Add((level & LOG_ERR) ? MESSAGE_ERROR : MESSAGE_WARNING, message);
}

} // namespace

MessageList &EditorMessages()
{
    return editor.status.list;
}

void StartStatusLine()
{
    QLogSetListener(FromLog);
}

void ShowStatus(const char *t)
{
    Add(MESSAGE_NOTE, t);
    // The terminal and the log file have it too, with the warnings around it.
    QLog(LOG_NOTE, "%s", t ? t : "");
}

std::string StatusText(long long nowMs)
{
    const MessageList &list = EditorMessages();
    const EditorMessage *m = list.Headline(nowMs);
    if (!m)
        return std::string();
    std::string s = m->level == MESSAGE_ERROR ? "Error: " : m->level == MESSAGE_WARNING ? "Warning: " : "";
    s += MessageWithPlace(*m);
    const std::string unseen = list.UnseenSummary();
    return unseen.empty() ? s : s + "  (" + unseen + ")";
}

bool StatusLineAt(int y, int height)
{
    return y >= height - STATUS_LINE_HEIGHT && y < height && !StatusText(editor.clock.NowMs()).empty();
}

void DrawStatusLine(QCanvas *cv, int width, int height)
{
    const long long now = editor.clock.NowMs();
    const std::string t = StatusText(now);
    // On the terminal as well whenever it changes, for whoever follows the session there.
    std::string &said = editor.status.said;
    if (t != said) {
        said = t;
        QDebug("Status: %s\n", t.c_str());
    }
    if (!cv || t.empty())
        return;
    cv->SetColor(0, 0, 0, 255);
    cv->FillRect(0, height - STATUS_LINE_HEIGHT, width, STATUS_LINE_HEIGHT);
    // Errors in red, warnings in amber, notes in grey.
    const MessageLevel level = EditorMessages().Headline(now)->level;
    if (level == MESSAGE_ERROR)
        cv->SetColor(255, 110, 90, 255);
    else if (level == MESSAGE_WARNING)
        cv->SetColor(255, 220, 90, 255);
    else
        cv->SetColor(220, 220, 220, 255);
    QFont *font = qapp ? qapp->GetArialFont() : nullptr;
    if (font)
        cv->SetFont(font);
    // A text wider than the view keeps its end (the count and "L to list") and loses the middle
    // of the message.
    std::string shown = t;
    const size_t tail = t.rfind("  (");
    if (font && tail != std::string::npos && font->GetWidth(shown.c_str()) > width - 12) {
        const std::string end = "..." + t.substr(tail);
        std::string head = t.substr(0, tail);
        while (!head.empty() && font->GetWidth((head + end).c_str()) > width - 12)
            head.pop_back();
        shown = head + end;
    }
    cv->Text(shown.c_str(), 6, height - 19);
}
