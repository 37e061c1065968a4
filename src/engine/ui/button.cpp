#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/members.h"

namespace engine {

void Button::addClickListener(Listener fn) {
    if (!fn) {
        log::error("Button '" + gameObject().path() + "': ignored an empty click listener");
        return;
    }
    listeners_.push_back(std::make_shared<Listener>(std::move(fn)));
}

void Button::enabled() { Members<Button>::join(*this); }

void Button::disabled() {
    Members<Button>::leave(*this);
    pressed_ = false;
}

bool Button::click() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // A listener may add or remove listeners, or destroy this button's window; run over a snapshot.
    auto snapshot = listeners_;
    for (auto& fn : snapshot) (*fn)();
    return true;
}

}  // namespace engine
