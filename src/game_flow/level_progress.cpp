#include "game_flow/level_progress.h"

#include "engine/core/game_object.h"

namespace {
// The weapons button's highlight, when the window has one.
engine::GameObject* blinkImage(engine::GameObject& window) { return window.find("WeaponsButton/BlinkImage"); }
}  // namespace

void LevelProgress::resetWeaponsButton() {
    if (engine::GameObject* blink = blinkImage(gameObject())) blink->setActive(false);
}

void LevelProgress::showAvailableUpgrades() { ++hintRefreshes_; }

void LevelProgress::showAvailableItems() { ++hintRefreshes_; }
