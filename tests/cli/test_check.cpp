// "lacquer --check": each problem of a shader file with its file and line, in the order of the
// file, and the exit statuses 0 (clean), 1 (warnings) and 2 (a file that can't be read).
#include "core/check.h"

#include "render/shaderwriter.h"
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

// Gives every test its own folder with one map that loads and one that doesn't, and runs the
// checker in-process with its two output streams caught as strings. The tests name their files
// relative to that folder.
class Check : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the files below are written into the folder it
        // prepares.
        TempDirTest::SetUp();
        // An uncompressed 1x1 true-colour TGA: a map that reads.
        std::string tga(18, '\0');
        // In the TGA header byte 2 is the image type, bytes 12 and 14 are the low bytes of width
        // and height, and byte 16 is the number of bits per pixel. At 24 bits the one pixel takes
        // three bytes, so the whole file has 18 + 3 = 21.
        tga[2] = 2;
        tga[12] = 1;
        tga[14] = 1;
        tga[16] = 24;
        WriteFile("ok.tga", tga + std::string("\x10\x20\x30", 3));
        // These 13 bytes are fewer than the 18 of a TGA header, which is the reason the report for
        // this map is expected to give.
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
    // The checker leaves the stream at its end, hence the rewind. Closing a tmpfile also deletes
    // it, so the stream can't be used after this call.
    static std::string Slurp(FILE *f)
    {
        rewind(f);
        std::string s = ReadRest(f);
        fclose(f);
        return s;
    }
    // Each Run overwrites both strings, so a test has to look at them before it runs the checker
    // again.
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
         {"3: warning: Shader a: cull=sideways: unknown word 'sideways' (none, back, front, disable); read as back"}},
        {"typo of a key", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    blendfnuc=add\n  }\n}\n",
         {"6: warning: Shader a: unknown key 'blendfnuc' (did you mean 'blendfunc'?)"}},
        {"unknown key of the shader", "shader_a\n{\n  colour=red\n  layer0\n  {\n    map=ok.tga\n  }\n}\n",
         {"3: warning: Shader a: unknown key 'colour'"}},
        {"implicit blending", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n  }\n  layer1\n  {\n    map=ok.tga\n  }\n}\n",
         {"7: warning: DShaderLoader: a has no blendfunc for layer 1; implicitly added"}},
        {"alpha reference", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    alphafunc=greater 300\n  }\n}\n",
         {"6: warning: Shader a: layer0.alphafunc=greater 300: '300' is out of range 0..255; read as 255"}},
        {"combiner syntax", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    texenv=combiner\n  }\n}\n",
         {"6: warning: Shader a: layer0.texenv=combiner: the combiner needs its mode (modulate, add, interpolate, "
          "dot3_rgb, dot3_rgba, replace, add_signed, subtract); read as modulate"}},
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
         {"5: warning: Shader a: layer0.alphafunc=greater 999: '999' is out of range 0..255; read as 255",
          "7: warning: Shader a: unknown key 'cull'", "9: warning: Shader a: cull=bad: unknown word 'bad' (none, back, front, disable); read as back"}},
    };
    for (const Case &c : cases) {
        WriteFile("t.shd", c.text);
        std::string want;
        for (const std::string &l : c.lines)
            want += "t.shd:" + l + "\n";
        // A case without expected lines must end with status 0, any other with 1. These checks
        // don't stop the loop, so one run shows all failing cases by name.
        EXPECT_EQ(Run({"t.shd"}), c.lines.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(out, want) << c.name;
        // Warnings belong to the report. The error stream must stay empty as long as the file
        // itself can be read.
        EXPECT_EQ(err, "") << c.name;
    }
}

