// The program's command line: which mode runs and on what, and the choices of the 3D view.
// Parsing only; nothing runs here, so any argument list can be parsed safely (the fuzz target
// does so).
#ifndef LACQUER_CMDLINE_H
#define LACQUER_CMDLINE_H

#include <string>
#include <vector>

// What the command line chose for the 3D view, in the window, a picture and a sheet:
// "--angles RX,RY,RZ" (degrees) fixes the model's rotation, "--layer N" picks the edited layer
// and "--shader NAME" the edited shader; the picture modes write OUT.png.
struct EditorOptions
{
    std::string renderPath; // --render OUT.png: the 3D view once, without a window
    std::string sheetPath;  // --sheet OUT.png: a contact sheet of the shader file's shaders
    bool haveAngles = false;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    int layer = -1;     // -1: the editor's own choice (the first layer)
    std::string shader; // empty: the model's first shader
};

// The most a layer number may say; the shader's own count is checked when it is applied.
const int EDITOR_MAX_LAYER_ARG = 1000;

struct CommandLine
{
    enum Mode
    {
        EDIT,    // the interactive editor
        CHECK,   // --check FILE.shd...: print the problems of shader files, no window
        HELP,    // --help: print the usage text
        RENDER,  // --render OUT.png: the 3D view drawn once into a PNG file
        SHEET,   // --sheet OUT.png: a contact sheet of the shaders into a PNG file
        VERSION, // --version: print the version and the commit the program was built from
    };
    Mode mode = EDIT;
    std::vector<std::string> files; // the files after the options, for modes that take them
    EditorOptions view;             // the view's choices, for the modes that draw it
    std::string error;              // why the line was refused
};

// Parses the arguments that follow the program name. "--name=value" and "--name value" give an
// option its value (a value may itself start with dashes); a later option of the same name
// wins; "--" ends the options, so every later argument is a file. False, with 'error' set, for
// an unknown option, a missing, empty or malformed value, a value given to an option that takes
// none, two modes at once, an option the chosen mode does not go with (--layer and --shader with
// --sheet, whose rows show every shader and layer; any view option with --check), or files the
// mode does not take (or none where it needs them). "--help" wins over everything else that
// parses.
bool ParseCommandLine(int argc, const char *const *argv, CommandLine &out);

// The usage text: a synopsis per mode and one line per option.
std::string CommandLineUsage(const char *program);

#endif
