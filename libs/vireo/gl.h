// The OpenGL headers of the whole tree: GL 1.x with the extension tokens and types, GLU, and the
// extension entry points that are fetched at run time. Every file that calls GL includes this
// header and no system GL header of its own, so a backend that needs something first (a system
// header, a loader) changes one place.
//
// The entry points are plain pointers, null until a context probe finds their extension (see
// QGLContext::DetectExtensions); a later probe that finds it again overwrites them, one that does
// not leaves them alone. Code calls them by their usual names (glActiveTextureARB(...)) and tests
// the context's flag (or the glLockArraysEXT pointer) before calling.
#ifndef VIREO_GL_H
#define VIREO_GL_H

#if defined(_WIN32)
// The Windows GL headers need three words of <windows.h>; defining them here keeps that header,
// and its macros that rename functions (GetCharWidth, DrawText, ...), out of portable code.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#endif

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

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

#endif
