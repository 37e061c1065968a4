#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// A pressable element. Listeners run in the order they were added; a click on a button that is not
// interactable, disabled or not active in the hierarchy does nothing.
class Button : public Component {
public:
    using Listener = std::function<void()>;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    // An empty function is refused with a logged error.
    void addClickListener(Listener fn);
    // Listeners of a click already under way still run.
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // What a tap on the button does; scripts and tests call it directly. True when the click was taken.
    bool click();

    // Whether the pointer is held on it right now; the drawing side shows the pressed look from this.
    bool pressed() const { return pressed_; }
    void setPressed(bool on) { pressed_ = on; }

    // Enabled buttons are the UI system's members; a hidden button loses the pressed look.
    void enabled() override;
    void disabled() override;

private:
    // Shared so a click can run a snapshot without copying the functions: a listener keeping its own
    // state (a mutable lambda) must see the same state on every click.
    std::vector<std::shared_ptr<Listener>> listeners_;
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace engine
