// Process entry: the command line chooses between the editor, the modes that run without a
// window (shader checks, help), a picture of the 3D view and the contact sheet of the shaders.
#include "core/check.h"
#include "core/cmdline.h"
#include "core/import_open.h"
#include "core/open_paths.h"
#include "core/work_folder.h"
#include "editor.h"
#include "version.h"

#include "vireo/app.h"
#include "vireo/platform/platform.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv)
{
    CommandLine cl;
    if (!ParseCommandLine(argc - 1, argv + 1, cl)) {
        fprintf(stderr, "lacquer: %s\n%s", cl.error.c_str(), CommandLineUsage("lacquer").c_str());
        return 2;
    }
    OpenPaths files;
    std::string error;
    if (cl.mode == CommandLine::CHECK) {
        // A folder or a model stands for its shader file.
        char cwd[4096];
        for (std::string &f : cl.files)
            if (!plat::GetCwd(cwd, sizeof cwd) || !ShaderFileOfPath(f, cwd, f, error)) {
                fprintf(stderr, "lacquer: %s\n", error.c_str());
                return 2;
            }
    } else if (cl.mode == CommandLine::EDIT && cl.files.size() == 1 && IsInterchangeModel(cl.files[0]) &&
               std::filesystem::is_regular_file(cl.files[0])) {
        // The editor converts a model of another format once it runs, as Open... does.
        EditorConvertAtStart(std::filesystem::absolute(cl.files[0]).lexically_normal().string());
    } else if (cl.mode == CommandLine::EDIT || cl.mode == CommandLine::RENDER || cl.mode == CommandLine::SHEET) {
        if (!ResolveStartFiles(cl.files, files, error)) {
            fprintf(stderr, "lacquer: %s\n", error.c_str());
            return 2;
        }
        // The pictures go where the command line named them, seen from the folder it ran in,
        // when the program works in another (the mod's).
        std::error_code ec;
        if (!std::filesystem::equivalent(files.modFolder, std::filesystem::current_path(ec), ec))
            for (std::string *out : {&cl.view.renderPath, &cl.view.sheetPath})
                if (!out->empty())
                    *out = std::filesystem::absolute(*out).lexically_normal().string();
        const char *picture = cl.mode == CommandLine::RENDER ? "--render" : "--sheet";
        if (cl.mode != CommandLine::EDIT && files.shaderFile.empty()) {
            fprintf(stderr,
                    "lacquer: %s: no shader file 'models/edit.shd' here (give the path of a mod, a model or a shader "
                    "file, or run it in the folder of a lacquer.ini)\n",
                    picture);
            return 1;
        }
        EditorSetStartFiles(files, cl.mode == CommandLine::EDIT);
        EnterModFolder(files);
    }
    switch (cl.mode) {
    case CommandLine::HELP:
        fputs(CommandLineUsage("lacquer").c_str(), stdout);
        return 0;
    case CommandLine::VERSION:
        fputs(LacquerVersionLine("lacquer").c_str(), stdout);
        return 0;
    case CommandLine::CHECK:
        return CheckShaderFiles(cl.files, stdout, stderr);
    case CommandLine::RENDER:
        // Nobody needs to see the windows of a picture: without a display server they are
        // drawn off the screen.
        plat::ChooseBackend(nullptr, true);
        return EditorRenderPicture(cl.view);
    case CommandLine::SHEET:
        plat::ChooseBackend(nullptr, true);
        return EditorSheetPicture(cl.view);
    case CommandLine::EDIT:
        break;
    }
    // A backend without a display server (named by LACQUER_PLATFORM) would run the editor where
    // nobody can see or use it.
    if (plat::OpenDisplay(nullptr) && plat::BackendIsOffscreen()) {
        fprintf(stderr,
                "lacquer: the %s backend shows no windows: it draws only the pictures of --render and --sheet\n",
                plat::BackendName());
        return 1;
    }
    QApp *app = EditorStart();
    EditorPrintExtensions();
    if (!EditorApplyOptions(*editor.session, cl.view))
        return 2;
    app->Run();
    return 0;
}
