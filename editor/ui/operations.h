// The operations beyond culling, blending and the texture environment: fog, sky, choosing the
// edited shader, the layer structure (add, delete, move), and every other layer setting (map,
// filtering, depth, alpha test, texgen, texture scale, material colours).
#ifndef LACQUER_OPERATIONS_H
#define LACQUER_OPERATIONS_H

class DShader;

// Global operations 1 to 7.
void ChooseFog();
void ChooseSky();
void ChooseShader();
void AddLayer();
void DeleteLayer();
void MoveLayerUp();
void MoveLayerDown();

// Layer operations 3 to 9.
void ChooseMap();
void ChooseFiltering();
void ChooseDepth();
void ChooseAlphaTest();
void ChooseTexgen();
void ChooseTextureScale();
void ChooseMaterial();

// Makes a shader the edited one, at layer 0.
void SetEditedShader(DShader *shader);

#endif
