// The editor's commands on the document as a whole, behind the panel's shader buttons, the keys
// and files dropped on the window: open, recent files, save, save as, load shader, quit.
#ifndef LACQUER_COMMANDS_H
#define LACQUER_COMMANDS_H

#include <string>
#include <vector>

// Draws the view once more, before a question. The view is not drawn while a dialog is open, so
// a question would otherwise stand over what a file dialog before it left on the view, or over
// an empty view at start.
void EditorRedrawView();
// Asks "Save changes to <file>?" when the document has something to save, before the program
// ends or another file is opened. True when the document may go: nothing to save, saved, or
// discarded.
bool EditorConfirmClose();
// ctrl+S: saves the document; a conversion asks where to write the model, its shader file and its
// pictures. A file that cannot be written keeps the edits, says why and offers Save as....
bool EditorSave();
// ctrl+shift+S: saves the document under a name asked for in the save dialog.
bool EditorSaveAs();
// ctrl+O: a model or a shader file chosen in the file dialog, opened as the car.
void EditorOpenDialog();
// ctrl+shift+O: the recent files in a chooser; the chosen one is opened.
void EditorOpenRecent();
// "*Load shader": another shader file for the model open now.
void EditorLoadShader();
// Files dropped on the window: a picture dropped on the thumbnail of `layer` (-1: on none)
// becomes that layer's map; any other file opens as with Open....
void EditorDropFiles(const std::vector<std::string> &paths, int layer);
// shift+Q and closing the root window: ends the program once the document may go.
void EditorQuit();

#endif
