// Virtual trackball. Values are stored as floats; every operation computes in double precision
// and rounds when it stores.
#include "vireo/trackball.h"

#include <cmath>

namespace {

// Compositions since the last normalisation, shared by every trackball.
int g_compositions = 0;

// The sphere/sheet boundary and the sheet's constant: the two doubles either side of 1/sqrt(2).
const double kSphereLimit = 0.7071067811865476;
const double kSheetFactor = 0.7071067811865475;

} // namespace

void QVZero(float *v)
{
    v[0] = v[1] = v[2] = 0.0f;
}

void QVSet(float *v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void QVCopy(const float *src, float *dst)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

// All three sums are finished before the first store, so dst may be a or b.
void QVAdd(const float *a, const float *b, float *dst)
{
    double x = (double)a[0] + b[0], y = (double)a[1] + b[1], z = (double)a[2] + b[2];
    dst[0] = (float)x;
    dst[1] = (float)y;
    dst[2] = (float)z;
}

void QVSub(const float *a, const float *b, float *dst)
{
    double x = (double)a[0] - b[0], y = (double)a[1] - b[1], z = (double)a[2] - b[2];
    dst[0] = (float)x;
    dst[1] = (float)y;
    dst[2] = (float)z;
}

void QVScale(float *v, float factor)
{
    v[0] = (float)((double)v[0] * factor);
    v[1] = (float)((double)v[1] * factor);
    v[2] = (float)((double)v[2] * factor);
}

// The squares are taken in double because they can outgrow a float: a component of 1e30 squares to
// 1e60, which a double still holds.
float QVLength(const float *v)
{
    double x = v[0], y = v[1], z = v[2];
    return (float)std::sqrt(x * x + y * y + z * z);
}

float QVDot(const float *a, const float *b)
{
    return (float)((double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2]);
}

// The temporaries matter when dst is a or b, since each component is made from the other two and
// an early store would spoil the ones that follow.
void QVCross(const float *a, const float *b, float *dst)
{
    double x = (double)a[1] * b[2] - (double)a[2] * b[1];
    double y = (double)a[2] * b[0] - (double)a[0] * b[2];
    double z = (double)a[0] * b[1] - (double)a[1] * b[0];
    dst[0] = (float)x;
    dst[1] = (float)y;
    dst[2] = (float)z;
}

// Needs a vector of non-zero length, because the length is divided by without a test.
void QVNormalize(float *v)
{
    double x = v[0], y = v[1], z = v[2];
    double inv = 1.0 / std::sqrt(x * x + y * y + z * z);
    v[0] = (float)(x * inv);
    v[1] = (float)(y * inv);
    v[2] = (float)(z * inv);
}

// Needs r > 0. Near the centre z comes from the sphere. From d = r / sqrt(2) outwards it comes
// from the sheet, which never drops to zero, so points beyond the ball still have a height. With r
// = 0.8 the centre gives z = 0.8 and d = 1 gives 0.32 / 1 = 0.32.
float QTrackballProject(float r, float x, float y)
{
    double d = std::sqrt((double)x * x + (double)y * y);
    double rd = r;
    if (d < rd * kSphereLimit)
        return (float)std::sqrt(rd * rd - d * d);
    // t * t is half of r squared, so at the boundary both branches give r / sqrt(2) and z does not
    // jump as the pointer crosses it.
    double t = rd * kSheetFactor;
    return (float)(t * t / d);
}

void QAxisToQuat(const float *a, float phi, float *q)
{
    double x = a[0], y = a[1], z = a[2];
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) {
        // No axis to turn about (the two points are parallel): no rotation rather than NaNs
        // that would poison the accumulated rotation for good.
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    // The axis is scaled to unit length here, so callers can pass a raw cross product. Half the
    // angle goes into the sine and cosine, as a unit quaternion requires.
    double inv = 1.0 / len;
    double s = std::sin((double)phi / 2.0);
    q[0] = (float)(x * inv * s);
    q[1] = (float)(y * inv * s);
    q[2] = (float)(z * inv * s);
    q[3] = (float)std::cos((double)phi / 2.0);
}

void QNormalizeQuat(float *q)
{
    double m = (double)q[0] * q[0] + (double)q[1] * q[1] + (double)q[2] * q[2] + (double)q[3] * q[3];
    for (int i = 0; i < 4; i++)
        q[i] = (float)(q[i] / m);
}

void QAddQuats(const float *q1, const float *q2, float *dst)
{
    // Both inputs are copied out first, because Drag passes its rotation as q1 and as dst.
    double ax = q1[0], ay = q1[1], az = q1[2], aw = q1[3];
    double bx = q2[0], by = q2[1], bz = q2[2], bw = q2[3];
    // t1 = q1.v * q2.w, t2 = q2.v * q1.w, t3 = q2.v x q1.v; the sum is the product q2 . q1.
    double x = ax * bw + bx * aw + (by * az - bz * ay);
    double y = ay * bw + by * aw + (bz * ax - bx * az);
    double z = az * bw + bz * aw + (bx * ay - by * ax);
    double w = aw * bw - (ax * bx + ay * by + az * bz);
    dst[0] = (float)x;
    dst[1] = (float)y;
    dst[2] = (float)z;
    dst[3] = (float)w;

    // The count passes 97 on the 98th call and starts again at 0. As it is shared, the calls made
    // for one trackball also decide when another's result is normalised.
    if (++g_compositions > 97) {
        g_compositions = 0;
        QNormalizeQuat(dst);
    }
}

void QTrackballRotation(float *q, float p1x, float p1y, float p2x, float p2y, float r)
{
    if (p1x == p2x && p1y == p2y) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    // For r = 0.8, a drag from (0, 0) to (0.4, 0) gives heights 0.8 and 0.693, the axis (0, -0.32,
    // 0) and a chord of 0.414. Then t = 0.414 / 1.6 = 0.259, and twice its arcsine is 30 degrees.
    double P1[3] = {p1x, p1y, QTrackballProject(r, p1x, p1y)};
    double P2[3] = {p2x, p2y, QTrackballProject(r, p2x, p2y)};
    // Axis P2 x P1.
    float a[3] = {(float)(P2[1] * P1[2] - P2[2] * P1[1]), (float)(P2[2] * P1[0] - P2[0] * P1[2]),
                  (float)(P2[0] * P1[1] - P2[1] * P1[0])};
    double dx = P1[0] - P2[0], dy = P1[1] - P2[1], dz = P1[2] - P2[2];
    double t = std::sqrt(dx * dx + dy * dy + dz * dz) / (2.0 * r);
    // A step longer than the ball's diameter turns half a revolution.
    if (t > 1.0)
        t = 1.0;
    if (t < -1.0)
        t = -1.0;
    QAxisToQuat(a, (float)(2.0 * std::asin(t)), q);
}

int QTrackballCompositions()
{
    return g_compositions;
}

void QTrackballResetCompositions()
{
    g_compositions = 0;
}

QTrackball::QTrackball(int width, int height, int x, int y)
    : size(0.8f), area(x, y, width, height)
{
    rotation[0] = rotation[1] = rotation[2] = 0.0f;
    rotation[3] = 1.0f;
}

QTrackball::~QTrackball() {}

// Pixels become units that run from about -1 to 1 across the area, with y turned upwards. In a 200
// by 100 area at (0, 0), pixel (150, 25) becomes (0.5, 0.5). The area must have a width and a
// height, since half of each is a divisor.
void QTrackball::Drag(int x1, int y1, int x2, int y2)
{
    int cx = area.x + area.width / 2;
    int cy = area.y + area.height / 2;
    float hw = (float)(area.width * 0.5);
    float hh = (float)(area.height * 0.5);
    float p1x = (float)((double)(x1 - cx) / hw);
    float p1y = (float)(-(double)(y1 - cy) / hh);
    float p2x = (float)((double)(x2 - cx) / hw);
    float p2y = (float)(-(double)(y2 - cy) / hh);
    float step[4];
    QTrackballRotation(step, p1x, p1y, p2x, p2y, size);
    // The step goes in as q2, so it is the left factor of the product with the rotation so far. A
    // drag that goes nowhere adds the identity but still counts as a composition.
    QAddQuats(rotation, step, rotation);
}
