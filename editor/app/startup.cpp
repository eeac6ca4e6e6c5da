// Start-up from the settings to the running loop, model loading, and the exit callback.
#include "commands.h"
#include "core/messages.h"
#include "core/open_paths.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/userfiles.h"
#include "core/work_folder.h"
#include "editor.h"
#include "live_reload.h"
#include "open_car.h"
#include "recovery.h"
#include "session_host.h"
#include "ui/chooser_dialog.h"
#include "ui/panels.h"
#include "ui/statusline.h"
#include "version.h"
#include "view/window_fit.h"

#include "render/fps.h"
#include "render/geode.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"
#include "vireo/platform/platform.h"
#include "vireo/trackball.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <cstdio>
#include <filesystem>

EditorObjects editor;

void EditorSetStartFiles(const OpenPaths &files, bool forTheUser)
{
    editor.start.files = files;
    editor.start.set = true;
    editor.start.interactive = forTheUser;
}

void EditorConvertAtStart(const std::string &source)
{
    std::error_code ec;
    OpenPaths nothing;
    nothing.modFolder = std::filesystem::current_path(ec).string();
    EditorSetStartFiles(nothing, true);
    editor.start.convert = source;
}

// The files given, else those of a start without paths (the current folder or the sample).
static const OpenPaths &StartFiles()
{
    EditorStartFiles &start = editor.start;
    if (!start.set) {
        std::string error;
        if (!ResolveStartFiles({}, start.files, error))
            QWarn("%s", error.c_str());
        start.set = true;
    }
    return start.files;
}

const char *EditorShaderFile()
{
    return StartFiles().shaderFile.c_str();
}

// The user's window size and place left at the last exit (a width of 0 for none).
static QRect RememberedWindow()
{
    QInfo *user = editor.settings.User();
    if (!user || !user->PathExists("window.width"))
        return QRect(0, 0, 0, 0);
    return QRect(user->GetInt("window.x", 0), user->GetInt("window.y", 0), user->GetInt("window.width", 0),
                 user->GetInt("window.height", 0));
}

// The root window's and the view's start-up rectangles, fitted to the screen's work area.
static void FitWindowToScreen()
{
    QRect work;
    const bool interactive = editor.start.interactive;
    EditorSettingsFiles &settings = editor.settings;
    const bool bounded = interactive && plat::ScreenWorkArea(work.x, work.y, work.width, work.height);
    const StartWindow fit =
        FitStartWindow(settings.RootRect(), settings.ViewRect(), settings.ModHasSettings(),
                       interactive ? RememberedWindow() : QRect(0, 0, 0, 0), bounded ? &work : nullptr);
    settings.SetStartRects(fit.root, fit.view);
}

QApp *EditorStart()
{
    const OpenPaths &files = StartFiles();
    EnterModFolder(files);
    // A picture's start keeps the user's settings in memory only.
    editor.settings.Load(files.settingsFile, editor.start.interactive ? EditorUserSettingsPath() : std::string());
    FitWindowToScreen();
    QInfo *settings = editor.settings.Mod();
    QRect &shellRect = editor.start.shellRect, &viewRect = editor.start.viewRect;
    shellRect = editor.settings.RootRect();
    viewRect = editor.settings.ViewRect();

    QApp *app = new QApp("modeler");
    editor.app = app;
    app->SetFlag(NO_STATEMANAGER);
    app->SetShellRect(&shellRect);
    app->SetViewRect(&viewRect);
    if (settings->GetInt("resolution.fullscreen", 0) != 0)
        app->SetFlag(FULLSCREEN);
    app->SetFullScreenMode(settings->GetInt("resolution.width", 640), settings->GetInt("resolution.height", 480),
                           settings->GetInt("resolution.bits", 16));
    // Motion blur averages frames in the accumulation buffer, which has to be asked for before
    // the view's frame buffer is chosen.
    if (settings->GetInt("graphics.motionblur", 0) >= 2)
        app->PrefAccumBuffer(true);
    app->Create();
    if (app->GetShell())
        editor.titleBar = new QTitleBar(app->GetShell(), LacquerTitle());
    EditorInit();
    return app;
}

void SelectViewContext()
{
    if (!qapp)
        return;
    QWindow *win = qapp->GetView() ? (QWindow *)qapp->GetView() : (QWindow *)qapp->GetShell();
    QCanvas *cv = win ? win->GetCanvas() : nullptr;
    if (cv && cv->GetGLContext())
        cv->Select();
}

void EditorRecordRecentFile(const std::string &path)
{
    QInfo *user = editor.settings.User();
    if (!user || path.empty() || !editor.start.interactive)
        return;
    RecentFiles recent;
    recent.Read(*user);
    recent.Add(QAbsolutePath(path.c_str()));
    recent.Write(*user);
    user->Write();
}

