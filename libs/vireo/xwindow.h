// Native windows and their OpenGL contexts: QXWindow (one native window with its frame-buffer
// configuration and context), QGLContext (the context, the process-wide current context, the GL
// wrappers the canvas needs and the extension flags), QDraw (a window with its own native window
// that paints through a callback) and QShell (a QDraw with a background and a raised outline).
#ifndef VIREO_XWINDOW_H
#define VIREO_XWINDOW_H

#include "vireo/object.h"
#include "vireo/window.h"

#include <cstdint>

namespace plat {
struct NativeWindow;
struct GLContext;
}

class QGLContext;

// Flag bits of QXWindow.
enum
{
    XWF_PREFWM = 1,      // prefers window-manager decoration
    XWF_FULLSCREEN = 8,  // opens full screen
    XWF_ACCUM = 16,      // asks for an accumulation buffer
};

class QXWindow : public QDrawable
{
public:
    QXWindow(QXWindow *parent, int x, int y, int width, int height);
    ~QXWindow() override;
    const char *ClassName() const override { return "xwindow"; }

    bool Create() override;
    void Destroy() override;
    int GetWidth() override { return rect.width; }
    int GetHeight() override { return rect.height; }
    // Swaps the buffers of its context; nothing without one.
    virtual void Swap();

    void Move(int x, int y);
    // Resizes the native window and sets the viewport and 2D projection up for the new size.
    void Size(int width, int height);
    // Takes a size the native window was given from outside (the window manager): records it
    // and sets the viewport and 2D projection up again.
    void Resized(int width, int height);
    // The smallest size the user may give a top-level window (the window manager's limit).
    void SetMinimumSize(int width, int height);
    // The name the window system shows for a top-level window (frame, window list).
    void SetNativeTitle(const char *title);
    void FocusKeys(int arg);
    void Map();
    void Unmap();
    // The two preferences QWindow::Create passes on (before Create).
    void PrefWM(bool on);
    void PrefFullScreen(bool on);
    // Asks for an accumulation buffer (before Create); falls back to none when unavailable.
    void PrefAccum(bool on);

    QGLContext *GetGLContext() const { return glContext; }
    QXWindow *GetParent() const { return parent; }
    plat::NativeWindow *GetNative() const { return native; }
    // The number identifying the native window (0 before Create).
    uintptr_t GetHandle() const;
    uint32_t GetFlags() const { return flags; }
    bool IsFullScreen() const { return (flags & XWF_FULLSCREEN) != 0; }
    void GetRect(QRect &out) const { out = rect; }

private:
    void EnableOpenGL();
    void SetupView();

    void *dc;                   // stands for the device context: set once the window has one
    plat::NativeWindow *native; // the native window
    QXWindow *parent;
    QGLContext *glContext;
    uint32_t flags;
    QRect rect;
};

// Bits of QGLContext::Select's flags.
enum
{
    GLSEL_FORCE = 1,    // bind even when current; a forced select is not recorded as current
    GLSEL_NOPROBE = 2,  // do not run the extension probe
};

// Bit of QGLContext's state word.
enum
{
    GLCS_PROBED = 2,
};

// Extension flag bits of QGLContext (the probe fills them in table order).
enum
{
    GLEXT_MULTITEXTURE = 1,
    GLEXT_TEXENV_ADD = 2,
    GLEXT_TEXENV_COMBINE = 4,
    GLEXT_BLEND_COLOR = 8,
    GLEXT_SEPARATE_SPECULAR = 16,
    GLEXT_ANISOTROPIC = 32,
    GLEXT_FOG_DISTANCE = 64,
    GLEXT_TEXENV_DOT3 = 128,
    GLEXT_VERTEX_BUFFER = 256,
};

class QGLContext : public QObject
{
public:
    QGLContext(QXWindow *drawable, QGLContext *shareWith);
    ~QGLContext() override;
    const char *ClassName() const override { return "glcontext"; }

    // Makes this context current (see GLSEL_*); probes the extensions the first time.
    void Select(QXWindow *drawable = nullptr, int selFlags = 0);
    void Swap();
    void Setup2D();
    void Perspective(int distance);
    void SetViewport(int x, int y, int w, int h);
    void DrawBuffer(unsigned int mode);
    void ReadBuffer(unsigned int mode);
    void Clear(unsigned int mask);
    void MatrixMode(unsigned int mode);
    void LoadIdentity();
    void Ortho(double l, double r, double b, double t, double n, double f);
    void Disable(unsigned int cap);
    void BlendFunc(unsigned int src, unsigned int dst);
    void SetSeparateSpecular(bool on);

    // The extension probe: runs once per context, only while the context is current.
    void DetectExtensions();
    // Whether name is a whole token of the current context's extension string.
    static bool IsExtensionSupported(const char *name);
    // Whether name occurs in extList as a whole space-separated token. A name that is empty or
    // contains a space never does; a null list holds nothing.
    static bool ExtensionInList(const char *extList, const char *name);
    // Whether every bit of mask is set in the flag word.
    bool HasExtension(uint32_t mask) const { return (extFlags & mask) == mask; }

    static QGLContext *GetCurrent();

    QXWindow *GetDrawable() const { return drawable; }
    uint32_t GetState() const { return state; }
    uint32_t GetExtensionFlags() const { return extFlags; }
    plat::GLContext *GetHandle() const { return handle; }
    bool IsCurrent() const { return GetCurrent() == this; }

private:
    QXWindow *drawable;
    uint32_t state;
    uint32_t extFlags;
    plat::GLContext *handle;
};

// Paint callback of QDraw: the window and the user pointer given with it.
typedef void (*QDrawPaintProc)(class QDraw *win, void *user);

class QDraw : public QWindow
{
public:
    QDraw(QWindow *parent, int x, int y, int width, int height, QDrawPaintProc proc = nullptr,
          void *user = nullptr);
    ~QDraw() override;
    const char *ClassName() const override { return "draw"; }
    void Paint(QRect *area) override;
    // Swaps the buffers of the nearest native window.
    virtual void Swap();

    void SetPaintCallback(QDrawPaintProc proc, void *user);
    // Writes the window's visible contents, child windows included, as a TGA file. A file that
    // cannot be written gives false, with errno telling why (0 when no reason is known).
    bool Screenshot(const char *path);

protected:
    QDrawPaintProc paintProc;
    void *paintUser;
};

class QShell : public QDraw
{
public:
    QShell(QWindow *parent, int x, int y, int width, int height);
    const char *ClassName() const override { return "shell"; }
    void Paint(QRect *area) override;
    bool Expose(int x, int y, int width, int height) override;

private:
    // The raised outline around the whole window.
    void DrawOutline();
};

#endif
