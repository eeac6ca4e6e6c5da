#include "open_car.h"

#include "commands.h"
#include "core/import_open.h"
#include "core/open_paths.h"
#include "core/session.h"
#include "core/userfiles.h"
#include "core/work_folder.h"
#include "editor.h"
#include "live_reload.h"
#include "recovery.h"

#include "render/geode.h"
#include "render/renderer.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The folder conversions are made in: the user's data folder, else the system's temporary one.
std::string ConversionFolder()
{
    std::string data = UserDataFolder();
    std::error_code ec;
    if (data.empty())
        data = (fs::temp_directory_path(ec) / "lacquer").string();
    return (fs::path(data) / "imported").string();
}

// The files become the editor's car: its folder the current one, its settings the mod's.
void OpenCar(const OpenPaths &files)
{
    EnterModFolder(files);
    editor.settings.LoadMod(files.settingsFile);
    editor.start.files = files;
    editor.start.set = true;
    editor.view.Reset(editor.clock.NowMs());
    EditorOpenFiles(files);
}

// The conversion folder goes once nothing of it is open any more.
void ForgetConversion()
{
    if (!editor.imported.made.folder.empty()) {
        std::error_code ec;
        fs::remove_all(editor.imported.made.folder, ec);
    }
    editor.imported = EditorImported();
}

bool OpenConverted(const std::string &source)
{
    char exe[4096];
    const std::string importer = plat::ExecutablePath(exe, sizeof exe) ? FindImporter(exe) : std::string();
    QMessage("Converting %s\n", source.c_str());
    ImportedForEditing out;
    std::string error;
    if (!ImportForEditing(importer, source, ConversionFolder(), out, error)) {
        QError("Can't open %s: %s", fs::path(source).filename().string().c_str(), error.c_str());
        return false;
    }
    OpenPaths files;
    if (!ResolveStartFiles({out.model}, files, error)) {
        QError("Can't open the conversion of %s: %s", source.c_str(), error.c_str());
        std::error_code ec;
        fs::remove_all(out.folder, ec);
        return false;
    }
    EditorCloseCar();
    editor.imported.source = source;
    editor.imported.made = out;
    OpenCar(files);
    // The first line of the importer's report says what it made of the model.
    const std::string report = out.report.substr(0, out.report.find('\n'));
    if (!report.empty())
        editor.session->Status(report);
    return true;
}

} // namespace

bool EditorOpenPaths(const std::vector<std::string> &paths)
{
    if (paths.empty() || !editor.session)
        return false;
    if (paths.size() == 1 && IsInterchangeModel(paths[0])) {
        if (!EditorConfirmClose())
            return false;
        return OpenConverted(fs::absolute(fs::path(paths[0])).lexically_normal().string());
    }
    OpenPaths files;
    std::string error;
    if (!ResolveStartFiles(paths, files, error)) {
        QError("Can't open %s", error.c_str());
        return false;
    }
    if (!EditorConfirmClose())
        return false;
    EditorCloseCar();
    OpenCar(files);
    return true;
}

void EditorOpenFiles(const OpenPaths &files)
{
    EditSession &session = *editor.session;
    if (files.shaderFile.empty())
        return; // nothing open: the view welcomes the user
    if (files.model.empty() && editor.settings.ModHasSettings())
        QWarn("lacquer.ini names no model (prefs.model); there is nothing to draw");
    SelectViewContext();
    InstallTextureRegistry();
    const bool opened = session.Open(files.shaderFile.c_str());
    // A conversion's files are the editor's own: the recent files list the model it came from.
    const bool converted = !editor.imported.source.empty();
    EditorRecordRecentFile(converted ? editor.imported.source : files.shaderFile);
    if (!files.model.empty()) {
        LoadModel(session, files.model.c_str());
        if (!converted)
            EditorRecordRecentFile(files.model);
    }
    StartLiveReload(session, files.shaderFile.c_str(), files.model.c_str());
    if (opened)
        EditorOfferRecovery(session);
}

void EditorCloseCar()
{
    if (!editor.session)
        return;
    SelectViewContext();
    editor.session->Close();
    // The queue releases its items, the shaders made from the model's materials and those read
    // from the shader file; the textures go with the live reload's registry after them.
    delete editor.queue;
    editor.queue = new DShaderRender();
    editor.session->SetQueue(editor.queue);
    dlibSettings.shaderRender = editor.queue;
    delete editor.model;
    editor.model = nullptr;
    // The statistics of the last draw were of the car that went.
    if (DDrawStats *stats = editor.renderer ? editor.renderer->GetDrawStats() : nullptr)
        stats->triangles = stats->renderCalls = 0;
    StopLiveReload();
    ForgetConversion();
}

std::string EditorDocumentName()
{
    if (!editor.imported.source.empty())
        return ImportedTitle(editor.imported.source);
    return editor.session ? editor.session->Document().GetPath() : "";
}

bool EditorDocumentNeedsSaving()
{
    if (!editor.session || !*editor.session->Document().GetPath())
        return false;
    return editor.session->Document().IsChanged() || !editor.imported.source.empty();
}

bool EditorPlaceImported(const std::string &modelPath)
{
    EditSession &session = *editor.session;
    // The edits go into the conversion's own shader file first; then the whole conversion is
    // written where the user wants it, and opened from there like any car.
    if (session.Document().IsChanged() && !session.Save())
        return false;
    std::string shader, error;
    if (!PlaceImported(editor.imported.made.folder, editor.imported.made.model, modelPath, shader, error)) {
        QError("Can't save %s: %s", fs::path(modelPath).filename().string().c_str(), error.c_str());
        return false;
    }
    OpenPaths files;
    if (!ResolveStartFiles({modelPath, shader}, files, error)) {
        QError("Can't open %s: %s", modelPath.c_str(), error.c_str());
        return false;
    }
    EditorCloseCar();
    OpenCar(files);
    session.Status("Saved " + modelPath + " and " + fs::path(shader).filename().string());
    return true;
}
