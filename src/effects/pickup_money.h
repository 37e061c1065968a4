#pragma once
#include "engine/core/component.h"

// A money drop; the player loots `amount` on touching it (tag "PickupMoney").
class PickupMoney : public engine::Component {
public:
    int amount = 10;
};
