/*
 * Each frame settles the taps still waiting from earlier frames, then handles new presses, and
 * last refreshes the pressed look of the buttons. Hit tests go through buttonAt, which walks a
 * cached list of press targets in drawing order and lets the last match win. A press clicks at
 * once, or waits in pending_ when its button lies inside a ScrollRect. A click can change what is
 * shown, so the button under a point is looked up afresh after clicks instead of being remembered.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/members.h"
#include "engine/ui/button.h"
#include "engine/ui/modal_blocker.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

// Adds the system to the scene on first use, so callers need no set-up step.
UiSystem* UiSystem::of(Scene& scene) {
    if (UiSystem* s = scene.system<UiSystem>()) return s;
    return &scene.addSystem(std::make_unique<UiSystem>(scene));
}

Vec2 UiSystem::screen() const {
    Input& input = scene_->app().input();
    return {static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
}

std::vector<Button*> UiSystem::activeButtons() const {
    std::vector<Button*> out;
    for (Button* b : Members<Button>::of(*scene_).inHierarchyOrder())
        if (b->interactable()) out.push_back(b);
    return out;
}

std::vector<Button*> UiSystem::shownButtons() const {
    std::vector<Button*> out;
    for (Button* b : activeButtons())
        if (reachable(*b)) out.push_back(b);
    return out;
}

bool UiSystem::reachable(const Button& button) const {
    if (!button.isActiveAndEnabled() || !button.interactable()) return false;
    // Without a screen there is nothing to tap through: every shown button counts.
    if (!hasArea(screen())) return true;
    auto* rt = button.gameObject().getComponent<RectTransform>();
    if (!rt) return false;
    const Rect r = rt->screenRect(screen());
    // Asks the real hit test, so a button whose centre is covered by another button or a blocker,
    // or is masked away, is not reachable even if its edges still show.
    return buttonAt(r.center()) == &button;
}

// Rebuilds the list only when one of three change counters differs from the value stored with it.
// The returned reference is to the cache itself, so its contents change with the next rebuild.
const std::vector<const GameObject*>& UiSystem::pressTargets() const {
    const Members<Button>& buttons = Members<Button>::of(*scene_);
    const Members<ModalBlocker>& blockers = Members<ModalBlocker>::of(*scene_);
    if (targetsButtons_ == buttons.changes() && targetsBlockers_ == blockers.changes() &&
        targetsHierarchy_ == scene_->hierarchyVersion())
        return targets_;
    std::vector<std::pair<std::vector<size_t>, const GameObject*>> keyed;
    auto add = [&](const Component& c) {
        const GameObject& o = c.gameObject();
        // An object with both a Button and a ModalBlocker is entered once; buttonAt looks at both
        // components anyway.
        for (const auto& k : keyed)
            if (k.second == &o) return;
        keyed.emplace_back(hierarchyPath(o), &o);
    };
    for (const Button* b : buttons.all()) add(*b);
    for (const ModalBlocker* m : blockers.all()) add(*m);
    // Paths compare element by element, and a shorter path comes before its extensions: {0}, then
    // {0, 2}, then {1}.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    targets_.clear();
    for (const auto& k : keyed) targets_.push_back(k.second);
    targetsButtons_ = buttons.changes();
    targetsBlockers_ = blockers.changes();
    targetsHierarchy_ = scene_->hierarchyVersion();
    return targets_;
}

Button* UiSystem::buttonAt(Vec2 screenPoint) const {
    const Vec2 size = screen();
    // Buttons and blockers in hierarchy order (drawing order): the last one under the point takes it.
    const Component* top = nullptr;
    for (const GameObject* obj : pressTargets()) {
        const auto* rt = obj->getComponent<RectTransform>();
        if (!rt) continue;
        const Button* button = obj->getComponent<Button>();
        const ModalBlocker* blocker = obj->getComponent<ModalBlocker>();
        // Checked on each call and not stored with the list, so switching a button's interactable
        // state needs no rebuild.
        const bool takesButton = button && button->isEnabled() && button->interactable();
        const bool takesBlock = blocker && blocker->isEnabled();
        if (!takesButton && !takesBlock) continue;
        if (!rt->containsScreenPoint(screenPoint, size)) continue;
        Rect area;
        // A button scrolled out of its masked list still has a rect there, but must not take
        // presses outside the visible area.
        if (maskedArea(*obj, size, area) && !area.contains(screenPoint)) continue;
        // No early exit: later targets are drawn on top and replace this one. On an object with
        // both, a usable button wins over the blocker.
        top = takesButton ? static_cast<const Component*>(button) : blocker;
    }
    // The cast gives null both when nothing was hit and when a blocker is on top, so a blocker
    // swallows the press.
    return const_cast<Button*>(dynamic_cast<const Button*>(top));
}

void UiSystem::press(Button* button, int finger, Vec2 at) {
    if (!button) return;
    // In a list that scrolls, a press may turn out to be the start of a drag: it counts when it lifts.
    if (button->gameObject().getComponentInParent<ScrollRect>()) {
        // Held as a Ref, not a raw pointer, because the tap may settle many frames later;
        // settlePendingTaps checks it before clicking.
        pending_.push_back({Ref<Button>(button), finger, at});
        return;
    }
    button->click();
}

void UiSystem::settlePendingTaps() {
    Input& input = scene_->app().input();
    for (auto it = pending_.begin(); it != pending_.end();) {
        // gone stays true when the finger is no longer among the touches, which drops the tap
        // without a click. The mouse clears it, as it cannot disappear that way.
        bool ended = false, moved = false, gone = true;
        Vec2 at = it->at;
        if (it->finger >= 0) {
            for (const Touch& t : input.touches()) {
                if (t.fingerId != it->finger) continue;
                gone = false;
                at = t.position;
                ended = t.phase == TouchPhase::Ended;
                // A cancelled touch is dropped the same way as one that moved too far.
                if (t.phase == TouchPhase::Cancelled) moved = true;
            }
        } else {
            gone = false;
            at = input.mousePosition();
            // Also ends when the button is simply not held any more, so a missed release does not
            // leave the tap waiting.
            ended = input.getMouseButtonUp(0) || !input.getMouseButton(0);
        }
        // Measured from where the press began, on either axis: 11 pixels is still a tap, 12 is
        // not. The limit is shared with ScrollRect, so a press that starts a drag there does not
        // click here.
        if (std::abs(at.y - it->at.y) >= ScrollRect::kDragThreshold ||
            std::abs(at.x - it->at.x) >= ScrollRect::kDragThreshold)
            moved = true;
        if (moved || gone) {
            it = pending_.erase(it);
            continue;
        }
        if (ended) {
            Button* b = it->button.get();
            it = pending_.erase(it);
            // The button must still be the topmost one under the lifted finger; a window opened
            // over it in the meantime stops the click.
            if (b && buttonAt(at) == b) b->click();
            continue;
        }
        ++it;
    }
}

void UiSystem::frameBegin(float) {
    Input& input = scene_->app().input();
    // Runs before new presses are queued, so a tap is first examined in the frame after it began.
    settlePendingTaps();
    std::vector<std::pair<int, Vec2>> presses;
    std::vector<Vec2> held;
    for (const Touch& t : input.touches()) {
        if (t.phase == TouchPhase::Began) presses.emplace_back(t.fingerId, t.position);
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) held.push_back(t.position);
    }
    if (input.getMouseButtonDown(0)) presses.emplace_back(-1, input.mousePosition());
    if (input.getMouseButton(0)) held.push_back(input.mousePosition());
    for (const auto& [finger, p] : presses) {
        // Look the button up again for every press: a click may have changed what is shown.
        press(buttonAt(p), finger, p);
    }

    // After the clicks, which may have hidden windows; hidden buttons lose the pressed look too.
    std::vector<Button*> heldButtons;
    for (Vec2 p : held)
        if (Button* b = buttonAt(p)) heldButtons.push_back(b);
    // Goes through all buttons, not just the held ones, so those let go since the last frame are
    // reset.
    for (Button* b : Members<Button>::of(*scene_).all())
        b->setPressed(std::find(heldButtons.begin(), heldButtons.end(), b) != heldButtons.end());
}

}  // namespace engine
