// Counting OpenGL calls: the including executable defines the entry points the renderer and
// the state cache use; each counts and forwards to the real one found with dlsym(RTLD_NEXT).
// Entry points fetched at run time are counted by handing out counting wrappers from an
// interposed glXGetProcAddressARB or eglGetProcAddress. Include this in exactly one file of an executable.
#ifndef TESTS_DISPLAY_GL_INTERPOSE_H
#define TESTS_DISPLAY_GL_INTERPOSE_H

#include "vireo/gl.h"
#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace gli {

// Calls of every interposed entry point since the last Reset, and of a few of them alone.
inline long total = 0;
// Raised by the hand-written wrappers further down, on top of total: one glDrawElements adds 1 to
// total and 1 here.
inline long drawElements = 0;
inline long arrayElement = 0;
inline long enableCalls = 0;
inline long texEnvCalls = 0;
inline long blendFuncCalls = 0;
// The last glBlendFunc arguments.
inline GLenum lastBlendSrc = 0, lastBlendDst = 0;
// When above 0, glGetIntegerv(GL_MAX_TEXTURE_UNITS) answers this.
inline GLint fakeTextureUnits = 0;

// The state at each glDrawElements, read from OpenGL itself (not from any cache).
struct DrawState
{
    // blend, alphaTest and depthTest come from glIsEnabled; depthWrite is the depth write mask,
    // which is separate from the test being enabled.
    bool blend, alphaTest, depthTest, depthWrite;
    GLint blendSrc, blendDst, alphaFunc, depthFunc;
    GLfloat alphaRef;
};
// One entry for each glDrawElements in call order, filled only while probeDraws is on and emptied
// by Reset.
inline std::vector<DrawState> draws;
// Recording costs a few queries per draw; benchmarks leave it off.
inline bool probeDraws = false;
// Calls that set a state to the value OpenGL already holds, while checkRedundant is on.
inline bool checkRedundant = false;
// Holds one entry per such call, so a name can appear several times. Only the pointers are kept,
// which is enough because the wrappers pass string literals that live as long as the program.
inline std::vector<const char *> redundant;

// Calls by entry point while countByName is on (for finding where calls come from).
inline bool countByName = false;
// In order of first call. The list is searched linearly, so it suits a limited number of distinct
// names.
inline std::vector<std::pair<const char *, long>> byName;
// Adds 1 to the entry of this name or starts a new entry at 1. With the switch off it returns
// before searching, so normal counting costs only the test of a flag.
inline void CountName(const char *name)
{
    if (!countByName)
        return;
    // Equal pointers settle the usual case cheaply. The strcmp is still needed because equal
    // literals in different places need not share one address.
    for (auto &e : byName)
        if (e.first == name || strcmp(e.first, name) == 0)
        {
            e.second++;
            return;
        }
    byName.push_back({name, 1});
}

// Counts a call of an entry point.
inline void Count(const char *name)
{
    total++;
    CountName(name);
}

// Starts a new measurement. The switches probeDraws, checkRedundant and countByName, the faked
// unit count and the last blend arguments keep their values, so a test sets those itself.
inline void Reset()
{
    total = drawElements = arrayElement = enableCalls = texEnvCalls = blendFuncCalls = 0;
    draws.clear();
    redundant.clear();
    byName.clear();
}

// RTLD_NEXT searches the objects loaded after the one this code is in, so it finds the OpenGL
// library's function and not the wrapper of the same name. A plain lookup by name could return the
// wrapper, which would then call itself forever. The callers keep the result in a static, so each
// lookup is made once.
inline void *Real(const char *name)
{
    void *p = dlsym(RTLD_NEXT, name);
    return p;
}

