// The extension probe against the driver's real extension string.
#include <gtest/gtest.h>

#include "vireo/gl.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"

#include <dlfcn.h>


namespace {
int extensionStringReads = 0;
}

// Counts reads of the extension string and forwards every query to the real entry point.
extern "C" const GLubyte *glGetString(GLenum name)
{
    typedef const GLubyte *(*Fn)(GLenum);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "glGetString");
    if (name == GL_EXTENSIONS)
        extensionStringReads++;
    return real(name);
}

namespace {

struct Entry
{
    const char *name;
    uint32_t flag;
};
const Entry kTable[] = {
    {"GL_ARB_multitexture", GLEXT_MULTITEXTURE},
    {"GL_ARB_texture_env_add", GLEXT_TEXENV_ADD},
    {"GL_ARB_texture_env_combine", GLEXT_TEXENV_COMBINE},
    {"GL_ARB_texture_env_dot3", GLEXT_TEXENV_DOT3},
    {"GL_EXT_blend_color", GLEXT_BLEND_COLOR},
    {"GL_EXT_separate_specular_color", GLEXT_SEPARATE_SPECULAR},
    {"GL_EXT_texture_filter_anisotropic", GLEXT_ANISOTROPIC},
    {"GL_NV_fog_distance", GLEXT_FOG_DISTANCE},
};

class Extensions : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(plat::OpenDisplay(nullptr)); }
};

TEST_F(Extensions, ProbeFindsTheTableOncePerContext)
{
    QXWindow a(nullptr, 0, 0, 32, 32);
    int before = extensionStringReads;
    a.Create();
    QGLContext *ca = a.GetGLContext();
    ASSERT_NE(ca, nullptr);
    EXPECT_TRUE(ca->GetState() & GLCS_PROBED);
    int afterFirst = extensionStringReads;
    EXPECT_GE(afterFirst - before, 1);

    // Every flag agrees with the whole-token test on the real string, and the extensions
    // this program relies on are all there.
    for (const Entry &e : kTable)
        EXPECT_EQ(ca->HasExtension(e.flag), QGLContext::IsExtensionSupported(e.name)) << e.name;
    uint32_t needed = GLEXT_MULTITEXTURE | GLEXT_TEXENV_ADD | GLEXT_TEXENV_COMBINE | GLEXT_TEXENV_DOT3 |
                      GLEXT_BLEND_COLOR | GLEXT_SEPARATE_SPECULAR;
    EXPECT_TRUE(ca->HasExtension(needed)) << std::hex << ca->GetExtensionFlags();
    EXPECT_TRUE(ca->HasExtension(GLEXT_TEXENV_COMBINE + GLEXT_TEXENV_DOT3));
    EXPECT_TRUE(QGLContext::IsExtensionSupported("GL_EXT_compiled_vertex_array"));
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glClientActiveTextureARB, nullptr);
    EXPECT_NE(glBlendColor, nullptr);
    EXPECT_NE(glLockArraysEXT, nullptr);
    EXPECT_NE(glUnlockArraysEXT, nullptr);
    EXPECT_FALSE(QGLContext::IsExtensionSupported("GL_ARB_multi"));
    EXPECT_FALSE(QGLContext::IsExtensionSupported(""));

    // The entry points work: unit 1 becomes the active one.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1_ARB);
    glActiveTextureARB(GL_TEXTURE0_ARB);

    // Selecting again, even forced, probes no more.
    int reads = extensionStringReads;
    QXWindow b(nullptr, 40, 0, 32, 32);
    b.Create();
    int afterSecond = extensionStringReads;
    EXPECT_GE(afterSecond - reads, 1); // a new context probes once itself
    for (int i = 0; i < 10; i++) {
        ca->Select();
        b.GetGLContext()->Select();
        ca->Select(nullptr, GLSEL_FORCE);
    }
    EXPECT_EQ(extensionStringReads, afterSecond);
    EXPECT_EQ(b.GetGLContext()->GetExtensionFlags(), ca->GetExtensionFlags());
}

TEST_F(Extensions, NoProbeFlagLeavesTheContextUnprobedUntilLater)
{
    QXWindow a(nullptr, 0, 0, 32, 32);
    a.Create();
    QGLContext fresh(&a, nullptr);
    ASSERT_NE(fresh.GetHandle(), nullptr);
    fresh.Select(nullptr, GLSEL_NOPROBE);
    EXPECT_EQ(QGLContext::GetCurrent(), &fresh);
    EXPECT_EQ(fresh.GetState() & GLCS_PROBED, 0u);
    EXPECT_EQ(fresh.GetExtensionFlags(), 0u);
    // Not current: the probe waits instead of recording nothing for good.
    a.GetGLContext()->Select();
    fresh.DetectExtensions();
    EXPECT_EQ(fresh.GetState() & GLCS_PROBED, 0u);
    fresh.Select();
    EXPECT_TRUE(fresh.GetState() & GLCS_PROBED);
    EXPECT_EQ(fresh.GetExtensionFlags(), a.GetGLContext()->GetExtensionFlags());
}

TEST_F(Extensions, NoCurrentContextSupportsNothing)
{
    plat::MakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(QGLContext::IsExtensionSupported("GL_ARB_multitexture"));
}

} // namespace
