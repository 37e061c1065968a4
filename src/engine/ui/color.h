#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

// UI colours are plain 0..1 RGBA. Tweens overshoot and scripts pass odd values; clamp instead of drawing
// nonsense (NaN becomes 0, i.e. black or invisible).
inline float clampColorChannel(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
inline Vec4 clampColor(const Vec4& c) {
    return {clampColorChannel(c.x), clampColorChannel(c.y), clampColorChannel(c.z), clampColorChannel(c.w)};
}

}  // namespace engine
