/*
 * Puts the questions and file choices about a document to the user and hands back an enum, a bool
 * or a path. Both questions go through AskQuestion, whose result is read as an index into the
 * answers array, so the order of the entries there matters. The file choices share RunFileDialog
 * and differ in title, key, filters and save mode.
 */
#include "document_dialogs.h"

#include "app/editor.h"
#include "core/settings.h"
#include "question_dialog.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/filedlg.h"
#include "vireo/xwindow.h"

#include <string>

namespace {

// The file dialog on the root window, remembering under `key`; the path chosen, or false.
bool RunFileDialog(const char *title, const char *key, const std::string &folder, const plat::FileFilter *filters,
                   int filterCount, bool save, const std::string &suggested, std::string &path)
{
    char chosen[1024] = "";
    // A named string because place holds only a pointer into it, which must stay valid until
    // QFileDlg returns. An empty folder becomes the current directory.
    const std::string start = folder.empty() ? std::string(".") : folder;
    QFileDlgPlace place;
    place.startDir = start.c_str();
    place.owner = qapp ? qapp->GetShell() : nullptr;
    place.filters = filters;
    place.filterCount = filterCount;
    place.save = save;
    place.suggestedName = suggested.empty() ? nullptr : suggested.c_str();
    // An accepted dialog with an empty name counts as cancelled; either way path keeps its old
    // contents.
    if (!QFileDlg(title, editor.settings.User(), key, chosen, sizeof chosen, place) || !chosen[0])
        return false;
    path = chosen;
    return true;
}

const plat::FileFilter kOpenFilters[] = {
    {"Models (*.kmf, *.obj, *.gltf, ...)", "*.kmf;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.3ds;*.ply;*.stl;*.off;*.x;*.ase;*."
                                           "lwo;*.ms3d;*.md2;*.md3;*.ac;*.blend;*.b3d;*.3mf"},
    {"Shader files (*.shd)", "*.shd"},
    {"All files", "*"},
};
const plat::FileFilter kShaderFilters[] = {{"Shader files (*.shd)", "*.shd"}, {"All files", "*"}};
const plat::FileFilter kModelFilters[] = {{"Models (*.kmf)", "*.kmf"}, {"All files", "*"}};

} // namespace

SaveChangesAnswer AskSaveChanges(const std::string &name)
{
    static constexpr QuestionAnswer answers[] = {{"Save", QKEY_RETURN}, {"Discard", 'D'}, {"Cancel", QKEY_ESCAPE}};
    // Closed without an answer, the document stays.
    const int answer = AskQuestion("Unsaved changes", "Save changes to " + name + "?", answers, 3, 2);
    // Any result other than 0 or 2 is taken as Discard, not just index 1.
    return answer == 0 ? SaveChangesAnswer::Save : answer == 2 ? SaveChangesAnswer::Keep : SaveChangesAnswer::Discard;
}

bool AskSaveElsewhere(const std::string &reason)
{
    static constexpr QuestionAnswer answers[] = {{"Save as...", QKEY_RETURN}, {"Cancel", QKEY_ESCAPE}};
    return AskQuestion("Not saved", reason + ". Save it under another name?", answers, 2, 1) == 0;
}

bool ChooseFileToOpen(const std::string &folder, std::string &path)
{
    // The 3 is the length of kOpenFilters, so it has to change together with the array.
    return RunFileDialog("Open...", "open", folder, kOpenFilters, 3, false, "", path);
}

bool ChooseShaderFileToLoad(const std::string &folder, std::string &path)
{
    return RunFileDialog("Load shader...", "loadshd", folder, nullptr, 0, false, "", path);
}

bool ChooseFileToSave(bool model, const std::string &folder, const std::string &suggested, std::string &path)
{
    // The two keys keep what is remembered for models apart from what is remembered for shader
    // files. The count of 2 serves both filter arrays, so they must stay equally long.
    return RunFileDialog("Save as...", model ? "savemodel" : "saveas", folder, model ? kModelFilters : kShaderFilters,
                         2, true, suggested, path);
}
