// The info tree: reading the format, lookups through references, the getters, setting values,
// writing (and replacing the file safely), the iterator and the path helpers.
#include "vireo/info.h"

#include "tempdir.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

class InfoTest : public TempDirTest
{
protected:
    // Reads text through a file into a tree; the reader's warnings are returned in warnings.
    QInfo *Parse(const std::string &text)
    {
        WriteFile("t.ini", text);
        testing::internal::CaptureStderr();
        QInfo *info = new QInfo("t.ini");
        warnings = testing::internal::GetCapturedStderr();
        return info;
    }
    std::string Get(QInfo *info, const char *path)
    {
        QString s;
        return info->GetString(path, s, "<default>") ? std::string(s.GetText()) : "<none>";
    }
    std::string warnings;
};

TEST_F(InfoTest, ReadsValuesAsWritten)
{
    std::unique_ptr<QInfo> info(Parse("; settings\n"
                                      "width = 640\n"
                                      "empty=\n"
                                      "flag\n"
                                      "dup=1\n"
                                      "dup=2\n"
                                      "expr=512+128\n"
                                      "crlf=7\r\n"
                                      "trail=a b  \n"
                                      "name{\n"
                                      "last=5"));
    EXPECT_EQ(warnings, "");
    // Blanks after '=' belong to the value.
    EXPECT_EQ(Get(info.get(), "width"), " 640");
    EXPECT_FLOAT_EQ(info->GetFloat("width", 1.0f), 640.0f);
    EXPECT_EQ(Get(info.get(), "empty"), "");
    EXPECT_EQ(info->GetInt("empty", 99), 0);
    // A bare name exists but has no value.
    EXPECT_EQ(Get(info.get(), "flag"), "<none>");
    EXPECT_TRUE(info->PathExists("flag"));
    EXPECT_EQ(info->GetInt("flag", 99), 99);
    EXPECT_EQ(info->GetInt("dup", 0), 1);
    EXPECT_EQ(info->GetInt("expr", 0), 640);
    EXPECT_EQ(Get(info.get(), "crlf"), "7");
    EXPECT_EQ(Get(info.get(), "trail"), "a b  ");
    // A "{" right after a name is part of it; no group opens.
    EXPECT_TRUE(info->PathExists("name{"));
    EXPECT_EQ(info->GetInt("last", 0), 5);
    // Missing entries and empty paths give the defaults.
    EXPECT_EQ(info->GetInt("nothing", -4), -4);
    EXPECT_FLOAT_EQ(info->GetFloat("", 2.5f), 2.5f);
    EXPECT_EQ(Get(info.get(), ""), "<none>");
    QString s("old");
    EXPECT_FALSE(info->GetString("nothing", s, nullptr));
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(info->FindNode(""), info->GetRoot());
    EXPECT_EQ(info->FindNode(nullptr), info->GetRoot());
}

TEST_F(InfoTest, TokenEdges)
{
    // A symbol that ends exactly at the end of the file is not stored.
    std::unique_ptr<QInfo> info(Parse("a=1\nlast"));
    EXPECT_TRUE(info->PathExists("a"));
    EXPECT_FALSE(info->PathExists("last"));

    // A 300-character value keeps 255; the other 45 are read as tokens (here one name).
    std::string longValue(255, 'v');
    info.reset(Parse("long=" + longValue + std::string(45, 'w') + "\nafter=1\n"));
    EXPECT_EQ(Get(info.get(), "long"), longValue);
    EXPECT_TRUE(info->PathExists(std::string(45, 'w').c_str()));
    EXPECT_EQ(info->GetInt("after", 0), 1);

    // A top-level "}" is ignored and an unclosed group is closed at the end.
    info.reset(Parse("}\ng\n{\nx=3\n"));
    EXPECT_EQ(info->GetInt("g.x", 0), 3);

    // A file that is not there gives an empty, usable tree.
    testing::internal::CaptureStderr();
    QInfo missing("missing.ini");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("QInfo: can't open 'missing.ini'"), std::string::npos);
    EXPECT_EQ(missing.GetInt("a", 3), 3);
    EXPECT_EQ(missing.GetRoot()->child, nullptr);
}

