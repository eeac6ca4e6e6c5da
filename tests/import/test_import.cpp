// Model import: models written by the tests (an OBJ with a material library, a glTF 2 file with
// its buffer embedded) converted to KMF and a shader file that the render library loads without
// a warning; refused inputs leave nothing behind; meshes over 65535 vertices are split.
#include "import.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/file.h"
#include "vireo/image.h"
#include "vireo/info.h"
#include "vireo/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/testfs.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string Base64(const std::vector<uint8_t> &in)
{
    static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3)
    {
        uint32_t v = (uint32_t)in[i] << 16;
        if (i + 1 < in.size())
            v |= (uint32_t)in[i + 1] << 8;
        if (i + 2 < in.size())
            v |= in[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? abc[v & 63] : '=';
    }
    return out;
}

template <typename T> void Append(std::vector<uint8_t> &b, std::initializer_list<T> values)
{
    for (T v : values)
    {
        const uint8_t *p = (const uint8_t *)&v;
        b.insert(b.end(), p, p + sizeof(T));
    }
}

// A unit quad (no normals, no texture coordinates) placed by two nodes, the second moved by 5
// along x, with one material of colour (0.2, 0.4, 0.6).
std::string QuadGLTF(const std::string &materialExtra = "", const std::string &sceneExtra = "")
{
    std::vector<uint8_t> buf;
    Append<float>(buf, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    Append<uint16_t>(buf, {0, 1, 2, 0, 2, 3});
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
 "nodes":[{"mesh":0},{"mesh":0,"translation":[5,0,0]}],
 "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
 "materials":[{"name":"Blue Chrome","pbrMetallicRoughness":{"baseColorFactor":[0.2,0.4,0.6,1])" + materialExtra +
           R"(}}],)" + sceneExtra + R"(
 "buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" +
           Base64(buf) + R"("}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
  {"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// A cube's front quad and a side triangle with two materials from a library; the paint's
// picture is named with Windows separators in a sub-folder; one line the importer skips.
const char *kObj = "mtllib car.mtl\n"
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                   "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                   "vc 1 0 0\n"
                   "o front\nusemtl Red Paint\nf 1/1 2/2 3/3 4/4\n"
                   "o side\nusemtl Glass.001\nf 2/1 6/2 3/3\n"
                   "l 1 5\n";
const char *kMtl = "newmtl Red Paint\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 32\nmap_Kd textures\\paint.tga\n"
                   "newmtl Glass.001\nKd 0.2 0.3 0.9\nd 0.5\n";

class ImportTest : public TempDirTest
{
protected:
    int Run(const std::string &in, const std::string &out)
    {
        return RunArgs({in, out});
    }

    int RunArgs(const std::vector<std::string> &args, unsigned timeLimitS = 300, uint64_t memoryLimit = 0)
    {
        std::vector<const char *> argv = {"lacquer-import"};
        for (const std::string &a : args)
            argv.push_back(a.c_str());
        report.clear();
        problems.clear();
        return RunImport((int)argv.size(), argv.data(), report, problems, timeLimitS, memoryLimit);
    }

    // The model's bounds as written to the KMF file.
    DBox WrittenBounds(const std::string &kmf)
    {
        DGeode g(kmf.c_str());
        QFile file(kmf.c_str(), QFile::READ);
        EXPECT_TRUE(file.IsOpen() && g.ImportKMF(&file)) << kmf;
        DBox box;
        g.GetBoundingBox(box);
        return box;
    }

    // Loads the shader file and the model the way the editor does; returns the messages. Without
    // a GL context the maps cannot be uploaded: each map's file is read as a picture here, and
    // the loader gets a stand-in texture of that name from the texture pool.
    std::string LoadLikeTheEditor(const std::string &shd, const std::string &kmf)
    {
        std::string dir = shd.substr(0, shd.find_last_of('/') + 1);
        std::string text = ReadFile(shd);
        for (size_t at = text.find("map="); at != std::string::npos; at = text.find("map=", at + 1))
        {
            std::string map = text.substr(at + 4, text.find('\n', at) - at - 4);
            QImage img((dir + map).c_str());
            EXPECT_TRUE(img.IsLoaded()) << map;
            standIns.emplace_back(new DTexture());
            standIns.back()->SetSize(img.GetWidth(), img.GetHeight());
            dlibSettings.texturePool->Add(QFileNamePart(map.c_str()), standIns.back().get());
        }
        dlibSettings.flags |= DLIB_SHARE_TEXTURES;
        CaptureStderr();
        queue.LoadShaders(shd.c_str());
        dlibSettings.shaderRender = &queue;
        QFile file(kmf.c_str(), QFile::READ);
        loaded = file.IsOpen() && geode.ImportKMF(&file);
        dlibSettings.shaderRender = nullptr;
        dlibSettings.flags &= ~DLIB_SHARE_TEXTURES;
        dlibSettings.texturePool->Clear();
        return GetCapturedStderr();
    }

    // The names in a folder, sorted, each followed by a blank.
    std::string Files(const std::string &folder)
    {
        std::string out;
        std::string cmd = "ls -A " + folder;
        if (FILE *p = popen(cmd.c_str(), "r"))
        {
            char buf[512];
            while (fgets(buf, sizeof buf, p))
                out += std::string(buf, strcspn(buf, "\n")) + " ";
            pclose(p);
        }
        return out;
    }

    std::string report, problems;
    std::vector<std::unique_ptr<DTexture>> standIns; // outlive the shaders that map them
    DRenderer renderer;
    DShaderRender queue;
    DGeode geode{"out/car.kmf"};
    bool loaded = false;
};

TEST_F(ImportTest, ObjWithMaterialLibraryLoadsInTheEditorWithoutWarnings)
{
    mkdir("src", 0755);
    mkdir("src/textures", 0755);
    mkdir("out", 0755);
    WriteFile("src/car.obj", kObj);
    WriteFile("src/car.mtl", kMtl);
    WriteFile("src/textures/paint.tga", testfs::SolidTGA(2, 2, 0x80, 0x80, 0x80));

    ASSERT_EQ(Run("src/car.obj", "out/car.kmf"), 0) << problems;
    EXPECT_NE(report.find("2 meshes, 2 geobs, 7 vertices, 3 triangles, 2 materials"), std::string::npos) << report;
    EXPECT_NE(report.find("Skipped 1 points and lines"), std::string::npos) << report;
    // The untextured glass gets a swatch of its colour, the paint's picture is copied in beside
    // the model; nothing else is written.
    EXPECT_EQ(Listing(), "out src ");
    EXPECT_EQ(Files("out"), "car.kmf car.shd car_glass.tga paint.tga ");
    EXPECT_EQ(ReadFile("out/paint.tga"), ReadFile("src/textures/paint.tga"));

    std::string shd = ReadFile("out/car.shd");
    EXPECT_NE(shd.find("shader_red_paint\n{\n  cull=back\n  layer0\n  {\n    map=paint.tga\n"),
              std::string::npos)
        << shd;
    EXPECT_NE(shd.find("shader_glass\n"), std::string::npos) << shd;
    EXPECT_NE(shd.find("map=car_glass.tga\n    texenv=modulate\n    blendfunc=blend\n    depthwrite=0\n"),
              std::string::npos)
        << shd;

    std::string log = LoadLikeTheEditor("out/car.shd", "out/car.kmf");
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(queue.GetShaderCount(), 2);
    ASSERT_EQ(geode.GetMaterialCount(), 2);
    ASSERT_EQ(geode.GetGeobCount(), 2);
    DMaterial *paint = geode.GetMaterial(0);
    EXPECT_STREQ(paint->name.GetText(), "red_paint");
    EXPECT_STREQ(paint->texNames[0].GetText(), "paint.tga");
    ASSERT_NE(paint->shader, nullptr);
    EXPECT_STREQ(paint->shader->GetName(), "out/red_paint");
    EXPECT_EQ(paint->shader->layer[0].texture->GetWidth(), 2); // the picture, not the red stub
    EXPECT_FLOAT_EQ(paint->diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(paint->specular[1], 0.5f);
    DMaterial *glass = geode.GetMaterial(1);
    EXPECT_NE(glass->shader, nullptr);
    EXPECT_TRUE(glass->IsTransparent());
    EXPECT_FLOAT_EQ(glass->diffuse[3], 0.5f);

    DGeob *front = geode.GetGeob(0), *side = geode.GetGeob(1);
    EXPECT_EQ(front->materialIndex, 0);
    EXPECT_EQ(side->materialIndex, 1);
    EXPECT_EQ(front->vertexCount, 4);
    EXPECT_EQ(front->indexCount, 6);
    EXPECT_EQ(side->vertexCount, 3);
    EXPECT_EQ(front->tvertCount, 4);
    // Normals generated for the flat quad face +z.
    ASSERT_EQ(front->normalCount, 4);
    for (int v = 0; v < 4; v++)
        EXPECT_NEAR(front->normals[3 * v + 2], 1.0f, 1e-5f) << v;
    EXPECT_EQ(front->bursts, 1);
    EXPECT_EQ(front->burstCount[0], front->indexCount);
}

TEST_F(ImportTest, GltfWithEmbeddedBufferPlacesEveryInstance)
{
    mkdir("out", 0755);
    WriteFile("quad.gltf", QuadGLTF());
    ASSERT_EQ(Run("quad.gltf", "out/quad.kmf"), 0) << problems;
    EXPECT_NE(report.find("2 meshes, 2 geobs, 8 vertices, 4 triangles, 1 materials"), std::string::npos) << report;
    EXPECT_NE(ReadFile("out/quad.shd").find("shader_blue_chrome\n{\n  cull=back\n  layer0\n  {\n    map=quad_blue_chrome.tga\n"),
              std::string::npos);
    EXPECT_EQ(Files("out"), "quad.kmf quad.shd quad_blue_chrome.tga ");

    std::string log = LoadLikeTheEditor("out/quad.shd", "out/quad.kmf");
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(geode.GetGeobCount(), 2);
    EXPECT_NE(geode.GetMaterial(0)->shader, nullptr);
    EXPECT_NEAR(geode.GetMaterial(0)->diffuse[1], 0.4f, 1e-6f);
    // The two quads span x 0..6, y 0..1: centred on their bounds.
    EXPECT_NE(report.find("Centred the model on its bounds: moved by (-3, -0.5, 0); --keep-origin keeps the "
                          "source's origin\n"),
              std::string::npos)
        << report;
    DBox a, b;
    geode.GetGeob(0)->GetBoundingBox(a);
    geode.GetGeob(1)->GetBoundingBox(b);
    EXPECT_FLOAT_EQ(a.min[0], -3.0f);
    EXPECT_FLOAT_EQ(a.min[1], -0.5f);
    EXPECT_FLOAT_EQ(b.min[0], 2.0f);
    EXPECT_FLOAT_EQ(b.max[0], 3.0f);
    EXPECT_FLOAT_EQ(b.max[1], 0.5f);
    EXPECT_EQ(geode.GetGeob(0)->normalCount, 4);

    // The option keeps the source's origin, and a model centred already is not moved.
    ASSERT_EQ(RunArgs({"--keep-origin", "quad.gltf", "out/kept.kmf"}), 0) << problems;
    EXPECT_EQ(report.find("Centred"), std::string::npos) << report;
    DBox kept = WrittenBounds("out/kept.kmf");
    EXPECT_FLOAT_EQ(kept.min[0], 0.0f);
    EXPECT_FLOAT_EQ(kept.max[0], 6.0f);
    EXPECT_FLOAT_EQ(kept.min[1], 0.0f);
    WriteFile("centred.obj", "v -1 -2 -3\nv 1 2 3\nv 1 -2 3\nf 1 2 3\n");
    ASSERT_EQ(Run("centred.obj", "out/centred.kmf"), 0) << problems;
    EXPECT_EQ(report.find("Centred"), std::string::npos) << report;
    EXPECT_FLOAT_EQ(WrittenBounds("out/centred.kmf").min[2], -3.0f);
}

TEST_F(ImportTest, RefusedInputsSayWhyAndWriteNothing)
{
    struct Case
    {
        const char *name, *file, *content, *out, *message;
    };
    const Case cases[] = {
        {"missing file", nullptr, nullptr, "out/a.kmf", "cannot read 'nothere.obj': no such file"},
        {"unknown format", "a.xyz", "hello", "out/a.kmf", "cannot read it:"},
        {"empty OBJ", "a.obj", "", "out/a.kmf", "cannot convert 'a.obj'"},
        {"vertices only", "a.obj", "v 0 0 0\nv 1 0 0\n", "out/a.kmf", "cannot convert 'a.obj'"},
        {"lines only", "a.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n", "out/a.kmf", "no triangles"},
        {"broken glTF", "a.gltf", "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[", "out/a.kmf",
         "cannot convert 'a.gltf'"},
        {"no output folder", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "nofolder/a.kmf",
         "cannot write 'nofolder/a.kmf'"},
    };
    mkdir("out", 0755);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.file)
            WriteFile(c.file, c.content);
        EXPECT_EQ(Run(c.file ? c.file : "nothere.obj", c.out), 1);
        EXPECT_NE(problems.find(c.message), std::string::npos) << problems;
        EXPECT_EQ(report, "");
        // Neither the files nor temporaries.
        EXPECT_EQ(Files("out"), "");
        EXPECT_EQ(Files("."), std::string(c.file ? c.file : "") + (c.file ? " " : "") + "out ");
        if (c.file)
            remove(c.file);
    }
    EXPECT_EQ(Run("a.obj", ""), 2);
    EXPECT_NE(problems.find("usage: lacquer-import [--keep-origin] IN OUT.kmf"), std::string::npos);
    EXPECT_EQ(RunArgs({"--centre", "a.obj", "out/a.kmf"}), 2);
    EXPECT_NE(problems.find("unknown option '--centre'"), std::string::npos);
    // Help asked for is not a mistake: the usage on the standard output, status 0.
    for (const char *help : {"--help", "-h"})
    {
        EXPECT_EQ(RunArgs({help}), 0);
        EXPECT_NE(report.find("usage: lacquer-import"), std::string::npos);
        EXPECT_EQ(problems, "");
    }
    EXPECT_EQ(Listing(), "out ");
}

TEST_F(ImportTest, DamagedCountIsRefusedBeforeItTakesTheMachinesMemory)
{
    // A vertex count of 353 535 235 358 in a file of six vertices: the reader grows without end.
    WriteFile("huge.off", "OFF\n353535235358 6 0\n-0.5 -0.5 0.5\n0.5 -0.5 0.5\n-0.5 0.5 0.5\n0.5 0.5 0.5\n"
                          "-0.5 0.5 -0.5\n0.5 0.5 -0.5\n3 0 1 2\n");
    mkdir("out", 0755);
    EXPECT_EQ(RunArgs({"huge.off", "out/a.kmf"}, 120, (uint64_t)400 << 20), 1);
    EXPECT_EQ(problems, "lacquer-import: cannot read 'huge.off': it needs more than 400 MB of memory (the file is "
                        "probably damaged)\n");
    EXPECT_EQ(Files("out"), "");
}

TEST_F(ImportTest, WrittenFilesGetTheUmasksModeAndReplacedOnesKeepTheirs)
{
    mkdir("out", 0755);
    WriteFile("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    mode_t old = umask(027);
    ASSERT_EQ(Run("tri.obj", "out/tri.kmf"), 0) << problems;
    auto mode = [](const char *path) {
        struct stat st;
        return stat(path, &st) == 0 ? (int)(st.st_mode & 0777) : -1;
    };
    for (const char *f : {"out/tri.kmf", "out/tri.shd", "out/tri_defaultmaterial.tga"})
        EXPECT_EQ(mode(f), 0640) << f;

    // Again under another umask: the shader file the user made readable to all keeps its mode,
    // a file written anew follows the umask.
    chmod("out/tri.shd", 0644);
    remove("out/tri.kmf");
    umask(077);
    ASSERT_EQ(Run("tri.obj", "out/tri.kmf"), 0) << problems;
    umask(old);
    EXPECT_EQ(mode("out/tri.shd"), 0644);
    EXPECT_EQ(mode("out/tri.kmf"), 0600);
    EXPECT_EQ(mode("out/tri_defaultmaterial.tga"), 0640);
}

TEST_F(ImportTest, PicturesOutsideTheOutputFolderAreCopiedInAndFoundWhateverTheirCase)
{
    // The mod folder out/ holds its own paint.tga (other pixels) and a picture of its own that a
    // material maps through the source's folder; the source names a picture with Windows
    // separators and other letter case; two materials share a picture outside the mod.
    for (const char *d : {"src", "src/Tex", "shared", "out", "out/images"})
        mkdir(d, 0755);
    WriteFile("src/m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                           "usemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\nusemtl c\nf 2 3 4\nusemtl d\nf 1 2 4\n");
    WriteFile("src/m.mtl", "newmtl a\nmap_Kd tex\\EARTH.TGA\nnewmtl b\nmap_Kd ../shared/paint.tga\n"
                           "newmtl c\nmap_Kd ../shared/paint.tga\nnewmtl d\nmap_Kd ../out/images/own.tga\n");
    WriteFile("src/Tex/Earth.tga", testfs::SolidTGA(2, 2, 0, 0, 255));
    WriteFile("shared/paint.tga", testfs::SolidTGA(2, 2, 255, 0, 0));
    const std::string modders = testfs::SolidTGA(4, 4, 0, 255, 0);
    WriteFile("out/paint.tga", modders);
    WriteFile("out/images/own.tga", testfs::SolidTGA(2, 2, 9, 9, 9));

    ASSERT_EQ(Run("src/m.obj", "out/m.kmf"), 0) << problems;
    std::string shd = ReadFile("out/m.shd");
    for (const char *map : {"shader_a\n{\n  cull=back\n  layer0\n  {\n    map=Earth.tga\n",
                            "shader_b\n{\n  cull=back\n  layer0\n  {\n    map=paint_2.tga\n",
                            "shader_c\n{\n  cull=back\n  layer0\n  {\n    map=paint_2.tga\n",
                            "shader_d\n{\n  cull=back\n  layer0\n  {\n    map=images/own.tga\n"})
        EXPECT_NE(shd.find(map), std::string::npos) << map << "\n" << shd;
    EXPECT_EQ(Files("out"), "Earth.tga images m.kmf m.shd paint.tga paint_2.tga ");
    EXPECT_EQ(ReadFile("out/paint.tga"), modders);
    EXPECT_EQ(ReadFile("out/paint_2.tga"), ReadFile("shared/paint.tga"));
    EXPECT_EQ(ReadFile("out/Earth.tga"), ReadFile("src/Tex/Earth.tga"));
    EXPECT_NE(report.find("Note: material 'a' names its picture 'tex\\EARTH.TGA', which is the file "
                          "'src/Tex/Earth.tga' (other letter case or separators)"),
              std::string::npos)
        << report;

    std::string log = LoadLikeTheEditor("out/m.shd", "out/m.kmf");
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;

    // Converted again, the copies are the same files: nothing new is written beside them.
    ASSERT_EQ(Run("src/m.obj", "out/m.kmf"), 0) << problems;
    EXPECT_EQ(Files("out"), "Earth.tga images m.kmf m.shd paint.tga paint_2.tga ");
}

TEST_F(ImportTest, ReadersThatCrashOrHangGiveAMessage)
{
    // The import library's readers crash on a picture's data address without a media subtype,
    // and loop for ever on a PLY header without its end.
    WriteFile("crash.gltf", QuadGLTF(R"(,"baseColorTexture":{"index":0})",
                                     R"("textures":[{"source":0}],"images":[{"uri":"data:image;base64,AAAA"}],)"));
    WriteFile("hang.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n0\n");
    mkdir("out", 0755);
    const char *crash[] = {"lacquer-import", "crash.gltf", "out/a.kmf"};
    EXPECT_EQ(RunImport(3, crash, report, problems), 1);
    EXPECT_EQ(problems, "lacquer-import: cannot convert 'crash.gltf': the model reader crashed on it (the file is "
                        "damaged)\n");
    const char *hang[] = {"lacquer-import", "hang.ply", "out/a.kmf"};
    EXPECT_EQ(RunImport(3, hang, report, problems, 1), 1);
    EXPECT_EQ(problems, "lacquer-import: cannot convert 'hang.ply': reading it took more than 1 s (the file is "
                        "probably damaged)\n");
    EXPECT_EQ(Files("out"), "");
}

TEST_F(ImportTest, MoreMeshesThanGeobsAreMergedByMaterial)
{
    // A textured triangle placed once and an untextured one placed 200 times, one material:
    // 201 placements are more than a KMF model's geobs.
    std::vector<uint8_t> buf;
    Append<float>(buf, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    Append<float>(buf, {0.25f, 0.5f, 1, 0.5f, 0.25f, 1});
    Append<uint16_t>(buf, {0, 1, 2, 0});
    std::string nodes = R"({"mesh":0})", list = "0";
    for (int i = 1; i <= 200; i++)
    {
        nodes += R"(,{"mesh":1,"translation":[)" + std::to_string(i) + ",0,0]}";
        list += "," + std::to_string(i);
    }
    std::string gltf = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)" + list + R"(]}],"nodes":[)" +
                       nodes + R"(],
 "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]},
  {"primitives":[{"attributes":{"POSITION":0},"indices":2,"material":0}]}],
 "materials":[{"name":"paint"}],
 "buffers":[{"byteLength":68,"uri":"data:application/octet-stream;base64,)" +
                       Base64(buf) + R"("}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24},
  {"buffer":0,"byteOffset":60,"byteLength":6}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
  {"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"},
  {"bufferView":2,"componentType":5123,"count":3,"type":"SCALAR"}]})";
    WriteFile("parts.gltf", gltf);
    ImportOptions options;
    options.keepOrigin = true;
    ImportedModel model;
    std::string error;
    ASSERT_TRUE(ImportModelFile("parts.gltf", options, model, error)) << error;
    EXPECT_EQ(model.stats.meshes, 201);
    EXPECT_EQ(model.stats.triangles, 201);
    ASSERT_EQ(model.geode->GetGeobCount(), 1);
    const DGeob *g = model.geode->GetGeob(0);
    ASSERT_EQ(g->vertexCount, 603);
    EXPECT_EQ(g->normalCount, 603);
    // The textured placement keeps its coordinates, the others get (0, 0).
    ASSERT_EQ(g->tvertCount, 603);
    EXPECT_FLOAT_EQ(g->tverts[0], 0.25f);
    EXPECT_FLOAT_EQ(g->tverts[1], 0.5f);
    EXPECT_FLOAT_EQ(g->tverts[2 * 602], 0.0f);
    DBox box;
    g->GetBoundingBox(box);
    EXPECT_FLOAT_EQ(box.max[0], 201.0f);
    ASSERT_EQ(model.notes.size(), 1u);
    EXPECT_NE(model.notes[0].find("meshes of one material were merged"), std::string::npos);
}

