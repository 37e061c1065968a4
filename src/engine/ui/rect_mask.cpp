/*
 * Finds the screen area left to an object by walking up its parents and narrowing the area at each
 * enabled mask that has a RectTransform.
 */
#include "engine/ui/rect_mask.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rects that do not meet give a negative difference, raised to zero here.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool maskedArea(const GameObject& object, Vec2 screenSize, Rect& area) {
    bool masked = false;
    for (const GameObject* o = object.parent(); o; o = o->parent()) {
        const RectMask* mask = o->getComponent<RectMask>();
        const RectTransform* rt = o->getComponent<RectTransform>();
        if (!mask || !mask->isEnabled() || !rt) continue;
        const Rect r = rt->screenRect(screenSize);
        // The first mask overwrites whatever the caller passed in; without a mask, area stays
        // untouched.
        area = masked ? intersect(area, r) : r;
        masked = true;
    }
    return masked;
}

}  // namespace engine
