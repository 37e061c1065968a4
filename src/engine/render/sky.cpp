#include "engine/render/sky.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.h"

namespace engine {

namespace {

// Less than this much of a colour step: the same byte on screen.
constexpr float kUnseen = 0.25f / 255.0f;

constexpr std::array<Vec2, 4> kScreen{Vec2(-1.0f, -1.0f), Vec2(1.0f, -1.0f), Vec2(1.0f, 1.0f), Vec2(-1.0f, 1.0f)};

SkyCover wholeScreen(const Vec3& clearColor) {
    SkyCover c;
    c.clearColor = clearColor;
    std::copy(kScreen.begin(), kScreen.end(), c.corners.begin());
    c.cornerCount = 4;
    return c;
}

}  // namespace

float sunGlow(float toSun) {
    const float t = std::max(toSun, 0.0f);
    return std::pow(t, 600.0f) * 2.0f + std::pow(t, 12.0f) * 0.12f;
}

SkyCover skyCover(const DrawList& list) {
    const Lighting& L = list.lighting;
    // Below the horizon the view comes at most this close to the sun.
    const Vec3 toSun = -L.sunDirection;
    const float level = std::sqrt(toSun.x * toSun.x + toSun.z * toSun.z);
    const float nearest = toSun.y <= 0.0f ? 1.0f : level / std::max(glm::length(toSun), 1e-6f);
    const Vec3 sun = L.sun ? L.sunColor : Vec3(0.0f);
    if (std::max({sun.x, sun.y, sun.z}) * sunGlow(nearest) >= kUnseen) return wholeScreen(L.skyHorizon);

    // A screen point's view ray runs from the camera to its point on the far plane; it looks up where that
    // point is higher than the camera. The far plane's points are w-divided by the same positive w in a
    // perspective view, so the test is linear in screen position and the horizon is a straight line.
    const Mat4 inv = glm::inverse(list.projection * list.view);
    float above[4];
    for (size_t i = 0; i < kScreen.size(); ++i) {
        const Vec4 far = inv * Vec4(kScreen[i], 1.0f, 1.0f);
        if (!(far.w > 0.0f)) return wholeScreen(L.skyHorizon);
        above[i] = far.y - list.cameraPosition.y * far.w;
    }
    SkyCover c;
    c.clearColor = L.skyHorizon;
    for (size_t i = 0; i < kScreen.size(); ++i) {
        const size_t j = (i + 1) % kScreen.size();
        if (above[i] >= 0.0f) c.corners[static_cast<size_t>(c.cornerCount++)] = kScreen[i];
        if ((above[i] >= 0.0f) != (above[j] >= 0.0f)) {
            const float t = above[i] / (above[i] - above[j]);
            c.corners[static_cast<size_t>(c.cornerCount++)] = kScreen[i] + (kScreen[j] - kScreen[i]) * t;
        }
    }
    if (c.cornerCount < 3) c.cornerCount = 0;
    return c;
}

}  // namespace engine
