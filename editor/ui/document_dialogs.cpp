#include "document_dialogs.h"

#include "core/session.h"
#include "core/settings.h"

#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/filedlg.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <string>

// ---- The question on exit ----

namespace {

enum
{
    ANSWER_NONE = -1,
    ANSWER_SAVE = 1,
    ANSWER_DISCARD = 2,
    ANSWER_CANCEL = 3,
};

class SaveChangesDialog : public QDialog
{
public:
    SaveChangesDialog(QWindow *parent, const QRect &r, const char *question)
        : QDialog(parent, r, "Unsaved changes")
    {
        label = new QLabel(this, QRect(12, 40, 0, 0), question);
        int y = r.height - 50;
        buttons[0] = new QButton(this, QRect(10, y, 100, 40), "Save");
        buttons[1] = new QButton(this, QRect((r.width - 100) / 2, y, 100, 40), "Discard");
        buttons[2] = new QButton(this, QRect(r.width - 110, y, 100, 40), "Cancel");
        static const int keys[3] = {QKEY_RETURN, 'D', QKEY_ESCAPE};
        for (int i = 0; i < 3; i++) {
            buttons[i]->SetShortcut(keys[i]);
            buttons[i]->SetPassKey(true);
        }
    }
    ~SaveChangesDialog() override
    {
        for (QButton *b : buttons)
            delete b;
        delete label;
    }

    bool ProcessEvent(QEvent *event) override
    {
        if (event->type == EV_NOTIFY) {
            for (int i = 0; i < 3; i++)
                if (event->target == buttons[i]) {
                    EndModal(ANSWER_SAVE + i);
                    return true;
                }
        }
        if (event->type == EV_KEYPRESS) {
            int key = QKeyOf(event->code);
            int answer = key == QKEY_RETURN ? ANSWER_SAVE
                         : (key == 'D' || key == 'd') ? ANSWER_DISCARD
                         : key == QKEY_ESCAPE ? ANSWER_CANCEL
                                     : ANSWER_NONE;
            if (answer != ANSWER_NONE) {
                EndModal(answer);
                return true;
            }
        }
        return QDialog::ProcessEvent(event);
    }

    int Run() override { return RunModal(ANSWER_CANCEL); }

private:
    QLabel *label;
    QButton *buttons[3];
};

} // namespace

bool ConfirmCloseDocument(EditSession &session)
{
    const ShaderDocument &doc = session.Document();
    if (!doc.IsChanged() || !qapp || !qapp->GetShell())
        return true;
    std::string question = std::string("Save changes to ") + doc.GetPath() + "?";
    // Centred on the root window.
    QWindow *root = qapp->GetShell();
    int w = 420, h = 140;
    QRect r((root->GetWidth() - w) / 2, (root->GetHeight() - h) / 2, w, h);
    SaveChangesDialog *dlg = new SaveChangesDialog(root, r, question.c_str());
    int answer = dlg->Run();
    delete dlg;
    root->Invalidate(nullptr);
    if (answer == ANSWER_SAVE)
        return session.Save();
    return answer == ANSWER_DISCARD;
}

void ShowLoadShaderDialog(EditSession &session)
{
    char path[1024];
    path[0] = 0;
    // With nothing remembered yet the dialog opens in the document's folder.
    std::string folder = session.Folder();
    if (folder.empty())
        folder = ".";
    QFileDlgPlace place;
    place.startDir = folder.c_str();
    place.owner = qapp ? qapp->GetShell() : nullptr;
    if (!QFileDlg("Load shader...", EditorUserSettings(), "loadshd", path, sizeof path, place))
        return;
    // Changes of the document open now are not dropped silently.
    if (!ConfirmCloseDocument(session))
        return;
    session.Open(path);
}
