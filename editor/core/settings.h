// The editor's settings: the mod's settings tree (its lacquer.ini: model, sizes, view, fog; read,
// never written back, since it belongs to the mod and its version control), the user's own
// settings tree (window place and size, remembered folders, recent files; written back when
// changed) and the two window rectangles derived from them. One object of the program holds them.
#ifndef LACQUER_SETTINGS_H
#define LACQUER_SETTINGS_H

#include "vireo/object.h"

#include <string>

class QInfo;

// The mod's settings file, in the mod's folder.
extern const char *const SETTINGS_FILE;

// The user's settings file the environment names (see UserSettingsFile); empty when none does.
std::string EditorUserSettingsPath();

class EditorSettingsFiles
{
public:
    EditorSettingsFiles() = default;
    ~EditorSettingsFiles() { Free(); }
    EditorSettingsFiles(const EditorSettingsFiles &) = delete;
    EditorSettingsFiles &operator=(const EditorSettingsFiles &) = delete;

    // Reads the mod's settings file (none or empty: every key takes its default) and the user's
    // (empty: kept in memory only; the file and its folders are made when missing) and derives
    // the root window rectangle (0, 0, resolution.width, resolution.height) and the 3D view
    // rectangle (16, 32, view.width, view.height) from the mod's. Trees loaded before are freed
    // first.
    void Load(const std::string &modFile, const std::string &userFile);
    // Reads another mod's settings file in place of the mod's tree (a car opened while the editor
    // runs); the user's tree and the window rectangles stay.
    void LoadMod(const std::string &modFile);
    // Frees both trees; the user's is written back first when it was changed, the mod's never.
    void Free();

    // The mod's settings tree; none before Load and after Free.
    QInfo *Mod() const { return mod; }
    // The user's settings tree, at the same times.
    QInfo *User() const { return user; }
    // The mod's settings file as given to Load ("" when the mod has none).
    const char *ModFile() const { return modFile.c_str(); }
    // The folder of the user's settings file as given to Load ("" when there is none: a
    // picture's start, or no folder named by the environment).
    std::string UserFolder() const;
    // Whether the mod has a settings file, which then gives the window sizes (the keys it lacks
    // take their defaults); without one the window is sized to the screen.
    bool ModHasSettings() const { return !modFile.empty(); }
    // The radius a model is scaled to ("prefs.size"; 4 when the mod does not say).
    float ModelSize() const;

    const QRect &RootRect() const { return rootRect; }
    const QRect &ViewRect() const { return viewRect; }
    // Replaces both start-up rectangles (a window made to fit the screen), before the windows
    // are made.
    void SetStartRects(const QRect &root, const QRect &view);
    // Records the view's rectangle after the root window changed size (the settings keep theirs).
    void SetViewRect(const QRect &r) { viewRect = r; }

private:
    // The mod's file read into a tree without a file, which is never written.
    static QInfo *ReadMod(const std::string &file);

    QInfo *mod = nullptr;
    QInfo *user = nullptr;
    std::string modFile;
    std::string userFile;
    QRect rootRect{0, 0, 640, 480};
    QRect viewRect{16, 32, 512, 512};
};

#endif
