#include "commands.h"

#include "core/document_choices.h"
#include "core/operations.h"
#include "core/session.h"
#include "core/userfiles.h"
#include "editor.h"
#include "open_car.h"
#include "ui/document_dialogs.h"

#include "render/shader.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"
#include "vireo/xwindow.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The folder the file dialogs open in: the document's, else the current one.
std::string DocumentFolder()
{
    const std::string folder = editor.session ? editor.session->Folder() : std::string();
    return folder.empty() ? std::string(".") : folder;
}

// Whether the path names one of the files of the car open now.
bool IsOpenNow(const std::string &path)
{
    std::error_code ec;
    for (const std::string &open :
         {std::string(editor.session->Document().GetPath()), editor.start.files.model, editor.imported.source})
        if (!open.empty() && fs::equivalent(fs::path(path), fs::path(open), ec))
            return true;
    return false;
}

} // namespace

void EditorRedrawView()
{
    QDraw *view = qapp ? dynamic_cast<QDraw *>(qapp->GetView()) : nullptr;
    if (!view || !editor.session)
        return;
    PaintView(*editor.session);
    editor.blur.Present(view, editor.settings.Mod());
}

bool EditorConfirmClose()
{
    if (!EditorDocumentNeedsSaving())
        return true;
    EditorRedrawView();
    switch (AskSaveChanges(EditorDocumentName())) {
    case SaveChangesAnswer::Save:
        return EditorSave();
    case SaveChangesAnswer::Discard:
        return true;
    case SaveChangesAnswer::Keep:
        break;
    }
    return false;
}

bool EditorSave()
{
    EditSession &session = *editor.session;
    if (!editor.imported.source.empty())
        return EditorSaveAs();
    const ShaderDocument &doc = session.Document();
    if (!*doc.GetPath())
        return session.Save(); // says why nothing can be saved
    if (session.Save())
        return true;
    // The reason is on the status line; a file that cannot be written can still go elsewhere.
    const std::string &why = session.SaveError();
    if (AskSaveElsewhere(why.empty() ? "Can't save " + std::string(doc.GetPath()) : why))
        return EditorSaveAs();
    return false;
}

bool EditorSaveAs()
{
    EditSession &session = *editor.session;
    const ShaderDocument &doc = session.Document();
    if (!*doc.GetPath())
        return session.Save();
    std::string path;
    if (!editor.imported.source.empty()) {
        // A conversion is saved as a model with its shader file and pictures beside it.
        const std::string name = fs::path(editor.imported.source).stem().string() + ".kmf";
        // The dialog starts beside the model the user opened, not in the conversion's folder.
        if (!ChooseFileToSave(true, fs::path(editor.imported.source).parent_path().string(), name, path))
            return false;
        if (fs::path(path).extension().empty())
            path += ".kmf";
        return EditorPlaceImported(path);
    }
    if (!ChooseFileToSave(false, DocumentFolder(), QFileNamePart(doc.GetPath()), path))
        return false;
    if (fs::path(path).extension().empty())
        path += ".shd";
    return session.SaveAs(path.c_str());
}

void EditorOpenDialog()
{
    std::string path;
    if (ChooseFileToOpen(DocumentFolder(), path))
        EditorOpenPaths({path});
}

void EditorOpenRecent()
{
    RecentFiles recent;
    if (const QInfo *user = editor.settings.User())
        recent.Read(*user);
    // The files of the car open now are not offered: the first one offered is the car before.
    std::vector<std::string> files;
    for (const std::string &f : recent.Files())
        if (!f.empty() && !IsOpenNow(f))
            files.push_back(f);
    if (files.empty()) {
        editor.session->Status("No other files opened yet: ctrl+O opens one");
        return;
    }
    std::string path;
    if (!ChooseRecentFile(*editor.chooser, files, FileIsThere, path))
        return;
    if (!FileIsThere(path)) {
        QWarn("%s no longer exists", path.c_str());
        return;
    }
    EditorOpenPaths({path});
}

void EditorLoadShader()
{
    std::string path;
    // Changes of the document open now are not dropped silently.
    if (ChooseShaderFileToLoad(DocumentFolder(), path) && EditorConfirmClose())
        editor.session->Open(path.c_str());
}

void EditorDropFiles(const std::vector<std::string> &paths, int layer)
{
    if (paths.size() == 1 && IsPictureFile(paths[0])) {
        if (layer >= 0)
            SetLayerMap(*editor.session, layer, paths[0]);
        else
            QWarn("Drop a picture on a layer's thumbnail to make it the layer's map");
        return;
    }
    if (!paths.empty())
        EditorOpenPaths(paths);
}

void EditorQuit()
{
    if (EditorConfirmClose() && qapp)
        qapp->Exit(0);
}
