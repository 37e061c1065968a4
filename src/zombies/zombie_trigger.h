#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

class Zombie_AI;

// A volume on the route that wakes a set of dormant placed zombies when the player rides into it.
class ZombieTrigger : public engine::Component {
public:
    float triggerLatency = 1.0f;
    std::vector<engine::Ref<Zombie_AI>> zombiesToTrigger;

    void enabled() override { activated_ = false; }
    void triggerZombies();
    bool activated() const { return activated_; }

private:
    bool activated_ = false;
};
