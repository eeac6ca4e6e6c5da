// Process entry: reads the command line, then runs the editor or draws one picture.
#include "cmdline.h"
#include "editor.h"

#include "vireo/app.h"

#include <cstdio>

int main(int argc, char **argv)
{
    EditorOptions opt;
    std::string error;
    if (!ParseEditorOptions(argc, argv, opt, error)) {
        fprintf(stderr, "lacquer: %s\n%s", error.c_str(), EditorUsage());
        return 2;
    }
    if (!opt.renderPath.empty())
        return EditorRenderPicture(opt);
    if (argc <= 1)
        return EditorMain();
    QApp *app = EditorStart();
    if (!EditorApplyOptions(opt))
        return 2;
    app->Run();
    return 0;
}