// This and the query helpers below go through the real functions, because glIsEnabled,
// glGetIntegerv and others are wrapped too: asking through the wrappers would add the checks' own
// queries to the counts.
inline bool IsOn(GLenum cap)
{
    static GLboolean (*f)(GLenum) = (GLboolean(*)(GLenum))Real("glIsEnabled");
    return f(cap) != GL_FALSE;
}
// Answers with the first value of the state. It bypasses the wrapped glGetIntegerv, so
// fakeTextureUnits has no effect here.
inline GLint GetI(GLenum pname)
{
    static void (*f)(GLenum, GLint *) = (void (*)(GLenum, GLint *))Real("glGetIntegerv");
    // Room for states that return several values, such as the four of GL_VIEWPORT. A query OpenGL
    // rejects leaves the zeros, so the answer is then 0.
    GLint v[4] = {0, 0, 0, 0};
    f(pname, v);
    return v[0];
}
inline GLfloat GetF(GLenum pname)
{
    static void (*f)(GLenum, GLfloat *) = (void (*)(GLenum, GLfloat *))Real("glGetFloatv");
    // Sixteen values, enough for a matrix query; only the first is returned.
    GLfloat v[16] = {0};
    f(pname, v);
    return v[0];
}
// For client array pointers. With a buffer bound when the array was set, the value is an offset
// into that buffer and must not be dereferenced.
inline const void *GetP(GLenum pname)
{
    static void (*f)(GLenum, void **) = (void (*)(GLenum, void **))Real("glGetPointerv");
    void *p = nullptr;
    f(pname, &p);
    return p;
}
// Reads the texture environment of the texture unit that is active at the time of the call, the
// same unit a following glTexEnvi would change.
inline GLint GetTexEnv(GLenum pname)
{
    static void (*f)(GLenum, GLenum, GLint *) = (void (*)(GLenum, GLenum, GLint *))Real("glGetTexEnviv");
    GLint v[4] = {0, 0, 0, 0};
    f(GL_TEXTURE_ENV, pname, v);
    return v[0];
}
inline bool SameMaterial(GLenum pname, const GLfloat *want)
{
    static void (*f)(GLenum, GLenum, GLfloat *) = (void (*)(GLenum, GLenum, GLfloat *))Real("glGetMaterialfv");
    GLfloat a[4] = {0}, b[4] = {0};
    f(GL_FRONT, pname, a);
    f(GL_BACK, pname, b);
    return memcmp(a, want, sizeof(a)) == 0 && memcmp(b, want, sizeof(b)) == 0;
}
// The array would take the same pointer from the same buffer it has now.
inline bool SamePointer(GLenum pname, GLenum bindingName, const void *p)
{
    // The pointer alone does not decide it: offset 0 in buffer 3 and offset 0 in buffer 5 are
    // equal pointers to different data. So the buffer the array was set with is compared with the
    // one bound now, which the new call would take.
    return GetP(pname) == p && GetI(bindingName) == GetI(GL_ARRAY_BUFFER_BINDING);
}
// Must run before the real call. Afterwards OpenGL would hold the new value and every such call
// would look redundant.
inline void Note(const char *name, bool same)
{
    if (checkRedundant && same)
        redundant.push_back(name);
}

} // namespace gli