// Names and values at the reader's 255-character limit, with the line ends around it: what is
// stored, and that the next entry still starts on line 2.
TEST(InfoReader, TokenLimits)
{
    const std::string n255(255, 'n'), v254(254, 'v'), v255(255, 'v');
    struct Case
    {
        std::string text, path, value; // value "<none>": the entry has no value
    } cases[] = {
        {n255 + "=1\nx=2\n", n255, "1"},
        {n255 + "\nx=2\n", n255, "<none>"},
        // The 256th character starts the next name, which takes the value.
        {n255 + "m=1\nx=2\n", n255, "<none>"},
        {n255 + "m=1\nx=2\n", "m", "1"},
        {"k=" + v254 + "\r\nx=2\n", "k", v254},
        {"k=" + v254 + "\nx=2\n", "k", v254},
        {"k=" + v255 + "\nx=2\n", "k", v255},
        {"k=" + v255 + "\r\nx=2\n", "k", v255},
        {"k=" + v254 + "\r\rx=2\n", "k", v254 + "\r"},
        {"k=a\rb\r\nx=2\n", "k", "a\rb"},
    };
    for (const Case &c : cases) {
        QInfo info;
        info.ReadMemory(c.text.data(), c.text.size());
        const QInfoNode *n = info.FindNode(c.path.c_str());
        ASSERT_NE(n, nullptr) << c.text;
        EXPECT_EQ(n->value ? n->value : "<none>", c.value) << c.text;
        if (n->value) {
            EXPECT_EQ(c.text.substr(n->valueStart, n->valueEnd - n->valueStart), n->value) << c.text;
        }
        EXPECT_EQ(c.text.substr(n->nameStart, n->nameEnd - n->nameStart), n->name) << c.text;
        const QInfoNode *x = info.FindNode("x");
        if (c.text.find("\r\r") == std::string::npos) {
            ASSERT_NE(x, nullptr) << c.text;
            EXPECT_EQ(x->line, 2) << c.text;
            EXPECT_EQ(info.GetInt("x", 0), 2) << c.text;
        }
    }
}

