#include "session.h"

#include "core/check.h"
#include "app/editor.h"
#include "statusline.h"
#include "version.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <string>

ShaderDocument *EditorDocument()
{
    static ShaderDocument document;
    return &document;
}

void UpdateTitle()
{
    if (!editor.titleBar)
        return;
    ShaderDocument *doc = EditorDocument();
    std::string t = LacquerTitle();
    if (*doc->GetPath())
        t += std::string(" - ") + doc->GetPath() + (doc->IsChanged() ? " *" : "");
    if (t != editor.titleBar->GetTitle()) {
        QDebug("Title: %s\n", t.c_str());
        editor.titleBar->SetTitle(t.c_str());
        editor.titleBar->Invalidate(nullptr);
    }
}

// A file none of whose shaders a part of the model uses changes nothing on screen: say why.
static void WarnUnusedShaders(const ShaderDocument &doc)
{
    DShaderRender *q = editor.queue;
    if (!q || q->GetItemCount() == 0)
        return;
    for (int i = 0; i < q->GetItemCount(); i++)
        if (q->GetItem(i) && doc.IndexOf(q->GetItem(i)->shader) >= 0)
            return;
    // Short enough for the status line; the README and the shader format say why.
    QWarn("No part of the model uses the shaders of %s, named %s<name> after its folder", QFileNamePart(doc.GetPath()),
          doc.GetFolder());
}

// The file the document is to be when the loader refused it and no document is open yet: it is
// opened as soon as a good file is on disk (live reload or ctrl+R).
static std::string refusedPath;

const char *EditorDocumentFile()
{
    ShaderDocument *doc = EditorDocument();
    return *doc->GetPath() ? doc->GetPath() : refusedPath.c_str();
}

// Why the loader refused a shader file: a group left open hides every group after it, which is
// said with its line; otherwise the loader's reason.
static void ReportRefusedFile(const std::string &path, const std::string &error)
{
    std::string text, unused, cause;
    int line = 0;
    if (ReadWholeFile(path, text, unused)) {
        QLogHold quiet; // the file's own warnings were given by the load
        cause = UnclosedGroup(text, line);
    }
    if (cause.empty()) {
        QError("Can't load shader file: %s", error.c_str());
        return;
    }
    MessageFileScope scope(path.c_str(), line);
    QError("%s:%d: %s; no shader_ group is left", path.c_str(), line, cause.c_str());
}

bool OpenDocument(const char *path)
{
    ShaderDocument *doc = EditorDocument();
    std::string error;
    SelectViewContext();
    bool loaded;
    {
        // The loader's warnings are about the entry it read last.
        MessageFileScope scope(path, DShaderLoader::CurrentLine);
        loaded = doc->Load(path, editor.queue, error);
    }
    if (!loaded) {
        ReportRefusedFile(path ? path : "", error);
        if (!*doc->GetPath())
            refusedPath = path ? path : "";
        return false;
    }
    refusedPath.clear();
    editor.shader = doc->GetShader(0);
    editor.editLayer = 0;
    if (editor.shader)
        editor.shader->EnsureStats();
    WarnUnusedShaders(*doc);
    UpdateTitle();
    return true;
}

bool SaveDocument()
{
    ShaderDocument *doc = EditorDocument();
    if (!*doc->GetPath()) {
        if (!refusedPath.empty())
            QWarn("Nothing saved: %s could not be read; mend it on disk and press ctrl+R", refusedPath.c_str());
        return false;
    }
    std::string error;
    bool ok = doc->Save(error);
    if (ok)
        ShowStatus((std::string("Saved ") + doc->GetPath()).c_str());
    else
        QError("Can't save %s: %s", doc->GetPath(), error.c_str());
    UpdateTitle();
    return ok;
}

// The edited layer may be gone after an undo of a layer added.
static void KeepLayerInRange()
{
    if (editor.shader && editor.editLayer >= editor.shader->layerCount)
        editor.editLayer = editor.shader->layerCount > 0 ? editor.shader->layerCount - 1 : 0;
}

void UndoEdit()
{
    if (EditorDocument()->Undo())
        KeepLayerInRange();
    UpdateTitle();
}

void RedoEdit()
{
    if (EditorDocument()->Redo())
        KeepLayerInRange();
    UpdateTitle();
}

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

bool ConfirmCloseDocument()
{
    ShaderDocument *doc = EditorDocument();
    if (!doc->IsChanged() || !qapp || !qapp->GetShell())
        return true;
    std::string question = std::string("Save changes to ") + doc->GetPath() + "?";
    // Centred on the root window.
    QWindow *root = qapp->GetShell();
    int w = 420, h = 140;
    QRect r((root->GetWidth() - w) / 2, (root->GetHeight() - h) / 2, w, h);
    SaveChangesDialog *dlg = new SaveChangesDialog(root, r, question.c_str());
    int answer = dlg->Run();
    delete dlg;
    root->Invalidate(nullptr);
    if (answer == ANSWER_SAVE)
        return SaveDocument();
    return answer == ANSWER_DISCARD;
}
