#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Text;
}
class Weapon;

// The player's weapon set: every Weapon below this object, which one is current (the shop's "WeaponIndex"),
// its trigger, reloads and magazines, and the two ammunition labels of the head-up display.
class WeaponController : public engine::Component {
public:
    // Set when the scene is built.
    engine::Ref<engine::Text> magazineText;
    engine::Ref<engine::Text> bulletText;

    // Working state.
    std::vector<engine::Ref<Weapon>> weapons;  // hierarchy order: position = weaponID = shop itemID
    int weaponIndex = 0;
    int lastWeaponIndex = 0;

    // Collects the weapons below (they must exist by then) and shows them all, so each one sets itself up.
    void created() override;

    // Makes the saved weapon ("WeaponIndex") current and draws it, even when it did not change. A saved
    // index outside the list draws the first weapon; the saved value is left as it is.
    void OnGameStarted();
    void resetWeapons();
    // Holds the current weapon's trigger while the game runs.
    void fire();
    void stopFire();
    void reload();
    void nextWeapon();
    void previousWeapon();
    // One more spare magazine (up to the weapon's maximum) and the pickup sound either way.
    void addMagazine();
    int getMagazineCount() const;
    bool canAddMagazine() const;
    int getBulletCount() const;
    // Writes both ammunition labels as plain numbers.
    void updateBulletText();
    void updateMagazineText();

    Weapon* currentWeapon() const;
    // The trigger as the player holds it through this controller.
    bool firing() const { return firing_; }
    int gameStarts() const { return gameStarts_; }

private:
    void initWeapons();
    void activateWeapon(int index);
    int weaponCount() const { return static_cast<int>(weapons.size()); }

    bool firing_ = false;
    int gameStarts_ = 0;
};