// One value line: the warning "--check" gives for it (none when the value reads as written) and
// what the loader reads from it, said as a line that reads the same and checks clean. Shader
// keys stand before layer0, layer keys in it; the line is line 3 or 6 of the file.
TEST_F(Check, EachValueReadsAsWrittenOrWarns)
{
    struct Case
    {
        const char *line;
        // Empty when no warning is expected, otherwise the text after the shader's name; the loop
        // puts the file, the line and "Shader a: " in front. Two problems in one value share a
        // single warning, joined by a semicolon, as for "texgen_t=eyes ; x".
        const char *warning;
        const char *same; // a clean line the loader reads into the same shader
    } cases[] = {
        {"depthwrite=yes", "", "depthwrite=1"},
        {"mipmap=no", "", "mipmap=0"},
        {"fog=off", "", "fog=0"},
        {"sky=true", "", "sky=1"},
        {"shininess=forty", "layer0.shininess=forty: 'forty': not an integer expression; read as 0", "shininess=0"},
        {"specular=0.9 O.9 0.9 1", "layer0.specular=0.9 O.9 0.9 1: 'O.9' is not a number; read as 0 0 0 1",
         "specular=0 0 0 1"},
        {"texscale_s=1,5", "layer0.texscale_s=1,5: '1,5' is not a number (decimals take '.'); read as 1",
         "texscale_s=1"},
        {"texgen_s=sphere",
         "layer0.texgen_s=sphere: unknown word 'sphere' (none, object_linear, eye_linear, sphere_map, "
         "reflection_map, normal_map); read as none",
         "texgen_s=none"},
        {"shininess=20*2", "", "shininess=40"},
        {"shininess=200", "layer0.shininess=200: '200' is out of range 0..128; read as 128", "shininess=128"},
        {"shininess=040", "layer0.shininess=040: '040': a leading 0 makes it octal; read as 0", "shininess=0"},
        {"depthwrite=2", "layer0.depthwrite=2: '2' is not 0 or 1; read as 1", "depthwrite=1"},
        {"fog=maybe", "fog=maybe: 'maybe' is not a switch (1, 0, yes, no, on, off, true, false); read as 1", "fog=1"},
        {"depthwrite=0 ; no writes",
         "layer0.depthwrite=0 ; no writes: the text from ';' on is not read (comments stand on lines of their own)",
         "depthwrite=0"},
        {"texenv=add;x", "layer0.texenv=add;x: the text from ';' on is not read (comments stand on lines of their own)",
         "texenv=add"},
        {"texgen_t=eyes ; x",
         "layer0.texgen_t=eyes ; x: unknown word 'eyes' (none, object_linear, eye_linear, sphere_map, reflection_map, "
         "normal_map); read as none; the text from ';' on is not read (comments stand on lines of their own)",
         "texgen_t=none"},
        {"cull=", "cull=: no value; read as back", "cull=back"},
        {"depthfunc=Less", "layer0.depthfunc=Less: unknown word 'Less' (words are lower case); read as lequal",
         "depthfunc=lequal"},
        {"mag_filter=linear_mipmap_linear",
         "layer0.mag_filter=linear_mipmap_linear: unknown word 'linear_mipmap_linear' (nearest, linear); read as "
         "linear",
         "mag_filter=linear"},
        {"texscale_t=-2.5e-1", "", "texscale_t=-0.25"},
        {"texscale_q=nan", "layer0.texscale_q=nan: 'nan' is not a number; read as 1", "texscale_q=1"},
        {"texscale_r=1e39", "layer0.texscale_r=1e39: '1e39' is too large; read as 1", "texscale_r=1"},
        {"specular=1 1 1", "layer0.specular=1 1 1: 3 numbers where 4 are read; the missing ones read as 0",
         "specular=1 1 1 0"},
        {"emission=1,0.5,0,0.75", "", "emission=1 0.5 0 0.75"},
        {"emission=1 1 1 1 1", "layer0.emission=1 1 1 1 1: 5 numbers where 4 are read; the rest is not read",
         "emission=1 1 1 1"},
        {"blendfunc=src_alpha one_minus_src_alpha one",
         "layer0.blendfunc=src_alpha one_minus_src_alpha one: 3 words where a source and a destination factor are "
         "read; read as no blending",
         "blendfunc=one zero"},
        {"blendfunc=dst_color",
         "layer0.blendfunc=dst_color: unknown blend 'dst_color' (none, filter, add, blend, or a source and a "
         "destination factor); read as no blending",
         "blendfunc=one zero"},
        {"blendfunc=blend", "", "blendfunc=src_alpha one_minus_src_alpha"},
        {"alphafunc=always 5", "layer0.alphafunc=always 5: always takes no reference; '5' is not read",
         "alphafunc=always"},
        {"alphafunc=greater", "layer0.alphafunc=greater: no reference value (0..255) after greater; read as always",
         "alphafunc=always"},
        {"alphafunc=greater 300", "layer0.alphafunc=greater 300: '300' is out of range 0..255; read as 255",
         "alphafunc=greater 255"},
        {"alphafunc=gequal $80", "", "alphafunc=gequal 128"},
        {"texenv=add_signed",
         "layer0.texenv=add_signed: unknown texture environment 'add_signed' (modulate, add, replace, combiner); "
         "read as modulate",
         "texenv=modulate"},
        {"texenv=modulate twice", "layer0.texenv=modulate twice: modulate takes no more words; read as modulate",
         "texenv=modulate"},
        {"texenv=combiner interpolate src_color",
         "layer0.texenv=combiner interpolate src_color: unknown combine source 'src_color' (texture0, texture1, "
         "texture2, texture3, texture4, texture5, texture6, texture7, previous, primarycolor, texture, constant); "
         "read as modulate",
         "texenv=modulate"},
        {"texenv=combiner dot3_rgb texture1", "", "texenv=combiner dot3_rgb texture1 src_color"},
    };
    for (const Case &c : cases) {
        // Tells shader keys by the place of the '=': 4 in "cull=", 3 in "fog=" and "sky=", while
        // the shortest layer keys of the table, such as "texenv=", have it at 6. A new case needs
        // an '=' in its line, and a longer shader key or a shorter layer key would be put in the
        // wrong group.
        bool shaderKey = strchr(c.line, '=') - c.line <= 4; // cull, fog, sky
        auto file = [&](const char *line) {
            std::string at = std::string("  ") + line + "\n";
            return "shader_a\n{\n" + (shaderKey ? at : "") + "  layer0\n  {\n    map=ok.tga\n" +
                   (shaderKey ? "" : "  " + at) + "  }\n}\n";
        };
        // For "shininess=200" this gives "t.shd:6: warning: Shader a: layer0.shininess=200: '200'
        // is out of range 0..128; read as 128".
        std::string want = c.warning[0] ? std::string("t.shd:") + (shaderKey ? "3" : "6") +
                                              ": warning: Shader a: " + c.warning + "\n"
                                        : "";
        WriteFile("t.shd", file(c.line));
        EXPECT_EQ(Run({"t.shd"}), c.warning[0] ? 1 : 0) << c.line;
        EXPECT_EQ(out, want) << c.line;
        WriteFile("same.shd", file(c.same));
        // The replacement line must give no warning of its own, or it would be no sound measure of
        // what the first line reads as.
        EXPECT_EQ(Run({"same.shd"}), 0) << c.same << ": " << out;
        // Ties the checker's words to the loader: if the warning says "read as 128", the state
        // read from "shininess=200" has to equal the one read from "shininess=128". A text that
        // can't be read at all ends the test, since there would be no states to compare.
        DShaderState read, same;
        ASSERT_TRUE(DReadShaderState(file(c.line), "shader_a", read));
        ASSERT_TRUE(DReadShaderState(file(c.same), "shader_a", same));
        EXPECT_TRUE(read.SameAs(same)) << c.line << " does not read as " << c.same;
    }
}

