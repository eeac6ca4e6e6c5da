// "--shader NAME": the names the editor shows and the full names are taken, anything else is
// refused with the names there are.
#include "core/shadernames.h"

#include "render/shader.h"
#include "render/shaderrender.h"

#include <gtest/gtest.h>

namespace {

DShader *Named(DShaderRender &queue, const char *name)
{
    DShader *s = new DShader;
    s->name = name;
    queue.Add(s);
    return s;
}

TEST(ShaderNames, ShownAndFullNamesFindTheShader)
{
    DShaderRender queue;
    DShader *body = Named(queue, "models/body");
    DShader *glass = Named(queue, "models\\glass");
    DShader *chassis = Named(queue, "chassis"); // made from a material: no folder
    DShader *tyreHere = Named(queue, "models/tyre");
    DShader *tyreThere = Named(queue, "/mods/other/models/tyre");
    struct
    {
        const char *typed;
        DShader *found;
    } cases[] = {
        {"body", body},           {"models/body", body}, {"shader_body", body},
        {"glass", glass},         {"chassis", chassis},  {"models/tyre", tyreHere},
        {"/mods/other/models/tyre", tyreThere},
    };
    for (const auto &c : cases) {
        std::string why;
        EXPECT_EQ(FindShaderNamed(&queue, c.typed, why), c.found) << c.typed << ": " << why;
    }
    EXPECT_EQ(ShaderShownName(body), "body");
    EXPECT_EQ(ShaderShownName(glass), "glass");
}

TEST(ShaderNames, RefusalListsTheNames)
{
    DShaderRender queue;
    Named(queue, "models/body");
    Named(queue, "models/tyre");
    Named(queue, "/mods/other/models/tyre");
    std::string why;
    EXPECT_EQ(FindShaderNamed(&queue, "Body", why), nullptr);
    EXPECT_EQ(why, "no shader 'Body' in the model; its shaders: body, models/tyre, /mods/other/models/tyre");
    // A shown name two shaders share takes the full name.
    EXPECT_EQ(FindShaderNamed(&queue, "tyre", why), nullptr);
    EXPECT_NE(why.find("'tyre' names 2 shaders; give the full name"), std::string::npos) << why;
    DShaderRender empty;
    EXPECT_EQ(FindShaderNamed(&empty, "body", why), nullptr);
    EXPECT_EQ(why, "no shader 'body' in the model (it has none)");
}

} // namespace
