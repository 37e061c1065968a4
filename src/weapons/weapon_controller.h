#pragma once
#include "engine/core/component.h"

// The player's weapon set: which weapon is current, its trigger and its head-up display.
class WeaponController : public engine::Component {
public:
    int weaponIndex = 0;
    int lastWeaponIndex = 0;

    // Makes the saved weapon ("WeaponIndex") current and draws it.
    void OnGameStarted();
    void fire();
    void stopFire();
    bool firing() const { return firing_; }
    int gameStarts() const { return gameStarts_; }

private:
    void activateWeapon(int index);
    bool firing_ = false;
    int gameStarts_ = 0;
};
