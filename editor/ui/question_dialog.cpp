/*
 * Asks the user a question in a modal dialog and returns the index of the chosen answer.
 * AskQuestion measures the text to size the dialog, centres it on the root window and runs it. A
 * button click or an answer's key ends it with that answer's index, while closing it gives the
 * caller's `none` value. That value is also returned at once when there is no root window or no
 * answer to offer.
 */
#include "question_dialog.h"

#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>
#include <vector>

namespace {

const int MARGIN = 12, TEXT_TOP = 40, BUTTON_W = 100, BUTTON_H = 40, MIN_W = 420;

// buttons[i] and keys[i] both stand for answer i, so a match in either vector is directly the
// result.
class QuestionDialog : public QDialog
{
public:
    QuestionDialog(QWindow *parent, const QRect &r, const char *title, const std::string &text,
                   const QuestionAnswer *answers, int count, int none)
        : QDialog(parent, r, title), none(none)
    {
        label = new QLabel(this, QRect(MARGIN, TEXT_TOP, 0, 0), text.c_str());
        const int y = r.height - BUTTON_H - 10;
        // At width 420 three answers stand at x = 10, 160 and 310. A single answer is handled
        // apart, as count - 1 would divide by zero.
        for (int i = 0; i < count; i++) {
            // The first at the left, the last at the right, those between them spread evenly.
            const int x = count == 1 ? 10 : 10 + i * (r.width - 20 - BUTTON_W) / (count - 1);
            QButton *b = new QButton(this, QRect(x, y, BUTTON_W, BUTTON_H), answers[i].label);
            b->SetShortcut(answers[i].key);
            b->SetPassKey(true);
            buttons.push_back(b);
            keys.push_back(answers[i].key);
        }
    }
    ~QuestionDialog() override
    {
        for (QButton *b : buttons)
            delete b;
        delete label;
    }

    bool ProcessEvent(QEvent *event) override
    {
        if (event->type == EV_NOTIFY) {
            for (size_t i = 0; i < buttons.size(); i++)
                if (event->target == buttons[i]) {
                    EndModal((int)i);
                    return true;
                }
        }
        if (event->type == EV_CLOSE) {
            EndModal(none);
            return true;
        }
        if (event->type == EV_KEYPRESS) {
            const int key = QKeyOf(event->code);
            // A capital letter as answer key also accepts the small one: for 'Y' both 'Y' and 'y'
            // match.
            for (size_t i = 0; i < keys.size(); i++)
                if (key == keys[i] || (keys[i] >= 'A' && keys[i] <= 'Z' && key == keys[i] - 'A' + 'a')) {
                    EndModal((int)i);
                    return true;
                }
            // Esc is tested after the answers' keys, so an answer that uses Esc itself returns its
            // own index and not none.
            if (key == QKEY_ESCAPE) {
                EndModal(none);
                return true;
            }
        }
        return QDialog::ProcessEvent(event);
    }

    // The answer's index; closing the dialog answers `none`.
    int Run() override { return RunModal(none); }

private:
    int none;
    QLabel *label;
    std::vector<QButton *> buttons;
    std::vector<int> keys;
};

} // namespace

int AskQuestion(const char *title, const std::string &text, const QuestionAnswer *answers, int count, int none)
{
    QWindow *root = qapp ? qapp->GetShell() : nullptr;
    if (!root || count <= 0)
        return none;
    const QFont *font = qapp->GetFont();
    int widest = 0, lines = 1;
    size_t from = 0;
    // The loop goes one step past the last character, so that the final line, which no newline
    // ends, is measured too. For "ab\ncde" it measures 2 and then 3 characters and counts two
    // lines.
    for (size_t at = 0; at <= text.size(); at++)
        if (at == text.size() || text[at] == '\n') {
            if (font)
                widest = std::max(widest, font->GetWidth(text.c_str() + from, (int)(at - from)));
            from = at + 1;
            lines += at < text.size() ? 1 : 0;
        }
    const int lineH = font ? font->GetHeight() : 16;
    // Two lines of height 16 give 40 + 32 + 20 + 40 + 10 = 142. The width never falls below MIN_W,
    // however short the text.
    const int w = std::max(MIN_W, widest + 2 * MARGIN), h = TEXT_TOP + lines * lineH + 20 + BUTTON_H + 10;
    const QRect wanted((root->GetWidth() - w) / 2, (root->GetHeight() - h) / 2, w, h);
    QuestionDialog *dlg = new QuestionDialog(root, QDialog::FitInside(wanted, root->GetWidth(), root->GetHeight()),
                                             title, text, answers, count, none);
    const int answer = dlg->Run();
    delete dlg;
    root->Invalidate(nullptr);
    return answer;
}
