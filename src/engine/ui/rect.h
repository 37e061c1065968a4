#pragma once
#include <cmath>

#include "engine/core/math.h"

namespace engine {

// An axis-aligned rectangle in screen pixels: origin bottom-left, y up.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 position() const { return {x, y}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Min edges are inside and max edges outside, so rects sharing an edge never both claim a point.
    // An empty or inverted rect contains nothing.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// A screen that can show anything: both sides positive and finite (a minimised window is 0x0).
inline bool hasArea(Vec2 size) {
    return size.x > 0.0f && size.y > 0.0f && std::isfinite(size.x) && std::isfinite(size.y);
}

}  // namespace engine