// A grid of (cols + 1) x (rows + 1) vertices, cols x rows quads, as OBJ text.
std::string GridObj(int cols, int rows)
{
    std::string s;
    s.reserve((size_t)(cols + 1) * (rows + 1) * 24 + (size_t)cols * rows * 32);
    char line[96];
    for (int y = 0; y <= rows; y++)
        for (int x = 0; x <= cols; x++)
        {
            snprintf(line, sizeof line, "v %d %d 0\n", x, y);
            s += line;
        }
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < cols; x++)
        {
            int a = y * (cols + 1) + x + 1;
            snprintf(line, sizeof line, "f %d %d %d %d\n", a, a + 1, a + cols + 2, a + cols + 1);
            s += line;
        }
    return s;
}

// Every geob stays within the vertex limit, every index addresses its geob's vertices, and no
// triangle is lost or moved: the triangles' areas add up to the grid's.
void ExpectSplitGrid(const DGeode &g, int cols, int rows, int limit, int wantGeobs)
{
    ASSERT_EQ(g.GetGeobCount(), wantGeobs);
    double area = 0;
    int triangles = 0;
    for (int i = 0; i < g.GetGeobCount(); i++)
    {
        const DGeob *b = g.GetGeob(i);
        EXPECT_LE(b->vertexCount, limit);
        EXPECT_EQ(b->burstCount[0], b->indexCount);
        for (int k = 0; k < b->indexCount; k += 3)
        {
            const float *p[3];
            for (int j = 0; j < 3; j++)
            {
                ASSERT_LT(b->indices[k + j], b->vertexCount);
                p[j] = b->vertices + 3 * b->indices[k + j];
            }
            area += 0.5 * std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]));
            triangles++;
        }
    }
    EXPECT_EQ(triangles, 2 * cols * rows);
    EXPECT_NEAR(area, (double)cols * rows, 1e-6);
}

TEST_F(ImportTest, MeshesOverTheIndexRangeAreSplit)
{
    // 257 x 256 = 65792 vertices: one more row than 16-bit indices reach.
    const int cols = 256, rows = 255;
    WriteFile("grid.obj", GridObj(cols, rows));
    ImportOptions options;
    ImportedModel model;
    std::string error;
    ASSERT_TRUE(ImportModelFile("grid.obj", options, model, error)) << error;
    ExpectSplitGrid(*model.geode, cols, rows, 65535, 2);
    EXPECT_EQ(model.stats.meshes, 1);

    // A lower limit shows the same on many pieces.
    ImportedModel small;
    options.maxGeobVertices = 1000;
    ASSERT_TRUE(ImportModelFile("grid.obj", options, small, error)) << error;
    ExpectSplitGrid(*small.geode, cols, rows, 1000, small.stats.geobs);
    EXPECT_GT(small.stats.geobs, 66);
}

} // namespace
