/*
 * Creates zombies from randomly picked templates along one of two paths chosen by autoSpawn:
 * started() launches the waveSequence coroutine, or physicsTick makes single spawns when they fall
 * due. Both paths go through make(), which hands over the terrain and settings and registers the
 * zombie with the GameController, and both count in spawnedZombies_ up to totalZombies. Neither
 * spawns while the game is not running. Only the physicsTick path schedules the end of the level.
 */
#include "zombies/zombie_spawner.h"

#include <string>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "zombies/zombie_ai.h"

void ZombieSpawner::started() {
    spawnedZombies_ = 0;
    nextSpawnTime_ = scene().time().time + spawnStart;
    if (auto* fpc = scene().findComponent<FirstPersonController>()) player_ = engine::Ref<engine::GameObject>(&fpc->gameObject());
    if (engine::GameObject* level = gameObject().parent()) levelSpawnPoint_ = engine::Ref<engine::GameObject>(level->child("SpawnPoint"));
    levelEndTriggered_ = false;
    if (ZombieTemplates.empty()) engine::log::error("ZombieSpawner: no zombie templates; it makes no zombies");
    if (!autoSpawn) {
        if (spawnPoints.empty() && totalZombies > 0)
            engine::log::error("ZombieSpawner: wave mode without spawn points; zombies appear ahead of the player instead");
        startSequence(waveSequence());
    }
}

// Null means nothing was made, so callers must test the result before counting. An instance
// without a Zombie_AI is destroyed again.
Zombie_AI* ZombieSpawner::make(engine::Vec3 position, engine::Quat rotation) {
    if (ZombieTemplates.empty()) return nullptr;
    const auto& tmpl =
        ZombieTemplates[static_cast<size_t>(app().random().range(0, static_cast<int>(ZombieTemplates.size()) - 1))];
    engine::GameObject& obj = scene().instantiate(tmpl, position, rotation);
    Zombie_AI* ai = obj.getComponent<Zombie_AI>();
    if (!ai) {
        engine::log::error("ZombieSpawner: template \"" + tmpl.name + "\" has no Zombie_AI");
        scene().destroy(obj);
        return nullptr;
    }
    ai->terrain = terrain;
    ai->initFromSpawner(attackPower, health, forceIdle, forceWalk, forceRun, forceCrawl, triggerDistance, 0.0f,
                        randomizeMove);
    if (GameController::ins) GameController::ins->addSpawnedZombie(ai);
    return ai;
}

namespace {
bool gameRunning() { return GameController::ins && GameController::ins->isGameRunning(); }
}  // namespace

// Waves come only while the level is played: not under the start window or a cutscene, and not once the
// level has ended, so no zombie is made, ages or dies where the player cannot fight it.
engine::Sequence ZombieSpawner::waveSequence() {
    while (!gameRunning()) co_await engine::nextFrame();
    // This wait starts once the game runs, so time spent under the start window does not shorten
    // it.
    co_await engine::waitSeconds(spawnStart);
    spawnedZombies_ = 0;
    while (spawnedZombies_ < totalZombies) {
        while (!gameRunning()) co_await engine::nextFrame();
        if (spawnPoints.empty()) {
            spawnZombie();
            // With neither spawn points nor templates the count could never rise, so the sequence
            // ends instead of looping for good.
            if (spawnedZombies_ == 0 && ZombieTemplates.empty()) co_return;
        }
        for (const engine::Ref<engine::GameObject>& point : spawnPoints) {
            if (!point) continue;
            if (!make(point->transform().position(), point->transform().rotation())) co_return;
            // The total can cut a wave short: 5 zombies on 3 points come as a wave of 3, then one
            // of 2.
            if (++spawnedZombies_ >= totalZombies) break;
        }
        co_await engine::waitSeconds(spawnDelay);
    }
    co_await engine::nextFrame();
}

void ZombieSpawner::physicsTick(float) {
    if (!autoSpawn) return;
    if (!gameRunning()) return;
    if (spawnedZombies_ < totalZombies) {
        if (nextSpawnTime_ > scene().time().time) return;
        spawnZombie();
    } else if (!levelEndTriggered_) {
        // Set before the delayed call so that later ticks do not queue it again.
        levelEndTriggered_ = true;
        invoke(&ZombieSpawner::triggerLevelEnd, 10.0f, "triggerLevelEnd");
    }
}

void ZombieSpawner::spawnZombie() {
    engine::GameObject* p = player_.get();
    if (!p) return;
    const engine::Vec3 s = levelSpawnPoint_ ? levelSpawnPoint_->transform().position() : p->transform().position();
    const engine::Vec3 pp = p->transform().position();
    // x is spread 10 either way around the level's SpawnPoint, or around the player without one. z
    // scales with the player's heading: from z 100 with distance 70, facing +z gives 170, and a
    // forward.z of 0.5 gives 135.
    const engine::Vec3 pos{app().random().range(s.x - 10.0f, s.x + 10.0f), pp.y - 1.0f,
                           pp.z + p->transform().forward().z * spawnDistance};
    if (!make(pos, engine::kIdentityQuat)) return;
    spawnedZombies_ += 1;
    nextSpawnTime_ = scene().time().time + spawnDelay;
}

void ZombieSpawner::triggerLevelEnd() {
    if (GameController::ins) GameController::ins->OnLevelCompletedAnimation();
}
