// The operation buttons in the editor's own process on a scratch copy of the sample: each chooser
// opens with the shader's current values preselected, a choice changes the shader, Cancel changes
// nothing; the layer structure operations add, delete and move layers within their limits; a
// browsed map and a loaded shader file take paths in any form. Choosers are answered through
// the dialog chooser's answer function instead of the modal loop, the file dialog by a stand-in.
#include <gtest/gtest.h>

#include "app/editor.h"
#include "core/layer_ops.h"
#include "core/operations.h"
#include "core/session.h"
#include "ui/chooser_dialog.h"
#include "ui/chooser_number.h"
#include "app/commands.h"
#include "ui/panels.h"

#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/filedlg.h"
#include "vireo/font.h"
#include "vireo/widgets.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/testfs.h"

namespace {

// What the answer function does with the open chooser: check it, choose, and answer 1 (OK) or 2.
std::function<int(QChooserDialog *)> answer;
int opened;

int Automate(QChooserDialog *dlg)
{
    opened++;
    return answer ? answer(dlg) : 2;
}

// The choosers are shown as usual and answered by Automate.
DialogChooser chooser(Automate);

EditSession &S()
{
    return *editor.session;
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

using testfs::ReadFile;

// Saves the document and reads the shader's group back from the file: it must say exactly the
// shader's state now.
void ExpectSavedAsNow(DShader *shader, const char *group)
{
    ASSERT_TRUE(S().Save());
    DShaderState now, read;
    ASSERT_TRUE(S().StateOf(shader, now));
    ASSERT_TRUE(DReadShaderState(ReadFile(S().Document().GetPath()), group, read)) << group;
    EXPECT_TRUE(read.SameAs(now)) << ReadFile(S().Document().GetPath());
}

class Operations : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static testfs::TempDir scratch("lacquer_ops_"); // removed when the program ends
        dir = scratch.Path();
        ASSERT_FALSE(dir.empty());
        std::string cmd = "cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        app = EditorStart();
        editor.panels->SetChooser(chooser);
        original = ReadFile("models/edit.shd");
    }
    void SetUp() override
    {
        ASSERT_NE(app, nullptr);
        ASSERT_NE(S().GetShader(), nullptr);
        ASSERT_TRUE(S().Select(editor.queue->FindShader("models/body"), 0));
        ASSERT_NE(S().GetShader(), nullptr);
        answer = nullptr;
        opened = 0;
    }
    static DShader *Body() { return editor.queue->FindShader("models/body"); }

    static std::string dir, original;
    static QApp *app;
};
std::string Operations::dir, Operations::original;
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
        // Only the drawn layers count; the places past them hold whatever was there.
        return flags == o.flags && count == o.count && memcmp(layers, o.layers, sizeof layers[0] * count) == 0;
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
         [](const DShader *) { return S().GetShader() && strcmp(S().GetShader()->GetName(), "models/tyre") == 0; }},
    };
    for (const OperationCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        S().Select(Body(), 0);
        ASSERT_TRUE(S().SelectLayer(c.layer));
        editor.panels->SetMode(c.mode);
        Snapshot before(Body());

        answer = [&](QChooserDialog *dlg) {
            EXPECT_EQ(Selected(dlg, c.checkCol), c.preselected);
            return 2;
        };
        opened = 0;
        editor.panels->Notify((QWindow *)editor.panels->GetOperationButton(c.button));
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(Snapshot(Body()) == before) << "Cancel changes nothing";
        EXPECT_EQ(S().GetShader(), Body());

        answer = [&](QChooserDialog *dlg) {
            Pick(dlg, c.chooseCol, c.choose);
            return 1;
        };
        editor.panels->Notify((QWindow *)editor.panels->GetOperationButton(c.button));
        EXPECT_TRUE(c.changed(S().GetShader() == Body() ? Body() : S().GetShader()));
        if (S().GetShader() != Body())
            continue; // choosing a shader is no edit
        EXPECT_TRUE(S().Document().IsChanged());
        ExpectSavedAsNow(Body(), "shader_body");
        // One undo step restores the shader exactly.
        S().Undo();
        EXPECT_TRUE(Snapshot(Body()) == before);
        ASSERT_TRUE(S().Save());
        EXPECT_EQ(ReadFile(S().Document().GetPath()), original) << "saved back to the sample";
    }
}