// A key given twice reads the first, and texscale hides the single keys it sets; both say so
// on the line that is not read.
TEST_F(Check, EntriesThatAreNotRead)
{
    // The single texscale_s stands before texscale and is still the one not read, so order doesn't
    // decide here. The second map names a file the fixture doesn't make, and the report has no
    // complaint about loading it, because only the first map counts.
    WriteFile("t.shd", "shader_a\n{\n  layer0\n  {\n    map=ok.tga\n    texscale_s=3\n    texscale=2\n"
                       "    map=other.tga\n  }\n  fog=0\n  fog=1\n}\n");
    EXPECT_EQ(Run({"t.shd"}), 1);
    EXPECT_EQ(out, "t.shd:6: warning: Shader a: layer0.texscale_s is not read: texscale sets s, t and r\n"
                   "t.shd:8: warning: Shader a: layer0.map is given again; only the first, on line 5, is read\n"
                   "t.shd:11: warning: Shader a: fog is given again; only the first, on line 10, is read\n");
}

// Several files: each report under its own name; one that can't be read makes the status 2 and
// the others are still checked. Nothing is left in the folder (no log file).
TEST_F(Check, SeveralFilesAndUnreadableOnes)
{
    WriteFile("good.shd", CLEAN);
    WriteFile("bad.shd", "shader_a\n{\n  cull=sideways\n  layer0\n  {\n    map=ok.tga\n  }\n}\n");
    // This must succeed for the test to mean something: without the folder, folder.shd would just
    // be a second missing file and give the same error.
    ASSERT_TRUE(testfs::MakeDir("folder.shd"));
    EXPECT_EQ(Run({"good.shd", "bad.shd"}), 1);
    EXPECT_EQ(out, "bad.shd:3: warning: Shader a: cull=sideways: unknown word 'sideways' (none, back, front, disable); read "
                   "as back\n");
    // The file with warnings stands between two unreadable ones. This shows that checking goes on
    // after a failure and that a later status 1 doesn't replace the 2.
    EXPECT_EQ(Run({"missing.shd", "bad.shd", "folder.shd"}), 2);
    EXPECT_EQ(out, "bad.shd:3: warning: Shader a: cull=sideways: unknown word 'sideways' (none, back, front, disable); read "
                   "as back\n");
    EXPECT_NE(err.find("missing.shd: error: can't read the file"), std::string::npos) << err;
    EXPECT_NE(err.find("folder.shd: error: can't read the file"), std::string::npos) << err;
    // ReadFile answers this text for a file that doesn't exist.
    EXPECT_EQ(ReadFile("QLOG.txt"), "<missing>");
}

