// The operation buttons in the editor's own process on a scratch copy of the sample: each chooser
// opens with the shader's current values preselected, a choice changes the shader, Cancel changes
// nothing; the layer structure operations add, delete and move layers within their limits.
// Choosers are answered through the chooser automation hook instead of the modal loop.
#include <gtest/gtest.h>

#include "editor.h"
#include "chooser_number.h"
#include "operations.h"
#include "panels.h"

#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/widgets.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// What the automation does with the open chooser: check it, choose, and answer 1 (OK) or 2.
std::function<int(QChooserDialog *)> answer;
int opened;

int Automate(QChooserDialog *dlg)
{
    opened++;
    return answer ? answer(dlg) : 2;
}

// Selects entry `entry` of column `col` by its label.
void Pick(QChooserDialog *dlg, int col, const char *label)
{
    QListBox *list = dlg->GetList(col);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); i++)
        if (strcmp(list->GetItemText(i), label) == 0)
        {
            list->Select(i);
            // The list's notification reaches a number column as the running dialog would.
            if (ChooserNumberControl *n = dlg->GetNumber(col))
            {
                QEvent ev = {};
                ev.type = EV_NOTIFY;
                ev.target = list;
                n->HandleEvent(&ev);
            }
            return;
        }
    FAIL() << "no entry " << label << " in column " << col;
}

std::string Selected(QChooserDialog *dlg, int col)
{
    QListBox *list = dlg->GetList(col);
    int i = list ? list->GetSelected() : -1;
    return i >= 0 ? list->GetItemText(i) : "";
}

class Operations : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/lacquer_ops_XXXXXX";
        dir = mkdtemp(tmpl);
        std::string cmd = "cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        app = EditorStart();
        SetChooserAutomation(Automate);
    }
    void SetUp() override
    {
        ASSERT_NE(app, nullptr);
        ASSERT_NE(editor.shader, nullptr);
        SetEditedShader(editor.queue->FindShader("models/body"));
        ASSERT_NE(editor.shader, nullptr);
        answer = nullptr;
        opened = 0;
    }
    static DShader *Body() { return editor.queue->FindShader("models/body"); }

    static std::string dir;
    static QApp *app;
};
std::string Operations::dir;
QApp *Operations::app;

// A copy of a shader's fields to compare before and after.
struct Snapshot
{
    explicit Snapshot(const DShader *s) : flags(s->flags), count(s->layerCount)
    {
        memcpy(layers, s->layer, sizeof layers);
    }
    bool operator==(const Snapshot &o) const
    {
        return flags == o.flags && count == o.count && memcmp(layers, o.layers, sizeof layers) == 0;
    }
    uint32_t flags;
    int count;
    DShaderLayer layers[DSHADER_MAX_LAYERS];
};

struct OperationCase
{
    const char *name;
    int mode, button, layer;
    // Column index and label expected preselected.
    int checkCol;
    const char *preselected;
    // Column index and label to choose.
    int chooseCol;
    const char *choose;
    std::function<bool(const DShader *)> changed;
};

} // namespace