// A value from the file that no list entry matches is shown and kept through OK.
TEST_F(Operations, UnlistedNumberIsKept)
{
    DShader *body = Body();
    DShaderState state;
    ASSERT_TRUE(S().StateOf(body, state));
    state.layer[0].texScale[0] = 1.37f;
    ASSERT_TRUE(S().Commit(state, "test"));
    const int steps = S().Document().GetUndoCount();
    ASSERT_TRUE(S().SelectLayer(0));
    answer = [](QChooserDialog *dlg) {
        EXPECT_EQ(Selected(dlg, 0), "");
        EXPECT_NEAR(dlg->GetNumber(0)->GetValue(), 1.37f, 1e-5f);
        return 1;
    };
    ChooseTextureScale(S(), chooser);
    EXPECT_EQ(body->layer[0].texScale[0], 1.37f);
    EXPECT_EQ(S().Document().GetUndoCount(), steps) << "OK without a change edits nothing";
    S().Undo();
    EXPECT_EQ(body->layer[0].texScale[0], 1.0f);
}

// Layer structure: add up to eight, refuse the ninth; delete the middle of three; moves at
// the ends do nothing; the edited layer follows.
TEST_F(Operations, LayerStructure)
{
    DShader *body = Body();
    Snapshot sample(body);
    ASSERT_EQ(body->layerCount, 3);
    DTexture *t[3] = {body->layer[0].texture, body->layer[1].texture, body->layer[2].texture};

    ASSERT_TRUE(S().SelectLayer(1));
    DeleteLayer(S(), chooser);
    EXPECT_EQ(body->layerCount, 2);
    EXPECT_EQ(body->layer[0].texture, t[0]);
    EXPECT_EQ(body->layer[1].texture, t[2]);
    EXPECT_EQ(S().GetLayer(), 0);
    // The saved file renumbers the groups: the old layer2 is now layer1, and no layer2 is left.
    ExpectSavedAsNow(body, "shader_body");
    {
        std::string text = ReadFile(S().Document().GetPath());
        size_t body0 = text.find("shader_body"), glass = text.find("shader_glass");
        std::string group = text.substr(body0, glass - body0);
        EXPECT_NE(group.find("layer1"), std::string::npos);
        EXPECT_EQ(group.find("layer2"), std::string::npos) << group;
        EXPECT_LT(group.find("layer1"), group.find("$trackenvmap")) << group;
    }
    S().Undo();
    EXPECT_TRUE(Snapshot(body) == sample) << "undo brings the deleted layer back";
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFile(S().Document().GetPath()), original);
    ASSERT_TRUE(S().SelectLayer(1));
    DeleteLayer(S(), chooser);
    ASSERT_TRUE(S().SelectLayer(0));

    MoveLayerUp(S(), chooser); // at the top: nothing
    EXPECT_EQ(body->layer[0].texture, t[0]);
    MoveLayerDown(S(), chooser);
    EXPECT_EQ(body->layer[0].texture, t[2]);
    EXPECT_EQ(body->layer[1].texture, t[0]);
    EXPECT_EQ(S().GetLayer(), 1);
    MoveLayerDown(S(), chooser); // at the bottom: nothing
    EXPECT_EQ(body->layer[1].texture, t[0]);
    EXPECT_EQ(S().GetLayer(), 1);

    while (body->layerCount < 7)
        AddLayer(S(), chooser);
    EXPECT_EQ(S().GetLayer(), 6);
    EXPECT_EQ(body->layer[6].texture, t[0]) << "a new layer copies the edited one";
    AddLayer(S(), chooser);
    EXPECT_EQ(body->layerCount, 8);
    AddLayer(S(), chooser);
    EXPECT_EQ(body->layerCount, 8) << "no ninth layer";

    ExpectSavedAsNow(body, "shader_body");
    while (body->layerCount > 1)
        DeleteLayer(S(), chooser);
    EXPECT_EQ(S().GetLayer(), 0);
    DeleteLayer(S(), chooser);
    EXPECT_EQ(body->layerCount, 1) << "the only layer stays";
    ExpectSavedAsNow(body, "shader_body");

    // Undo all the way back to the sample, and it saves as the sample's bytes.
    while (S().Document().CanUndo())
        S().Undo();
    EXPECT_TRUE(Snapshot(body) == sample);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFile(S().Document().GetPath()), original);
}

