// Process entry: the command line chooses between the editor, the modes that run without a
// window (shader checks, help), a picture of the 3D view and the contact sheet of the shaders.
#include "check.h"
#include "cmdline.h"
#include "editor.h"
#include "viewoptions.h"

#include "vireo/app.h"

#include <cstdio>

int main(int argc, char **argv)
{
    CommandLine cl;
    if (ParseCommandLine(argc - 1, argv + 1, cl)) {
        switch (cl.mode) {
        case CommandLine::HELP:
            fputs(CommandLineUsage("lacquer").c_str(), stdout);
            fputs(EditorUsage(), stdout);
            return 0;
        case CommandLine::CHECK:
            return CheckShaderFiles(cl.files, stdout, stderr);
        case CommandLine::EDIT:
            break;
        }
        return EditorMain();
    }
    // Not a mode of its own: the view options of the editor or of a picture.
    EditorOptions opt;
    std::string error;
    if (!ParseEditorOptions(argc, argv, opt, error)) {
        // The view options' reason when the line starts with one of them, else the modes'.
        const bool viewLine = argc > 1 && IsEditorOption(argv[1]);
        fprintf(stderr, "lacquer: %s\n%s%s", viewLine ? error.c_str() : cl.error.c_str(),
                CommandLineUsage("lacquer").c_str(), EditorUsage());
        return 2;
    }
    if (!opt.renderPath.empty())
        return EditorRenderPicture(opt);
    if (!opt.sheetPath.empty())
        return EditorSheetPicture(opt);
    QApp *app = EditorStart();
    if (!EditorApplyOptions(opt))
        return 2;
    app->Run();
    return 0;
}
