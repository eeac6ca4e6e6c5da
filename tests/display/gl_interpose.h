// Counting OpenGL calls: the including executable defines the entry points the renderer and
// the state cache use; each counts and forwards to the real one found with dlsym(RTLD_NEXT).
// Entry points fetched at run time are counted by handing out counting wrappers from an
// interposed glXGetProcAddressARB or eglGetProcAddress. Include this in exactly one file of an executable.
#ifndef TESTS_DISPLAY_GL_INTERPOSE_H
#define TESTS_DISPLAY_GL_INTERPOSE_H

#include "vireo/gl.h"
#include <dlfcn.h>

#include <cstring>

namespace gli {

// Calls of every interposed entry point since the last Reset, and of a few of them alone.
inline long total = 0;
inline long drawElements = 0;
inline long arrayElement = 0;
inline long enableCalls = 0;
inline long texEnvCalls = 0;
inline long blendFuncCalls = 0;
// The last glBlendFunc arguments.
inline GLenum lastBlendSrc = 0, lastBlendDst = 0;
// When above 0, glGetIntegerv(GL_MAX_TEXTURE_UNITS) answers this.
inline GLint fakeTextureUnits = 0;

inline void Reset()
{
    total = drawElements = arrayElement = enableCalls = texEnvCalls = blendFuncCalls = 0;
}

inline void *Real(const char *name)
{
    void *p = dlsym(RTLD_NEXT, name);
    return p;
}

} // namespace gli

