// The platform layer: everything the class library needs from the operating system, windowing
// system, OpenGL binding, font rasteriser and system dialogs. Portable code calls only this
// interface. Backends implement it, each in its own folder (platform/x11/: Xlib, GLX, XRandR,
// GTK 3; platform/egl/: EGL without a display server; platform/win32/: Win32, WGL, GDI). One
// program may hold several: the display, window, context, event and dialog functions call
// through the table of the backend chosen when the display opens (see platform/README.md); the
// clock, file, font and folder-watch functions come from the system's shared folders.
#ifndef VIREO_PLATFORM_H
#define VIREO_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---- Clock, sleep and current directory ----

// Milliseconds of a monotonic clock.
uint32_t TimeMs();
// Sleeps the given number of milliseconds.
void SleepMs(uint32_t ms);
// The current directory into buf (size bytes); false when it does not fit or cannot be read.
bool GetCwd(char *buf, size_t size);
bool ChDir(const char *path);
// The full path of the running program's file into buf (size bytes); false when it does not fit
// or cannot be told.
bool ExecutablePath(char *buf, size_t size);
// The process id, as log lines show it.
int ProcessId();
// Whether an open stream is a regular file (not a directory, pipe or device); false when it
// cannot be told.
bool IsRegularFile(FILE *f);
// The number at the start of text as strtod reads it in the "C" locale ('.' as the decimal
// point whatever locale the process has been switched to); 0 when there is none.
double StrToDouble(const char *text);
// Makes size bytes the contents of the file path names, without changing what the name is:
// the contract of QSaveFile (vireo/savefile.h). False with errno set when not all was written.
bool SaveFile(const char *path, const void *data, size_t size);
// Replaces the file at path with size bytes of data as one step: the data goes into a new file
// beside path (symbolic links followed), fully written and flushed to the disk, which then takes
// path's place. When backup is not null, backupData (the previous contents, as the caller read
// them) becomes the file backup once the new data is safely written, before path is replaced.
// On failure path and backup are as they were, no temporary file is left, and err (errSize
// bytes) says why.
bool SaveFileWithBackup(const char *path, const void *data, size_t size, const char *backup, const void *backupData,
                        size_t backupSize, char *err, size_t errSize);
// Whether the file path names (symbolic links followed) may not be replaced by a save: the
// file is marked read-only (no write permission in its mode, or the read-only attribute; this
// holds for the superuser too), the user may not write it, or its folder takes no new file.
// False for a file that does not exist yet in a folder that takes it.
bool IsReadOnlyFile(const char *path);

// ---- Other programs ----

// What RunProgram gives back: the exit status (-1 when the program could not be started, was
// killed or ran past the time limit), what it wrote to its standard output and error, in the
// order written, and why it failed when it did not end by itself.
struct ProgramResult
{
    int status = -1;
    std::string output;
    std::string failure;
};
// Runs the program at argv[0] (a path; the search path is not used) with the arguments that
// follow, without a shell, and waits for it at most timeoutMs milliseconds (0: no limit), killing
// it when the time is up. Standard input is empty. The output kept is bounded (the first
// megabyte); the rest is read and dropped so that the program is never blocked writing it.
ProgramResult RunProgram(const std::vector<std::string> &argv, uint32_t timeoutMs);


// ---- Backends ----

// Restricts the backends OpenDisplay may choose from. name: the only one it may use ("x11",
// "egl", "win32"); null or empty: the one the environment variable LACQUER_PLATFORM names, else
// any the program holds, in that order. offscreenToo: whether a backend without a display server
// (windows nobody sees, no input) may serve when none with one opens, for programs that only
// draw pictures; a backend named outright serves either way. Without a call: the environment's
// backend, else only backends that show windows. False, changing nothing, when the program holds
// no backend of that name.
bool ChooseBackend(const char *name, bool offscreenToo);
// The name of the backend the display functions use: the one whose display opened, else the one
// that would be tried first.
const char *BackendName();
// The names of the backends the program holds, in the order they are tried ("x11 egl").
const char *BackendNames();
// Whether the backend in use has no display server: its windows are not shown and take no input.
bool BackendIsOffscreen();

// ---- Display connection ----

