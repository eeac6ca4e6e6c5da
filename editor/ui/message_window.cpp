// The list is a list box of one line per message, oldest first: errors in red, warnings in
// brown, notes in black, on a pale yellow ground while they are new to the user.
#include "message_window.h"

#include "core/messages.h"
#include "statusline.h"

#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>
#include <vector>

namespace {

// The list box keeps levels and fresh in step with its rows, so DrawItem can pick a row's colours
// by its index alone.
class MessageListBox : public QListBox
{
public:
    MessageListBox(QWindow *parent, const QRect &r, const MessageList &list) : QListBox(parent, r)
    {
        for (int i = 0; i < list.GetCount(); i++) {
            const EditorMessage &m = list.Get(i);
            // A message whose line is not added gets no entry in either vector. Pushing regardless
            // would give every later row its neighbour's colours.
            if (AddString(FormatMessageLine(m).c_str())) {
                levels.push_back(m.level);
                // The seen state is copied here, so the yellow ground stays while the dialog is
                // open whatever happens to the list later.
                fresh.push_back(!m.seen);
            }
        }
        ShowLast();
    }

    void DrawItem(int index) override
    {
        // levels and fresh grow together, so one size check covers both lookups below.
        if (index < 0 || index >= count || index >= (int)levels.size())
            return;
        QRect r;
        GetItemRect(index, r);
        const bool selected = IsItemSelected(index);
        // Selection is tested first both times: a selected row is white on dark blue, even when it
        // is a new error.
        if (selected)
            canvas->SetColor(0, 0, 128, 255);
        else if (fresh[(size_t)index])
            canvas->SetColor(255, 248, 200, 255);
        else
            canvas->SetColor(PX_WHITE);
        canvas->FillRect(r);
        canvas->SetFont(font);
        if (selected)
            canvas->SetColor(PX_WHITE);
        else if (levels[(size_t)index] == MESSAGE_ERROR)
            canvas->SetColor(190, 0, 0, 255);
        else if (levels[(size_t)index] == MESSAGE_WARNING)
            canvas->SetColor(130, 80, 0, 255);
        else
            canvas->SetColor(PX_BLACK);
        const char *text = GetItemText(index);
        canvas->Text(text, r.x, r.y, FittingLength(text, r.width));
    }

private:
    // The newest lines in view.
    void ShowLast()
    {
        // With 30 rows and 12 visible, top becomes 18; with 5 rows the difference is negative and
        // top stays 0.
        top = std::max(0, count - visible);
        if (scrollBar && scrollBar->GetProp())
            scrollBar->GetProp()->SetValue(top, -1);
    }

    std::vector<MessageLevel> levels;
    std::vector<bool> fresh;
};

class MessageListDialog : public QDialog
{
public:
    MessageListDialog(QWindow *parent, const QRect &r, const MessageList &list) : QDialog(parent, r, "Messages")
    {
        const int n = list.GetCount();
        const std::string summary = n == 0 ? std::string("No messages in this session.")
                                           : std::to_string(n) + (n == 1 ? " message" : " messages, newest last");
        label = new QLabel(this, QRect(10, 36, 0, 0), summary.c_str());
        // For a height of 460 the box spans 60 to 400, which leaves room for the Close button from
        // 410 to 450.
        box = new MessageListBox(this, QRect(10, 60, r.width - 20, r.height - 120), list);
        close = new QButton(this, QRect(r.width - 110, r.height - 50, 100, 40), "Close");
        close->SetShortcut(QKEY_ESCAPE);
        close->SetPassKey(true);
    }
    ~MessageListDialog() override
    {
        delete close;
        delete box;
        delete label;
    }

    bool ProcessEvent(QEvent *event) override
    {
        if (!event)
            return false;
        // Enter, Esc, the button and the close box all end the dialog with the same result, which
        // ShowMessageList ignores.
        if ((event->type == EV_NOTIFY && event->target == close) || event->type == EV_CLOSE ||
            (event->type == EV_KEYPRESS && (event->code == QKEY_RETURN || event->code == QKEY_ESCAPE))) {
            EndModal(1);
            return true;
        }
        return QDialog::ProcessEvent(event);
    }

    int Run() override { return RunModal(0); }

private:
    QLabel *label;
    MessageListBox *box;
    QButton *close;
};

} // namespace

void ShowMessageList()
{
    QWindow *root = qapp ? (QWindow *)qapp->GetShell() : nullptr;
    if (!root)
        return;
    MessageList &list = EditorMessages();
    // Wide enough for a file, its line and a message; within the root window.
    const QRect wanted(std::max(0, (root->GetWidth() - 900) / 2), std::max(0, (root->GetHeight() - 460) / 2), 900, 460);
    MessageListDialog *dlg =
        new MessageListDialog(root, QDialog::FitInside(wanted, root->GetWidth(), root->GetHeight()), list);
    dlg->Run();
    delete dlg;
    // This has to follow the construction of the dialog: the rows take their new or seen look from
    // the flags as they were before.
    list.MarkSeen();
    root->Invalidate(nullptr);
}
