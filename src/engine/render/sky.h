#pragma once
// Which part of the screen the sky has to be drawn on. Straight ahead at the horizon and anywhere below
// it the sky is one colour (the horizon's) unless the sun's glow reaches down there, so the frame is
// cleared to that colour and the sky's shader runs only above the horizon line.
#include <array>

#include "engine/core/math.h"

namespace engine {

struct DrawList;

struct SkyCover {
    Vec3 clearColor{0.0f};
    // Convex, in normalized device coordinates, counter-clockwise; no corners: no sky on screen.
    std::array<Vec2, 5> corners{};
    int cornerCount = 0;
};

// The sun's disk and glow added to the sky where the view looks `toSun` (the cosine of the angle to the
// sun): the sky shader's own terms.
float sunGlow(float toSun);

// The whole screen when the glow below the horizon could show (a low sun) or the view matrices are not
// a plain perspective; else the screen above the horizon.
SkyCover skyCover(const DrawList& list);

}  // namespace engine