#define GLI_WRAP(ret, name, params, args)                                                    \
    extern "C" ret name params                                                               \
    {                                                                                        \
        typedef ret(*fn_t) params;                                                           \
        static fn_t real = (fn_t)gli::Real(#name);                                           \
        gli::total++;                                                                        \
        return real args;                                                                    \
    }

GLI_WRAP(void, glDisable, (GLenum c), (c))
GLI_WRAP(void, glDepthMask, (GLboolean f), (f))
GLI_WRAP(void, glMatrixMode, (GLenum m), (m))
GLI_WRAP(void, glEnableClientState, (GLenum a), (a))
GLI_WRAP(void, glDisableClientState, (GLenum a), (a))
GLI_WRAP(void, glMaterialfv, (GLenum f, GLenum p, const GLfloat *v), (f, p, v))
GLI_WRAP(void, glMaterialiv, (GLenum f, GLenum p, const GLint *v), (f, p, v))
GLI_WRAP(void, glCullFace, (GLenum m), (m))
GLI_WRAP(void, glDepthFunc, (GLenum f), (f))
GLI_WRAP(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
GLI_WRAP(void, glLoadIdentity, (void), ())
GLI_WRAP(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
GLI_WRAP(void, glTexGeni, (GLenum c, GLenum p, GLint v), (c, p, v))
GLI_WRAP(void, glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
GLI_WRAP(void, glBindTexture, (GLenum t, GLuint id), (t, id))
GLI_WRAP(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
GLI_WRAP(void, glMultMatrixf, (const GLfloat *m), (m))
GLI_WRAP(void, glLoadMatrixf, (const GLfloat *m), (m))
GLI_WRAP(void, glPushMatrix, (void), ())
GLI_WRAP(void, glPopMatrix, (void), ())
GLI_WRAP(void, glVertexPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p))
GLI_WRAP(void, glNormalPointer, (GLenum t, GLsizei s, const void *p), (t, s, p))
GLI_WRAP(void, glColorPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p))
GLI_WRAP(void, glTexCoordPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p))
GLI_WRAP(void, glBegin, (GLenum m), (m))
GLI_WRAP(void, glEnd, (void), ())
GLI_WRAP(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
GLI_WRAP(void, glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))
GLI_WRAP(void, glGetFloatv, (GLenum p, GLfloat *v), (p, v))
GLI_WRAP(GLboolean, glIsEnabled, (GLenum c), (c))
GLI_WRAP(void, glGetMaterialfv, (GLenum f, GLenum p, GLfloat *v), (f, p, v))
GLI_WRAP(void, glShadeModel, (GLenum m), (m))
GLI_WRAP(void, glPushAttrib, (GLbitfield m), (m))
GLI_WRAP(void, glPopAttrib, (void), ())
GLI_WRAP(void, glPolygonMode, (GLenum f, GLenum m), (f, m))
GLI_WRAP(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
GLI_WRAP(void, glLightModeli, (GLenum p, GLint v), (p, v))

extern "C" void glEnable(GLenum c)
{
    static void (*real)(GLenum) = (void (*)(GLenum))gli::Real("glEnable");
    gli::total++;
    gli::enableCalls++;
    real(c);
}

extern "C" void glTexEnvi(GLenum t, GLenum p, GLint v)
{
    static void (*real)(GLenum, GLenum, GLint) = (void (*)(GLenum, GLenum, GLint))gli::Real("glTexEnvi");
    gli::total++;
    gli::texEnvCalls++;
    real(t, p, v);
}

extern "C" void glBlendFunc(GLenum s, GLenum d)
{
    static void (*real)(GLenum, GLenum) = (void (*)(GLenum, GLenum))gli::Real("glBlendFunc");
    gli::total++;
    gli::blendFuncCalls++;
    gli::lastBlendSrc = s;
    gli::lastBlendDst = d;
    real(s, d);
}

extern "C" void glDrawElements(GLenum m, GLsizei n, GLenum t, const void *i)
{
    static void (*real)(GLenum, GLsizei, GLenum, const void *) =
        (void (*)(GLenum, GLsizei, GLenum, const void *))gli::Real("glDrawElements");
    gli::total++;
    gli::drawElements++;
    real(m, n, t, i);
}

extern "C" void glArrayElement(GLint i)
{
    static void (*real)(GLint) = (void (*)(GLint))gli::Real("glArrayElement");
    gli::total++;
    gli::arrayElement++;
    real(i);
}

extern "C" void glGetIntegerv(GLenum p, GLint *v)
{
    static void (*real)(GLenum, GLint *) = (void (*)(GLenum, GLint *))gli::Real("glGetIntegerv");
    gli::total++;
    if (p == GL_MAX_TEXTURE_UNITS_ARB && gli::fakeTextureUnits > 0)
    {
        *v = gli::fakeTextureUnits;
        return;
    }
    real(p, v);
}

// The run-time entry points: counting wrappers around the real ones.
namespace gli {
inline PFNGLACTIVETEXTUREARBPROC realActive = nullptr;
inline PFNGLCLIENTACTIVETEXTUREARBPROC realClientActive = nullptr;
inline PFNGLLOCKARRAYSEXTPROC realLock = nullptr;
inline PFNGLUNLOCKARRAYSEXTPROC realUnlock = nullptr;
inline void APIENTRY Active(GLenum u)
{
    total++;
    realActive(u);
}
inline void APIENTRY ClientActive(GLenum u)
{
    total++;
    realClientActive(u);
}
inline void APIENTRY Lock(GLint f, GLsizei n)
{
    total++;
    realLock(f, n);
}
inline void APIENTRY Unlock()
{
    total++;
    realUnlock();
}
} // namespace gli

namespace gli {
// An entry point as the backends' lookups return it.
typedef void (*Proc)();

// The counting wrapper for an entry point the renderer fetches, or p itself.
inline Proc Wrap(const char *n, Proc p)
{
    if (!p)
        return p;
    if (strcmp(n, "glActiveTextureARB") == 0)
    {
        realActive = (PFNGLACTIVETEXTUREARBPROC)p;
        return (Proc)Active;
    }
    if (strcmp(n, "glClientActiveTextureARB") == 0)
    {
        realClientActive = (PFNGLCLIENTACTIVETEXTUREARBPROC)p;
        return (Proc)ClientActive;
    }
    if (strcmp(n, "glLockArraysEXT") == 0)
    {
        realLock = (PFNGLLOCKARRAYSEXTPROC)p;
        return (Proc)Lock;
    }
    if (strcmp(n, "glUnlockArraysEXT") == 0)
    {
        realUnlock = (PFNGLUNLOCKARRAYSEXTPROC)p;
        return (Proc)Unlock;
    }
    return p;
}
} // namespace gli

// The lookups of both backends (GLX and EGL); only the one the program uses is ever called.
extern "C" gli::Proc glXGetProcAddressARB(const GLubyte *name)
{
    typedef gli::Proc (*fn_t)(const GLubyte *);
    static fn_t real = (fn_t)gli::Real("glXGetProcAddressARB");
    return real ? gli::Wrap((const char *)name, real(name)) : nullptr;
}

extern "C" gli::Proc eglGetProcAddress(const char *name)
{
    typedef gli::Proc (*fn_t)(const char *);
    static fn_t real = (fn_t)gli::Real("eglGetProcAddress");
    return real ? gli::Wrap(name, real(name)) : nullptr;
}

#endif
