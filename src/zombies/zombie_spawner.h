#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/component.h"

// Makes a level's extra zombies while the game runs; its total counts toward the level's kills.
class ZombieSpawner : public engine::Component {
public:
    bool autoSpawn = false;
    int totalZombies = 0;
    nlohmann::json settings;  // the level's spawner settings as written

    int getSpawnedZombies() const { return spawnedZombies_; }

private:
    int spawnedZombies_ = 0;
};
