// The whole-token rule of the extension test, on given extension strings.
#include "vireo/xwindow.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtensionList, WholeTokensOnly)
{
    struct Case
    {
        const char *list;
        const char *name;
        bool found;
    } cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_EXT_a GL_ARB_multitexture", "GL_ARB_multitexture", true},     // last, no trailing space
        {"GL_ARB_multitexture GL_EXT_a ", "GL_ARB_multitexture", true},    // first
        {"GL_EXT_a GL_ARB_multitexture GL_EXT_b", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_x GL_EXT_a", "GL_ARB_multitexture", false},  // prefix of a longer token
        {"GL_XGL_ARB_multitexture", "GL_ARB_multitexture", false},         // ends a longer token
        {"xGL_ARB_multitexture GL_ARB_multitexturex", "GL_ARB_multitexture", false},
        // A failed occurrence does not hide a real one further on.
        {"GL_ARB_multitexture2 GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_EXT_blend_color_x GL_EXT_blend_color", "GL_EXT_blend_color", true},
        {"GL_ARB_texture_env_combine", "GL_ARB_texture_env", false},       // prefix of a token
        {"GL_A GL_B", "GL_A GL_B", false},                                  // embedded space
        {"GL_A GL_B", " GL_B", false},
        {"GL_A GL_B", "GL_A ", false},
        {"GL_A GL_B", "", false},
        {"", "GL_A", false},
        {nullptr, "GL_A", false},
        {"GL_A", nullptr, false},
        {"GL_A  GL_B", "GL_B", true}, // doubled separator
    };
    for (const Case &c : cases)
        EXPECT_EQ(QGLContext::ExtensionInList(c.list, c.name), c.found)
            << "'" << (c.name ? c.name : "(null)") << "' in '" << (c.list ? c.list : "(null)") << "'";
}

} // namespace
