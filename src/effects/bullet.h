#pragma once
#include "engine/core/component.h"

// The projectile a gun fires: its first fast contact hands the gun's damage to the zombie it struck.
class Bullet : public engine::Component {
public:
    // A shot goes this long after its first fast contact; one that strikes nothing, this long after firing.
    static constexpr float kRemovalAfterContact = 0.1f;
    static constexpr float kLifetime = 3.0f;
    // A contact slower than this (units per second) is no strike.
    static constexpr float kMinStrikeSpeed = 1.0f;
    // The bullet's own speed just before a contact. Its body's velocity is read after the contact was
    // solved, when a head-on hit has already lost most of it.
    static float speedBeforeContact(const engine::Collision& c);

    // Set by the firing weapon to its own damage.
    int damage = 20;

    void collided(const engine::Collision& collision) override;

private:
    bool spent_ = false;
};
