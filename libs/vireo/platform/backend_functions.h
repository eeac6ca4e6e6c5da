// The functions of platform.h that a backend's table holds, declared inside the namespace of the
// backend that includes this (plat::x11, plat::egl, ...), where its files define them; see
// backend.h. Deliberately without an include guard: each backend includes it once, in its own
// namespace.
bool OpenDisplay(const char *name);
void CloseDisplay();
bool IsDisplayOpen();
const char *DisplayName(const char *name);
const char *DisplayVariable();
bool ScreenWorkArea(int &x, int &y, int &width, int &height);
NativeWindow *CreateNativeWindow(const NativeWindowDesc &desc);
bool NativeWindowStartsBlack(const NativeWindow *w);
void DestroyNativeWindow(NativeWindow *w);
uintptr_t NativeHandle(const NativeWindow *w);
void MoveNativeWindow(NativeWindow *w, int x, int y);
void ResizeNativeWindow(NativeWindow *w, int width, int height);
void SetNativeMinimumSize(NativeWindow *w, int width, int height);
void SetNativeTitle(NativeWindow *w, const char *title);
void MapNativeWindow(NativeWindow *w);
void UnmapNativeWindow(NativeWindow *w);
void FocusNativeWindow(NativeWindow *w);
bool GrabNativeWindow(NativeWindow *w, uint8_t *rgba, int width, int height);
int NativeConfigId(const NativeWindow *w);
GLContext *CreateGLContext(NativeWindow *w, GLContext *share);
void DestroyGLContext(GLContext *c);
bool MakeCurrent(NativeWindow *w, GLContext *c);
bool HasCurrentContext();
bool IsContextCurrent(const GLContext *c);
void SwapBuffers(NativeWindow *w);
void *GetProcAddress(const char *name);
void PumpEvents();
bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size);
