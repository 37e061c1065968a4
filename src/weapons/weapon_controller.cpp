/*
 * Passes the player's trigger, reload and magazine actions on to one current weapon, taken from a
 * list gathered below this object, and mirrors its ammunition in two labels. created() fills the
 * list, so it has to run before OnGameStarted() picks the saved index from it. weaponIndex is the
 * choice and lastWeaponIndex the weapon last drawn. Forwarded actions go through currentWeapon(),
 * which gives null for an index outside the list, so they then reach no weapon.
 */
#include "weapons/weapon_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"
#include "sound/sound_manager.h"
#include "weapons/weapon.h"

void WeaponController::created() { initWeapons(); }

void WeaponController::initWeapons() {
    weapons.clear();
    for (Weapon* w : gameObject().getComponentsInChildren<Weapon>(true)) weapons.emplace_back(w);
    for (auto& w : weapons) w->gameObject().setActive(true);
}

Weapon* WeaponController::currentWeapon() const {
    if (weaponIndex < 0 || weaponIndex >= weaponCount()) return nullptr;
    return weapons[static_cast<size_t>(weaponIndex)].get();
}

void WeaponController::OnGameStarted() {
    ++gameStarts_;
    weaponIndex = app().prefs().getInt(prefs_keys::WeaponIndex, prefs_keys::WeaponIndexDefault);
    if (weaponCount() > 0 && (weaponIndex < 0 || weaponIndex >= weaponCount())) {
        engine::log::error("WeaponIndex " + std::to_string(weaponIndex) + " is not one of the " +
                           std::to_string(weaponCount()) + " weapons; drawing the first weapon");
        weaponIndex = 0;
    }
    // No list position equals -1, so activateWeapon() cannot take its early return and the weapon
    // is drawn again even if it was already current.
    lastWeaponIndex = -1;
    activateWeapon(weaponIndex);
}

void WeaponController::resetWeapons() {
    for (auto& w : weapons)
        if (Weapon* weapon = w.get()) weapon->resetWeapon();
    OnGameStarted();
}

// Works in list order, so going from weapon 2 to weapon 0 activates 0 before 2 is deactivated.
// lastWeaponIndex changes only when the wanted weapon still exists; otherwise a later call with
// the same index tries again.
void WeaponController::activateWeapon(int index) {
    if (index == lastWeaponIndex) return;
    for (int i = 0; i < weaponCount(); ++i) {
        Weapon* w = weapons[static_cast<size_t>(i)].get();
        if (!w) continue;
        if (i == index) {
            w->activate();
            lastWeaponIndex = index;
        } else {
            w->deactivate();
        }
    }
    updateMagazineText();
}

void WeaponController::fire() {
    if (!GameController::ins || !GameController::ins->isGameRunning()) return;
    firing_ = true;
    if (Weapon* w = currentWeapon()) w->fire();
}

// Unlike fire(), this does not ask whether the game is running, so a trigger released after play
// has stopped is still let go.
void WeaponController::stopFire() {
    firing_ = false;
    if (Weapon* w = currentWeapon()) w->stopFire();
}

void WeaponController::reload() {
    if (Weapon* w = currentWeapon()) w->reload();
}

void WeaponController::nextWeapon() {
    if (weaponCount() == 0) return;
    weaponIndex += 1;
    if (weaponIndex >= weaponCount()) weaponIndex = 0;
    activateWeapon(weaponIndex);
}

void WeaponController::previousWeapon() {
    // With an empty list the upper bound below would be -1, under the lower bound 0, which
    // std::clamp does not allow.
    if (weaponCount() == 0) return;
    // Stops at the first weapon instead of wrapping as nextWeapon() does; at 0 the index stays 0
    // and activateWeapon() returns early.
    weaponIndex = std::clamp(weaponIndex - 1, 0, weaponCount() - 1);
    activateWeapon(weaponIndex);
}

void WeaponController::addMagazine() {
    if (Weapon* w = currentWeapon()) w->addMagazine();
    updateMagazineText();
    if (SoundManager* sounds = SoundManager::ins) sounds->playSound(sounds->pickupMagazineSound, 1.0f);
}

int WeaponController::getMagazineCount() const {
    Weapon* w = currentWeapon();
    return w ? w->getMagazineCount() : 0;
}

bool WeaponController::canAddMagazine() const {
    Weapon* w = currentWeapon();
    return w && w->canAddMagazine();
}

int WeaponController::getBulletCount() const {
    Weapon* w = currentWeapon();
    return w ? w->getBulletCount() : 0;
}

void WeaponController::updateBulletText() {
    if (engine::Text* t = bulletText.get()) t->setText(std::to_string(getBulletCount()));
    // A loaded magazine changes both numbers.
    updateMagazineText();
}

void WeaponController::updateMagazineText() {
    if (engine::Text* t = magazineText.get()) t->setText(std::to_string(getMagazineCount()));
}
