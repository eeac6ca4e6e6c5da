#include "document_dialogs.h"

#include "app/editor.h"
#include "core/settings.h"

#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/filedlg.h"
#include "vireo/font.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>
#include <string>

// ---- Questions ----

namespace {

// A question with up to three answers, each a button with its key (the first answers Enter,
// the last Escape, and closing the dialog).
class QuestionDialog : public QDialog
{
public:
    struct Answer
    {
        const char *label;
        int key;
    };

    QuestionDialog(QWindow *parent, const QRect &r, const char *title, const char *question, const Answer *answers,
                   int count)
        : QDialog(parent, r, title), count(count < 3 ? count : 3)
    {
        label = new QLabel(this, QRect(12, 40, 0, 0), question);
        int y = r.height - 50;
        for (int i = 0; i < this->count; i++) {
            // The first at the left, the last at the right, a middle one between them.
            int x = i == 0 ? 10 : i == this->count - 1 ? r.width - 110 : (r.width - 100) / 2;
            buttons[i] = new QButton(this, QRect(x, y, 100, 40), answers[i].label);
            buttons[i]->SetShortcut(answers[i].key);
            buttons[i]->SetPassKey(true);
            keys[i] = answers[i].key;
        }
    }
    ~QuestionDialog() override
    {
        for (int i = 0; i < count; i++)
            delete buttons[i];
        delete label;
    }

    bool ProcessEvent(QEvent *event) override
    {
        if (event->type == EV_NOTIFY) {
            for (int i = 0; i < count; i++)
                if (event->target == buttons[i]) {
                    EndModal(i + 1);
                    return true;
                }
        }
        if (event->type == EV_KEYPRESS) {
            const int key = QKeyOf(event->code);
            for (int i = 0; i < count; i++)
                if (key == keys[i] || (keys[i] >= 'A' && keys[i] <= 'Z' && key == keys[i] - 'A' + 'a')) {
                    EndModal(i + 1);
                    return true;
                }
        }
        return QDialog::ProcessEvent(event);
    }

    // The answer's index; closing the dialog answers the last.
    int Run() override { return RunModal(count) - 1; }

private:
    int count;
    QLabel *label;
    QButton *buttons[3] = {nullptr, nullptr, nullptr};
    int keys[3] = {0, 0, 0};
};

// Asks on the root window; -1 without one.
int Ask(const char *title, const std::string &question, const QuestionDialog::Answer *answers, int count)
{
    if (!qapp || !qapp->GetShell())
        return -1;
    QWindow *root = qapp->GetShell();
    QFont *font = qapp->GetArialFont();
    const int textW = font ? font->GetWidth(question.c_str()) + 24 : 420;
    int w = std::max(420, std::min(textW, root->GetWidth() - 20)), h = 140;
    QRect r((root->GetWidth() - w) / 2, (root->GetHeight() - h) / 2, w, h);
    QuestionDialog *dlg = new QuestionDialog(root, r, title, question.c_str(), answers, count);
    int answer = dlg->Run();
    delete dlg;
    root->Invalidate(nullptr);
    return answer;
}

// The file dialog on the root window, remembering under `key`; the path chosen, or false.
bool RunFileDialog(const char *title, const char *key, const std::string &folder, const plat::FileFilter *filters,
                   int filterCount, bool save, const std::string &suggested, std::string &path)
{
    char chosen[1024] = "";
    const std::string start = folder.empty() ? std::string(".") : folder;
    QFileDlgPlace place;
    place.startDir = start.c_str();
    place.owner = qapp ? qapp->GetShell() : nullptr;
    place.filters = filters;
    place.filterCount = filterCount;
    place.save = save;
    place.suggestedName = suggested.empty() ? nullptr : suggested.c_str();
    if (!QFileDlg(title, editor.settings.User(), key, chosen, sizeof chosen, place) || !chosen[0])
        return false;
    path = chosen;
    return true;
}

const plat::FileFilter kOpenFilters[] = {
    {"Models (*.kmf, *.obj, *.gltf, ...)", "*.kmf;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.off;*.x;*.ase;*."
                                           "lwo;*.ms3d;*.md2;*.md3;*.ac;*.blend;*.b3d;*.3mf"},
    {"Shader files (*.shd)", "*.shd"},
    {"All files", "*"},
};
const plat::FileFilter kShaderFilters[] = {{"Shader files (*.shd)", "*.shd"}, {"All files", "*"}};
const plat::FileFilter kModelFilters[] = {{"Models (*.kmf)", "*.kmf"}, {"All files", "*"}};

} // namespace

SaveChangesAnswer AskSaveChanges(const std::string &name)
{
    static constexpr QuestionDialog::Answer answers[] = {
        {"Save", QKEY_RETURN}, {"Discard", 'D'}, {"Cancel", QKEY_ESCAPE}};
    const int answer = Ask("Unsaved changes", "Save changes to " + name + "?", answers, 3);
    return answer == 0 ? SaveChangesAnswer::Save : answer == 2 ? SaveChangesAnswer::Keep : SaveChangesAnswer::Discard;
}

bool AskSaveElsewhere(const std::string &reason)
{
    static constexpr QuestionDialog::Answer answers[] = {{"Save as...", QKEY_RETURN}, {"Cancel", QKEY_ESCAPE}};
    return Ask("Not saved", reason + ". Save it under another name?", answers, 2) == 0;
}

bool ChooseFileToOpen(const std::string &folder, std::string &path)
{
    return RunFileDialog("Open...", "open", folder, kOpenFilters, 3, false, "", path);
}

bool ChooseShaderFileToLoad(const std::string &folder, std::string &path)
{
    return RunFileDialog("Load shader...", "loadshd", folder, nullptr, 0, false, "", path);
}

bool ChooseFileToSave(bool model, const std::string &folder, const std::string &suggested, std::string &path)
{
    return RunFileDialog("Save as...", model ? "savemodel" : "saveas", folder, model ? kModelFilters : kShaderFilters,
                         2, true, suggested, path);
}
