#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"

namespace engine {

UiSystem* UiSystem::of(Scene& scene) {
    if (UiSystem* s = scene.system<UiSystem>()) return s;
    return &scene.addSystem(std::make_unique<UiSystem>(scene));
}

std::vector<Button*> UiSystem::shownButtons() const {
    std::vector<Button*> out;
    for (Button* b : scene_->findComponents<Button>())
        if (b->isActiveAndEnabled() && b->interactable()) out.push_back(b);
    return out;
}

Button* UiSystem::buttonAt(Vec2 screenPoint) const {
    Input& input = scene_->app().input();
    const Vec2 screen{static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
    Button* hit = nullptr;
    for (Button* b : shownButtons()) {
        auto* rt = b->gameObject().getComponent<RectTransform>();
        if (rt && rt->containsScreenPoint(screenPoint, screen)) hit = b;
    }
    return hit;
}

void UiSystem::frameBegin(float) {
    Input& input = scene_->app().input();
    std::vector<Vec2> presses;
    std::vector<Vec2> held;
    for (const Touch& t : input.touches()) {
        if (t.phase == TouchPhase::Began) presses.push_back(t.position);
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) held.push_back(t.position);
    }
    if (input.getMouseButtonDown(0)) presses.push_back(input.mousePosition());
    if (input.getMouseButton(0)) held.push_back(input.mousePosition());
    for (Vec2 p : presses) {
        // Look the button up again for every press: a click may have changed what is shown.
        if (Button* b = buttonAt(p)) b->click();
    }

    // After the clicks, which may have hidden windows; hidden buttons lose the pressed look too.
    std::vector<Button*> heldButtons;
    for (Vec2 p : held)
        if (Button* b = buttonAt(p)) heldButtons.push_back(b);
    for (Button* b : scene_->findComponents<Button>(true))
        b->setPressed(std::find(heldButtons.begin(), heldButtons.end(), b) != heldButtons.end());
}

}  // namespace engine
