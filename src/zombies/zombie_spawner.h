#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"
#include "zombies/zombie_spawner_settings.h"

namespace engine {
class GameObject;
class Terrain;
}  // namespace engine
class Zombie_AI;

// Makes a level's extra zombies while the game runs; its total counts toward the level's kills. Wave mode
// puts one zombie on every spawn point each `spawnDelay`; single mode makes one at a time ahead of the
// player and ends the level 10 s after the last.
class ZombieSpawner : public engine::Component, public ZombieSpawnerSettings {
public:
    std::vector<engine::Template> ZombieTemplates;
    std::vector<engine::Ref<engine::GameObject>> spawnPoints;
    engine::Ref<engine::Terrain> terrain;  // the level's ground, handed to every new zombie

    void started() override;
    void physicsTick(float h) override;

    int getSpawnedZombies() const { return spawnedZombies_; }

private:
    engine::Sequence waveSequence();
    void spawnZombie();
    Zombie_AI* make(engine::Vec3 position, engine::Quat rotation);
    void triggerLevelEnd();

    double nextSpawnTime_ = 0.0;
    int spawnedZombies_ = 0;
    engine::Ref<engine::GameObject> player_;
    engine::Ref<engine::GameObject> levelSpawnPoint_;
    bool levelEndTriggered_ = false;
};
