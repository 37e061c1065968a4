// Health, loot, pickups by trigger and death, in the real "Game" scene with one small level.
#include <gtest/gtest.h>

#include "content/game_content.h"
#include "effects/pickup_health.h"
#include "effects/pickup_magazine.h"
#include "effects/pickup_money.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "player/horse.h"
#include "player/screen_damage.h"
#include "scenes/scenes.h"
#include "support/game_run.h"
#include "weapons/weapon_controller.h"
#include "zombies/zombie_ai.h"
#include "zombies/zombie_trigger.h"

namespace {

// Each test loads the real scene, then mostly skips physics by calling the player's own entry
// points, such as damage and triggerEntered, with state set by hand. Results are read back from
// the player, the GameController and the HUD texts. SetUp must load the scene before it reads
// GameController::ins, because gc and player point into that scene. Delayed outcomes are reached
// by advancing game time with runFor or app->frame, so waits are chosen to fall before or after a
// known delay.
class PlayerHealthTest : public ::testing::Test {
protected:
    testing_support::GameRun game{3};
    // Initialised from game, so it has to stay declared after it.
    engine::App* app = game.app.get();
    FirstPersonController* player = nullptr;
    GameController* gc = nullptr;

    void SetUp() override {
        game.load();
        gc = GameController::ins;
        // A fatal assertion leaves SetUp before gc is dereferenced, and the test body is then
        // skipped.
        ASSERT_NE(gc, nullptr);
        player = gc->player.get();
    }
    void runFor(double s) { game.runFor(s); }
    engine::Scene& scene() { return *app->activeScene(); }
    std::string healthLabel() { return scene().findPath("HUD/HealthText")->getComponent<engine::Text>()->text(); }
    engine::GameObject& overlay() { return player->screenDamage->gameObject(); }

