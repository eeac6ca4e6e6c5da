// A session on a small shader file in a temporary folder: models/edit.shd with a body of three
// layers and a tyre of one, every map a cube map name so that nothing is read and no texture is
// made; no window, no GL.
#ifndef TESTS_EDITOR_CORE_SESSION_FIXTURE_H
#define TESTS_EDITOR_CORE_SESSION_FIXTURE_H

#include "core/session.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/tempdir.h"

#include <string>

// Gives tests an open editing session over real file text. The fixture writes the shader text to
// disk, registers a listener, opens the file, then clears what the listener recorded. Tests edit
// through the session, look shaders up in the queue the session was built on, and read results
// back as state copies. The operation tests expect these values as preselections, so changing one
// here, such as the alpha reference 8 or the scale 1.5, breaks them.
const char *const SESSION_SHADERS = "shader_body\n"
                                    "{\n"
                                    "  cull=back\n"
                                    "  fog=1\n"
                                    "  layer0\n"
                                    "  {\n"
                                    "    map=$cubemap0\n"
                                    "    mipmap=0\n"
                                    "    mag_filter=linear\n"
                                    "    min_filter=linear\n"
                                    "    depthfunc=lequal\n"
                                    "    depthwrite=1\n"
                                    "    shininess=40\n"
                                    "    specular=0.9 0.9 0.9 1\n"
                                    "  }\n"
                                    "  layer1\n"
                                    "  {\n"
                                    "    map=$cubemap1\n"
                                    "    blendfunc=blend\n"
                                    "    alphafunc=greater 8\n"
                                    "    depthwrite=0\n"
                                    "    texscale_s=1.5\n"
                                    "  }\n"
                                    "  layer2\n"
                                    "  {\n"
                                    "    map=$trackenvmap\n"
                                    "    blendfunc=dst_color one\n"
                                    "    texgen_s=reflection_map\n"
                                    "    texenv=replace\n"
                                    "  }\n"
                                    "}\n"
                                    "shader_tyre\n"
                                    "{\n"
                                    "  layer0\n"
                                    "  {\n"
                                    "    map=$tracksunmap\n"
                                    "  }\n"
                                    "}\n";

// Counts what the session tells.
struct CountingListener : SessionListener
{
    void SessionChanged(const EditSession &) override { changes++; }
    // Keeps a copy of the last text only; an earlier status is overwritten.
    void SessionStatus(const char *text) override { status = text; }
    int changes = 0;
    std::string status;
};

class SessionTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The folder has to exist before the shader file can be written into it.
        ASSERT_TRUE(testfs::MakeDir("models"));
        ASSERT_TRUE(testfs::WriteFile(PATH, SESSION_SHADERS));
        session.AddListener(&told);
        ASSERT_TRUE(session.Open(PATH));
        // Drops whatever opening reported, so a test counts from zero. Assigning keeps the
        // object's address, so the pointer given to AddListener stays valid.
        told = CountingListener();
    }
    // The group shader_body is found as models/body: the file's folder replaces the shader_
    // prefix.
    DShader *Body() { return queue.FindShader("models/body"); }
    DShader *Tyre() { return queue.FindShader("models/tyre"); }
    // The shader's state now.
    DShaderState Now(DShader *shader)
    {
        DShaderState s;
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value;
        // after a failure the test goes on.
        EXPECT_TRUE(session.StateOf(shader, s));
        return s;
    }

    static constexpr const char *PATH = "models/edit.shd";
    DShaderRender queue;
    // Must stay declared after queue: members are built in declaration order, and destroyed in
    // reverse, so queue outlives the session holding its address.
    EditSession session{&queue};
    CountingListener told;
};

#endif
