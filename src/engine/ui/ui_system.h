#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace engine {

class Button;

// Turns taps and clicks into button presses: a touch that begins, or mouse button 0 going down, presses
// the topmost shown, interactable button under it (the last one in hierarchy order). Every frame it also
// marks the buttons under a held touch or held mouse button 0 as pressed().
class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene) : scene_(&scene) {}

    void frameBegin(float dt) override;

    // The button a press at this screen point would take, or null.
    Button* buttonAt(Vec2 screenPoint) const;
    // Every button the player can see and press, in hierarchy order.
    std::vector<Button*> shownButtons() const;
    static UiSystem* of(Scene& scene);

private:
    Scene* scene_;
};

}  // namespace engine
