// "lacquer --check": each problem of a shader file with its file and line, in the order of the
// file, and the exit statuses 0 (clean), 1 (warnings) and 2 (a file that can't be read).
#include "check.h"

#include "vireo/tempdir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace {

class Check : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // An uncompressed 1x1 true-colour TGA: a map that reads.
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 1;
        tga[14] = 1;
        tga[16] = 24;
        WriteFile("ok.tga", tga + std::string("\x10\x20\x30", 3));
        WriteFile("broken.tga", "not a picture");
    }

    // Runs the checker on the files; answers the status, the report in 'out', errors in 'err'.
    int Run(const std::vector<std::string> &files)
    {
        FILE *o = tmpfile(), *e = tmpfile();
        int status = CheckShaderFiles(files, o, e);
        out = Slurp(o);
        err = Slurp(e);
        return status;
    }
    static std::string Slurp(FILE *f)
    {
        rewind(f);
        std::string s = ReadRest(f);
        fclose(f);
        return s;
    }
    std::string out, err;
};

// A clean layer with everything set that the fixtures below break one piece at a time.
const char *const CLEAN = "shader_car\n"
                          "{\n"
                          "  cull=none\n"
                          "  layer0\n"
                          "  {\n"
                          "    map=ok.tga\n"
                          "    blendfunc=one zero\n"
                          "    alphafunc=greater 128\n"
                          "    texenv=modulate\n"
                          "  }\n"
                          "}\n";

TEST_F(Check, EachProblemWithItsLine)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::vector<std::string> lines; // the report, without the "FILE:" in front
    } cases[] = {
        {"clean", CLEAN, {}},
        {"unknown word", "shader_a\n{\n  cull=sideways\n  layer0\n  {\n    map=ok.tga\n  }\n}\n",
         {"3: warning: DShaderLoader: cull arg 'sideways' unknown"}},
        {"typo of a key", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    blendfnuc=add\n  }\n}\n",
         {"6: warning: Shader a: unknown key 'blendfnuc' (did you mean 'blendfunc'?)"}},
        {"unknown key of the shader", "shader_a\n{\n  colour=red\n  layer0\n  {\n    map=ok.tga\n  }\n}\n",
         {"3: warning: Shader a: unknown key 'colour'"}},
        {"implicit blending", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n  }\n  layer1\n  {\n    map=ok.tga\n  }\n}\n",
         {"7: warning: DShaderLoader: a has no blendfunc for layer 1; implicitly added"}},
        {"alpha reference", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    alphafunc=greater 300\n  }\n}\n",
         {"6: warning: Alpha reference value (300) out of range 0..255"}},
        {"combiner syntax", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    texenv=combiner\n  }\n}\n",
         {"6: warning: Combine 'combiner' syntax error"}},
        {"maps that do not read", "shader_a\n{\n  layer0\n  {\n    map=broken.tga\n  }\n  layer1\n  {\n"
                                  "    map=none.tga\n    blendfunc=add\n  }\n}\n",
         {"5: warning: QImage:ReadTGA(); (broken.tga) file too short for a TGA header",
          "5: warning: QImage ctor: can't load 'broken.tga'",
          "5: warning: Can't load map 'broken.tga'; creating red stub image",
          "9: warning: Can't load map 'none.tga'; creating red stub image"}},
        {"layers after a missing map",
         "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n  }\n  layer2\n  {\n    map=ok.tga\n  }\n}\n",
         {"7: warning: Shader a: layer2 is never read (layer1 has no map)"}},
        {"no layers", "shader_a\n{\n  cull=none\n}\n", {"1: warning: Shader a: no layers defined (need map)"}},
        {"group left open",
         "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n  }\nshader_b\n{\n  layer0\n  {\n    map=ok.tga\n  }\n}\n",
         {"1: warning: group 'shader_a' is not closed at the end of the file",
          "7: warning: Shader a: unknown key 'shader_b'"}},
        {"order of the file, not of reading",
         "shader_a\n{\n  layer0\n  {\n    alphafunc=greater 999\n    map=ok.tga\n    cull=x\n  }\n  cull=bad\n}\n",
         {"5: warning: Alpha reference value (999) out of range 0..255",
          "7: warning: Shader a: unknown key 'cull'", "9: warning: DShaderLoader: cull arg 'bad' unknown"}},
    };
    for (const Case &c : cases) {
        WriteFile("t.shd", c.text);
        std::string want;
        for (const std::string &l : c.lines)
            want += "t.shd:" + l + "\n";
        EXPECT_EQ(Run({"t.shd"}), c.lines.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(out, want) << c.name;
        EXPECT_EQ(err, "") << c.name;
    }
}

// Several files: each report under its own name; one that can't be read makes the status 2 and
// the others are still checked. Nothing is left in the folder (no log file).
TEST_F(Check, SeveralFilesAndUnreadableOnes)
{
    WriteFile("good.shd", CLEAN);
    WriteFile("bad.shd", "shader_a\n{\n  cull=sideways\n  layer0\n  {\n    map=ok.tga\n  }\n}\n");
    ASSERT_TRUE(testfs::MakeDir("folder.shd"));
    EXPECT_EQ(Run({"good.shd", "bad.shd"}), 1);
    EXPECT_EQ(out, "bad.shd:3: warning: DShaderLoader: cull arg 'sideways' unknown\n");
    EXPECT_EQ(Run({"missing.shd", "bad.shd", "folder.shd"}), 2);
    EXPECT_EQ(out, "bad.shd:3: warning: DShaderLoader: cull arg 'sideways' unknown\n");
    EXPECT_NE(err.find("missing.shd: error: can't read the file"), std::string::npos) << err;
    EXPECT_NE(err.find("folder.shd: error: can't read the file"), std::string::npos) << err;
    EXPECT_EQ(ReadFile("QLOG.txt"), "<missing>");
}

// The program itself, without a display: the exit statuses of its command line.
TEST_F(Check, ProgramExitStatusWithoutDisplay)
{
    WriteFile("good.shd", CLEAN);
    WriteFile("bad.shd", "shader_a\n{\n  cull=sideways\n  layer0\n  {\n    map=ok.tga\n  }\n}\n");
    struct Case
    {
        const char *args;
        int status;
    } cases[] = {
        {"--check good.shd", 0},
        {"--check good.shd bad.shd", 1},
        {"--check missing.shd", 2},
        {"--check", 2},
        {"--chek good.shd", 2},
        {"--help", 0},
    };
    for (const Case &c : cases) {
#ifdef _WIN32
        // The program beside this test's folder, started directly (no shell), its arguments split
        // at blanks; its output shows with the test's.
        char self[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
        ASSERT_TRUE(n > 0 && n < MAX_PATH);
        std::string exe = self;
        exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\editor\\lacquer.exe";
        std::vector<std::string> words{exe};
        for (size_t at = 0, end; at < strlen(c.args); at = end + 1) {
            end = std::string(c.args).find(' ', at);
            end = end == std::string::npos ? strlen(c.args) : end;
            words.push_back(std::string(c.args).substr(at, end - at));
        }
        std::vector<const char *> argv;
        for (const std::string &w : words)
            argv.push_back(w.c_str());
        argv.push_back(nullptr);
        fflush(stdout);
        intptr_t status = _spawnv(_P_WAIT, exe.c_str(), argv.data());
        EXPECT_EQ(status, c.status) << c.args;
#else
        std::string cmd = std::string("env -u DISPLAY ") + LACQUER_BINARY_DIR + "/editor/lacquer " + c.args +
                          " >/dev/null 2>&1";
        int raw = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
#endif
    }
}

} // namespace