// A shader made from a material (the sample's chassis) is edited like the file's and saved as
// a new group "shader_chassis" at the end of the file, which the loader reads back.
TEST_F(Operations, MaterialShaderIsSavedAsItsOwnGroup)
{
    DShader *chassis = nullptr;
    for (int i = 0; i < editor.queue->GetItemCount(); i++)
        if (DRenderItem *item = editor.queue->GetItem(i))
            if (item->shader && S().MaterialName(item->shader) == "chassis")
                chassis = item->shader;
    ASSERT_NE(chassis, nullptr);
    S().Select(chassis, 0);
    ChooseFog(S(), chooser); // Cancel: nothing
    EXPECT_FALSE(S().Document().IsChanged());
    answer = [](QChooserDialog *dlg) {
        Pick(dlg, 0, "On");
        return 1;
    };
    ChooseSky(S(), chooser);
    EXPECT_TRUE(chassis->flags & DSHADER_SKY);
    ExpectSavedAsNow(chassis, "shader_chassis");
    std::string text = ReadFile(S().Document().GetPath());
    EXPECT_EQ(text.compare(0, original.size(), original), 0) << "the rest of the file stays";
    EXPECT_GT(text.rfind("shader_chassis"), text.rfind("shader_sky"));
    S().Undo();
    EXPECT_FALSE(chassis->flags & DSHADER_SKY);
    ASSERT_TRUE(S().Save());
}

