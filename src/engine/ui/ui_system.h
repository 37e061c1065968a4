#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/handle.h"
#include "engine/core/scene.h"

namespace engine {

class Button;

// Turns taps and clicks into button presses: a touch that begins, or mouse button 0 going down, presses
// the topmost shown, interactable button under it (the last one in hierarchy order), unless a ModalBlocker
// drawn later covers the point or the point lies outside a RectMask above the button. A button inside a
// ScrollRect is pressed when the finger lifts instead, and not at all when the press became a drag. Every
// frame it also marks the buttons under a held touch or held mouse button 0 as pressed().
class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene) : scene_(&scene) {}

    void frameBegin(float dt) override;

    // The button a press at this screen point would take, or null.
    Button* buttonAt(Vec2 screenPoint) const;
    // Every button the player can see and press: shown, interactable, and reached by a tap at its centre.
    std::vector<Button*> shownButtons() const;
    // Whether a tap at the button's centre would press it (on a screen without area: whether it is shown
    // and interactable).
    bool reachable(const Button& button) const;
    static UiSystem* of(Scene& scene);

private:
    struct PendingTap {
        Ref<Button> button;
        int finger = -1;  // -1: the mouse
        Vec2 at{0.0f};
    };
    std::vector<Button*> activeButtons() const;
    // The objects a press can land on: those with an enabled Button or ModalBlocker, in hierarchy order.
    // Made from the members, again only once they or the hierarchy changed.
    const std::vector<const GameObject*>& pressTargets() const;
    Vec2 screen() const;
    void press(Button* button, int finger, Vec2 at);
    void settlePendingTaps();

    Scene* scene_;
    std::vector<PendingTap> pending_;
    mutable std::vector<const GameObject*> targets_;
    mutable uint64_t targetsButtons_ = ~uint64_t{0}, targetsBlockers_ = ~uint64_t{0}, targetsHierarchy_ = ~uint64_t{0};
};

}  // namespace engine