// Opens the process's display connection (name null or empty: the environment's default) and
// installs the error handler that reports native errors through QError. The first backend that
// opens one serves from then on; while windows of a closed display live, only their backend
// opens again. False on failure.
bool OpenDisplay(const char *name);
void CloseDisplay();
bool IsDisplayOpen();
// The display name as it would be opened (for messages): name, else the environment's, else "".
const char *DisplayName(const char *name);
// The environment variable that names the display ("DISPLAY"), or null for a backend that
// needs none (for messages about a display that cannot be opened).
const char *DisplayVariable();
// The part of the screen that top-level windows may cover, frames included (without the panels
// and docks of the desktop), in screen coordinates. False where the backend has no screen.
bool ScreenWorkArea(int &x, int &y, int &width, int &height);

// ---- Native windows ----

struct NativeWindow;

struct NativeWindowDesc
{
    NativeWindow *parent = nullptr; // null: a top-level window
    int x = 0, y = 0, width = 1, height = 1;
    bool decorated = false;   // prefers window-manager decoration
    bool fullScreen = false;  // borderless at (0, 0) after switching the screen mode
    int fsWidth = 640, fsHeight = 480, fsBits = 16;
    bool accum = false;       // asks for an accumulation buffer (falls back to none)
};

// Creates, maps and focuses a native window with a GL-capable frame-buffer configuration.
// Null on failure (reported through QError).
NativeWindow *CreateNativeWindow(const NativeWindowDesc &desc);
// True when the window system itself painted the new window black, so nobody needs to clear
// it through GL first (a front-buffer clear costs a full-window transfer on software
// renderers); false when the caller has to.
bool NativeWindowStartsBlack(const NativeWindow *w);
// Destroys the window; a full-screen window restores the screen mode it replaced.
void DestroyNativeWindow(NativeWindow *w);
// A number identifying the native window (0 for none), comparable with event sources.
uintptr_t NativeHandle(const NativeWindow *w);
void MoveNativeWindow(NativeWindow *w, int x, int y);
void ResizeNativeWindow(NativeWindow *w, int width, int height);
// Asks the window system not to let the user make a top-level window's client area smaller
// than width x height. Nothing for a child window or where the system has no such limit.
void SetNativeMinimumSize(NativeWindow *w, int width, int height);
// The name the window system shows for a top-level window (its frame, task bar, window list),
// UTF-8. Nothing for a child window.
void SetNativeTitle(NativeWindow *w, const char *title);
void MapNativeWindow(NativeWindow *w);
void UnmapNativeWindow(NativeWindow *w);
void FocusNativeWindow(NativeWindow *w);
// Reads the window's visible contents, child windows included, into rgba: width * height
// pixels of red, green, blue, alpha bytes, rows bottom-up. False when nothing could be read.
bool GrabNativeWindow(NativeWindow *w, uint8_t *rgba, int width, int height);

// ---- OpenGL contexts ----

struct GLContext;

// A context for the window's configuration, sharing display lists and textures with share.
GLContext *CreateGLContext(NativeWindow *w, GLContext *share);
void DestroyGLContext(GLContext *c);
// Binds the context to the window on this thread; (null, null) releases the current one.
bool MakeCurrent(NativeWindow *w, GLContext *c);
// Whether any GL context is current on this thread.
bool HasCurrentContext();
// Whether this context is the one current on this thread.
bool IsContextCurrent(const GLContext *c);
void SwapBuffers(NativeWindow *w);
// The address of a GL entry point, or null.
void *GetProcAddress(const char *name);

// ---- Events ----

// Kinds of native window messages, the backend's part of the window procedure.
enum
{
    NMSG_KEYDOWN = 1,    // code: virtual-key code | modifier bits
    NMSG_KEYUP = 2,
    NMSG_BUTTONDOWN = 3, // code: 1 left, 2 middle, 3 right
    NMSG_BUTTONUP = 4,
    NMSG_MOTION = 5,
    NMSG_PAINT = 6,      // width, height: the area to repaint from (0, 0)
    NMSG_CLOSE = 7,      // the user asked to close a top-level window
    NMSG_RESIZE = 8,     // width, height: the size the window was given from outside
    NMSG_WHEEL = 9,      // code: +1 one step away from the user, -1 towards; x, y: the pointer
    NMSG_DROP = 10,      // files dropped on the window: paths; x, y: where
};