// Every new chooser: the current value preselected, Cancel changes nothing, OK with a choice
// changes the shader as chosen.
TEST_F(Operations, ChoosersPreselectCancelAndApply)
{
    // The sample's body: fog on, no sky; layer 0 paint.tga, no mipmaps, linear filters,
    // lequal depth with writes, no alpha test, no texgen, scale 1, shininess 40.
    const OperationCase cases[] = {
        {"Fog", 0, 1, 0, 0, "On", 0, "Off", [](const DShader *s) { return !(s->flags & DSHADER_FOG); }},
        {"Sky", 0, 2, 0, 0, "Off", 0, "On", [](const DShader *s) { return (s->flags & DSHADER_SKY) != 0; }},
        {"Map", 1, 3, 0, 0, "paint.tga", 0, "$trackenvmap",
         [](const DShader *s) { return s->layer[0].texture == editor.renderer->GetCubeMap(0); }},
        {"Filtering", 1, 4, 0, 2, "Linear", 2, "Nearest",
         [](const DShader *s) { return s->layer[0].minFilter == GL_NEAREST; }},
        {"Depth", 1, 5, 0, 0, "Less or equal", 0, "Greater",
         [](const DShader *s) { return s->layer[0].depthFunc == GL_GREATER; }},
        {"Depth writes", 1, 5, 0, 1, "On", 1, "Off",
         [](const DShader *s) { return !(s->layer[0].flags & DSL_DEPTH_WRITE); }},
        {"Alpha function", 1, 6, 1, 0, "Greater", 0, "Less",
         [](const DShader *s) { return s->layer[1].alphaFunc == GL_LESS; }},
        {"Alpha reference", 1, 6, 1, 1, "8", 1, "128",
         [](const DShader *s) { return std::fabs(s->layer[1].alphaRef - 128 / 255.0f) < 1e-4f; }},
        {"Texgen", 1, 7, 2, 3, "Off", 3, "Sphere map",
         [](const DShader *s) { return s->layer[2].texGen[3] == GL_SPHERE_MAP; }},
        {"Texture scale", 1, 8, 1, 0, "1.50", 0, "4.00",
         [](const DShader *s) { return s->layer[1].texScale[0] == 4.0f && s->layer[1].texScale[1] == 1.5f; }},
        {"Shininess", 1, 9, 0, 0, "40", 0, "80", [](const DShader *s) { return s->layer[0].shininess == 80; }},
        {"Specular", 1, 9, 0, 1, "0.90", 1, "0.25",
         [](const DShader *s) { return std::fabs(s->layer[0].specular[0] - 0.25f) < 1e-4f; }},
        {"Shader", 0, 3, 0, 0, "models/body", 0, "models/tyre",
         [](const DShader *) { return editor.shader && strcmp(editor.shader->GetName(), "models/tyre") == 0; }},
    };
    for (const OperationCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetEditedShader(Body());
        editor.editLayer = c.layer;
        SetMode(c.mode);
        Snapshot before(Body());

        answer = [&](QChooserDialog *dlg) {
            EXPECT_EQ(Selected(dlg, c.checkCol), c.preselected);
            return 2;
        };
        opened = 0;
        PanelNotify((QWindow *)GetOperationButton(c.button));
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(Snapshot(Body()) == before) << "Cancel changes nothing";
        EXPECT_EQ(editor.shader, Body());

        answer = [&](QChooserDialog *dlg) {
            Pick(dlg, c.chooseCol, c.choose);
            return 1;
        };
        PanelNotify((QWindow *)GetOperationButton(c.button));
        EXPECT_TRUE(c.changed(editor.shader == Body() ? Body() : editor.shader));
        // Put the sample's values back for the next case.
        DShader *body = Body();
        body->flags = before.flags;
        body->layerCount = before.count;
        memcpy(body->layer, before.layers, sizeof before.layers);
    }
}

// A value from the file that no list entry matches is shown and kept through OK.
TEST_F(Operations, UnlistedNumberIsKept)
{
    DShader *body = Body();
    body->layer[0].texScale[0] = 1.37f;
    editor.editLayer = 0;
    answer = [](QChooserDialog *dlg) {
        EXPECT_EQ(Selected(dlg, 0), "");
        EXPECT_NEAR(dlg->GetNumber(0)->GetValue(), 1.37f, 1e-5f);
        return 1;
    };
    ChooseTextureScale();
    EXPECT_EQ(body->layer[0].texScale[0], 1.37f);
    body->layer[0].texScale[0] = 1.0f;
}

// Layer structure: add up to eight, refuse the ninth; delete the middle of three; moves at
// the ends do nothing; the edited layer follows.
TEST_F(Operations, LayerStructure)
{
    DShader *body = Body();
    Snapshot sample(body);
    ASSERT_EQ(body->layerCount, 3);
    DTexture *t[3] = {body->layer[0].texture, body->layer[1].texture, body->layer[2].texture};

    editor.editLayer = 1;
    DeleteLayer();
    EXPECT_EQ(body->layerCount, 2);
    EXPECT_EQ(body->layer[0].texture, t[0]);
    EXPECT_EQ(body->layer[1].texture, t[2]);
    EXPECT_EQ(editor.editLayer, 0);

    MoveLayerUp(); // at the top: nothing
    EXPECT_EQ(body->layer[0].texture, t[0]);
    MoveLayerDown();
    EXPECT_EQ(body->layer[0].texture, t[2]);
    EXPECT_EQ(body->layer[1].texture, t[0]);
    EXPECT_EQ(editor.editLayer, 1);
    MoveLayerDown(); // at the bottom: nothing
    EXPECT_EQ(body->layer[1].texture, t[0]);
    EXPECT_EQ(editor.editLayer, 1);

    while (body->layerCount < 7)
        AddLayer();
    EXPECT_EQ(editor.editLayer, 6);
    EXPECT_EQ(body->layer[6].texture, t[0]) << "a new layer copies the edited one";
    AddLayer();
    EXPECT_EQ(body->layerCount, 8);
    AddLayer();
    EXPECT_EQ(body->layerCount, 8) << "no ninth layer";

    while (body->layerCount > 1)
        DeleteLayer();
    EXPECT_EQ(editor.editLayer, 0);
    DeleteLayer();
    EXPECT_EQ(body->layerCount, 1) << "the only layer stays";

    body->flags = sample.flags;
    body->layerCount = sample.count;
    memcpy(body->layer, sample.layers, sizeof sample.layers);
}
