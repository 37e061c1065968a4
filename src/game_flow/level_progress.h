#pragma once
#include "engine/core/component.h"

// The window between levels: level row, balance and the hints about affordable upgrades and items.
class LevelProgress : public engine::Component {
public:
    void resetWeaponsButton();
    void showAvailableUpgrades();
    void showAvailableItems();
    int hintRefreshes() const { return hintRefreshes_; }

private:
    int hintRefreshes_ = 0;
};
