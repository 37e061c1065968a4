#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class RectTransform;

// A vertical list that the player drags: `content` (anchored at the top of this object's rect) follows
// the finger or the held mouse, keeps its speed after the release and slows down, and stays between its
// top at the top edge and its bottom at the bottom edge. Pair it with a RectMask on the same object so the
// list is clipped to its frame.
class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    // Share of the speed kept after one second of gliding.
    float decelerationRate = 0.135f;
    // Screen pixels a press may move before it counts as a drag (and no longer as a tap on a button).
    static constexpr float kDragThreshold = 12.0f;

    void enabled() override;
    void frameTick(float dt) override;

    // How far the content is scrolled down, in layout pixels: 0 shows its top.
    float position() const;
    void setPosition(float y);
    // The largest position: how much taller the content is than the frame.
    float maxPosition() const;
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

private:
    bool pointerHeld(Vec2& at, bool& began) const;

    bool tracking_ = false;  // a press began inside the frame and is still held
    bool dragging_ = false;  // it has moved far enough to scroll
    Vec2 pressAt_{0.0f};
    Vec2 lastAt_{0.0f};
    int finger_ = -1;  // -1: the mouse
    float velocity_ = 0.0f;  // layout pixels per second
};

}  // namespace engine
