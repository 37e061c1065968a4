#pragma once
#include "engine/core/component.h"

namespace engine {

// Catches every tap on its object's rect: a button drawn before it (under it) is not reached there. A
// full-screen one makes its window modal.
class ModalBlocker : public Component {
public:
    // Enabled blockers are the UI system's members, as buttons are.
    void enabled() override;
    void disabled() override;
};

}  // namespace engine
