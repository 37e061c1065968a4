#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"

namespace engine {
class GameObject;
}
class Zombie_AI;

// Makes a level's extra zombies while the game runs; its total counts toward the level's kills. Wave mode
// puts one zombie on every spawn point each `spawnDelay`; single mode makes one at a time ahead of the
// player and ends the level 10 s after the last.
class ZombieSpawner : public engine::Component {
public:
    std::vector<engine::Template> ZombieTemplates;
    std::vector<engine::GameObject*> spawnPoints;  // empty: the children named "SpawnPoint_N"
    bool autoSpawn = false;
    bool forceIdle = false;
    bool forceWalk = false;
    bool forceRun = false;
    bool forceCrawl = false;
    bool randomizeMove = false;
    int health = 100;
    int attackPower = 1;
    float spawnDistance = 70.0f;
    float triggerDistance = 70.0f;
    int totalZombies = 0;
    float spawnStart = 3.0f;
    float spawnDelay = 0.5f;
    nlohmann::json settings;  // the level's spawner settings as written; read at first enable

    void started() override;
    void physicsTick(float h) override;

    int getSpawnedZombies() const { return spawnedZombies_; }
    // Applies the level's settings over the fields; unknown keys are left alone.
    void applySettings();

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