void EditorInit()
{
    QInfo *settings = editor.settings.Mod();
    StartStatusLine();
    editor.session = new EditSession();
    editor.sessionHost = new EditorSessionHost(*editor.session, editor.titleBar);
    editor.chooser = new DialogChooser();
    const DocumentButton documentButtons[PANEL_DOCUMENT_BUTTONS] = {
        {"*Load shader", EditorLoadShader}, {"Save shader", [] { EditorSave(); }},  {"Open...", EditorOpenDialog},
        {"Recent...", EditorOpenRecent},    {"Save as...", [] { EditorSaveAs(); }},
    };
    editor.panels = new EditorPanels(editor.app->GetShell(), *editor.session, *editor.chooser, documentButtons);
    editor.app->SetExitProc(EditorExit);

    SelectViewContext();
    editor.fps = new DFPS(1);
    editor.queue = new DShaderRender();
    editor.session->SetQueue(editor.queue);
    editor.renderer = new DRenderer();
    editor.renderer->SetContext(QGLContext::GetCurrent());
    editor.pipe = new DPipe();
    editor.pipe->Dump("Setup");
    editor.renderer->SetPipe(editor.pipe);
    editor.renderer->SetBufferObjects(settings->GetInt("graphics.vbo", 1) != 0);
    editor.renderer->SetFlags(editor.renderer->GetFlags() | DRF_PAINT_WIREFRAME);

    // The renderer's options beside the settings or a folder above (a model's own folder); a mod
    // without them gets the defaults.
    const char *gfxFile = QFileExists("gfx.ini") ? "gfx.ini" : QFileExists("../gfx.ini") ? "../gfx.ini" : nullptr;
    if (gfxFile) {
        QInfo gfx(gfxFile);
        editor.renderer->ReadOptions(&gfx, "renderer");
    } else {
        editor.renderer->ReadOptions(nullptr, "renderer");
    }

    dlibSettings.shaderRender = editor.queue;
    DSetRenderer(editor.renderer);

    const QRect &viewRect = editor.start.viewRect;
    int side = viewRect.width / 3;
    editor.camera.vw = side;
    editor.camera.vh = side;
    editor.camera.SetPlanes(0.1f, 1000.0f);
    editor.camera.eye[2] = -10.0f;

    editor.panels->SetMode(1);
    editor.trackball = new QTrackball(viewRect.width, viewRect.height, 0, 0);
    EditorOpenFiles(StartFiles());

    // The windows' first paint comes once the panels, the title and the model are what the
    // user will see, so no panel is painted a second time before the first frame.
    editor.app->Pump();
    editor.app->SetIdleProc(EditorIdle);
    editor.app->SetEventProc(EditorEvent);
    if (!editor.start.convert.empty())
        EditorOpenPaths({editor.start.convert});
}

std::string EditorStartProblem()
{
    // A shader file alone has no model to draw.
    const bool modelWanted = !StartFiles().model.empty() || editor.settings.ModHasSettings();
    if (editor.session && *editor.session->Document().GetPath() && (editor.model || !modelWanted))
        return std::string();
    // The errors and warnings of the start, which name the file that failed and why.
    std::string why;
    const MessageList &list = EditorMessages();
    for (int level = MESSAGE_ERROR; level >= MESSAGE_WARNING && why.empty(); level--)
        for (int i = 0; i < list.GetCount(); i++) {
            const EditorMessage &m = list.Get(i);
            if (m.level != level)
                continue;
            if (!why.empty())
                why += "\n";
            why += MessageWithPlace(m);
        }
    return why.empty() ? std::string("the shader file or the model could not be read (see the log)") : why;
}

void EditorPrintExtensions()
{
    SelectViewContext();
    const char *ext = (const char *)glGetString(GL_EXTENSIONS);
    printf("OpenGL extensions: %s\n", ext ? ext : "");
    fflush(stdout);
}

bool LoadModel(EditSession &session, const char *path)
{
    SelectViewContext();
    DGeode *model = new DGeode(path);
    // Read into memory first: the reader then works on the same bytes the fuzz target feeds it.
    QFile file(path, QFile::READ | QFile::MEMORY);
    if (!file.IsOpen() || !model->ImportKMF(&file)) {
        QError("Can't load model '%s'", path);
        delete model;
        return false;
    }
    const float size = editor.settings.ModelSize();
    DBox box;
    model->GetBoundingBox(box);
    float radius = box.GetRadius();
    if (radius > 0.00001f) {
        float scale = size / radius;
        QDebug("Model scale %f\n", scale);
        model->ScaleVertices(scale, scale, scale);
    }
    // The previous model stays in the render queue's items, so it is kept rather than freed.
    editor.model = model;
    editor.queue->Add(model);
    editor.renderer->EnsureDrawStats();
    // The document's first shader; without a document the first made from the model's
    // materials (the shader file could not be read).
    session.SelectFirst();
    return true;
}

// Keeps the root window's size and place in the user's settings for the next start.
static void RememberWindow()
{
    QInfo *user = editor.settings.User();
    QShell *root = qapp ? qapp->GetShell() : nullptr;
    if (!user || !root || !editor.start.interactive || root->GetWidth() <= 0 || root->GetHeight() <= 0)
        return;
    const int values[] = {root->GetX(), root->GetY(), root->GetWidth(), root->GetHeight()};
    const char *const keys[] = {"window.x", "window.y", "window.width", "window.height"};
    for (int i = 0; i < 4; i++)
        if (!user->PathExists(keys[i]) || user->GetInt(keys[i]) != values[i])
            user->SetString(keys[i], std::to_string(values[i]).c_str());
}

void EditorExit()
{
    delete editor.panels;
    editor.panels = nullptr;
    // The document may go (the question about unsaved changes came first): the car, its watched
    // files, its textures and a conversion's folder go with it.
    EditorCloseCar();
    dlibSettings.shaderRender = nullptr;
    delete editor.queue;
    editor.queue = nullptr;
    if (editor.session)
        editor.session->SetQueue(nullptr);
    delete editor.trackball;
    editor.trackball = nullptr;
    RememberWindow();
    editor.settings.Free();
}