    // A drop volume with its tag, as the player's body would touch it.
    engine::Collider& drop(const std::string& tag) {
        engine::GameObject& o = scene().createObject(tag);
        // The tag is also the object's name, so a test can later look for a leftover drop with
        // findObject.
        o.setTag(tag);
        auto& c = o.addComponent<engine::SphereCollider>();
        c.setTrigger(true);
        return c;
    }
};

TEST_F(PlayerHealthTest, FatalHitThenASecondHitDuringTheFall) {
    player->health = 20;
    // 20 - 30 would give -10; health and its label stop at 0.
    player->damage(30);
    EXPECT_EQ(player->health, 0);
    EXPECT_EQ(healthLabel(), "0");
    EXPECT_TRUE(overlay().activeSelf());
    EXPECT_TRUE(player->bDead);
    EXPECT_TRUE(player->dieAnimation);
    EXPECT_EQ(player->getHorse()->gameObject().layer(), 0);
    EXPECT_FALSE(player->weaponController->gameObject().activeSelf());

    // Puts the second hit well inside the two-second fall.
    runFor(0.1);
    player->damage(30);  // only the overlay reacts
    EXPECT_EQ(player->health, 0);
    EXPECT_EQ(gc->gameState, GameController::RUNNING);
    EXPECT_FLOAT_EQ(player->screenDamage->image->alpha(), 1.0f);

    // The fall, 2 s, then the failure animation and 2 s later the window.
    runFor(8.0);
    EXPECT_EQ(gc->gameState, GameController::LEVEL_FAILED);
}

TEST_F(PlayerHealthTest, DyingInTheSaddleLowersTheViewOverSeveralFramesToTheGround) {
    runFor(0.5);
    const float saddle = player->transform().position().y;  // the route's ground is at 0
    // The start must be clearly above the final band of 0.9 to 1.0, or there would be no descent
    // to count.
    ASSERT_GT(saddle, 1.1f);
    player->damage(100);
    int lowering = 0;
    float last = saddle;
    for (int i = 0; i < 60; ++i) {
        app->frame(1.0f / 60.0f);
        const float y = player->transform().position().y;
        // The small margin keeps float noise from counting as lowering.
        if (y < last - 1e-4f) ++lowering;
        last = y;
    }
    // A snap to the ground would count as one lowering frame; at least 8 of the 60 frames must go
    // down.
    EXPECT_GE(lowering, 8);
    EXPECT_LE(last, 1.0f + 1e-4f);
    EXPECT_GT(last, 0.9f);
    runFor(4.0);
    EXPECT_EQ(gc->gameState, GameController::LEVEL_FAILED);
}

TEST_F(PlayerHealthTest, AlreadyOnTheGroundTheLevelFailsTwoSecondsLater) {
    // Resting point is 0.5 above the ground, so a body within a unit of it eases one step only.
    player->stopWalking();
    player->transform().setPosition({0.0f, 0.9f, player->transform().position().z});
    player->damage(100);
    // 1.9 s and then 2.2 s in total bracket the two-second delay from both sides.
    runFor(1.9);
    // Less-than relies on the order of the enumerators: any state listed before the failure
    // animation passes.
    EXPECT_LT(gc->gameState, GameController::LEVEL_FAILED_ANIMATION);
    runFor(0.3);
    EXPECT_EQ(gc->gameState, GameController::LEVEL_FAILED_ANIMATION);
}

TEST_F(PlayerHealthTest, AFallenRiderNeverCompletesTheLevel) {
    player->damage(100);
    // The zombies that go on dying around the body, a level-end volume, the spawner's end: none wins.
    for (auto& z : std::vector(gc->zombies)) z->takeHit(z->transform().position(), 100000);
    // The kill count is full, yet the state checked below must still be RUNNING.
    EXPECT_EQ(gc->zombiesKilled, gc->totalZombies);
    // The same call completes the level for a living player in the loot test; after death it must
    // change nothing.
    gc->OnLevelCompletedAnimation();
    EXPECT_EQ(gc->gameState, GameController::RUNNING);
    runFor(6.0);
    EXPECT_EQ(gc->gameState, GameController::LEVEL_FAILED);
    EXPECT_EQ(scene().findPath("LevelEndWindow/Title")->getComponent<engine::Text>()->text(), "LEVEL FAILED");
}

TEST_F(PlayerHealthTest, LootShownAtTheEndIsTheLootBankedAndLaterMoneyIsRefused) {
    // Every call makes a new drop and hands it to the player directly, so the result does not
    // depend on a physics contact.
    auto give = [&](int amount) {
        auto& money = drop("PickupMoney");
        money.gameObject().transform().setPosition({50.0f, -20.0f, 0.0f});  // touched once, by this call
        money.gameObject().addComponent<PickupMoney>().amount = amount;
        player->triggerEntered(money);
    };
    give(120);
    gc->OnLevelCompletedAnimation();
    // One second lands inside the completion animation; the further 1.5 s below lead past its end
    // to the window.
    runFor(1.0);
    give(80);  // during the completion animation: still this level's loot
    runFor(1.5);
    ASSERT_EQ(gc->gameState, GameController::LEVEL_COMPLETED);
    give(300);  // under the end window: left where it falls
    // 120 + 80 = 200; had the last drop counted, it would be 500. The saved total, the stats and
    // the window text must agree with this figure.
    EXPECT_EQ(gc->lootedMoney, 200);
    EXPECT_EQ(app->prefs().getInt("Money", 0), 200);
    EXPECT_EQ(gc->stats.lootBanked, 200);
    EXPECT_EQ(scene().findPath("LevelEndWindow/LootBar/LootedMoneyText")->getComponent<engine::Text>()->text(), "200");
}

TEST_F(PlayerHealthTest, PickupsByTag) {
    player->health = 80;
    auto& health = drop("PickupHealth");
    health.gameObject().addComponent<PickupHealth>().amount = 50;
    player->triggerEntered(health);
    // 80 + 50 = 130 is capped at 100.
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(healthLabel(), "100");

    // Two separate drops show that loot adds up, 25 + 40 = 65, instead of being replaced.
    for (int amount : {25, 40}) {
        auto& money = drop("PickupMoney");
        money.gameObject().addComponent<PickupMoney>().amount = amount;
        player->triggerEntered(money);
    }
    EXPECT_EQ(player->getLootedMoney(), 65);
    EXPECT_EQ(gc->lootedMoney, 65);

    // The message is raised first so that the magazine has something to hide.
    gc->showOutOfAmmoMessage();
    const int magazines = player->getMagazineCount();
    auto& mag = drop("PickupMagazine");
    mag.gameObject().addComponent<PickupMagazine>();
    player->triggerEntered(mag);
    EXPECT_FALSE(gc->outOfAmmoMessage->activeSelf());
    // An equal count passes too; only a loss of magazines is ruled out.
    EXPECT_GE(player->getMagazineCount(), magazines);

    // Removal is checked after a frame has run. The two money drops share a name, so a null lookup
    // means both are gone.
    app->frame(1.0f / 60.0f);
    for (const char* tag : {"PickupHealth", "PickupMoney", "PickupMagazine"})
        EXPECT_EQ(scene().findObject(tag), nullptr) << tag << " should be gone";
}

TEST_F(PlayerHealthTest, RidingIntoAMoneyDropCollectsIt) {
    auto& money = drop("PickupMoney");
    money.gameObject().addComponent<PickupMoney>().amount = 30;
    // Kinematic, so gravity does not pull the drop away from where it is placed.
    money.gameObject().addComponent<engine::RigidBody>().setKinematic(true);
    money.gameObject().transform().setPosition(player->transform().position() + engine::Vec3(0.0f, 1.0f, 0.0f));
    // No direct triggerEntered call here: the contact has to come from the running game.
    runFor(0.2);
    EXPECT_EQ(gc->lootedMoney, 30);
}

TEST_F(PlayerHealthTest, TriggersWakeOnceAndLevelEndIsIgnoredWhileFailing) {
    auto& wake = drop("ZombieTrigger");
    auto& trigger = wake.gameObject().addComponent<ZombieTrigger>();
    player->triggerEntered(wake);
    EXPECT_TRUE(trigger.activated());
    player->triggerEntered(wake);  // a second touch in the same frame changes nothing
    app->frame(1.0f / 60.0f);
    EXPECT_EQ(scene().findObject("ZombieTrigger"), nullptr);  // it removes itself

    // The failure state is entered first, so the level-end volume meets a level that is already
    // lost.
    gc->OnLevelFailedAnimation();
    auto& end = drop("LevelEndTrigger");
    player->triggerEntered(end);
    EXPECT_EQ(gc->gameState, GameController::LEVEL_FAILED_ANIMATION);
    app->frame(1.0f / 60.0f);
    EXPECT_NE(scene().findObject("LevelEndTrigger"), nullptr);  // the end volume is not destroyed
}

TEST_F(PlayerHealthTest, ResetRestoresHealthAndLootFromTheSave) {
    // Health is 60 and loot 70 before the reset, so the 100 and 0 below can only come from
    // resetPlayer.
    player->damage(40);
    player->addMoney(70);
    player->resetPlayer();
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(player->getLootedMoney(), 0);
    EXPECT_TRUE(player->firstRun);
}

}  // namespace
