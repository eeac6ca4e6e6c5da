#include "panels.h"

#include "chooser_number.h"
#include "app/editor.h"
#include "operations.h"
#include "session.h"
#include "core/settings.h"
#include "shaderedit.h"

#include "render/keywords.h"
#include "render/shader.h"
#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/filedlg.h"
#include "vireo/font.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <algorithm>
#include <cstdio>

// Radio buttons of one group share this value.
static const int RADIO_GROUP = 1000;

static int mode = 0;
static QButton *shaderButtons[2];
static QRadio *radios[2];
static QLabel *caption;
static QButton *opButtons[PANEL_OPERATIONS];

static const char *const modeLabels[2][PANEL_OPERATIONS] = {
    {"Culling", "Fog", "Sky", "Shader...", "Add layer", "Delete layer", "Layer up", "Layer down"},
    {"Blend function", "No blend func", "Texture env", "Map...", "Filtering", "Depth", "Alpha test", "Texgen",
     "Texture scale", "Material"},
};

// The chooser dialogs' place on the root window, wider when their columns need it.
static const QRect CHOOSER_RECT(25, 280, 950, 340);
// A column's least width, the space between columns and the dialog's side margins.
static const int CHOOSER_LIST_W = 110, CHOOSER_COLUMN_GAP = 4, CHOOSER_MARGIN = 10;

void CreatePanels()
{
    QShell *root = editor.app ? editor.app->GetShell() : nullptr;
    if (!root)
        return;
    const EditorLayout l =
        EditorLayoutForRootSize(EditorRootRect(), EditorViewRect(), root->GetWidth(), root->GetHeight());
    static const char *const shaderLabels[2] = {"*Load shader", "Save shader"};
    for (int i = 0; i < 2; i++)
        shaderButtons[i] = new QButton(root, l.shaderButtons[i], shaderLabels[i]);
    static const char *const radioLabels[2] = {"Global", "Layer"};
    for (int i = 0; i < 2; i++)
        radios[i] = new QRadio(root, l.radios[i], radioLabels[i], (void *)(intptr_t)RADIO_GROUP);
    radios[0]->SetSelected(true);
    caption = new QLabel(root, l.caption, "Operations");
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        opButtons[j] = new QButton(root, l.operations[j], "--op--");
    // The panel buttons are for the mouse: a click leaves the keyboard with the view, so that
    // Enter never repeats the last operation.
    for (QButton *b : shaderButtons)
        b->ClearTabIndex();
    for (QButton *b : opButtons)
        b->ClearTabIndex();
}

void PlacePanels(const EditorLayout &l)
{
    for (int i = 0; i < 2; i++) {
        PlaceWindow(shaderButtons[i], l.shaderButtons[i]);
        PlaceWindow(radios[i], QRect(l.radios[i].x, l.radios[i].y, 0, 0));
    }
    PlaceWindow(caption, l.caption);
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        PlaceWindow(opButtons[j], l.operations[j]);
}

void DeletePanelButtons()
{
    for (QButton *&b : shaderButtons) {
        delete b;
        b = nullptr;
    }
    for (QButton *&b : opButtons) {
        delete b;
        b = nullptr;
    }
}

QButton *GetOperationButton(int j)
{
    return (j >= 0 && j < PANEL_OPERATIONS) ? opButtons[j] : nullptr;
}

int GetMode()
{
    return mode;
}

void SetMode(int n)
{
    mode = n;
    if (n != 0 && n != 1) {
        QError("SetMode(%d) out of range", n);
    } else {
        for (int j = 0; j < PANEL_OPERATIONS; j++) {
            if (!opButtons[j])
                continue;
            const char *label = modeLabels[n][j];
            opButtons[j]->SetText(label ? label : "---");
            opButtons[j]->Invalidate(nullptr);
        }
    }
    for (int i = 0; i < 2; i++) {
        if (!radios[i])
            continue;
        radios[i]->SetSelected(i == mode);
        radios[i]->Invalidate(nullptr);
    }
}

void GlobalOp(int n)
{
    static void (*const ops[])() = {ChooseCulling, ChooseFog,   ChooseSky,     ChooseShader,
                                    AddLayer,      DeleteLayer, MoveLayerUp,   MoveLayerDown};
    if (n >= 0 && n < (int)(sizeof ops / sizeof ops[0]))
        ops[n]();
    else
        QWarn("GlobalOp(%d) out of range", n);
}

