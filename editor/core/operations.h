// The operations of the panel: each asks its question through a chooser (the current values
// preselected), and turns an OK into one edit of the edited shader through the session; Cancel
// changes nothing. Global operations change the shader or its layer structure, layer
// operations the edited layer.
#ifndef LACQUER_OPERATIONS_H
#define LACQUER_OPERATIONS_H

#include <string>

class Chooser;
class EditSession;

typedef void (*OperationFunction)(EditSession &session, Chooser &chooser);

// One button of the panel.
struct Operation
{
    const char *label;
    OperationFunction run;
};

enum OperationMode
{
    OPERATIONS_GLOBAL = 0,
    OPERATIONS_LAYER = 1,
};

// The operations of a mode in the panel's order; none (count 0) for another mode.
const Operation *OperationsOf(int mode, int &count);

void ChooseCulling(EditSession &s, Chooser &c);
void ChooseFog(EditSession &s, Chooser &c);
void ChooseSky(EditSession &s, Chooser &c);
void ChooseShader(EditSession &s, Chooser &c);
void AddLayer(EditSession &s, Chooser &c);
void DeleteLayer(EditSession &s, Chooser &c);
void MoveLayerUp(EditSession &s, Chooser &c);
void MoveLayerDown(EditSession &s, Chooser &c);

void ChooseBlendFunction(EditSession &s, Chooser &c);
void SetNoBlendFunction(EditSession &s, Chooser &c);
void ChooseTextureEnvironment(EditSession &s, Chooser &c);
void ChooseMap(EditSession &s, Chooser &c);
void ChooseFiltering(EditSession &s, Chooser &c);
void ChooseDepth(EditSession &s, Chooser &c);
void ChooseAlphaTest(EditSession &s, Chooser &c);
void ChooseTexgen(EditSession &s, Chooser &c);
void ChooseTextureScale(EditSession &s, Chooser &c);
void ChooseMaterial(EditSession &s, Chooser &c);

// Whether a file is a picture the image readers take, by its name's extension (any case), as the
// Map chooser lists them.
bool IsPictureFile(const std::string &path);
// A picture file given for a layer (dropped on its thumbnail): the layer becomes the edited one
// and maps the file, named from the shader file's folder as Browse names it, as one step. False
// (nothing changes) when the edited shader has no such layer.
bool SetLayerMap(EditSession &s, int layer, const std::string &path);

#endif
