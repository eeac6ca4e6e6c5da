// The editor program: its entry points, callbacks and process-wide objects.
#ifndef LACQUER_EDITOR_H
#define LACQUER_EDITOR_H

#include "core/clock.h"
#include "core/open_paths.h"
#include "core/settings.h"
#include "live_reload.h"
#include "open_car.h"
#include "ui/statusline.h"
#include "view/layout.h"
#include "view/motionblur.h"
#include "view/viewcontrol.h"

#include "render/camera.h"
#include "render/shaderrender.h"

#include <string>

struct QEvent;
class QApp;
class QTitleBar;
class QTrackball;
class DFPS;
class DGeode;
class DPipe;
class DRenderer;
class Chooser;
class EditSession;
class EditorPanels;
class EditorSessionHost;
class SessionJournal;
struct DDrawOptions;

// What start-up opens and for whom: the command line's paths resolved (once the editor runs, the
// files of the car open now), and whether this is the user's editor (its root window fitted to
// the screen and remembered, its files recorded as recent) rather than a picture.
struct EditorStartFiles
{
    OpenPaths files;
    bool set = false; // false: what a start without paths opens, resolved when first asked
    bool interactive = true;
    std::string convert; // a model of another format to convert and open once the editor runs
    // The shell and view rectangles the application keeps pointers to.
    QRect shellRect, viewRect;
};

// The editor's one application object: everything the program keeps between calls, created by
// start-up and released by the exit callback. Nothing else of the editor keeps state of its own.
struct EditorObjects
{
    QApp *app;
    QTitleBar *titleBar;
    EditorClock clock; // the one clock: frame timing, the view's turning, status line, reload
    DFPS *fps;
    DShaderRender *queue;
    DRenderer *renderer;
    DPipe *pipe;
    QTrackball *trackball;
    DGeode *model;
    // The document and the selection; start-up hands it to the panels, the view, live reload
    // and the picture modes.
    EditSession *session;
    EditorSessionHost *sessionHost; // the session's title bar, status line and GL context
    SessionJournal *journal;        // the session's edits kept for recovery after a crash
    Chooser *chooser;               // how the operations ask: the chooser dialogs
    EditorPanels *panels;
    DTransform transform;         // changed by dragging in the view, printed with R
    ViewControl view;             // the view's rotation, zoom, pan, turning and drag
    MotionBlur blur;              // the view's frames presented
    LaidOut laidOut;              // the windows' layout as last followed
    DCamera camera;               // the scene camera, with its defaults until start-up sets the viewport
    EditorSettingsFiles settings; // the mod's and the user's settings, the start-up rectangles
    EditorStartFiles start;
    EditorReload reload;     // the watched files and what their changes do
    StatusLine status;       // the session's messages and the line that shows them
    EditorImported imported; // the conversion the document came from, until it is saved
};

extern EditorObjects editor;

struct OpenPaths;
// What the start opens (the command line's paths, resolved), and whether it is the user's editor:
// its root window fitted to the screen and remembered, its files recorded as recent. Pictures keep
// the settings' sizes and leave the user's settings alone. Without it the start opens what it
// would without paths, as the user's editor.
void EditorSetStartFiles(const OpenPaths &files, bool forTheUser);
// The user's editor starts with nothing open, in the current folder, and converts and opens the
// model of an interchange format (absolute path) once it runs.
void EditorConvertAtStart(const std::string &source);
// Puts a file the user opened first in the user's recent files (by its absolute path) and keeps
// the list at once, so that a session that ends without its exit callback still lists it. Nothing
// for a picture's start.
void EditorRecordRecentFile(const std::string &path);
// The shader file the editor opens as its document, relative to the folder it runs in; empty when
// it opens nothing.
const char *EditorShaderFile();
// Start-up: the settings, the application and its windows, then EditorInit; answers the
// application object, whose loop the caller runs.
QApp *EditorStart();
// The second half of start-up: panels, callbacks, renderer, camera, trackball, shaders, model.
void EditorInit();
// The picture modes' message when no display can be opened: the display variable and its value,
// or that it is not set, and that the display-less build needs none.
std::string NoDisplayMessage();
// Why the started editor cannot draw the model with the shader file's shaders (one of them could
// not be read, or the settings name no model): the start's errors, one a line; empty when it can.
std::string EditorStartProblem();
// Prints the driver's extension list, as the interactive editor does once it has started (the
// picture modes keep the terminal for their own lines).
void EditorPrintExtensions();
// Loads a model, scales it to "prefs.size" and adds it to the render queue; the session's first
// shader becomes the edited one. False (the previous model stays) when it cannot be read.
bool LoadModel(EditSession &session, const char *path);
// The exit callback: releases the editor's objects and writes changed settings back.
void EditorExit();

// Frame and event callbacks.
void EditorIdle();
bool EditorEvent(QEvent *event);
void PaintView(EditSession &session);
// Draws the render queue as the options say, lit and fogged as in the view, through the given
// camera: the model turned by angles (degrees about x, y, z) about its point `centre`, which is
// put at the origin (where the camera looks).
void DrawModelFramed(const DCamera &camera, const float angles[3], const float centre[3], const DDrawOptions &options);
// Fixes the model's rotation in the view (degrees about x, y, z); null: it turns with time again.
void SetModelAngles(const float *angles);

struct EditorOptions;
// Applies the command line's angles, shader and layer to the started editor; false with a
// message on the terminal for a shader or layer the model does not have.
bool EditorApplyOptions(EditSession &session, const EditorOptions &opt);
// "--render": starts the editor, draws the 3D view once and writes it as a PNG file. The exit
// status: 0 written, 1 no display, the shader file or the model cannot be read, or the file cannot
// be written; 2 bad shader or layer.
int EditorRenderPicture(const EditorOptions &opt);
// "--sheet": starts the editor and writes the contact sheet of the shader file as a PNG file.
// The exit status: 0 written, 1 no display, the shader file or the model cannot be read, or the
// file cannot be written.
int EditorSheetPicture(const EditorOptions &opt);
// The thumbnail index of the edited shader under the event's position in the view, or -1.
int PickLayer(const EditSession &session, QEvent *event);

// Makes the 3D view's OpenGL context current (the root window's without a view).
void SelectViewContext();

#endif
