// Cost of journaling one edit (crash safety) for a 100-shader file, as the edit session pays it
// after each step: the edited shader compared with the file (is anything left to keep?), its group
// written as text, appended to the journal and flushed to the system. Beside it, the reference:
// what one save of the same file costs (the text patched for that shader and written whole),
// which journaling is there to make rarer. The two run interleaved, so machine load hits both
// alike. Goal: under 1 ms an edit. Run: build/bench/bench_journal [edits]
#include "bench_gl.h"
#include "core/document.h"
#include "core/journal.h"
#include "core/session_journal.h"
#include "support/testfs.h"

#include "render/shaderrender.h"
#include "vireo/log.h"

#include <cstdlib>
#include <string>

namespace {

std::string HundredShaders()
{
    std::string text;
    for (int i = 0; i < 100; i++) {
        text += "shader_part" + std::to_string(i) + "\n{\n  cull=back\n";
        for (int l = 0; l < 3; l++)
            text += "  layer" + std::to_string(l) + "\n  {\n    map=$cubemap" + std::to_string(l) +
                    "\n    blendfunc=src_alpha one_minus_src_alpha\n    mipmap=1\n  }\n";
        text += "}\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int edits = argc > 1 ? atoi(argv[1]) : 2000;
    const std::string dir = testfs::MakeTempDir("lacquer_bench_journal_");
    if (dir.empty() || edits <= 0 || !testfs::MakeDir(dir + "/journals"))
        return 1;
    const std::string text = HundredShaders(), filePath = dir + "/edit.shd", copyPath = dir + "/copy.shd";
    std::string error;
    DShaderRender queue;
    ShaderDocument doc;
    {
        QLogHold quiet; // no texture registry here: the cube map names resolve to nothing
        if (!testfs::WriteFile(filePath, text) || !doc.Load(filePath.c_str(), &queue, error)) {
            fprintf(stderr, "bench_journal: %s\n", error.c_str());
            return 1;
        }
    }
    SessionJournal journal(dir + "/journals");
    const int edited = 50;
    DShaderState state = doc.State(edited);
    state.layer[1].alphaFunc = GL_GREATER;

    double journalMs = 0, saveMs = 0;
    int saves = 0;
    for (int i = 0; i < edits; i++) {
        const DShaderState before = doc.State(edited);
        state.layer[1].alphaRef = (float)(i % 254 + 1) / 255.0f;
        if (!doc.Edit(edited, before, state, "Alpha test"))
            return 1;
        double t0 = bench::NowMs();
        journal.Stepped(doc, "Alpha test", false);
        journalMs += bench::NowMs() - t0;
        if (!journal.IsWriting()) {
            fprintf(stderr, "bench_journal: the journal is not written\n");
            return 1;
        }
        // A save every 20 edits: it costs far more, and it is what the journal stands in for.
        if (i % 20 == 0) {
            t0 = bench::NowMs();
            std::string out = text;
            DShaderState forFile = doc.State(edited);
            for (int l = 0; l < forFile.layerCount; l++)
                forFile.origin[l] = l;
            if (!DWriteShader(out, "shader_part50", forFile, error) || !testfs::SaveRenamed(copyPath, out)) {
                fprintf(stderr, "bench_journal: save failed %s\n", error.c_str());
                return 1;
            }
            saveMs += bench::NowMs() - t0;
            saves++;
        }
    }
    journal.Discard();
    std::filesystem::remove_all(dir);
    bench::PrintLoad("bench_journal");
    const double perEdit = journalMs / edits, perSave = saveMs / saves;
    printf("bench_journal: %d edits of a 100-shader file (%zu bytes): journal %.3f ms an edit, save %.3f ms "
           "(reference), journal/save %.3f\n",
           edits, text.size(), perEdit, perSave, perEdit / perSave);
    bench::Figure("journal_edit_ms", perEdit, "<", 1.0);
    return 0;
}
