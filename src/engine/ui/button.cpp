#include "engine/ui/button.h"

#include "engine/core/game_object.h"

namespace engine {

void Button::addClickListener(Listener fn) {
    if (fn) listeners_.push_back(std::move(fn));
}

bool Button::click() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // A listener may remove listeners or destroy this button's window; run over a copy.
    auto copy = listeners_;
    for (auto& fn : copy) fn();
    return true;
}

}  // namespace engine
