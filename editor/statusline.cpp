/*
 * Keeps one line of text with the time it was set and draws it while it is fresh. StartStatusLine
 * hooks the log, whose messages pass through FromLog to ShowStatus; DrawStatusLine asks StatusText
 * whether anything is left to show. Expiry clears nothing: the text's age alone hides it.
 */
#include "statusline.h"

#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/log.h"

#include <chrono>
#include <string>

namespace {

std::string text;
long long shownAt;

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FromLog(int level, const char *message)
{
    // A level without the LOG_ERR bit reads as a warning.
    std::string s = (level & LOG_ERR) ? "Error: " : "Warning: ";
    s += message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    ShowStatus(s.c_str());
}

} // namespace

void StartStatusLine()
{
    QLogSetListener(FromLog);
}

void ShowStatus(const char *t)
{
    text = t ? t : "";
    // One line: a message with line ends shows its first line.
    size_t nl = text.find_first_of("\r\n");
    if (nl != std::string::npos)
        text.resize(nl);
    shownAt = NowMs();
}

const char *StatusText(long long nowMs)
{
    if (text.empty() || nowMs - shownAt > STATUS_SHOW_MS)
        return nullptr;
    // Points into text, so it holds only until the next ShowStatus.
    return text.c_str();
}

void DrawStatusLine(QCanvas *cv, int width, int height)
{
    const char *t = StatusText(NowMs());
    if (!cv || !t)
        return;
    cv->SetColor(0, 0, 0, 255);
    cv->FillRect(0, height - 22, width, 22);
    cv->SetColor(255, 220, 90, 255);
    if (qapp && qapp->GetArialFont())
        cv->SetFont(qapp->GetArialFont());
    cv->Text(t, 6, height - 19);
}