namespace {

// The path the stand-in file dialog answers with.
std::string dialogAnswer;

bool AnswerDialog(const plat::FileDialogDesc &, char *path, size_t size)
{
    snprintf(path, size, "%s", dialogAnswer.c_str());
    return true;
}

std::string Backslashed(std::string path)
{
    for (char &c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// The shader each part of the model is drawn with.
std::vector<DShader *> ShadersOfTheParts()
{
    std::vector<DShader *> out;
    for (int i = 0; i < editor.queue->GetItemCount(); i++)
        out.push_back(editor.queue->GetItem(i)->shader);
    return out;
}

// Types a text into the number field of column col, as the running dialog would report it.
void Type(QChooserDialog *dlg, int col, const char *text)
{
    ChooserNumberControl *n = dlg->GetNumber(col);
    ASSERT_NE(n, nullptr);
    n->GetField()->SetText(text);
    QEvent ev = {};
    ev.type = EV_VALUE;
    ev.target = n->GetField();
    n->HandleEvent(&ev);
}

// The widest entry of a list in pixels.
int WidestEntry(QListBox *list)
{
    int widest = 0;
    for (int i = 0; i < list->GetCount(); i++)
        widest = std::max(widest, qapp->GetFont()->GetWidth(list->GetItemText(i)));
    return widest;
}

} // namespace

// "Browse..." of Map: a picture in images/ beside models/, the dialog's path given with either
// separator, is stored as the path from the shader file's folder and shows that picture.
TEST_F(Operations, BrowsedMapIsNamedFromTheShaderFile)
{
    const std::string before = ReadFile("models/edit.shd");
    QFileDlgSetProc(AnswerDialog);
    editor.panels->SetMode(1);
    ASSERT_TRUE(S().SelectLayer(0));
    answer = [](QChooserDialog *dlg) {
        Pick(dlg, 0, "Browse...");
        return 1;
    };
    for (const std::string &chosen : {dir + "/images/chassis.tga", Backslashed(dir + "/images/chassis.tga")})
    {
        SCOPED_TRACE(chosen);
        dialogAnswer = chosen;
        ChooseMap(S(), chooser);
        DShaderState now;
        ASSERT_TRUE(S().StateOf(Body(), now));
        EXPECT_EQ(MapOf(now, 0), "../images/chassis.tga");
        ASSERT_NE(Body()->layer[0].texture, nullptr);
        EXPECT_STREQ(Body()->layer[0].texture->GetName(), "chassis.tga");
        EXPECT_GT(Body()->layer[0].texture->GetWidth(), 1) << "not a stub";
        ExpectSavedAsNow(Body(), "shader_body");
        EXPECT_NE(ReadFile("models/edit.shd").find("map=../images/chassis.tga\n"), std::string::npos);
        S().Undo();
    }
    QFileDlgSetProc(nullptr);
    ASSERT_TRUE(S().Save());
    EXPECT_EQ(ReadFile("models/edit.shd"), before);
}

// *Load shader of the file the editor started with, however the dialog spells its path, gives
// the shaders the model uses, in place: the same objects, names and passes.
TEST_F(Operations, LoadingTheStartFileKeepsTheShaders)
{
    DShader *body = Body();
    PaintView(S()); // the passes are counted as the shader is drawn
    const int passes = body->GetStats() ? body->GetStats()->passes : -1;
    const std::vector<DShader *> parts = ShadersOfTheParts();
    ASSERT_GT(passes, 0);
    ASSERT_EQ(symlink((dir + "/models").c_str(), (dir + "/linked").c_str()), 0);
    QFileDlgSetProc(AnswerDialog);
    for (const std::string &chosen : {dir + "/models/edit.shd", dir + "/images/../models/edit.shd",
                                      Backslashed(dir + "/models/edit.shd"), dir + "/linked/edit.shd"})
    {
        SCOPED_TRACE(chosen);
        dialogAnswer = chosen;
        EditorLoadShader();
        EXPECT_EQ(S().Document().GetShader(0), body);
        EXPECT_EQ(S().GetShader(), body);
        EXPECT_STREQ(body->GetName(), "models/body");
        PaintView(S());
        EXPECT_EQ(body->GetStats()->passes, passes);
        EXPECT_TRUE(ShadersOfTheParts() == parts);
    }
    QFileDlgSetProc(nullptr);
    ASSERT_TRUE(S().Open("models/edit.shd"));
}

// Every list shows its entries whole ("1-Source alpha", long shader names); lists whose entries
// fit keep the usual 110 pixels; a chooser wider than the root window is cut to it.
TEST_F(Operations, ChooserListsAreAsWideAsTheirEntries)
{
    ASSERT_TRUE(S().SelectLayer(0));
    std::vector<int> widths;
    answer = [&](QChooserDialog *dlg) {
        widths.clear();
        for (int i = 0; i < dlg->GetColumnCount(); i++) {
            QRect item;
            dlg->GetList(i)->GetItemRect(0, item);
            EXPECT_GE(item.width, WidestEntry(dlg->GetList(i))) << "column " << i;
            widths.push_back(dlg->GetList(i)->GetWidth());
        }
        EXPECT_LE(dlg->GetX() + dlg->GetWidth(), qapp->GetShell()->GetWidth());
        return 2;
    };
    ChooseBlendFunction(S(), chooser);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_GT(widths[0], 110);
    ChooseCulling(S(), chooser);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths[0], 110);
    ChooseTextureEnvironment(S(), chooser);
    EXPECT_EQ(widths.size(), 8u);
    ChooseTexgen(S(), chooser);
    EXPECT_EQ(widths.size(), 4u);

    // Entries too long for any root window: the chooser takes the root window's width.
    ChooserColumn a, b;
    const std::string longName(400, 'm');
    a.Add(longName.c_str(), "x");
    b.Add("short", "y");
    ChooserColumn *cols[2] = {&a, &b};
    QRect r = ChooserRect(2, cols, 1000, 800);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 1000);
    ChooserColumn c;
    c.Add("short", "y");
    cols[0] = &c;
    r = ChooserRect(2, cols, 1000, 800);
    EXPECT_EQ(r.x, 25);
    EXPECT_EQ(r.width, 950);
}

