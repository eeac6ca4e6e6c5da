#include "check.h"

#include "render/shader.h"
#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/logtake.h"
#include "vireo/pathname.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Problem
{
    int line; // 0: not tied to a line (the file's structure as a whole)
    std::string message;
};

// The loader's findings about the file being checked, each with its line.
struct Collector : DShaderDiagnostics
{
    explicit Collector(std::vector<Problem> &problems) : problems(problems) {}
    void Report(const char *, int line, DDiagnosticSeverity, const char *text) override
    {
        problems.push_back({line, text ? text : ""});
    }
    std::vector<Problem> &problems;
};

// Groups whose "}" never came: everything after their "{" was read into them, which hides
// every shader group that follows.
void FindOpenGroups(const QInfoNode *group, std::vector<Problem> &problems)
{
    for (const QInfoNode *n = group ? group->child : nullptr; n; n = n->next) {
        if (n->kind != INFO_GROUP)
            continue;
        if (n->openBrace != INFO_NO_OFFSET && n->closeBrace == INFO_NO_OFFSET)
            problems.push_back({n->line, std::string("group '") + n->name + "' is not closed at the end of the file"});
        FindOpenGroups(n, problems);
    }
}

// The problems of a shader file's text, in the order of the file. Map names are relative to
// 'dir' (with its separator); with readMaps they are read as pictures.
void CheckText(const std::string &text, const std::string &dir, bool readMaps, std::vector<Problem> &problems)
{
    QInfo info;
    {
        // The info reader speaks through the log; what it says is about no line of its own.
        QLogHold hold;
        info.ReadMemory(text.data(), text.size());
        QLogTakeProblems(hold, [&](int, const char *said) { problems.push_back({0, said}); });
        hold.Release();
    }
    // The groups the editor loads as shaders, picked as its render queue picks them. No texture
    // is made (there is no GL context).
    QInfoIterator it(&info, "");
    QString entry;
    Collector collector(problems);
    DShaderParseOptions options;
    options.loadTextures = false;
    options.checkMaps = readMaps;
    options.diagnostics = &collector;
    while (it.Next(entry)) {
        if (strncmp(entry.GetText(), "shader_", 7) != 0)
            continue;
        DShader shader;
        DShaderLoader::Parse(&info, entry.GetText(), &shader, dir.c_str(), options);
    }
    FindOpenGroups(info.FindNode(""), problems);
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
}

void Print(FILE *out, const std::string &name, const std::vector<Problem> &problems)
{
    for (const Problem &p : problems) {
        if (p.line > 0)
            fprintf(out, "%s:%d: warning: %s\n", name.c_str(), p.line, p.message.c_str());
        else
            fprintf(out, "%s: warning: %s\n", name.c_str(), p.message.c_str());
    }
}

// Reports go to the caller, in their own form, not to the terminal or a log file in the mod's
// folder; this holds while one lives.
struct Quiet
{
    Quiet()
    {
        QLogSetTerminalOutput(false);
        QLogSetFileOutput(false);
    }
    ~Quiet()
    {
        QLogSetFileOutput(true);
        QLogSetTerminalOutput(true);
    }
};

} // namespace

int CheckShaderFiles(const std::vector<std::string> &files, FILE *out, FILE *err)
{
    Quiet quiet;
    int status = 0;
    for (const std::string &path : files) {
        std::string text;
        if (!QReadFile(path.c_str(), text)) {
            fprintf(err, "%s: error: can't read the file (%s)\n", path.c_str(), strerror(errno));
            status = 2;
            continue;
        }
        std::vector<Problem> problems;
        CheckText(text, QFolderPart(path.c_str()), true, problems);
        Print(out, path, problems);
        if (!problems.empty() && status == 0)
            status = 1;
    }
    fflush(out);
    return status;
}

int CheckShaderText(const std::string &name, const std::string &text, bool readMaps, FILE *out)
{
    Quiet quiet;
    std::vector<Problem> problems;
    CheckText(text, QFolderPart(name.c_str()), readMaps, problems);
    Print(out, name, problems);
    return (int)problems.size();
}

std::string UnclosedGroup(const std::string &text, int &line)
{
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    std::vector<Problem> problems;
    FindOpenGroups(info.FindNode(""), problems);
    line = problems.empty() ? 0 : problems.front().line;
    return problems.empty() ? std::string() : problems.front().message;
}
