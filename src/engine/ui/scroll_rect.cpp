/*
 * Each frame reads the pointer and then does one of three things: starts tracking a press inside
 * the frame, drags the content along with it, or lets the content glide after the release. The
 * scroll position has no field of its own: it is the content's anchoredPosition.y, and setPosition
 * clamps what is written to it here. Pointer positions are in screen pixels, while positions and
 * speeds are in layout pixels, hence the divisions by scale.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
Vec2 screenOf(const Input& input) {
    return {static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
}
}  // namespace

void ScrollRect::enabled() {
    // A list opened again starts at its top.
    tracking_ = dragging_ = false;
    velocity_ = 0.0f;
    setPosition(0.0f);
}

float ScrollRect::position() const {
    RectTransform* c = content.get();
    return c ? c->anchoredPosition().y : 0.0f;
}

// The frame's screen height is brought back to layout pixels before comparing: content of 900 in a
// frame 600 screen pixels high at scale 2 gives 900 - 300 = 600. Content shorter than the frame
// gives 0. The content's sizeDelta.y counts as its full height, which holds while its vertical
// anchors coincide.
float ScrollRect::maxPosition() const {
    RectTransform* c = content.get();
    auto* frame = getComponent<RectTransform>();
    if (!c || !frame) return 0.0f;
    const Vec2 screen = screenOf(app().input());
    const float scale = frame->scaleFactor(screen);
    if (scale <= 0.0f) return 0.0f;
    const float frameHeight = frame->screenRect(screen).height / scale;
    return std::max(0.0f, c->sizeDelta().y - frameHeight);
}

void ScrollRect::setPosition(float y) {
    if (RectTransform* c = content.get()) {
        const float clamped = std::clamp(y, 0.0f, maxPosition());
        c->setAnchoredPosition({c->anchoredPosition().x, clamped});
    }
}

// Before tracking it looks for a press that starts this frame, touches first and then the mouse;
// while tracking it follows only the finger or mouse that began the press.
bool ScrollRect::pointerHeld(Vec2& at, bool& began) const {
    const Input& input = app().input();
    began = false;
    for (const Touch& t : input.touches()) {
        const bool live = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
        if (tracking_ ? t.fingerId == finger_ : t.phase == TouchPhase::Began) {
            at = t.position;
            began = t.phase == TouchPhase::Began;
            return live;
        }
    }
    if (tracking_ && finger_ >= 0) return false;  // the finger went without an end event
    if (input.getMouseButton(0)) {
        at = input.mousePosition();
        began = input.getMouseButtonDown(0);
        // A mouse button pressed elsewhere and then moved into the frame has no began here, so it
        // never starts a drag.
        return tracking_ || began;
    }
    return false;
}

void ScrollRect::frameTick(float dt) {
    auto* frame = getComponent<RectTransform>();
    if (!frame || !content) return;
    const Input& input = app().input();
    const Vec2 screen = screenOf(input);
    // The floor keeps the division of the drag distance below from dividing by zero.
    const float scale = std::max(frame->scaleFactor(screen), 1e-4f);

    Vec2 at{0.0f};
    bool began = false;
    const bool held = pointerHeld(at, began);
    if (!tracking_ && held && began && frame->containsScreenPoint(at, screen)) {
        tracking_ = true;
        dragging_ = false;
        pressAt_ = lastAt_ = at;
        finger_ = -1;
        // pointerHeld reports only a position, so the finger is found again by it; a mouse press
        // leaves -1.
        for (const Touch& t : input.touches())
            if (t.phase == TouchPhase::Began && t.position == at) finger_ = t.fingerId;
        velocity_ = 0.0f;
        return;
    }
    if (tracking_ && held) {
        // Only vertical movement counts, and once dragging, moving back does not undo it.
        if (!dragging_ && std::abs(at.y - pressAt_.y) >= kDragThreshold) dragging_ = true;
        if (dragging_) {
            // Dragging up moves the list up: further down its items.
            const float delta = (at.y - lastAt_.y) / scale;
            setPosition(position() + delta);
            // Averages the old speed with this frame's: from 0, a steady 500 per second gives 250,
            // then 375. This smooths out a single uneven frame before the release.
            if (dt > 0.0f) velocity_ = glm::mix(velocity_, delta / dt, 0.5f);
        }
        // Updated before the threshold is reached too, so the list does not jump by the whole
        // threshold when the drag starts.
        lastAt_ = at;
        return;
    }
    if (tracking_) {
        tracking_ = false;
        if (!dragging_) velocity_ = 0.0f;
        dragging_ = false;
    }
    // Gliding after the release.
    if (std::abs(velocity_) < 1.0f || dt <= 0.0f) {
        velocity_ = 0.0f;
        return;
    }
    const float before = position();
    setPosition(before + velocity_ * dt);
    if (position() == before) velocity_ = 0.0f;  // at an end
    // The power makes the slowdown independent of frame length: at 0.135, half a second leaves
    // about 0.37 of the speed.
    velocity_ *= std::pow(decelerationRate, dt);
}

}  // namespace engine
