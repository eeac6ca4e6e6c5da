// The view's rotation, zoom, pan and turning, changed by the user's drags, wheel and keys and
// applied to the model-view matrix of every draw of the model.
#include "viewcontrol.h"

#include "vireo/trackball.h"

#include "vireo/gl.h"
#include <cmath>
#include <cstring>

namespace {

const float kMinZoom = 0.05f, kMaxZoom = 20.0f, kZoomStep = 0.9f;

// c = a * b, column-major 4x4; c may not alias a or b.
void Multiply(const float *a, const float *b, float *c)
{
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = s;
        }
}

// The rotation a trackball step stands for, as seen on the screen. The trackball's step
// quaternion turns the other way (its axis is the second point crossed with the first), so the
// screen rotation is its transpose.
void StepMatrix(const float *q, float *m)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    memset(m, 0, 16 * sizeof(float));
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - z * w);
    m[2] = 2 * (z * x + y * w);
    m[4] = 2 * (x * y + z * w);
    m[5] = 1 - 2 * (z * z + x * x);
    m[6] = 2 * (y * z - x * w);
    m[8] = 2 * (z * x - y * w);
    m[9] = 2 * (y * z + x * w);
    m[10] = 1 - 2 * (y * y + x * x);
    m[15] = 1;
}

// Rounding in thousands of steps would shear the model: rebuild an orthonormal basis.
void Orthonormalise(float *m)
{
    float *x = m, *y = m + 4, *z = m + 8;
    QVNormalize(x);
    float d = QVDot(x, y);
    for (int i = 0; i < 3; i++)
        y[i] -= d * x[i];
    QVNormalize(y);
    QVCross(x, y, z);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

ViewControl::ViewControl()
{
    memcpy(rotation, kIdentity, sizeof rotation);
}

void ViewControl::Reset(long long nowMs)
{
    memcpy(rotation, kIdentity, sizeof rotation);
    zoom = 1.0f;
    panX = panY = 0;
    turnedMs = 0;
    turnStartMs = nowMs;
}

void ViewControl::ToggleTurning(long long nowMs)
{
    if (turning)
        turnedMs += nowMs - turnStartMs;
    else
        turnStartMs = nowMs;
    turning = !turning;
}

void ViewControl::TurnAngles(long long nowMs, float out[3]) const
{
    // Whole milliseconds in an int, as the angles have always been reckoned.
    const int t = (int)(turnedMs + (turning ? nowMs - turnStartMs : 0));
    out[0] = t * 0.01f;
    out[1] = t * 0.011f;
    out[2] = t * 0.001f;
}

void ViewControl::FixAngles(const float *fixed)
{
    anglesFixed = fixed != nullptr;
    if (fixed)
        memcpy(angles, fixed, sizeof angles);
}

const float *ViewControl::AnglesAt(long long nowMs)
{
    if (!anglesFixed)
        TurnAngles(nowMs, angles);
    return angles;
}

void ViewControl::Rotate(QTrackball *trackball, int ax, int ay, int side, int x1, int y1, int x2, int y2)
{
    if (trackball)
        trackball->Drag(x1, y1, x2, y2);
    if (side <= 0 || (x1 == x2 && y1 == y2))
        return;
    // Normalised as the trackball does: the square's centre is 0, its edges +-1, y up.
    const float half = side * 0.5f;
    const float cx = ax + side / 2, cy = ay + side / 2;
    float q[4];
    QTrackballRotation(q, (x1 - cx) / half, -(y1 - cy) / half, (x2 - cx) / half, -(y2 - cy) / half,
                       trackball ? trackball->GetSize() : 0.8f);
    float step[16], result[16];
    StepMatrix(q, step);
    Multiply(step, rotation, result);
    memcpy(rotation, result, sizeof rotation);
    if (++stepsSinceOrthonormal >= 64) {
        stepsSinceOrthonormal = 0;
        Orthonormalise(rotation);
    }
}

void ViewControl::Zoom(int steps)
{
    zoom *= std::pow(kZoomStep, (float)steps);
    if (zoom < kMinZoom)
        zoom = kMinZoom;
    if (zoom > kMaxZoom)
        zoom = kMaxZoom;
}

void ViewControl::Pan(int dx, int dy)
{
    panX += dx;
    panY += dy;
}

void ViewControl::Apply(const float modelAngles[3]) const
{
    float view[16], projection[16];
    GLint viewport[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // The model's centre in eye space, moved along the line of sight by the zoom.
    float centre[3] = {view[12] * zoom, view[13] * zoom, view[14] * zoom};
    // Eye-space units per pixel at the model's distance, so the model follows the pointer.
    float perPixel = 0;
    if (viewport[3] > 0 && projection[5] != 0) {
        bool perspective = projection[11] != 0;
        float depth = perspective ? std::fabs(centre[2]) : 1.0f;
        perPixel = 2.0f * depth / (projection[5] * (float)viewport[3]);
    }
    centre[0] += panX * perPixel;
    centre[1] -= panY * perPixel;

    view[12] = view[13] = view[14] = 0;
    glLoadIdentity();
    glTranslatef(centre[0], centre[1], centre[2]);
    glMultMatrixf(rotation);
    glMultMatrixf(view);
    ViewTurn(modelAngles);
}

void ViewTurn(const float angles[3])
{
    glRotatef(angles[0], 1.0f, 0.0f, 0.0f);
    glRotatef(angles[1], 0.0f, 1.0f, 0.0f);
    glRotatef(angles[2], 0.0f, 0.0f, 1.0f);
}
