#pragma once
#include "engine/core/component.h"

// A health drop; the player takes `amount` on touching it (tag "PickupHealth").
class PickupHealth : public engine::Component {
public:
    int amount = 25;
};