TEST_F(InfoTest, ReaderWarnings)
{
    struct Case
    {
        const char *text, *warning;
    } cases[] = {
        {"=5\nx=1\n", "QInfo: assign without symbol"},
        {"{\nx=1\n", "QInfo: { without groupname"},
        {"~a\nx=1\n", "QInfo: reference without symbol"},
        {"b~a\na\n{\ny=1\n}\nx=1\n", "QInfo: reference to unknown tree 'a'"},
        {"a\n{\n}\nb~a\nx=1\n", "QInfo: ref to tree 'a' without child"},
        {"a\n{\nb\n{\nc\n{\nd\n{\ne\n{\nf\n{\ng\n{\nh\n{\ni\n{\nj\n{\nk=1\n}\n}\n}\n}\n}\n}\n}\n}\n}\n}\nx=1\n",
         "nests too deep (max 10 levels)"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QInfo> info(Parse(c.text));
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.text << "\ngot: " << warnings;
        // Reading goes on after the problem.
        EXPECT_EQ(info->GetInt("x", 0), 1) << c.text;
    }
    // The group beyond the limit takes the innermost place; after its "}" the depth is one less.
    std::unique_ptr<QInfo> info(Parse(cases[5].text));
    EXPECT_EQ(info->GetInt("a.b.c.d.e.f.g.h.i.j.k", 0), 1);
}

// Braces that open or close a group twice: every entry lands in a group (none dropped, which
// would also leak it) and the entries after the extra braces go where the braces say.
TEST_F(InfoTest, DoubledBraces)
{
    struct Case
    {
        const char *text, *expect; // expect: "path=value" pairs of the values read
    } cases[] = {
        {"a { { b=1\n} c=2\n}\nd=3\n", "a.b=1 a.c=2 d=3"},
        {"a { { { b=1\n} } c=2\n}\n", "a.b=1 a.c=2"},
        {"a { b { c=1\n} } } d=2\n", "a.b.c=1 d=2"},
        {"a { x=0\n{ { b=1\n} } c=2\n} d=3\n", "a.x=0 a.x.b=1 a.c=2 d=3"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QInfo> info(Parse(c.text));
        std::string got;
        // Walks the whole tree in order, naming the values.
        std::function<void(const QInfoNode *)> walk = [&](const QInfoNode *g) {
            for (const QInfoNode *n = g->child; n; n = n->next) {
                if (n->value && n->kind != INFO_COMMENT) {
                    QString p;
                    QInfo::BuildPath(n, p);
                    got += (got.empty() ? "" : " ") + std::string(p.GetText()) + "=" + n->value;
                }
                if (n->kind == INFO_GROUP)
                    walk(n);
            }
        };
        walk(info->GetRoot());
        EXPECT_EQ(got, c.expect) << c.text;
    }
}

// Every entry read knows its line and where its name, value and braces stand in the text, and
// the memory reader gives the same tree as the file reader.
TEST_F(InfoTest, Offsets)
{
    const std::string text = "; top\r\nshader_a\r\n{\r\n\tcull = none ; c\r\n\tlayer0 {\n  map=x.tga\n }\n}\nbare\nv= 1\r";
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    auto at = [&](size_t from, size_t to) { return from <= to && to <= text.size() ? text.substr(from, to - from) : "<bad>"; };
    struct Case
    {
        const char *path;
        int line;
        const char *name, *value;
    } cases[] = {
        {"shader_a", 2, "shader_a", nullptr},
        {"shader_a.cull", 4, "cull", " none ; c"},
        {"shader_a.layer0", 5, "layer0", nullptr},
        {"shader_a.layer0.map", 6, "map", "x.tga"},
        {"bare", 9, "bare", nullptr},
        {"v", 10, "v", " 1\r"}, // a CR not followed by LF belongs to the value
    };
    for (const Case &c : cases) {
        const QInfoNode *n = info.FindNode(c.path);
        ASSERT_NE(n, nullptr) << c.path;
        EXPECT_EQ(n->line, c.line) << c.path;
        EXPECT_EQ(at(n->nameStart, n->nameEnd), c.name) << c.path;
        if (c.value)
            EXPECT_EQ(at(n->valueStart, n->valueEnd), c.value) << c.path;
        else
            EXPECT_EQ(n->valueStart, INFO_NO_OFFSET) << c.path;
    }
    const QInfoNode *comment = info.GetRoot()->child;
    EXPECT_EQ(comment->kind, INFO_COMMENT);
    EXPECT_EQ(at(comment->nameStart, comment->valueEnd), "; top");
    const QInfoNode *shader = info.FindNode("shader_a"), *layer = info.FindNode("shader_a.layer0");
    EXPECT_EQ(text[shader->openBrace], '{');
    EXPECT_EQ(at(shader->closeBrace, shader->closeBrace + 2), "}\n");
    EXPECT_EQ(at(layer->openBrace, layer->closeBrace + 1), "{\n  map=x.tga\n }");
    // Entries made afterwards were not read.
    ASSERT_TRUE(info.SetString("shader_a.fog", "0"));
    EXPECT_EQ(info.FindNode("shader_a.fog")->line, 0);

    // The file reader delivers the same offsets.
    WriteFile("o.ini", text);
    QInfo fromFile("o.ini");
    const QInfoNode *m = fromFile.FindNode("shader_a.layer0.map");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(at(m->valueStart, m->valueEnd), "x.tga");
    // Bytes after a NUL are read on.
    const char withNul[] = "a=1\0\nb=2\n";
    QInfo nul;
    nul.ReadMemory(withNul, sizeof withNul - 1);
    EXPECT_EQ(nul.GetInt("b", 0), 2);
}

TEST_F(InfoTest, LookupsFollowReferences)
{
    std::unique_ptr<QInfo> info(Parse("base\n{\n  depth=1\n}\n"
                                      "resolution~base\n{\n  width=640\n  height=480\n}\n"
                                      "small~resolution\n{\n  width=320\n}\n"
                                      "v=1\n"));
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(info->GetInt("small.width", 0), 320);  // own entry first
    EXPECT_EQ(info->GetInt("small.height", 0), 480); // through the reference
    EXPECT_EQ(info->GetInt("small.depth", 0), 1);    // and through its reference
    EXPECT_FALSE(info->PathExists("small.nothing"));
    // A value entry ends the search when components remain.
    EXPECT_FALSE(info->PathExists("v.x"));
    EXPECT_EQ(info->FindNode("small")->kind, INFO_GROUP);
}

// The example file of the format: reading it and writing it gives the same text.
// Lookups in large groups, with repeated names, through references, and after the tree changed
// under a path that was looked up before.
TEST(InfoLookups, LargeGroupsAndChanges)
{
    std::string text = "big\n{\n";
    for (int i = 0; i < 2000; i++)
        text += "  k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "  k500=later\n  k5=later\n}\n"; // k5 was read before the tree got its index
    text += "r\n{\n  b\n  {\n    x=ref\n  }\n}\na~r\n{\n  own=1\n}\n";
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    for (int i = 0; i < 2000; i += 37)
        EXPECT_EQ(info.GetInt(("big.k" + std::to_string(i)).c_str(), -1), i);
    EXPECT_EQ(info.GetInt("big.k500", -1), 500); // the first of a name is found
    EXPECT_EQ(info.GetInt("big.k5", -1), 5);
    EXPECT_FALSE(info.PathExists("big.k2000"));
    EXPECT_FALSE(info.PathExists("big.k"));
    EXPECT_FALSE(info.PathExists("big.k5000"));

    QString s;
    EXPECT_TRUE(info.GetString("a.b.x", s));
    EXPECT_STREQ(s.GetText(), "ref");
    // An own group of the same name now comes before the reference's.
    ASSERT_TRUE(info.SetString("a.b.x", "own"));
    EXPECT_TRUE(info.GetString("a.b.x", s));
    EXPECT_STREQ(s.GetText(), "own");
    EXPECT_TRUE(info.GetString("r.b.x", s));
    EXPECT_STREQ(s.GetText(), "ref");
    // More text read into the tree is found too; the earlier entries keep their place.
    const char more[] = "big\n{\n  k0=other\n}\nnew\n{\n  y=5\n}\n";
    info.ReadMemory(more, sizeof more - 1);
    EXPECT_EQ(info.GetInt("new.y", 0), 5);
    EXPECT_EQ(info.GetInt("big.k0", -1), 0);
    // Empty components are skipped wherever they stand.
    EXPECT_EQ(info.GetInt("..new..y.", 0), 5);
    EXPECT_EQ(info.GetInt(".big.k7", 0), 7);
}

TEST_F(InfoTest, WritesTheFormat)
{
    const std::string text = ";comment\n"
                             "resolution\n{\n  width=640\n  height=480\n}\n"
                             "small~resolution\n{\n  width=320\n}\n";
    std::unique_ptr<QInfo> info(Parse(text));
    ASSERT_TRUE(info->Write("out.ini"));
    EXPECT_EQ(ReadFile("out.ini"), text);
    std::string inMemory = "kept:";
    info->WriteMemory(inMemory);
    EXPECT_EQ(inMemory, "kept:" + text);

    QInfo empty("none.ini");
    EXPECT_TRUE(empty.SetString("a.b.c", "v"));
    EXPECT_TRUE(empty.IsModified());
    EXPECT_TRUE(empty.Write("three.ini"));
    EXPECT_FALSE(empty.IsModified());
    EXPECT_EQ(ReadFile("three.ini"), "a\n{\n  b\n  {\n    c=v\n  }\n}\n");

    // A nested group named root loses its header and braces, so its entries move up on reading.
    std::unique_ptr<QInfo> rooted(Parse("g\n{\n  root\n  {\n    x=1\n  }\n}\n"));
    ASSERT_TRUE(rooted->Write("rooted.ini"));
    EXPECT_EQ(ReadFile("rooted.ini"), "g\n{\n    x=1\n}\n");

    // A group with a value and a reference, and one with a value only.
    std::unique_ptr<QInfo> both(Parse("a\n{\n  x=1\n}\nb~a\n=v\n{\n}\nc=w\n{\n}\n"));
    ASSERT_TRUE(both->Write("both.ini"));
    EXPECT_EQ(ReadFile("both.ini"), "a\n{\n  x=1\n}\nb~a=v\n{\n}\nc=w\n{\n}\n");
}

TEST_F(InfoTest, WriteWithoutPath)
{
    WriteFile("s.ini", "a=1\n");
    {
        QInfo info("s.ini");
        // Not modified: nothing is written.
        remove("s.ini");
        EXPECT_TRUE(info.Write());
        EXPECT_EQ(ReadFile("s.ini"), "<missing>");
        EXPECT_TRUE(info.SetString("a", "2"));
    }
    // The destructor saves a modified tree to its own file.
    EXPECT_EQ(ReadFile("s.ini"), "a=2\n");
    EXPECT_EQ(Listing().find(".ini."), std::string::npos) << "temporary file left: " << Listing();

    // A tree made in memory, changed, has no file to go to: nothing is written and nothing said.
    QInfo memory;
    ASSERT_TRUE(memory.SetString("a", "3"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(memory.Write());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(InfoTest, SetString)
{
    std::unique_ptr<QInfo> info(Parse("g\n{\n  x=1\n  x=2\n}\nv=1\n;note\n"));
    EXPECT_TRUE(info->SetString("g.x", "5"));
    EXPECT_EQ(info->GetInt("g.x", 0), 5);
    EXPECT_TRUE(info->SetString("g.y", "6"));
    EXPECT_EQ(info->GetInt("g.y", 0), 6);
    // Refused, and nothing changes: a group's value, a path through a value, a line end,
    // an empty path.
    EXPECT_FALSE(info->SetString("g", "1"));
    EXPECT_FALSE(info->SetString("v.w", "1"));
    EXPECT_FALSE(info->SetString("v", "two\nlines"));
    EXPECT_FALSE(info->SetString("v", "cr\r"));
    EXPECT_FALSE(info->SetString("", "1"));
    EXPECT_FALSE(info->SetString("..", "1"));
    EXPECT_EQ(info->GetInt("v", 0), 1);
    EXPECT_FALSE(info->PathExists("v.w"));
    ASSERT_TRUE(info->Write("out.ini"));
    EXPECT_EQ(ReadFile("out.ini"), "g\n{\n  x=5\n  x=2\n  y=6\n}\nv=1\n;note\n");

    // A value longer than the getters deliver is cut, not overflowed.
    std::string huge(5000, '7');
    EXPECT_TRUE(info->SetString("big", huge.c_str()));
    QString s;
    EXPECT_TRUE(info->GetString("big", s));
    EXPECT_EQ(s.Length(), 1023u);
    float f[2] = {-1, -1};
    EXPECT_TRUE(info->GetFloats("big", 2, f));
    EXPECT_FLOAT_EQ(f[1], 0.0f);
}

TEST_F(InfoTest, GetFloats)
{
    std::unique_ptr<QInfo> info(Parse("c=1.5, 2 ,3\nmany=1 2 3 4 5\n"));
    float f[4] = {9, 9, 9, 9};
    EXPECT_TRUE(info->GetFloats("c", 4, f));
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[1], 2.0f);
    EXPECT_FLOAT_EQ(f[2], 3.0f);
    EXPECT_FLOAT_EQ(f[3], 0.0f);
    float g[2] = {9, 9};
    EXPECT_TRUE(info->GetFloats("many", 2, g));
    EXPECT_FLOAT_EQ(g[1], 2.0f);
    float h[2] = {9, 9};
    EXPECT_FALSE(info->GetFloats("none", 2, h));
    EXPECT_FLOAT_EQ(h[0], 9.0f);
}

// A write that fails part-way leaves the old file as it was, removes its temporary file,
// warns and keeps the tree modified.
TEST_F(InfoTest, FailedWriteKeepsTheOldFile)
{
    const std::string old = "keep=1\n";
    WriteFile("s.ini", old);
    QInfo info("s.ini");
    std::string big(200, 'x');
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(info.SetString(("k" + std::to_string(i)).c_str(), big.c_str()));

#ifndef _WIN32
    // A small file size limit stands in for a full disk (it also holds for root). Windows has no
    // such limit.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    bool ok = info.Write();
    std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("QInfo:Write(); file (s.ini) can't be written"), std::string::npos) << err;
    EXPECT_EQ(ReadFile("s.ini"), old);
    EXPECT_EQ(Listing().find(".ini."), std::string::npos) << "temporary file left: " << Listing();
    EXPECT_TRUE(info.IsModified());
#endif

    // A target whose directory does not exist.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(info.Write("no/such/dir/x.ini"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("QInfo:Write(); file (no/such/dir/x.ini) can't be written"),
              std::string::npos);

    // Once writing works again the file is replaced; the file's mode is kept (POSIX modes only).
#ifdef _WIN32
    EXPECT_TRUE(info.Write());
    EXPECT_FALSE(info.IsModified());
#else
    ASSERT_EQ(chmod("s.ini", 0640), 0);
    EXPECT_TRUE(info.Write());
    EXPECT_FALSE(info.IsModified());
    struct stat st;
    ASSERT_EQ(stat("s.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("s.ini", 1234, 1234), 0);
        ASSERT_TRUE(info.SetString("k0", "y"));
        EXPECT_TRUE(info.Write());
        ASSERT_EQ(stat("s.ini", &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
#endif
    QString v;
    EXPECT_TRUE(QInfo("s.ini").GetString("k19", v));
}

#ifndef _WIN32
// POSIX only: making a symbolic link on Windows needs a privilege, and the Windows save does not
// follow links yet.

// Saving through symbolic links writes the path they name, also when nothing is there yet, and
// relative links are read from the link's own folder; the links stay links. A loop fails.
TEST_F(InfoTest, WriteThroughLinks)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    WriteFile("real.ini", "a=1\n");
    ASSERT_EQ(symlink("real.ini", "link.ini"), 0);
    ASSERT_EQ(symlink("../real.ini", "sub/up.ini"), 0);
    ASSERT_EQ(symlink("sub/new.ini", "dangling.ini"), 0);
    ASSERT_EQ(symlink("dangling.ini", "chain.ini"), 0);
    ASSERT_EQ(symlink("loop2.ini", "loop1.ini"), 0);
    ASSERT_EQ(symlink("loop1.ini", "loop2.ini"), 0);

    struct Case
    {
        const char *path;
        const char *value;
        const char *lands;
    } cases[] = {
        {"link.ini", "2", "real.ini"},
        {"sub/up.ini", "3", "real.ini"},
        {"dangling.ini", "4", "sub/new.ini"},
        {"chain.ini", "5", "sub/new.ini"},
    };
    for (const Case &c : cases) {
        QInfo info(c.path);
        EXPECT_TRUE(info.SetString("a", c.value));
        EXPECT_TRUE(info.Write()) << c.path;
        EXPECT_EQ(ReadFile(c.lands), std::string("a=") + c.value + "\n") << c.path;
    }
    for (const char *link : {"link.ini", "sub/up.ini", "dangling.ini", "chain.ini", "loop1.ini"}) {
        struct stat st;
        ASSERT_EQ(lstat(link, &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    QInfo loop("none.ini");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loop.Write("loop1.ini"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("file (loop1.ini) can't be written"), std::string::npos);
    EXPECT_EQ(Listing().find(".ini."), std::string::npos) << "temporary file left: " << Listing();
}

#endif

// A file with two names is rewritten in place, so both show the new text (also when it is
// shorter than the old); a file with one name is still replaced through a temporary file.
TEST_F(InfoTest, WriteKeepsHardLinksTogether)
{
    namespace fs = std::filesystem;
    WriteFile("one.ini", ";" + std::string(200, 'x') + "\na=1\n");
    fs::create_hard_link("one.ini", "two.ini");
#ifndef _WIN32
    struct stat before, after;
    ASSERT_EQ(stat("one.ini", &before), 0);
#endif
    {
        QInfo info("two.ini");
        ASSERT_TRUE(info.SetString("a", "2"));
        EXPECT_TRUE(info.Write("one.ini"));
    }
#ifndef _WIN32
    // (The C library of the Windows build has no link counts or file numbers in stat: there the
    // two names reading the same text below shows it.)
    ASSERT_EQ(stat("one.ini", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
#endif
    std::string want = ";" + std::string(200, 'x') + "\na=2\n";
    EXPECT_EQ(ReadFile("one.ini"), want);
    EXPECT_EQ(ReadFile("two.ini"), want);

    WriteFile("single.ini", "a=1\n");
#ifndef _WIN32
    ASSERT_EQ(stat("single.ini", &before), 0);
#endif
    QInfo single("single.ini");
    ASSERT_TRUE(single.SetString("a", "3"));
    EXPECT_TRUE(single.Write());
#ifndef _WIN32
    ASSERT_EQ(stat("single.ini", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
#endif
    EXPECT_EQ(ReadFile("single.ini"), "a=3\n");
    EXPECT_EQ(Listing(), "one.ini single.ini two.ini ") << "temporary file left";
}

#ifndef _WIN32
// FIFOs, device nodes and POSIX folder permissions have no counterpart on Windows.

// A FIFO or a device is written to, never replaced by a regular file. A FIFO that nobody reads
// fails at once instead of hanging the program.
TEST_F(InfoTest, WriteInPlaceToFifosAndDevices)
{
    ASSERT_EQ(mkfifo("pipe.ini", 0600), 0);
    QInfo info("none.ini");
    ASSERT_TRUE(info.SetString("a", "1"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(info.Write("pipe.ini"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("file (pipe.ini) can't be written"), std::string::npos);

    std::string got;
    std::thread reader([&] { got = ReadFile("pipe.ini"); });
    bool ok = false;
    // The reader may not have opened its end yet; give it a moment.
    for (int i = 0; i < 200 && !ok; i++) {
        testing::internal::CaptureStderr();
        ok = info.Write("pipe.ini");
        testing::internal::GetCapturedStderr();
        if (!ok)
            usleep(10000);
    }
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, "a=1\n");
    struct stat st;
    ASSERT_EQ(lstat("pipe.ini", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A null device of our own (making one needs privilege; without it this part is skipped).
    if (mknod("null.ini", S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "can't make a device node here";
    EXPECT_TRUE(info.Write("null.ini"));
    ASSERT_EQ(lstat("null.ini", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Listing().find(".ini."), std::string::npos) << "temporary file left: " << Listing();
}

// In a folder that takes no new file, a file that may be written is saved in place; one that
// may not keeps its text and the save fails. Run as an ordinary user (root may write anywhere).
TEST_F(InfoTest, WriteInPlaceWhenTheFolderTakesNoFile)
{
    ASSERT_EQ(mkdir("ro", 0755), 0);
    WriteFile("ro/open.ini", "a=1\n");
    WriteFile("ro/locked.ini", "a=1\n");
    ASSERT_EQ(chmod("ro/locked.ini", 0444), 0);
    bool root = geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        // Folder and locked file stay root's; the open file becomes the user's.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(chown("ro/open.ini", nobody, nobody), 0);
    } else {
        ASSERT_EQ(chmod("ro", 0555), 0);
    }
    auto attempt = [] {
        QInfo open("ro/open.ini"), locked("ro/locked.ini");
        open.SetString("a", "2");
        locked.SetString("a", "2");
        return (open.Write() ? 0 : 1) | (locked.Write() ? 2 : 0);
    };
    int result;
    if (root) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(100);
            FILE *quiet = freopen("/dev/null", "w", stderr);
            (void)quiet;
            _exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    } else {
        testing::internal::CaptureStderr();
        result = attempt();
        testing::internal::GetCapturedStderr();
        chmod("ro", 0755);
    }
    ASSERT_NE(result, 100) << "can't become an ordinary user";
    EXPECT_EQ(result, 0) << "bit 1: the writable file was not saved; bit 2: the locked one was";
    EXPECT_EQ(ReadFile("ro/open.ini"), "a=2\n");
    EXPECT_EQ(ReadFile("ro/locked.ini"), "a=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("ro"), {}), 2) << "temporary file left";
}
#endif

TEST_F(InfoTest, Iterator)
{
    std::unique_ptr<QInfo> info(Parse(";c\nshader_a\n{\n  layer0\n  {\n    map=x\n  }\n  ;c\n  n=1\n}\nshader_b=2\n"));
    auto walk = [&](const char *path) {
        QInfoIterator it(info.get(), path);
        std::string out;
        QString s;
        while (it.Next(s))
            out += std::string(s.GetText()) + " ";
        return out;
    };
    EXPECT_EQ(walk(""), "shader_a shader_b ");
    EXPECT_EQ(walk("shader_a"), "shader_a.layer0 shader_a.n ");
    EXPECT_EQ(walk("shader_a.layer0"), "shader_a.layer0.map ");
    EXPECT_EQ(walk("shader_a.n"), "shader_a.n ");
    EXPECT_EQ(walk("nothing"), "");

    // Built paths hold at most ten names: the entry and its nine nearest groups.
    QInfo deep("none.ini");
    ASSERT_TRUE(deep.SetString("a.b.c.d.e.f.g.h.i.j.k", "1"));
    QString p;
    QInfo::BuildPath(deep.FindNode("a.b.c.d.e.f.g.h.i.j.k"), p);
    EXPECT_STREQ(p.GetText(), "b.c.d.e.f.g.h.i.j.k");
}

// A read file can nest without bound past the tenth level; destroying and writing such a tree
// must neither exhaust the stack nor write a file that grows with the square of the depth.
TEST_F(InfoTest, DeepTreeFromFile)
{
    std::string text;
    for (int i = 0; i < 100000; i++)
        text += "g {\n";
    text += "x=1\n";
    std::unique_ptr<QInfo> info(Parse(text));
    // One warning for the text, not one per level beyond the limit.
    size_t said = 0;
    for (size_t at = warnings.find("nests too deep"); at != std::string::npos;
         at = warnings.find("nests too deep", at + 1))
        said++;
    EXPECT_EQ(said, 1u);
    EXPECT_TRUE(info->Write("deep.ini"));
    // Three lines per level, each indented at most 64 blanks.
    EXPECT_LT(ReadFile("deep.ini").size(), 100000u * 3 * 70);
}

TEST(InfoPaths, Helpers)
{
    struct Case
    {
        const char *path, *namePart, *extension;
    } cases[] = {
        {"models/car/body.kmf", "body.kmf", ".kmf"},
        {"c:\\images\\tex.rgb", "tex.rgb", ".rgb"},
        {"dir.d/file", "file", ".d/file"},
        {"plain", "plain", nullptr},
        {"a.b.c", "a.b.c", ".c"},
        {"dir/", "", nullptr},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(QFileNamePart(c.path), c.namePart) << c.path;
        if (c.extension)
            EXPECT_STREQ(QFileExtension(c.path), c.extension) << c.path;
        else
            EXPECT_EQ(QFileExtension(c.path), nullptr) << c.path;
    }
    EXPECT_EQ(QFileNamePart(nullptr), nullptr);
    const char *p = "HOME:bin/lacquer.ini";
    EXPECT_EQ(QTranslatePath(p), p);
    std::string tmp = testfs::MakeTempDir("lacquer_paths_");
    testfs::WriteFile(tmp + "/exists.ini", "a=1\n");
    EXPECT_TRUE(QFileExists((tmp + "/exists.ini").c_str()));
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
    EXPECT_FALSE(QFileExists("/no/such/file"));
    EXPECT_FALSE(QFileExists(nullptr));
}

} // namespace
