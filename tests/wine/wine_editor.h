// The Windows build of the editor under Wine, for the end-to-end tests: started in a scratch
// folder with the Wine loader, found by its top-level X window, driven with xdotool.
// LACQUER_WIN_BUILD names the Windows build folder (build-win/ of the source tree by default);
// its wineprefix/ holds Wine's state.
#ifndef TESTS_WINE_EDITOR_H
#define TESTS_WINE_EDITOR_H

#include "editor/editor_driver.h"
#include "version.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace editor_test {

inline std::string WinBuild()
{
    const char *env = getenv("LACQUER_WIN_BUILD");
    return env && *env ? env : LACQUER_SOURCE_DIR "/build-win";
}

inline bool HaveWineTools()
{
    return HaveXdotool() && system("command -v wine >/dev/null 2>&1") == 0;
}

// The editor under Wine. Its root window is a top-level X window that carries the editor's title
// (the window system's name of the window until the title bar sets it is not the editor's and
// lasts a moment only); the 3D view's GL surface is an X window of the view's size that Wine
// keeps elsewhere in the tree.
class WineEditor : public ScratchProgram
{
public:
    explicit WineEditor(const char *scratchTemplate = "/tmp/lacquer_wine_XXXXXX")
        : ScratchProgram(scratchTemplate, 500)
    {
        // Wine makes and destroys helper windows all the time: a window that vanishes while
        // the tree is searched is not an error of the program under test.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    // The links to the scratch folder's settings go with the program, so that later programs of
    // the prefix (the logic tests under Wine) find the user's settings folder as Wine makes it,
    // not a link to a removed folder.
    ~WineEditor()
    {
        Kill();
        std::error_code ec;
        for (const std::filesystem::path &link : links)
            if (std::filesystem::is_symlink(link, ec))
                std::filesystem::remove(link, ec);
    }

    bool Start(int timeoutMs = 90000)
    {
        std::string exe = WinBuild() + "/editor/lacquer.exe";
        std::string prefix = WinBuild() + "/wineprefix";
        if (!UseOwnUserSettings(prefix))
            return false;
        bool started = Launch([&] {
            setenv("WINEPREFIX", prefix.c_str(), 1);
            setenv("WINEDEBUG", "-all", 1);
            if (!startIn.empty() && chdir(startIn.c_str()) != 0)
                _exit(127);
            std::vector<char *> argv{(char *)"wine", &exe[0]};
            for (std::string &a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("wine", argv.data());
        });
        if (!started)
            return false;
        // Without a window manager nobody gives a new window the keyboard focus: keys reach the
        // window under the pointer while the focus is PointerRoot, whatever an earlier program
        // left it at.
        XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
        bool found = WaitFor([&] { return !Running() || (shell = FindNamed(LacquerTitle())) != 0; }, timeoutMs);
        // Fonts and the first frames take a moment under Wine.
        SleepMs(3000);
        return found && shell && Running();
    }

    // The program's arguments.
    std::vector<std::string> args;
    // The folder the program starts in, relative to the scratch folder; empty: the scratch folder.
    std::string startIn;

    // A path of the scratch folder as the Windows program sees it: on Wine's drive Z:, which
    // is the root of the file system, with backslashes.
    std::string WindowsPath(const std::string &rel) const
    {
        std::string p = "Z:" + Path(rel);
        for (char &c : p)
            c = c == '/' ? '\\' : c;
        return p;
    }

    // Answers the system's open-file dialog titled `title` with a typed path and Enter; false
    // when the dialog did not show or stays open.
    bool ChooseInDialog(const char *title, const std::string &path)
    {
        Window dlg = 0;
        if (!WaitFor([&] { return (dlg = FindNamed(title)) != 0; }, 30000))
            return false;
        SleepMs(1000);
        Xdo("mousemove --window " + std::to_string(dlg) + " 50 10");
        Xdo("type --delay 30 '" + path + "'");
        Xdo("key Return");
        return WaitFor([&] { return FindNamed(title) == 0; }, 15000);
    }

    // Whether a mapped X window of exactly this size exists anywhere below the root.
    bool HasWindowOfSize(int width, int height) { return Search(DefaultRootWindow(dpy), width, height); }

    // Types keys with the pointer over the view's area of the root window.
    bool Key(const std::string &keys) { return KeyOver(shell, 200, 200, keys); }

    // The program's own screenshot (F12), once written; empty when none came. The program writes
    // it into the folder it works in, the open car's mod folder: `folder`, relative to the scratch
    // folder (empty: the scratch folder itself).
    Shot Screenshot(const std::string &folder = "")
    {
        const std::string file = Path(folder.empty() ? "sshot_lacquer.tga" : folder + "/sshot_lacquer.tga");
        remove(file.c_str());
        Key("F12");
        Shot s;
        WaitFor(
            [&]
            {
                s = ReadTga(ReadFile(file));
                return s.w > 0;
            },
            10000);
        return s;
    }

    // The program's screenshot once the view shows its clear colour (the first frames take a
    // while under Wine on a busy machine); empty when none came within a minute.
    Shot ViewShown(const std::string &folder = "")
    {
        Shot s;
        bool shown = WaitFor(
            [&]
            {
                s = Screenshot(folder);
                return s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH, IsBackground) > kViewW * kViewH / 3;
            },
            60000);
        return shown ? s : Shot();
    }

    // Waits for the root window's title to be exactly LacquerTitle() + suffix.
    bool WaitTitle(const std::string &suffix, int timeoutMs = 20000)
    {
        const std::string title = LacquerTitle() + suffix;
        return WaitFor([&] { return FindNamed(title.c_str(), true) != 0; }, timeoutMs);
    }
    // The root window's title now; empty without one.
    using ScratchProgram::Title;
    std::string Title() { return Title(shell); }

    // The shown top-level window whose name is (or, not exact, contains) name, or 0.
    Window FindNamed(const char *name, bool exact = false)
    {
        Window found = 0;
        for (Window w : TopLevels()) {
            char *n = nullptr;
            if (IsShown(w) && XFetchName(dpy, w, &n) && n) {
                if (exact ? strcmp(n, name) == 0 : strstr(n, name) != nullptr)
                    found = w;
                XFree(n);
            }
        }
        return found;
    }

private:
    // The program keeps the user's settings (window size and place, recent files, the dialogs'
    // folders) in %APPDATA%\Lacquer, inside the prefix every test shares; Wine sets APPDATA
    // itself, whatever the environment says. That folder is made a link to the scratch folder's
    // own (UserSettingsPath's), so each program starts as a first start, as on Linux.
    bool UseOwnUserSettings(const std::string &prefix)
    {
        namespace fs = std::filesystem;
        const fs::path own = fs::path(UserSettingsPath()).parent_path();
        std::error_code ec;
        fs::create_directories(own, ec);
        bool linked = false;
        for (const fs::directory_entry &user : fs::directory_iterator(prefix + "/drive_c/users", ec))
        {
            const fs::path roaming = user.path() / "AppData" / "Roaming";
            if (!fs::is_directory(roaming, ec))
                continue;
            const fs::path link = roaming / "Lacquer";
            fs::remove_all(link, ec); // a link left by an earlier test goes, not what it named
            fs::create_directory_symlink(own, link, ec);
            if (!ec)
                links.push_back(link);
            linked = linked || !ec;
        }
        if (!linked)
            fprintf(stderr, "no user profile to link in %s/drive_c/users\n", prefix.c_str());
        return linked;
    }

    std::vector<std::filesystem::path> links;

    bool Search(Window w, int width, int height)
    {
        for (Window c : Children(w)) {
            int cx, cy, cw, ch;
            if (IsShown(c) && Geometry(c, cx, cy, cw, ch) && cw == width && ch == height)
                return true;
            if (Search(c, width, height))
                return true;
        }
        return false;
    }
};

inline bool IsGreen(const unsigned char *p)
{
    return p[1] > p[0] + 80 && p[1] > p[2] + 80;
}

// Green pixels of the three model columns of the root window's picture (not the thumbnails under
// them): the edited layer alone, the layers up to it, the whole shader.
inline int GreenOnModel(const Shot &s)
{
    return s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kCol, IsGreen);
}

// Pixels of thumbnail i's picture (130 pixels square inside its frame, in the view's lower left,
// 180 pixels apart) in the root window's picture for which the predicate holds.
inline int InThumbnail(const Shot &s, int i, bool (*pred)(const unsigned char *))
{
    const int left = kViewX + 40 + 180 * i, bottom = kViewY + kViewH;
    return s.Count(left, bottom - 170, left + 130, bottom - 40, pred);
}

inline bool ExitedWithZero(int st) { return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0; }

} // namespace editor_test

#endif