void LayerOp(int n)
{
    switch (n) {
    case 0:
        ChooseBlendFunction();
        break;
    case 1:
        SetNoBlendFunction();
        break;
    case 2:
        ChooseTextureEnvironment();
        break;
    case 3:
        ChooseMap();
        break;
    case 4:
        ChooseFiltering();
        break;
    case 5:
        ChooseDepth();
        break;
    case 6:
        ChooseAlphaTest();
        break;
    case 7:
        ChooseTexgen();
        break;
    case 8:
        ChooseTextureScale();
        break;
    case 9:
        ChooseMaterial();
        break;
    default:
        QWarn("LayerOp(%d) out of range", n);
        break;
    }
}

bool PanelNotify(QWindow *source)
{
    if (!source)
        return false;
    if (source == shaderButtons[0]) {
        ShowLoadShaderDialog();
        return true;
    }
    if (source == shaderButtons[1]) {
        SaveDocument();
        return true;
    }
    for (int i = 0; i < 2; i++) {
        if (source == radios[i]) {
            SetMode(i);
            return true;
        }
    }
    for (int j = 0; j < PANEL_OPERATIONS; j++) {
        if (source == opButtons[j]) {
            if (mode == 0)
                GlobalOp(j);
            else
                LayerOp(j);
            return true;
        }
    }
    return false;
}

// ---- Chooser dialog ----

ChooserColumn::ChooserColumn() : title("<column>"), count(0), preselected(0), chosen(-1), number(nullptr) {}

bool ChooserColumn::Add(const char *label, const char *key)
{
    if (count >= CHOOSER_MAX_ENTRIES)
        return false;
    labels[count] = label;
    keys[count] = key;
    count++;
    return true;
}

// Where the columns of a chooser stand: CHOOSER_LIST_W pixels wide each, or as wide as the
// longest entry or title of the column needs. When they do not all fit into `room` pixels, the
// widest are narrowed first (their long entries cut), never below CHOOSER_LIST_W while that fits.
// Answers the width the columns take together.
static int ChooserColumnWidths(int count, ChooserColumn *const *columns, int room, int *widths)
{
    QFont *font = qapp ? qapp->GetFont() : nullptr;
    int widest = 0;
    for (int i = 0; i < count; i++) {
        const char *title = columns[i]->title.GetText();
        widths[i] = std::max({CHOOSER_LIST_W, QListBox::WidthForTexts(columns[i]->labels, columns[i]->count),
                              font ? font->GetWidth(title) + 4 : 0});
        widest = std::max(widest, widths[i]);
    }
    auto total = [&](int cap) {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += std::min(widths[i], cap) + (i ? CHOOSER_COLUMN_GAP : 0);
        return sum;
    };
    int cap = widest;
    while (cap > CHOOSER_LIST_W && total(cap) > room)
        cap--;
    for (int i = 0; i < count; i++)
        widths[i] = std::min(widths[i], cap);
    return total(cap);
}

QRect ChooserRect(int count, ChooserColumn *const *columns, int rootWidth, int rootHeight)
{
    int widths[CHOOSER_MAX_COLUMNS];
    count = std::max(0, std::min(count, CHOOSER_MAX_COLUMNS));
    const int used = ChooserColumnWidths(count, columns, rootWidth - 2 * CHOOSER_MARGIN, widths);
    QRect r = CHOOSER_RECT;
    r.width = std::max(r.width, used + 2 * CHOOSER_MARGIN);
    return QDialog::FitInside(r, rootWidth, rootHeight);
}

QChooserDialog::QChooserDialog(QWindow *parent, const QRect &r, const char *title, const char *prompt,
                               int count, ChooserColumn **cols)
    : QDialog(parent, r, title), okButton(nullptr), cancelButton(nullptr), promptLabel(nullptr),
      columnCount(count < 0 ? 0 : (count > CHOOSER_MAX_COLUMNS ? CHOOSER_MAX_COLUMNS : count)), columns(cols)
{
    for (int i = 0; i < CHOOSER_MAX_COLUMNS; i++) {
        titles[i] = nullptr;
        lists[i] = nullptr;
        numbers[i] = nullptr;
    }
    promptLabel = new QLabel(this, QRect(CHOOSER_MARGIN, 38, 0, 0), prompt);
    int widths[CHOOSER_MAX_COLUMNS];
    ChooserColumnWidths(columnCount, columns, r.width - 2 * CHOOSER_MARGIN, widths);
    // The lists (and number fields) take the keyboard focus in the order of the columns, then
    // OK and Cancel.
    for (int i = 0, x = CHOOSER_MARGIN; i < columnCount; x += widths[i] + CHOOSER_COLUMN_GAP, i++) {
        ChooserColumn *c = columns[i];
        titles[i] = new QLabel(this, QRect(x, 60, 0, 0), c->title.GetText());
        if (c->number) {
            numbers[i] = new ChooserNumberControl(this, x, 80, widths[i], c);
            lists[i] = numbers[i]->GetList();
            continue;
        }
        lists[i] = new QListBox(this, QRect(x, 80, widths[i], 200));
        lists[i]->ClearSelection();
        for (int e = 0; e < c->count; e++)
            lists[i]->AddString(c->labels[e]);
        lists[i]->SelectVisible(c->preselected);
    }
    okButton = new QButton(this, QRect(10, r.height - 50, 100, 40), "OK");
    okButton->SetShortcut(13);
    okButton->SetPassKey(true);
    cancelButton = new QButton(this, QRect(r.width - 110, r.height - 50, 100, 40), "Cancel");
    cancelButton->SetShortcut(27);
    cancelButton->SetPassKey(true);
    if (WindowManager *wm = QGetWindowManager())
        if (lists[0])
            wm->SetFocus(lists[0]);
}

