#pragma once
#include "engine/core/component.h"

// The projectile a gun fires: its first fast contact hands the gun's damage to the zombie it struck.
class Bullet : public engine::Component {
public:
    // Set by the firing weapon to its own damage.
    int damage = 20;

    void collided(const engine::Collision& collision) override;

private:
    bool spent_ = false;
};