// One converted native message: x and y in the client area of the native window.
struct NativeMsg
{
    int kind = 0;
    uintptr_t window = 0; // NativeHandle of the window it happened in
    int x = 0, y = 0;
    int width = 0, height = 0;
    int code = 0;
    uint32_t time = 0;    // milliseconds, from the native event's time stamp
    const std::vector<std::string> *paths = nullptr; // NMSG_DROP: the files, local paths
};

// Converts every pending native event and hands each message to QWndProc (vireo/wndproc.h),
// which aims it at a window and posts it with QPostEvent; returns when no native event is
// left. Never blocks. Also holds off the screen saver while the program runs.
void PumpEvents();

// The frame-buffer configuration id of a native window (0 for none).
int NativeConfigId(const NativeWindow *w);

// ---- Font rasteriser ----

struct Font;

struct FontMetrics
{
    int height;  // cell height in pixels: ascent + descent
    int ascent;  // top of the cell to the baseline
    int descent;
    int aveCharWidth;
    int maxCharWidth;
    int weight;
};

// Matches the face name with the weight (0: the face's default, else 100..900 as CSS/GDI
// weights) and sizes it so that its cell height (ascent + descent) is pixelHeight. Null on
// failure, with the rasteriser's error text in err (errSize bytes).
Font *OpenFont(const char *face, int pixelHeight, int weight, char *err, size_t errSize);
void CloseFont(Font *f);
void GetFontMetrics(Font *f, FontMetrics *out);
// The advance width of one character code in pixels; false when the face cannot answer.
bool GetCharWidth(Font *f, int code, int *width);
// Builds count display lists listBase .. listBase + count - 1 for codes first .. first + count - 1:
// each draws its glyph with glBitmap and moves the raster position by its advance. Needs a
// current GL context. False (with err) when a glyph cannot be rendered.
bool BuildFontBitmapLists(Font *f, int first, int count, unsigned int listBase, char *err,
                          size_t errSize);

// One glyph as the bitmap lists draw it: a width x height mask whose bottom-left pixel lies
// `left` pixels right of the pen and `top - height` pixels above the baseline.
struct GlyphBitmap
{
    int width = 0;
    int height = 0;
    int left = 0;    // pen to the mask's left column
    int top = 0;     // baseline to the top of the mask's top row
    int advance = 0; // how far the pen moves, in pixels
    // width * height bytes, top row first: 255 where the list's bitmap sets its bit, else 0.
    std::vector<unsigned char> mask;
};

// The glyph of one character code, pixel for pixel the one BuildFontBitmapLists draws, without
// GL. False when the glyph cannot be rendered or the backend has no such rasteriser; out is then
// an empty glyph.
bool RasterizeGlyph(Font *f, int code, GlyphBitmap *out);

// ---- File dialog ----

// One entry of a file dialog's filter list: a description and a pattern ("*.*" means every file;
// several patterns are separated by ';', as in "*.kmf;*.obj").
struct FileFilter
{
    const char *description;
    const char *pattern;
};

struct FileDialogDesc
{
    const char *title = "";
    const char *initialDir = "";   // empty: the dialog's own choice
    const char *initialFile = "";  // preselected when it exists in initialDir
    const FileFilter *filters = nullptr;
    int filterCount = 0;
    uintptr_t owner = 0;           // native handle of the owning window, or 0
    // A save dialog: a new name may be typed (initialFile is offered as the name) and choosing an
    // existing file asks whether to replace it. Otherwise the chosen file must exist.
    bool save = false;
};

// Runs the system's open-file dialog modally (the toolkit is initialised on first use). On a
// choice the full path goes into path (at most size bytes, always terminated) and the result is
// true; cancel or failure gives false. Does not change the current directory.
bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size);

// ---- Folder watching ----

// Reports files written, created, renamed into or out of, or deleted in watched folders.
// Folders are watched rather than files: editors save by writing a new file and renaming it over
// the old one, which a watch on the old file would miss. Null where the system offers none.
struct FolderWatch;
FolderWatch *OpenFolderWatch();
void CloseFolderWatch(FolderWatch *watch);
// Adds a folder (not its sub-folders); watching a folder twice is harmless. False when it
// cannot be watched.
bool AddWatchedFolder(FolderWatch *watch, const char *folder);
// Calls changed("folder/name", user) for each file event since the last call; never waits.
// A file changed several times may be reported several times. An empty path means events were
// lost: any file of the watched folders may have changed.
void PollFolderWatch(FolderWatch *watch, void (*changed)(const char *path, void *user), void *user);

} // namespace plat

#endif