// The program itself, without a display: the exit statuses of its command line.
TEST_F(Check, ProgramExitStatusWithoutDisplay)
{
    // Only exit statuses are compared from here on; the wording of the reports is covered by the
    // tests above. The program inherits the working folder, so it finds these files by their bare
    // names.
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
        // A path that doesn't fit is cut off and reported with the full buffer size, so n equal to
        // MAX_PATH counts as a failure too.
        ASSERT_TRUE(n > 0 && n < MAX_PATH);
        std::string exe = self;
        // Replaces the test's file name: C:\b\tests\t.exe becomes
        // C:\b\tests\..\editor\lacquer.exe. The program must therefore be built in a folder named
        // editor next to the test's own.
        exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\editor\\lacquer.exe";
        std::vector<std::string> words{exe};
        // For "--check good.shd" the first blank is at 7, which gives "--check"; the search from 8
        // finds none, so the end becomes 16 and the rest is the second word. Arguments need
        // exactly one blank between them, as two would make an empty word.
        for (size_t at = 0, end; at < strlen(c.args); at = end + 1) {
            end = std::string(c.args).find(' ', at);
            end = end == std::string::npos ? strlen(c.args) : end;
            words.push_back(std::string(c.args).substr(at, end - at));
        }
        // The pointers refer to the strings in words, which must not change until the program has
        // ended. The null at the end tells _spawnv where the list stops.
        std::vector<const char *> argv;
        for (const std::string &w : words)
            argv.push_back(w.c_str());
        argv.push_back(nullptr);
        // Writes out the test's own buffered output first, so that the program's lines appear
        // after it and not in between.
        fflush(stdout);
        // Waits for the program and answers its exit status, or -1 when it can't be started, which
        // matches no case.
        intptr_t status = _spawnv(_P_WAIT, exe.c_str(), argv.data());
        EXPECT_EQ(status, c.status) << c.args;
#else
        // Taking DISPLAY out of the environment makes sure that no X display can be reached, even
        // when the tests run on a desktop. The output is dropped because the status alone is
        // compared here.
        std::string cmd = std::string("env -u DISPLAY ") + LACQUER_BINARY_DIR + "/editor/lacquer " + c.args +
                          " >/dev/null 2>&1";
        int raw = system(cmd.c_str());
        // The result of system is a wait status and not the exit status itself, so it is taken
        // apart with the macros. A program that isn't found ends as 127, which fails the
        // comparison below.
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
#endif
    }
}

} // namespace
