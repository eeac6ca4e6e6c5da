// OpenGL extensions: the process-wide extension entry points and the token test on extension
// strings. The flag word of each context (GLEXT_* in vireo/xwindow.h) is filled by
// QGLContext::DetectExtensions the first time the context is selected.
//
// The entry points are plain pointers, null until a probe finds their extension; a later probe
// that finds it again overwrites them, one that does not leaves them alone. Code calls them by
// their usual names (glActiveTextureARB(...)); include this header instead of <GL/gl.h> and
// test the context's flag (or the glLockArraysEXT pointer) before calling.
#ifndef RENDER_EXTENSIONS_H
#define RENDER_EXTENSIONS_H

#include <GL/gl.h>
#include <GL/glext.h>

extern PFNGLACTIVETEXTUREARBPROC dglActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC dglClientActiveTextureARB;
extern PFNGLBLENDCOLORPROC dglBlendColor;
extern PFNGLLOCKARRAYSEXTPROC dglLockArraysEXT;
extern PFNGLUNLOCKARRAYSEXTPROC dglUnlockArraysEXT;
extern PFNGLGENBUFFERSARBPROC dglGenBuffersARB;
extern PFNGLDELETEBUFFERSARBPROC dglDeleteBuffersARB;
extern PFNGLBINDBUFFERARBPROC dglBindBufferARB;
extern PFNGLBUFFERDATAARBPROC dglBufferDataARB;

#define glActiveTextureARB dglActiveTextureARB
#define glClientActiveTextureARB dglClientActiveTextureARB
#define glBlendColor dglBlendColor
#define glLockArraysEXT dglLockArraysEXT
#define glUnlockArraysEXT dglUnlockArraysEXT
#define glGenBuffersARB dglGenBuffersARB
#define glDeleteBuffersARB dglDeleteBuffersARB
#define glBindBufferARB dglBindBufferARB
#define glBufferDataARB dglBufferDataARB

// Whether name occurs in extList as a whole space-separated token. A name that is empty or
// contains a space never does; a null list holds nothing.
bool DExtensionInList(const char *extList, const char *name);

#endif
