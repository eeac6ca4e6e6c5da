#include "open_paths.h"

#include "import_open.h"

#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/pathname.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char *const SETTINGS = "lacquer.ini";

bool IsFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

bool Exists(const std::string &path)
{
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool HasExtension(const std::string &path, const char *ext)
{
    const char *e = QFileExtension(QFileNamePart(path.c_str()));
    return e && QSameIgnoringCase(e, ext);
}

// The path's file with its extension replaced.
std::string WithExtension(const std::string &path, const char *ext)
{
    const std::string name = QFileNamePart(path.c_str());
    const char *e = QFileExtension(name.c_str());
    return path.substr(0, path.size() - (e ? std::string(e).size() : 0)) + ext;
}

// The absolute path a user's path names. Either separator is taken; ".." is folded into the
// step before it unless that names nothing where the system's own reading (which follows a link
// before "..") names a file; a link to a file stands for the file, so that what lies beside it
// and the names of its shaders are those of the real file.
std::string Absolute(const std::string &given, const std::string &cwd)
{
    const std::string joined = QIsAbsolutePath(given.c_str()) ? given : cwd + "/" + given;
    std::string path = QCleanPath(joined.c_str());
    std::error_code ec;
    if (!Exists(path) && Exists(joined))
        path = fs::canonical(fs::path(joined), ec).string();
    if (fs::is_symlink(fs::path(path), ec) && fs::is_regular_file(fs::path(path), ec)) {
        const std::string real = fs::canonical(fs::path(path), ec).string();
        if (!ec)
            path = real;
    }
    return path;
}

// The nearest folder from 'folder' upward that holds a lacquer.ini; empty when none does.
std::string SettingsFolderAbove(std::string folder)
{
    for (;;) {
        if (IsFile(folder + "/" + SETTINGS))
            return folder;
        std::string parent = QCleanPath((folder + "/..").c_str());
        if (parent.empty() || parent == folder)
            return "";
        folder = parent;
    }
}

// The path of an absolute file as seen from the mod folder.
std::string FromMod(const std::string &mod, const std::string &file)
{
    if (file.empty())
        return "";
    std::string out;
    QPathFromFolder(mod.c_str(), file.c_str(), out);
    return out;
}

// The model a mod's lacquer.ini names ("prefs.model"), absolute; empty when it names none.
std::string ModelOfSettings(const std::string &mod)
{
    std::string text;
    if (!QReadFile((mod + "/" + SETTINGS).c_str(), text))
        return "";
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    QString model;
    if (!info.GetString("prefs.model", model) || model.IsEmpty())
        return "";
    return Absolute(model.GetText(), mod);
}

std::string Quoted(const std::string &path)
{
    return "'" + path + "'";
}

} // namespace

bool ResolveOpenPaths(const std::vector<std::string> &paths, const std::string &cwd, OpenPaths &out, std::string &error)
{
    out = OpenPaths();
    if (paths.size() > 2) {
        error = "too many paths: give a mod folder, a model, a shader file, or a model and a shader file";
        return false;
    }
    std::string folder, model, shaders;
    for (const std::string &given : paths.empty() ? std::vector<std::string>{"."} : paths) {
        // A name written with backslashes (as a Windows user or a mod made there spells it) is
        // read with either separator.
        std::string path = Absolute(given, cwd);
        if (given.empty() || !Exists(path)) {
            error = "no such file or folder: " + Quoted(given);
            return false;
        }
        std::error_code ec;
        std::string *slot = nullptr;
        if (fs::is_directory(fs::path(path), ec))
            slot = &folder;
        else if (HasExtension(path, ".kmf"))
            slot = &model;
        else if (HasExtension(path, ".shd"))
            slot = &shaders;
        if (!slot) {
            error = Quoted(given) + " is neither a mod folder, a model (.kmf) nor a shader file (.shd)";
            if (IsInterchangeModel(given))
                error += "; convert it with lacquer-import, or open it in the editor, which converts it";
            return false;
        }
        if (!slot->empty() || (!folder.empty() && paths.size() > 1)) {
            error = "give a mod folder alone, or a model and a shader file: " + Quoted(given) + " is one too many";
            return false;
        }
        *slot = path;
    }

    std::string mod;
    if (!folder.empty()) {
        mod = folder;
        for (const char *name : {"models/edit.shd", "edit.shd"})
            if (shaders.empty() && IsFile(mod + "/" + name))
                shaders = mod + "/" + name;
        if (IsFile(mod + "/" + SETTINGS)) {
            model = ModelOfSettings(mod);
            // A mod's shader file is models/edit.shd, even before it is written: the editor says
            // it cannot be read and draws the model with shaders made from its materials.
            if (shaders.empty())
                shaders = mod + "/models/edit.shd";
        } else if (!shaders.empty() && IsFile(WithExtension(shaders, ".kmf")))
            model = WithExtension(shaders, ".kmf");
    } else {
        if (shaders.empty()) {
            shaders = WithExtension(model, ".shd");
            if (!IsFile(shaders))
                shaders = QFolderPart(model.c_str()) + "edit.shd";
        }
        mod = SettingsFolderAbove(QCleanPath(QFolderPart(shaders.c_str()).c_str()));
        if (mod.empty() && !model.empty())
            mod = SettingsFolderAbove(QCleanPath(QFolderPart(model.c_str()).c_str()));
        if (model.empty() && !mod.empty())
            model = ModelOfSettings(mod);
        if (mod.empty())
            mod = QCleanPath(QFolderPart((model.empty() ? shaders : model).c_str()).c_str());
    }
    out.modFolder = mod;
    if (IsFile(mod + "/" + SETTINGS))
        out.settingsFile = QCleanPath((mod + "/" + SETTINGS).c_str());
    out.model = FromMod(mod, model);
    out.shaderFile = FromMod(mod, shaders);
    return true;
}

bool ShaderFileOfPath(const std::string &path, const std::string &cwd, std::string &out, std::string &error)
{
    if (HasExtension(path, ".shd")) {
        out = path;
        return true;
    }
    OpenPaths files;
    if (!ResolveOpenPaths({path}, cwd, files, error))
        return false;
    if (files.shaderFile.empty()) {
        error = "no shader file in " + Quoted(path);
        return false;
    }
    out = QIsAbsolutePath(files.shaderFile.c_str()) ? files.shaderFile : files.modFolder + "/" + files.shaderFile;
    return true;
}