QChooserDialog::~QChooserDialog()
{
    for (int i = 0; i < CHOOSER_MAX_COLUMNS; i++) {
        if (numbers[i])
            delete numbers[i]; // owns its list
        else
            delete lists[i];
        delete titles[i];
    }
    delete promptLabel;
    delete cancelButton;
    delete okButton;
}

bool QChooserDialog::ProcessEvent(QEvent *event)
{
    if (event->type == EV_NOTIFY && event->target == cancelButton) {
        EndModal(2);
        return true;
    }
    // OK, Enter, or a double click on a list entry.
    bool activated = false;
    for (int i = 0; i < columnCount && event->type == EV_NOTIFY && event->code == LISTBOX_ACTIVATED; i++)
        activated = activated || event->target == lists[i];
    if ((event->type == EV_NOTIFY && event->target == okButton) || (event->type == EV_KEYPRESS && event->code == 13) ||
        activated) {
        if (CanTakeChoices()) {
            TakeChoices();
            EndModal(1);
        }
        return true;
    }
    for (int i = 0; i < columnCount; i++)
        if (numbers[i] && numbers[i]->HandleEvent(event))
            return true;
    if (event->type == EV_KEYPRESS && event->code == 27) {
        EndModal(2);
        return true;
    }
    return QDialog::ProcessEvent(event);
}

bool QChooserDialog::CanTakeChoices()
{
    char reason[160];
    for (int i = 0; i < columnCount; i++) {
        if (numbers[i] && !numbers[i]->IsValid(reason, sizeof reason)) {
            // The dialog stays open with the reason in place of the prompt. The label's new size
            // repaints the dialog under its old one, so everything in the dialog paints again.
            promptLabel->SetText(reason);
            Invalidate(nullptr);
            if (WindowManager *wm = QGetWindowManager())
                wm->SetFocus(numbers[i]->GetField());
            return false;
        }
    }
    return true;
}

void QChooserDialog::TakeChoices()
{
    for (int i = 0; i < columnCount; i++) {
        columns[i]->chosen = lists[i]->GetSelected();
        if (numbers[i])
            numbers[i]->Commit();
    }
}

static ChooserAutomation chooserAutomation;

void SetChooserAutomation(ChooserAutomation automation)
{
    chooserAutomation = automation;
}

int QChooserDialog::Run()
{
    if (!qapp)
        return 2;
    if (chooserAutomation) {
        int result = chooserAutomation(this);
        if (result == 1 && !CanTakeChoices())
            return 2;
        if (result == 1)
            TakeChoices();
        return result;
    }
    return RunModal(2);
}

bool RunChooser(const char *title, const char *prompt, int count, ChooserColumn **columns)
{
    if (!qapp || !qapp->GetShell())
        return false;
    QShell *root = qapp->GetShell();
    QRect place = ChooserRect(count, columns, root->GetWidth(), root->GetHeight());
    QChooserDialog *dlg = new QChooserDialog(root, place, title, prompt, count, columns);
    int result = dlg->Run();
    delete dlg;
    // The windows under the dialog repaint what it covered.
    qapp->GetShell()->Invalidate(nullptr);
    return result == 1;
}

void AddWords(ChooserColumn &c, const DKeywordTable &table, unsigned int current, int limit)
{
    const int n = limit >= 0 && limit < table.Offered() ? limit : table.Offered();
    for (int i = 0; i < n; i++)
        c.Add(table.OfferedEntry(i)->label, table.OfferedEntry(i)->word);
    int at = table.Index(current);
    c.preselected = at >= 0 && at < n ? at : 0;
}

void TakeChoice(const ChooserColumn &c, const DKeywordTable &table, unsigned int &field)
{
    if (c.chosen >= 0 && c.chosen < c.count && c.chosen < table.Offered())
        field = table.OfferedEntry(c.chosen)->value;
}

