#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {
// Negative or non-finite sides (a bad window size) count as zero.
Vec2 usableScreen(Vec2 s) {
    auto side = [](float v) { return v > 0.0f && std::isfinite(v) ? v : 0.0f; };
    return {side(s.x), side(s.y)};
}
}  // namespace

float RectTransform::scaleFactor(Vec2 screenSize) const {
    // Inactive canvases count too: hiding a window must not change its layout.
    if (const Canvas* canvas = gameObject().getComponentInParent<Canvas>(true)) return canvas->scaleFactor(screenSize);
    return 1.0f;
}

Rect RectTransform::screenRect(Vec2 screenSize) const {
    Vec2 screen = usableScreen(screenSize);
    return layout(screen, scaleFactor(screen));
}

Rect RectTransform::layout(Vec2 screen, float scale) const {
    const Rect whole{0.0f, 0.0f, screen.x, screen.y};
    const GameObject& self = gameObject();
    if (self.getComponent<Canvas>()) return whole;
    const GameObject* parentObject = self.parent();
    if (!parentObject) return whole;

    Rect parent;
    if (const RectTransform* parentRect = parentObject->getComponent<RectTransform>())
        parent = parentRect->layout(screen, scale);
    else if (parentObject->getComponent<Canvas>())
        parent = whole;
    else
        return whole;

    Vec2 parentMin = parent.position();
    Vec2 lo = parentMin + anchorMin_ * parent.size();
    Vec2 hi = parentMin + anchorMax_ * parent.size();
    Vec2 size = (hi - lo) + sizeDelta_ * scale;
    Vec2 pivotAt = lo + (hi - lo) * pivot_ + anchoredPosition_ * scale;
    Vec2 origin = pivotAt - size * pivot_;
    return {origin.x, origin.y, size.x, size.y};
}

bool RectTransform::screenPointToLocalPoint(Vec2 screenPoint, Vec2 screenSize, Vec2& local) const {
    local = Vec2(0.0f);
    if (!hasArea(screenSize)) return false;
    float scale = scaleFactor(screenSize);
    Rect r = layout(screenSize, scale);
    Vec2 pivotAt = r.position() + r.size() * pivot_;
    local = (screenPoint - pivotAt) / scale;
    return true;
}

bool RectTransform::containsScreenPoint(Vec2 screenPoint, Vec2 screenSize) const {
    return hasArea(screenSize) && screenRect(screenSize).contains(screenPoint);
}

}  // namespace engine