// Numbers typed into the field: the value follows what is a number of the range (the slider and
// the list follow it); anything else is shown as wrong, and OK is then refused with the reason.
TEST_F(Operations, TypedNumbers)
{
    struct
    {
        const char *text;
        bool valid;
        float value;
    } cases[] = {
        {"2.5", true, 2.5f},   {"0,5", true, 0.5f},   {"-3", true, -3.0f}, {"16", true, 16.0f},
        {"1.234", true, 1.23f}, {".5", true, 0.5f},   {"17", false, 0},    {"-16.5", false, 0},
        {"1.2.3", false, 0},   {"-", false, 0},      {"", false, 0},      {"5-", false, 0},
    };
    ASSERT_TRUE(S().SelectLayer(0));
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        const float before = Body()->layer[0].texScale[0];
        answer = [&](QChooserDialog *dlg) {
            Type(dlg, 0, c.text);
            char reason[160] = "";
            EXPECT_EQ(dlg->GetNumber(0)->IsValid(reason, sizeof reason), c.valid);
            if (!c.valid) {
                EXPECT_NE(strstr(reason, "from -16.00 to 16.00"), nullptr) << reason;
            }
            if (c.valid && c.value == 0.5f) {
                EXPECT_EQ(Selected(dlg, 0), "0.50") << "the list follows";
            }
            return 1;
        };
        ChooseTextureScale(S(), chooser);
        EXPECT_FLOAT_EQ(Body()->layer[0].texScale[0], c.valid ? c.value : before);
        if (c.valid)
            S().Undo();
    }
}

// The texture scale's slider spans 1/16 to 16 with every doubling the same distance, so one
// pixel never jumps far (it went from 1.00 to 11.47 in 33 pixels over a linear -16..16).
TEST_F(Operations, TextureScaleSliderFitsItsRange)
{
    ASSERT_TRUE(S().SelectLayer(0));
    answer = [](QChooserDialog *dlg) {
        ChooserNumberControl *n = dlg->GetNumber(0);
        QProp *slider = n->GetSlider();
        QRect knob;
        slider->KnobRect(knob);
        const int track = slider->GetWidth() - knob.width;
        const int steps = slider->GetMaximum() - slider->GetMinimum();
        const int perPixel = (steps + track - 1) / track;
        auto valueAt = [&](int pos) {
            slider->SetValue(pos);
            QEvent ev = {};
            ev.type = EV_VALUE;
            ev.target = slider;
            n->HandleEvent(&ev);
            return n->GetValue();
        };
        EXPECT_NEAR(valueAt(slider->GetMinimum()), 0.06f, 0.005f);
        EXPECT_FLOAT_EQ(valueAt(slider->GetMaximum()), 16.0f);
        for (int pos = slider->GetMinimum(); pos + perPixel <= slider->GetMaximum(); pos += perPixel) {
            const float a = valueAt(pos), b = valueAt(pos + perPixel);
            EXPECT_LE(b - a, std::max(0.1f * a, 0.011f)) << "one pixel from " << a;
        }
        // 1.00 sits in the middle of the track.
        Type(dlg, 0, "1");
        slider->KnobRect(knob);
        EXPECT_NEAR(knob.x, track / 2, 1);
        return 2;
    };
    ChooseTextureScale(S(), chooser);
}
