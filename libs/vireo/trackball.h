// QTrackball: a virtual trackball that turns pointer drags over a window into an accumulated
// rotation, plus the small quaternion and three-float vector helpers it is built from.
#ifndef VIREO_TRACKBALL_H
#define VIREO_TRACKBALL_H

#include "vireo/object.h"

// Three-float vector helpers. Results go into the first argument; it may alias an input.
void QVZero(float *v);
void QVSet(float *v, float x, float y, float z);
void QVCopy(const float *src, float *dst);
void QVAdd(const float *a, const float *b, float *dst);
void QVSub(const float *a, const float *b, float *dst);
void QVScale(float *v, float factor);
float QVLength(const float *v);
float QVDot(const float *a, const float *b);
// dst = a x b.
void QVCross(const float *a, const float *b, float *dst);
// Scales v by 1 / length.
void QVNormalize(float *v);

// Quaternions are four floats x, y, z, w (vector part first).

// Projects (x, y) onto a sphere of radius r, or onto a hyperbolic sheet far from the centre;
// answers z.
float QTrackballProject(float r, float x, float y);
// Quaternion of the rotation of angle phi (radians) about axis a (need not be unit length).
void QAxisToQuat(const float *a, float phi, float *q);
// dst = q2 . q1 (dst may be q1 or q2). Every 98th composition, process-wide, also normalises dst.
void QAddQuats(const float *q1, const float *q2, float *dst);
// Divides each component by the sum of the squares.
void QNormalizeQuat(float *q);
// The rotation that carries (p1x, p1y) to (p2x, p2y), both in normalised window units, on a
// trackball of radius r.
void QTrackballRotation(float *q, float p1x, float p1y, float p2x, float p2y, float r);
// The process-wide composition counter (for tests and diagnostics).
int QTrackballCompositions();
void QTrackballResetCompositions();

class QTrackball
{
public:
    QTrackball(int width, int height, int x, int y);
    ~QTrackball();

    // One drag step from (x1, y1) to (x2, y2) in window pixels, y downwards.
    void Drag(int x1, int y1, int x2, int y2);

    const float *GetRotation() const { return rotation; }
    float GetSize() const { return size; }
    const QRect &GetArea() const { return area; }

    float size;
    float rotation[4];
    QRect area;
};

#endif