// Counts, and notes a call that changes nothing (same is evaluated before the call).
#define GLI_WRAP_CHECKED(name, params, args, same)                                           \
    extern "C" void name params                                                              \
    {                                                                                        \
        typedef void(*fn_t) params;                                                          \
        static fn_t real = (fn_t)gli::Real(#name);                                           \
        gli::Count(#name);                                                                   \
        if (gli::checkRedundant)                                                             \
            gli::Note(#name, same);                                                          \
        real args;                                                                           \
    }

// Defines a wrapper that counts and forwards without a check. The stringized name serves both the
// lookup and the count, so they can't drift apart. The return also works for void functions, since
// C++ lets a void function return a void expression.
#define GLI_WRAP(ret, name, params, args)                                                    \
    extern "C" ret name params                                                               \
    {                                                                                        \
        typedef ret(*fn_t) params;                                                           \
        static fn_t real = (fn_t)gli::Real(#name);                                           \
        gli::Count(#name);                                                                   \
        return real args;                                                                    \
    }

// One line per entry point. The parameter list has to match the declaration in the GL header, or
// the definition conflicts with it. In the checked ones the last argument is the condition under
// which the call changes nothing: glDisable is redundant when the capability is already off, and
// glMaterialfv is judged only when it sets both faces.
GLI_WRAP_CHECKED(glDisable, (GLenum c), (c), !gli::IsOn(c))
GLI_WRAP_CHECKED(glDepthMask, (GLboolean f), (f), (gli::GetI(GL_DEPTH_WRITEMASK) != 0) == (f != 0))
GLI_WRAP(void, glMatrixMode, (GLenum m), (m))
GLI_WRAP_CHECKED(glEnableClientState, (GLenum a), (a), gli::IsOn(a))
GLI_WRAP_CHECKED(glDisableClientState, (GLenum a), (a), !gli::IsOn(a))
GLI_WRAP_CHECKED(glMaterialfv, (GLenum f, GLenum p, const GLfloat *v), (f, p, v), f == GL_FRONT_AND_BACK && gli::SameMaterial(p, v))
GLI_WRAP(void, glMaterialiv, (GLenum f, GLenum p, const GLint *v), (f, p, v))
GLI_WRAP_CHECKED(glCullFace, (GLenum m), (m), gli::GetI(GL_CULL_FACE_MODE) == (GLint)m)
GLI_WRAP_CHECKED(glDepthFunc, (GLenum f), (f), gli::GetI(GL_DEPTH_FUNC) == (GLint)f)
GLI_WRAP_CHECKED(glAlphaFunc, (GLenum f, GLclampf r), (f, r), gli::GetI(GL_ALPHA_TEST_FUNC) == (GLint)f && gli::GetF(GL_ALPHA_TEST_REF) == r)
GLI_WRAP(void, glLoadIdentity, (void), ())
GLI_WRAP(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
GLI_WRAP(void, glTexGeni, (GLenum c, GLenum p, GLint v), (c, p, v))
GLI_WRAP(void, glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
GLI_WRAP_CHECKED(glBindTexture, (GLenum t, GLuint id), (t, id), gli::GetI(t == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP) == (GLint)id)
GLI_WRAP(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
GLI_WRAP(void, glMultMatrixf, (const GLfloat *m), (m))
GLI_WRAP(void, glLoadMatrixf, (const GLfloat *m), (m))
GLI_WRAP(void, glPushMatrix, (void), ())
GLI_WRAP(void, glPopMatrix, (void), ())
GLI_WRAP_CHECKED(glVertexPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p), gli::SamePointer(GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_BUFFER_BINDING, p))
GLI_WRAP_CHECKED(glNormalPointer, (GLenum t, GLsizei s, const void *p), (t, s, p), gli::SamePointer(GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_BUFFER_BINDING, p))
GLI_WRAP_CHECKED(glColorPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p), gli::SamePointer(GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_BUFFER_BINDING, p))
GLI_WRAP_CHECKED(glTexCoordPointer, (GLint n, GLenum t, GLsizei s, const void *p), (n, t, s, p), gli::SamePointer(GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, p))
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
GLI_WRAP(void, glGetTexEnviv, (GLenum t, GLenum p, GLint *v), (t, p, v))
GLI_WRAP(void, glGetTexEnvfv, (GLenum t, GLenum p, GLfloat *v), (t, p, v))
GLI_WRAP(void, glGetTexGeniv, (GLenum c, GLenum p, GLint *v), (c, p, v))
GLI_WRAP(void, glGetPointerv, (GLenum p, void **v), (p, v))
GLI_WRAP(void, glClear, (GLbitfield m), (m))
GLI_WRAP(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
GLI_WRAP(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f))
GLI_WRAP(void, glLightModelfv, (GLenum p, const GLfloat *v), (p, v))

extern "C" void glEnable(GLenum c)
{
    // Written out, like the next few, because it keeps a counter of its own besides the total.
    static void (*real)(GLenum) = (void (*)(GLenum))gli::Real("glEnable");
    gli::Count("glEnable");
    gli::enableCalls++;
    // The && keeps the state query from running while checkRedundant is off, so plain counting
    // adds no queries to OpenGL.
    gli::Note("glEnable", gli::checkRedundant && gli::IsOn(c));
    real(c);
}

extern "C" void glTexEnvi(GLenum t, GLenum p, GLint v)
{
    static void (*real)(GLenum, GLenum, GLint) = (void (*)(GLenum, GLenum, GLint))gli::Real("glTexEnvi");
    gli::Count("glTexEnvi");
    gli::texEnvCalls++;
    // Compares the integer held now with the one about to be set, for the active texture unit.
    gli::Note("glTexEnvi", gli::checkRedundant && gli::GetTexEnv(p) == v);
    real(t, p, v);
}

extern "C" void glBlendFunc(GLenum s, GLenum d)
{
    static void (*real)(GLenum, GLenum) = (void (*)(GLenum, GLenum))gli::Real("glBlendFunc");
    gli::Count("glBlendFunc");
    gli::blendFuncCalls++;
    // Both factors have to match. In a new context, which starts with GL_ONE and GL_ZERO, a first
    // glBlendFunc(GL_ONE, GL_ZERO) is noted as redundant; a change of one factor alone is not.
    gli::Note("glBlendFunc", gli::checkRedundant && gli::GetI(GL_BLEND_SRC) == (GLint)s && gli::GetI(GL_BLEND_DST) == (GLint)d);
    // Stored for redundant calls as well, so these hold the arguments of the latest call whether
    // or not it changed anything.
    gli::lastBlendSrc = s;
    gli::lastBlendDst = d;
    real(s, d);
}

// Counts each draw and, while probeDraws is on, first takes a snapshot of the state the draw will
// use.
extern "C" void glDrawElements(GLenum m, GLsizei n, GLenum t, const void *i)
{
    static void (*real)(GLenum, GLsizei, GLenum, const void *) =
        (void (*)(GLenum, GLsizei, GLenum, const void *))gli::Real("glDrawElements");
    typedef GLboolean (*isEnabled_t)(GLenum);
    typedef void (*getInt_t)(GLenum, GLint *);
    typedef void (*getBool_t)(GLenum, GLboolean *);
    typedef void (*getFloat_t)(GLenum, GLfloat *);
    // The real query functions, so a probed draw still adds just 1 to total and nothing to the
    // names of the queries.
    static isEnabled_t isEnabled = (isEnabled_t)gli::Real("glIsEnabled");
    static getInt_t getInt = (getInt_t)gli::Real("glGetIntegerv");
    static getBool_t getBool = (getBool_t)gli::Real("glGetBooleanv");
    static getFloat_t getFloat = (getFloat_t)gli::Real("glGetFloatv");
    gli::Count("glDrawElements");
    gli::drawElements++;
    // The draw is already counted here, so drawElements is right with probing off; only draws
    // stays empty.
    if (!gli::probeDraws)
        return real(m, n, t, i);
    gli::DrawState st;
    st.blend = isEnabled(GL_BLEND);
    st.alphaTest = isEnabled(GL_ALPHA_TEST);
    st.depthTest = isEnabled(GL_DEPTH_TEST);
    // The write mask is a boolean state, not a capability, so glIsEnabled can't answer for it.
    GLboolean mask = GL_FALSE;
    getBool(GL_DEPTH_WRITEMASK, &mask);
    st.depthWrite = mask != GL_FALSE;
    getInt(GL_BLEND_SRC, &st.blendSrc);
    getInt(GL_BLEND_DST, &st.blendDst);
    getInt(GL_ALPHA_TEST_FUNC, &st.alphaFunc);
    getInt(GL_DEPTH_FUNC, &st.depthFunc);
    getFloat(GL_ALPHA_TEST_REF, &st.alphaRef);
    // Recorded ahead of the real call, so draws[i] is the state that draw i since the Reset was
    // made with, provided probing was on throughout.
    gli::draws.push_back(st);
    real(m, n, t, i);
}

// Runs once per vertex, normally between glBegin and glEnd. State queries are errors there, so
// this wrapper only counts.
extern "C" void glArrayElement(GLint i)
{
    static void (*real)(GLint) = (void (*)(GLint))gli::Real("glArrayElement");
    gli::Count("glArrayElement");
    gli::arrayElement++;
    real(i);
}

extern "C" void glGetIntegerv(GLenum p, GLint *v)
{
    static void (*real)(GLenum, GLint *) = (void (*)(GLenum, GLint *))gli::Real("glGetIntegerv");
    gli::Count("glGetIntegerv");
    // Lets a test run the renderer as if the card had, say, 1 texture unit. The faked query is
    // still counted, but never reaches OpenGL. With 0 the real answer comes through.
    if (p == GL_MAX_TEXTURE_UNITS_ARB && gli::fakeTextureUnits > 0)
    {
        *v = gli::fakeTextureUnits;
        return;
    }
    real(p, v);
}

// The run-time entry points: counting wrappers around the real ones.
namespace gli {
// The real functions behind the wrappers below. Wrap fills each one before it hands out the
// matching wrapper, so a wrapper obtained through a lookup has its target. There is one slot per
// function: a later lookup overwrites it.
inline PFNGLACTIVETEXTUREARBPROC realActive = nullptr;
inline PFNGLCLIENTACTIVETEXTUREARBPROC realClientActive = nullptr;
inline PFNGLLOCKARRAYSEXTPROC realLock = nullptr;
inline PFNGLUNLOCKARRAYSEXTPROC realUnlock = nullptr;
// Not exported under the GL name: the program gets it only as the result of a lookup.
inline void APIENTRY Active(GLenum u)
{
    Count("glActiveTextureARB");
    Note("glActiveTextureARB", checkRedundant && GetI(GL_ACTIVE_TEXTURE) == (GLint)u);
    realActive(u);
}
// The client unit, which the texture coordinate arrays use, is separate from the active unit
// above, so it is compared with its own state.
inline void APIENTRY ClientActive(GLenum u)
{
    Count("glClientActiveTextureARB");
    Note("glClientActiveTextureARB", checkRedundant && GetI(GL_CLIENT_ACTIVE_TEXTURE) == (GLint)u);
    realClientActive(u);
}
// Counted only, without a redundancy check.
inline void APIENTRY Lock(GLint f, GLsizei n)
{
    Count("glLockArraysEXT");
    realLock(f, n);
}
inline PFNGLBINDBUFFERARBPROC realBindBuffer = nullptr;
inline long bindBufferCalls = 0;
// Binds are counted but not compared with the current binding, so a repeated bind does not show up
// in redundant.
inline void APIENTRY BindBuffer(GLenum target, GLuint id)
{
    Count("glBindBufferARB");
    bindBufferCalls++;
    realBindBuffer(target, id);
}
inline void APIENTRY Unlock()
{
    Count("glUnlockArraysEXT");
    realUnlock();
}
} // namespace gli

namespace gli {
// An entry point as the backends' lookups return it.
typedef void (*Proc)();

// The counting wrapper for an entry point the renderer fetches, or p itself.
inline Proc Wrap(const char *n, Proc p)
{
    // Null stays null, so the program still sees that the function is missing and does not get a
    // wrapper with nothing behind it.
    if (!p)
        return p;
    // The names are compared exactly. A lookup of glActiveTexture without the suffix falls through
    // to the end and gets the real function, uncounted.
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
    if (strcmp(n, "glBindBufferARB") == 0)
    {
        gli::realBindBuffer = (PFNGLBINDBUFFERARBPROC)p;
        return (Proc)gli::BindBuffer;
    }
    if (strcmp(n, "glUnlockArraysEXT") == 0)
    {
        realUnlock = (PFNGLUNLOCKARRAYSEXTPROC)p;
        return (Proc)Unlock;
    }
    // Any other function goes out unwrapped: it works as usual but appears in no count.
    return p;
}
} // namespace gli

// The lookups of both backends (GLX and EGL); only the one the program uses is ever called.
extern "C" gli::Proc glXGetProcAddressARB(const GLubyte *name)
{
    typedef gli::Proc (*fn_t)(const GLubyte *);
    static fn_t real = (fn_t)gli::Real("glXGetProcAddressARB");
    // The real lookup is null when no loaded library provides GLX. The program then gets null for
    // each name, as if no function were available.
    return real ? gli::Wrap((const char *)name, real(name)) : nullptr;
}

// Shares Wrap and its slots with the GLX lookup above; just the type of the name differs.
extern "C" gli::Proc eglGetProcAddress(const char *name)
{
    typedef gli::Proc (*fn_t)(const char *);
    static fn_t real = (fn_t)gli::Real("eglGetProcAddress");
    return real ? gli::Wrap(name, real(name)) : nullptr;
}

#endif
