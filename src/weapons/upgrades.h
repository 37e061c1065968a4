#pragma once
#include <vector>

#include "engine/core/component.h"

// A weapon's upgrade tables, on the weapon's own object. Element i is the value at upgrade level i + 1; the
// number of levels is the length of `damage`, and `magazineCapacity` is at least as long.
class Upgrades : public engine::Component {
public:
    std::vector<int> damage;
    std::vector<int> magazineCapacity;

    int levelCount() const { return static_cast<int>(damage.size()); }
};
