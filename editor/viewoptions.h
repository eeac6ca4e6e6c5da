// The options of the editor's view: "--render OUT.png" draws the 3D view once into a PNG file
// instead of opening the window, "--sheet OUT.png" draws a contact sheet of every shader of the
// shader file. "--angles RX,RY,RZ" (degrees) fixes the model's rotation (in the window, the
// picture and the sheet's model cells); "--layer N" picks the edited layer and "--shader NAME"
// the edited shader, in the window as well as in a picture.
#ifndef EDITOR_VIEWOPTIONS_H
#define EDITOR_VIEWOPTIONS_H

#include <string>

struct EditorOptions
{
    std::string renderPath; // empty: run the editor window
    std::string sheetPath;  // empty: no contact sheet
    bool haveAngles = false;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    int layer = -1;         // -1: the editor's own choice (the first layer)
    std::string shader;     // empty: the model's first shader
};

// The most a layer number may say; the shader's own count is checked when it is applied.
const int EDITOR_MAX_LAYER_ARG = 1000;

// Reads argv[1] .. argv[argc - 1] into out. Each option takes its value as the next argument or
// after "=" ("--layer=2"); a later option of the same name wins. False with the reason in error
// for an unknown argument, a missing or empty value, a value that is not what the option takes,
// or options that do not go together (--render with --sheet; --layer or --shader with --sheet,
// whose rows show every shader and layer); out is then unspecified.
bool ParseEditorOptions(int argc, const char *const *argv, EditorOptions &out, std::string &error);

// Whether an argument ("--layer" or "--layer=2") names one of these options.
bool IsEditorOption(const char *arg);

// The usage text printed after a command-line error.
const char *EditorUsage();

#endif
