#pragma once
#include "engine/core/component.h"

namespace engine {

// Catches every tap on its object's rect: a button drawn before it (under it) is not reached there. A
// full-screen one makes its window modal.
class ModalBlocker : public Component {};

}  // namespace engine
