#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {

// Places a UI element inside its parent's rect. The anchors pick two points of the parent rect (0..1 of
// its size); sizeDelta is the size beyond the distance between them and anchoredPosition moves the pivot
// away from its anchored spot. Both are in reference pixels, multiplied by the canvas scale.
//
// The chain of parent rects ends at an object that has a Canvas, or at one whose parent has neither a
// RectTransform nor a Canvas: that object covers the whole screen. A Canvas without a RectTransform still
// gives its children the whole screen to lay out in.
//
// Anchors given the wrong way round (min above max on an axis) mark the same stretch of the parent as the
// right way round. A size that comes out negative (a big negative sizeDelta) shrinks to zero at the pivot.
// Non-finite values are refused with a logged error and the old value kept. The object's local scale (x, y)
// grows its rect about the pivot, and the layout of everything inside it.
class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vec2 a);
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vec2 a);
    void setAnchors(Vec2 min, Vec2 max) {
        setAnchorMin(min);
        setAnchorMax(max);
    }
    // 0..1 of the element's own rect: the point anchoredPosition places, and what size changes keep fixed.
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p);
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vec2 p);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s);

    // In screen pixels, origin bottom-left, y up. Works whether or not the object is active. Empty at the
    // origin on a screen without area (a minimised window shows nothing).
    Rect screenRect(Vec2 screenSize) const;
    // Screen pixels per layout pixel here: the nearest Canvas at or above this object, else 1.
    float scaleFactor(Vec2 screenSize) const;
    // The point relative to the pivot, in layout (unscaled) pixels. False, with local zeroed, when the
    // screen has no area.
    bool screenPointToLocalPoint(Vec2 screenPoint, Vec2 screenSize, Vec2& local) const;
    bool containsScreenPoint(Vec2 screenPoint, Vec2 screenSize) const;

private:
    float canvasScale(Vec2 screenSize) const;
    Rect layout(Vec2 screenSize, float scale) const;
    // `subtreeScale`: layout pixels to screen pixels for this object's children.
    Rect layout(Vec2 screenSize, float canvasScale, float& subtreeScale) const;
    void assign(Vec2& field, Vec2 value, const char* what);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0.0f, 0.0f};
    Vec2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
