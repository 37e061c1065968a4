// Zombies in the real "Game" scene with the shipped levels: kills, drops and the spawner's totals.
#include <gtest/gtest.h>

#include "content/game_content.h"
#include "effects/pickup_money.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/physics/terrain.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "player/first_person_controller.h"
#include "scenes/scenes.h"
#include "support/game_run.h"
#include "zombies/zombie_ai.h"
#include "zombies/zombie_spawner.h"

namespace {

class ZombieFlowTest : public ::testing::Test {
protected:
    testing_support::GameRun game{11};
    engine::App* app = game.app.get();

    void start(int level) {
        game.load(level);
        game.press("LevelProgressWindow/StartButton");
        game.press("CutsceneWindow/CutscenePanel/ContinueButton");
        ASSERT_EQ(gc().gameState, GameController::RUNNING);
    }
    GameController& gc() { return *GameController::ins; }
    engine::Scene& scene() { return game.scene(); }
    void runFor(double s) { game.runFor(s); }
    // Runs until `done` or `limit` game seconds; returns the game time it took, or -1.
    template <class F>
    double runUntil(F done, double limit) {
        const double begin = app->time().time;
        while (app->time().time - begin < limit) {
            if (done()) return app->time().time - begin;
            app->frame(1.0f / 60.0f);
        }
        return -1.0;
    }
};

TEST_F(ZombieFlowTest, AKillCountsOnceDropsLootAndTheBodyGoes) {
    start(1);
    Zombie_AI* z = gc().zombies.front().get();
    engine::Ref<engine::GameObject> body = &z->gameObject();
    z->takeHit(z->transform().position() + engine::Vec3(0, 1, 0), 10000);
    z->takeHit(z->transform().position() + engine::Vec3(0, 1, 0), 10000);
    EXPECT_TRUE(z->isDead());
    EXPECT_EQ(gc().zombiesKilled, 1);
    EXPECT_FALSE(z->getComponent<engine::CharacterMover>()->collider().isEnabled());

    // Levels 1 and 2: every kill throws 100 towards the rider half a second later.
    runFor(0.6);
    auto drops = scene().findComponents<PickupMoney>();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->amount, 100);
    EXPECT_EQ(drops[0]->gameObject().tag(), "PickupMoney");
    runFor(2.6);
    EXPECT_FALSE(body);
}

TEST_F(ZombieFlowTest, WaveSpawnerAddsItsTotalWithoutChangingTheCount) {
    start(5);
    const int total = gc().totalZombies;
    auto* spawner = scene().findComponent<ZombieSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(total, 6 + spawner->totalZombies);
    // The wave starts when the ride comes near its points; carry the rider there.
    gc().player->transform().setPosition({0.0f, 0.5f, 120.0f});
    double took = runUntil([&] { return spawner->getSpawnedZombies() == spawner->totalZombies; }, 60.0);
    EXPECT_GE(took, 0.0) << "spawned " << spawner->getSpawnedZombies();
    EXPECT_EQ(gc().totalZombies, total);
    // Spawned ones walk the level's ground too.
    for (const auto& z : gc().zombies) {
        if (z) {
            EXPECT_EQ(z->terrain.get(), gc().getLevel()->getTerrain());
        }
    }
    runFor(1.0);
    EXPECT_EQ(spawner->getSpawnedZombies(), spawner->totalZombies);  // never more than its total
}

TEST_F(ZombieFlowTest, WavesWaitForPlayUnderTheStartWindowAndTheCutscene) {
    // Level 5 opens on the progress window; nothing spawns while the player looks at it.
    game.load(5);
    auto* spawner = scene().findComponent<ZombieSpawner>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_FALSE(spawner->autoSpawn);
    runFor(8.0);
    EXPECT_EQ(gc().gameState, GameController::START_UP);
    EXPECT_EQ(spawner->getSpawnedZombies(), 0);
    EXPECT_EQ(gc().zombiesKilled, 0);
    // Started, the first wave comes spawnStart later, not at once.
    game.press("LevelProgressWindow/StartButton");
    runFor(spawner->spawnStart * 0.5);
    EXPECT_EQ(spawner->getSpawnedZombies(), 0);
    runFor(spawner->spawnStart);
    EXPECT_GT(spawner->getSpawnedZombies(), 0);
    // A level that stops running holds the waves back.
    const int made = spawner->getSpawnedZombies();
    gc().gameState = GameController::CUTSCENE;
    runFor(spawner->spawnDelay * 3.0);
    EXPECT_EQ(spawner->getSpawnedZombies(), made);
}

TEST_F(ZombieFlowTest, MoneyThrownAtAMovingRiderLandsOnIt) {
    enum class Ride { Standing, Walking, Gliding, GlideAboutToStart };
    for (Ride ride : {Ride::Standing, Ride::Walking, Ride::Gliding, Ride::GlideAboutToStart}) {
        SCOPED_TRACE(static_cast<int>(ride));
        start(2);
        FirstPersonController& rider = *gc().player;
        rider.health = 1000000;
        // Zombies out of the way: only the thrower's drop matters.
        Zombie_AI* thrower = gc().zombies.back().get();
        for (auto& z : gc().zombies) z->gameObject().setActive(false);
        thrower->gameObject().setActive(true);
        thrower->forceIdle = true;
        thrower->transform().setPosition({30.0f, 0.0f, 0.0f});
        if (ride == Ride::Standing) rider.stopWalking();
        runFor(1.0);
        engine::GameObject* target = gc().getLevel()->getCurrentStepTarget();
        ASSERT_NE(target, nullptr);
        if (ride == Ride::Gliding) rider.startLevelStep(target);
        if (ride == Ride::GlideAboutToStart) gc().stepStartTime = app->time().time + 0.5;
        const int before = gc().lootedMoney;
        thrower->throwHMoney();
        for (int i = 0; i < 150; ++i) {
            if (ride == Ride::GlideAboutToStart && gc().stepStartTime >= 0.0 && app->time().time >= gc().stepStartTime)
                gc().startLevelStep();
            app->frame(1.0f / 60.0f);
        }
        EXPECT_EQ(gc().lootedMoney, before + 100);
    }
}

TEST_F(ZombieFlowTest, AutoSpawnerEndsTheLevelTenSecondsAfterItsLastZombie) {
    start(6);
    auto* spawner = scene().findComponent<ZombieSpawner>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_TRUE(spawner->autoSpawn);
    // Hold the rider short of the level's end volume, and tough enough to outlast the wave.
    gc().player->stopWalking();
    gc().player->health = 1000000;
    double took = runUntil([&] { return spawner->getSpawnedZombies() == spawner->totalZombies; }, 90.0);
    ASSERT_GE(took, 0.0) << "spawned " << spawner->getSpawnedZombies() << " state " << gc().gameState << " health "
                         << gc().player->health << " z " << gc().player->transform().position().z;
    ASSERT_EQ(gc().gameState, GameController::RUNNING);
    double ended = runUntil([&] { return gc().gameState != GameController::RUNNING; }, 12.0);
    EXPECT_GE(ended, 0.0);
    EXPECT_LE(ended, 10.2);
}

}  // namespace