void ChooseCulling()
{
    DShaderState before;
    if (!ShaderStateOf(editor.shader, before))
        return;
    ChooserColumn col;
    col.title = "Culling";
    AddWords(col, dCullModes, before.flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT));
    ChooserColumn *cols[1] = {&col};
    if (!RunChooser("Polygon culling.", "Select FRONT, BACK or no culling of polygons.", 1, cols))
        return;
    GLenum cull = before.flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT);
    TakeChoice(col, dCullModes, cull);
    DShaderState after = before;
    after.flags = (after.flags & ~(uint32_t)(DSHADER_CULL_BACK | DSHADER_CULL_FRONT)) | cull;
    CommitEdit(editor.shader, after, "Culling");
}

// The edited layer of a state, or none.
static DShaderLayer *StateLayer(DShaderState &s)
{
    int l = editor.editLayer;
    return l >= 0 && l < s.layerCount && l < DSHADER_MAX_LAYERS ? &s.layer[l] : nullptr;
}

void ChooseBlendFunction()
{
    DShaderState before;
    if (!ShaderStateOf(editor.shader, before) || !StateLayer(before))
        return;
    DShaderState after = before;
    DShaderLayer *layer = StateLayer(after);
    ChooserColumn src, dst;
    src.title = "Source blend";
    dst.title = "Destination blend";
    AddWords(src, dBlendFactors, layer->blendSrc);
    AddWords(dst, dBlendFactors, layer->blendDst);
    ChooserColumn *cols[2] = {&src, &dst};
    if (!RunChooser("Blend function.", "Select source and destination blend factors.", 2, cols))
        return;
    TakeChoice(src, dBlendFactors, layer->blendSrc);
    TakeChoice(dst, dBlendFactors, layer->blendDst);
    if (layer->blendSrc == GL_ONE && layer->blendDst == GL_ZERO)
        layer->flags &= ~(uint32_t)DSL_BLEND;
    else
        layer->flags |= DSL_BLEND;
    CommitEdit(editor.shader, after, "Blend function");
}

void SetNoBlendFunction()
{
    DShaderState before;
    if (!ShaderStateOf(editor.shader, before) || !StateLayer(before))
        return;
    DShaderState after = before;
    DShaderLayer *layer = StateLayer(after);
    layer->blendSrc = GL_ONE;
    layer->blendDst = GL_ONE;
    layer->flags &= ~(uint32_t)DSL_BLEND;
    CommitEdit(editor.shader, after, "No blend func");
}

void ChooseTextureEnvironment()
{
    DShaderState before;
    if (!ShaderStateOf(editor.shader, before) || !StateLayer(before))
        return;
    DShaderState after = before;
    DShaderLayer *layer = StateLayer(after);
    ChooserColumn env, mode, src[3], op[3];
    env.title = "Texture env";
    AddWords(env, dTexEnvModes, layer->texEnv);
    mode.title = "Combine RGB";
    AddWords(mode, dCombineModes, layer->combineRGB);
    char title[32];
    for (int k = 0; k < 3; k++) {
        snprintf(title, sizeof title, "Combiner src %d", k);
        src[k].title = title;
        AddWords(src[k], dCombineSources, layer->combineSrc[k]);
        snprintf(title, sizeof title, "Combiner Op %d", k);
        op[k].title = title;
        AddWords(op[k], dCombineOperands, layer->combineOp[k]);
    }
    ChooserColumn *cols[8] = {&env, &mode, &src[0], &op[0], &src[1], &op[1], &src[2], &op[2]};
    if (!RunChooser("Texture environment.", "Select texture environment and combiner options.", 8, cols))
        return;
    TakeChoice(env, dTexEnvModes, layer->texEnv);
    // The combine columns count with the combiner only: without it the file keeps none of them.
    if (layer->texEnv == GL_COMBINE_ARB) {
        TakeChoice(mode, dCombineModes, layer->combineRGB);
        for (int k = 0; k < 3; k++) {
            TakeChoice(src[k], dCombineSources, layer->combineSrc[k]);
            TakeChoice(op[k], dCombineOperands, layer->combineOp[k]);
        }
    }
    CommitEdit(editor.shader, after, "Texture env");
}

void ShowLoadShaderDialog()
{
    char path[1024];
    path[0] = 0;
    // With nothing remembered yet the dialog opens in the document's folder.
    std::string folder = EditorDocument() ? EditorDocument()->GetFolder() : "";
    if (folder.empty())
        folder = ".";
    QFileDlgPlace place;
    place.startDir = folder.c_str();
    place.owner = qapp ? qapp->GetShell() : nullptr;
    if (!QFileDlg("Load shader...", EditorUserSettings(), "loadshd", path, sizeof path, place))
        return;
    // Changes of the document open now are not dropped silently.
    if (!ConfirmCloseDocument())
        return;
    if (OpenDocument(path))
        EditorRecordRecentFile(path);
}
