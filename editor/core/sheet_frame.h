// Framing a set of points for a square picture: where a camera on the -z axis, looking at the
// origin with a given field of view, must stand so that the points turned by the view's angles
// fill the picture without leaving it.
#ifndef LACQUER_SHEET_FRAME_H
#define LACQUER_SHEET_FRAME_H

#include <vector>

struct SheetFrame
{
    float centre[3] = {0, 0, 0}; // the model point put at the origin
    float distance = 1.0f;       // of the eye from the origin
    float nearPlane = 0.01f, farPlane = 100.0f;
};

// points: x, y, z triples in model space; angles: degrees about x, y and z, applied as the view
// applies them (x outermost); fovDegrees: the vertical and horizontal field of view; fill: the
// share of the picture the points may take (0.9 leaves a margin of 5% on each side). Without
// points, or with points that are not finite numbers, a unit sphere at the origin is framed.
SheetFrame FramePoints(const std::vector<float> &points, const float angles[3], float fovDegrees, float fill);

#endif
