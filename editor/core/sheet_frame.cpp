#include "sheet_frame.h"

#include <algorithm>
#include <cmath>

namespace {

// The rotation glRotatef(ax, x) * glRotatef(ay, y) * glRotatef(az, z) as a row-major 3x3 matrix.
void Rotation(const float angles[3], double m[3][3])
{
    const double k = 3.14159265358979323846 / 180.0;
    const double cx = std::cos(angles[0] * k), sx = std::sin(angles[0] * k);
    const double cy = std::cos(angles[1] * k), sy = std::sin(angles[1] * k);
    const double cz = std::cos(angles[2] * k), sz = std::sin(angles[2] * k);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double rxy[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            rxy[i][j] = 0;
            for (int n = 0; n < 3; n++)
                rxy[i][j] += rx[i][n] * ry[n][j];
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            m[i][j] = 0;
            for (int n = 0; n < 3; n++)
                m[i][j] += rxy[i][n] * rz[n][j];
        }
}

bool Finite(const std::vector<float> &points)
{
    for (float v : points)
        if (!std::isfinite(v) || std::fabs(v) > 1e18f)
            return false;
    return true;
}

} // namespace

SheetFrame FramePoints(const std::vector<float> &points, const float angles[3], float fovDegrees, float fill)
{
    const std::vector<float> unitSphere = {-1, -1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1};
    const std::vector<float> &pts = points.size() >= 3 && Finite(points) ? points : unitSphere;
    const size_t count = pts.size() / 3;
    double m[3][3];
    Rotation(angles, m);

    // The points turned, and the middle of their extent in the turned space.
    std::vector<double> q(count * 3);
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (size_t p = 0; p < count; p++)
        for (int i = 0; i < 3; i++) {
            double v = 0;
            for (int j = 0; j < 3; j++)
                v += m[i][j] * pts[p * 3 + j];
            q[p * 3 + i] = v;
            lo[i] = std::min(lo[i], v);
            hi[i] = std::max(hi[i], v);
        }
    double mid[3], size = 0;
    for (int i = 0; i < 3; i++) {
        mid[i] = 0.5 * (lo[i] + hi[i]);
        size = std::max(size, hi[i] - lo[i]);
    }
    if (size < 1e-6)
        size = 1e-6;

    SheetFrame f;
    // The middle goes to the origin: back in model space it is the transposed rotation's image.
    for (int j = 0; j < 3; j++) {
        double c = 0;
        for (int i = 0; i < 3; i++)
            c += m[i][j] * mid[i];
        f.centre[j] = (float)c;
    }
    // A point (x, y, z) seen from (0, 0, -d) lies at x / (z + d) and y / (z + d) of the picture's
    // half width in units of tan(fov / 2): each point asks for d >= max(|x|, |y|) / t - z.
    const double t = std::tan(fovDegrees * 0.5 * 3.14159265358979323846 / 180.0) * std::clamp(fill, 0.1f, 1.0f);
    double d = 0, zNear = HUGE_VAL, zFar = -HUGE_VAL;
    for (size_t p = 0; p < count; p++) {
        const double x = q[p * 3] - mid[0], y = q[p * 3 + 1] - mid[1], z = q[p * 3 + 2] - mid[2];
        d = std::max(d, std::max(std::fabs(x), std::fabs(y)) / t - z);
        zNear = std::min(zNear, z);
        zFar = std::max(zFar, z);
    }
    // Every point stays in front of the eye by a small part of the size.
    d = std::max(d, -zNear + size * 0.05);
    f.distance = (float)d;
    f.nearPlane = (float)std::max((d + zNear) * 0.9, d * 1e-4);
    f.farPlane = (float)((d + zFar) * 1.1 + size * 0.01);
    return f;
}
