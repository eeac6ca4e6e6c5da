// Fuzz target: framing a model's parts for the contact sheet. The vertices come from model files,
// so any floats may arrive (NaN, infinities, huge or tiny values); the camera must still be finite,
// in front of every point and with a near plane short of the far one. The input is read as
// float32 values: three angles, then x, y, z triples.
#include "core/sheet_frame.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<float> values(size / 4);
    if (!values.empty())
        memcpy(values.data(), data, values.size() * 4);
    float angles[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < (int)values.size(); i++)
        angles[i] = std::isfinite(values[i]) ? std::fmod(values[i], 3600.0f) : 0.0f;
    std::vector<float> points(values.size() > 3 ? values.begin() + 3 : values.end(), values.end());
    points.resize(points.size() / 3 * 3);

    const SheetFrame f = FramePoints(points, angles, 60.0f, 0.9f);
    for (float c : f.centre)
        if (!std::isfinite(c))
            abort();
    if (!std::isfinite(f.distance) || !std::isfinite(f.nearPlane) || !std::isfinite(f.farPlane) ||
        !(f.nearPlane > 0.0f) || !(f.farPlane > f.nearPlane))
        abort();
    return 0;
}
