// The extension probe of QGLContext and the process-wide extension entry points.
#include "vireo/gl.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"

#include <cstring>

PFNGLACTIVETEXTUREARBPROC dglActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC dglClientActiveTextureARB = nullptr;
PFNGLBLENDCOLORPROC dglBlendColor = nullptr;
PFNGLLOCKARRAYSEXTPROC dglLockArraysEXT = nullptr;
PFNGLUNLOCKARRAYSEXTPROC dglUnlockArraysEXT = nullptr;

// Finds whole names only, since one extension's name can be the start of another's. Looking for
// "GL_EXT_texture" in a list holding just "GL_EXT_texture_filter_anisotropic" hits at the first
// character, but the character after the hit is '_', so it is passed over and the result is false.
bool QGLContext::ExtensionInList(const char *extList, const char *name)
{
    // A name holding a space could match across two neighbouring entries of the list.
    if (!name || !*name || strchr(name, ' '))
        return false;
    if (!extList)
        return false;
    size_t len = strlen(name);
    const char *p = extList;
    while ((p = strstr(p, name)) != nullptr) {
        bool startsToken = p == extList || p[-1] == ' ';
        char after = p[len];
        if (startsToken && (after == ' ' || after == 0))
            return true;
        // The name is not empty, so a hit covers at least one character and this step cannot pass
        // the terminator.
        p++;
    }
    return false;
}

bool QGLContext::IsExtensionSupported(const char *name)
{
    if (!name || !*name || strchr(name, ' '))
        return false;
    // glGetString has no defined answer without a current context.
    if (!plat::HasCurrentContext())
        return false;
    return ExtensionInList((const char *)glGetString(GL_EXTENSIONS), name);
}

namespace {

// One extension: the flag it sets and up to two entry points to fetch. A null proc name means
// there is nothing to fetch, and its pointer is then not touched.
struct ExtensionEntry
{
    const char *name;
    uint32_t flag;
    const char *proc1;
    void **ptr1;
    const char *proc2;
    void **ptr2;
};

const ExtensionEntry kExtensions[] = {
    {"GL_ARB_multitexture", GLEXT_MULTITEXTURE, "glActiveTextureARB", (void **)&dglActiveTextureARB,
     "glClientActiveTextureARB", (void **)&dglClientActiveTextureARB},
    {"GL_ARB_texture_env_add", GLEXT_TEXENV_ADD, nullptr, nullptr, nullptr, nullptr},
    {"GL_ARB_texture_env_combine", GLEXT_TEXENV_COMBINE, nullptr, nullptr, nullptr, nullptr},
    {"GL_ARB_texture_env_dot3", GLEXT_TEXENV_DOT3, nullptr, nullptr, nullptr, nullptr},
    {"GL_EXT_blend_color", GLEXT_BLEND_COLOR, "glBlendColor", (void **)&dglBlendColor, nullptr, nullptr},
    {"GL_EXT_separate_specular_color", GLEXT_SEPARATE_SPECULAR, nullptr, nullptr, nullptr, nullptr},
    {"GL_EXT_texture_filter_anisotropic", GLEXT_ANISOTROPIC, nullptr, nullptr, nullptr, nullptr},
    {"GL_NV_fog_distance", GLEXT_FOG_DISTANCE, nullptr, nullptr, nullptr, nullptr},
    // No flag: its presence is the non-null glLockArraysEXT pointer.
    {"GL_EXT_compiled_vertex_array", 0, "glLockArraysEXT", (void **)&dglLockArraysEXT, "glUnlockArraysEXT",
     (void **)&dglUnlockArraysEXT},
};

} // namespace

// The flags belong to this context while the entry points are shared by the process, so a pointer
// may be set although this context lacks the extension.
void QGLContext::DetectExtensions()
{
    if (state & GLCS_PROBED)
        return;
    // Only a context that is actually bound can answer; an unbound one is probed on a later
    // select instead of being recorded without extensions for good.
    if (!plat::IsContextCurrent(handle))
        return;
    extFlags = 0;
    const char *list = (const char *)glGetString(GL_EXTENSIONS);
    if (list) {
        for (const ExtensionEntry &e : kExtensions) {
            if (!ExtensionInList(list, e.name))
                continue;
            extFlags |= e.flag;
            if (e.proc1)
                *e.ptr1 = plat::GetProcAddress(e.proc1);
            if (e.proc2)
                *e.ptr2 = plat::GetProcAddress(e.proc2);
        }
    }
    // Set even when the driver returned no list, so the context then keeps empty flags and is not
    // asked again.
    state |= GLCS_PROBED;
}
