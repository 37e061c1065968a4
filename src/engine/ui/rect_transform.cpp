/*
 * Turns anchors, pivot, offset and size into a rect in screen pixels. Layout recurses up to the
 * root or canvas first, then places each rect inside its parent's on the way back, handing the
 * accumulated scale down. The canvas scale is looked up at the element being asked about and
 * serves the whole chain. No rect is stored, so each query walks the parents again.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace engine {

// A refused value leaves the field as it was; a NaN let in here could spread to the rects laid out
// below.
void RectTransform::assign(Vec2& field, Vec2 value, const char* what) {
    if (std::isfinite(value.x) && std::isfinite(value.y)) {
        field = value;
        return;
    }
    log::error("RectTransform on '" + gameObject().path() + "': ignored a non-finite " + what);
}

void RectTransform::setAnchorMin(Vec2 a) { assign(anchorMin_, a, "anchorMin"); }
void RectTransform::setAnchorMax(Vec2 a) { assign(anchorMax_, a, "anchorMax"); }
void RectTransform::setPivot(Vec2 p) { assign(pivot_, p, "pivot"); }
void RectTransform::setAnchoredPosition(Vec2 p) { assign(anchoredPosition_, p, "anchoredPosition"); }
void RectTransform::setSizeDelta(Vec2 s) { assign(sizeDelta_, s, "sizeDelta"); }

float RectTransform::canvasScale(Vec2 screenSize) const {
    // Inactive canvases count too: hiding a window must not change its layout.
    if (const Canvas* canvas = gameObject().getComponentInParent<Canvas>(true)) return canvas->scaleFactor(screenSize);
    return 1.0f;
}

float RectTransform::scaleFactor(Vec2 screenSize) const {
    float factor = canvasScale(screenSize);
    // Scaled elements (a pulsing box) grow with everything inside them.
    for (const GameObject* o = &gameObject(); o && !o->getComponent<Canvas>(); o = o->parent())
        factor *= o->transform().localScale().x;
    return factor;
}

Rect RectTransform::screenRect(Vec2 screenSize) const {
    // Laying out on nothing would still give fixed-size elements their size, placed around the origin.
    if (!hasArea(screenSize)) return {};
    return layout(screenSize, canvasScale(screenSize));
}

Rect RectTransform::layout(Vec2 screen, float scale) const {
    float subtree = scale;
    return layout(screen, scale, subtree);
}

Rect RectTransform::layout(Vec2 screen, float canvasScale, float& subtreeScale) const {
    const Rect whole{0.0f, 0.0f, screen.x, screen.y};
    // Set before the early returns, so the caller gets a scale on each path.
    subtreeScale = canvasScale;
    const GameObject& self = gameObject();
    if (self.getComponent<Canvas>()) return whole;
    const GameObject* parentObject = self.parent();
    if (!parentObject) return whole;

    Rect parent;
    float scale = canvasScale;
    if (const RectTransform* parentRect = parentObject->getComponent<RectTransform>())
        parent = parentRect->layout(screen, canvasScale, scale);
    else if (parentObject->getComponent<Canvas>())
        parent = whole;
    else
        return whole;

    Vec2 parentMin = parent.position();
    // Ordering the anchors per axis keeps lo at or below hi even when min and max were set
    // swapped.
    Vec2 lo = parentMin + glm::min(anchorMin_, anchorMax_) * parent.size();
    Vec2 hi = parentMin + glm::max(anchorMin_, anchorMax_) * parent.size();
    // The object's own scale grows its rect about the pivot, and everything laid out inside it.
    const Vec3& own = self.transform().localScale();
    Vec2 size = glm::max(((hi - lo) + sizeDelta_ * scale) * Vec2(own.x, own.y), Vec2(0.0f));
    // With lo and hi both 0, scale 2, offset 50, sizeDelta 100 and pivot 0.5, the pivot lands at
    // 100 and the 200-wide rect starts at 0. An own scale of 1.5 makes it 300 wide, starting at
    // -50, with the pivot unmoved.
    Vec2 pivotAt = lo + (hi - lo) * pivot_ + anchoredPosition_ * scale;
    Vec2 origin = pivotAt - size * pivot_;
    // Children scale their offsets by this one number; own.y reaches them only through this rect's
    // height.
    subtreeScale = scale * own.x;
    return {origin.x, origin.y, size.x, size.y};
}

bool RectTransform::screenPointToLocalPoint(Vec2 screenPoint, Vec2 screenSize, Vec2& local) const {
    local = Vec2(0.0f);
    if (!hasArea(screenSize)) return false;
    const float scale = scaleFactor(screenSize);
    Rect r = layout(screenSize, canvasScale(screenSize));
    Vec2 pivotAt = r.position() + r.size() * pivot_;
    // The origin is the pivot, and dividing by the full scale gives the element's own units: at
    // scale 2, 100 pixels right of the pivot is 50.
    local = (screenPoint - pivotAt) / scale;
    return true;
}

bool RectTransform::containsScreenPoint(Vec2 screenPoint, Vec2 screenSize) const {
    return screenRect(screenSize).contains(screenPoint);
}

}  // namespace engine
