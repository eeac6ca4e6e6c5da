#include "recover_dialog.h"

#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>

namespace {

const int MARGIN = 12, TEXT_TOP = 40, BUTTON_W = 100, BUTTON_H = 40;

class RecoverDialog : public QDialog
{
public:
    RecoverDialog(QWindow *parent, const QRect &r, const std::string &text) : QDialog(parent, r, "Unsaved changes")
    {
        label = new QLabel(this, QRect(MARGIN, TEXT_TOP, 0, 0), text.c_str());
        const int y = r.height - BUTTON_H - 10;
        recover = new QButton(this, QRect(10, y, BUTTON_W, BUTTON_H), "Recover");
        discard = new QButton(this, QRect(r.width - BUTTON_W - 10, y, BUTTON_W, BUTTON_H), "Discard");
        recover->SetShortcut(QKEY_RETURN);
        discard->SetShortcut('D');
        for (QButton *b : {recover, discard})
            b->SetPassKey(true);
    }
    ~RecoverDialog() override
    {
        delete recover;
        delete discard;
        delete label;
    }

    bool ProcessEvent(QEvent *event) override
    {
        if (event->type == EV_NOTIFY && (event->target == recover || event->target == discard)) {
            EndModal(event->target == recover ? RECOVER_CHANGES : DISCARD_CHANGES);
            return true;
        }
        if (event->type == EV_CLOSE) {
            EndModal(RECOVER_LATER);
            return true;
        }
        if (event->type == EV_KEYPRESS) {
            const int key = QKeyOf(event->code);
            const int answer = key == QKEY_RETURN           ? RECOVER_CHANGES
                               : (key == 'D' || key == 'd') ? DISCARD_CHANGES
                               : key == QKEY_ESCAPE         ? RECOVER_LATER
                                                            : 0;
            if (answer) {
                EndModal(answer);
                return true;
            }
        }
        return QDialog::ProcessEvent(event);
    }

    int Run() override { return RunModal(RECOVER_LATER); }

private:
    QLabel *label;
    QButton *recover, *discard;
};

} // namespace

RecoverAnswer AskRecoverChanges(const std::string &question, const std::vector<std::string> &notes)
{
    QWindow *root = qapp ? qapp->GetShell() : nullptr;
    if (!root)
        return RECOVER_LATER;
    // The question, then each note after an empty line.
    std::string text = question;
    for (const std::string &n : notes)
        text += "\n\n" + n;
    const QFont *font = qapp->GetFont();
    int widest = 0, lines = 1;
    size_t from = 0;
    for (size_t at = 0; at <= text.size(); at++)
        if (at == text.size() || text[at] == '\n') {
            if (font)
                widest = std::max(widest, font->GetWidth(text.c_str() + from, (int)(at - from)));
            from = at + 1;
            lines += at < text.size() ? 1 : 0;
        }
    const int lineH = font ? font->GetHeight() : 16;
    const int w = std::max(420, widest + 2 * MARGIN), h = TEXT_TOP + lines * lineH + 20 + BUTTON_H + 10;
    const QRect wanted((root->GetWidth() - w) / 2, (root->GetHeight() - h) / 2, w, h);
    RecoverDialog *dlg = new RecoverDialog(root, QDialog::FitInside(wanted, root->GetWidth(), root->GetHeight()), text);
    const int answer = dlg->Run();
    delete dlg;
    root->Invalidate(nullptr);
    return (RecoverAnswer)answer;
}
