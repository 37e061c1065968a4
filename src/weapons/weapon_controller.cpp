#include "weapons/weapon_controller.h"

#include "engine/core/app.h"
#include "engine/prefs/prefs.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"

void WeaponController::OnGameStarted() {
    ++gameStarts_;
    weaponIndex = app().prefs().getInt(prefs_keys::WeaponIndex, prefs_keys::WeaponIndexDefault);
    lastWeaponIndex = -1;
    activateWeapon(weaponIndex);
}

void WeaponController::activateWeapon(int index) {
    if (index == lastWeaponIndex) return;
    lastWeaponIndex = index;
}

void WeaponController::fire() {
    if (GameController::ins && GameController::ins->isGameRunning()) firing_ = true;
}

void WeaponController::stopFire() { firing_ = false; }
