// One placed zombie of level 1 against a rider held still: waiting for play, pursuit range, melee.
#include <gtest/gtest.h>

#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "scenes/scenes.h"
#include "support/game_run.h"
#include "zombies/zombie_ai.h"

namespace {

class ZombieBehaviourTest : public ::testing::Test {
protected:
    testing_support::GameRun game{5};
    engine::App* app = game.app.get();
    Zombie_AI* zombie = nullptr;
    FirstPersonController* player = nullptr;

    void SetUp() override {
        game.load();
        GameController& gc = *GameController::ins;
        player = gc.player.get();
        player->stopWalking();
        player->health = 1000000;  // outlasts any number of blows
        // Keep one zombie; the others stand down.
        zombie = gc.zombies.front().get();
        for (auto& z : gc.zombies)
            if (z.get() != zombie) z->gameObject().setActive(false);
    }
    void runFor(double s) { game.runFor(s); }
    void placeAhead(float distance) {
        engine::Vec3 p = player->transform().position();
        zombie->transform().setPosition({p.x, 0.0f, p.z + distance});
    }
    float distance() const { return glm::length(zombie->transform().position() - player->transform().position()); }
};

TEST_F(ZombieBehaviourTest, WaitsWhileTheGameIsNotRunningThenSetsOffSoonAfter) {
    zombie->triggerDistance = 0.0f;  // the level's own pursuit range is another test's
    placeAhead(30.0f);
    GameController::ins->gameState = GameController::START_UP;
    runFor(2.0);
    EXPECT_NEAR(distance(), 30.0f, 0.05f);
    GameController::ins->gameState = GameController::RUNNING;
    runFor(0.05);
    EXPECT_NEAR(distance(), 30.0f, 0.05f);  // the start delay is at least 0.1 s
    runFor(1.0);
    EXPECT_LT(distance(), 29.5f);
}

TEST_F(ZombieBehaviourTest, TriggerDistanceKeepsAFarZombieIdle) {
    struct Case {
        float triggerDistance, at;
        bool moves;
    };
    for (Case c : {Case{70.0f, 90.0f, false}, Case{70.0f, 50.0f, true}, Case{0.0f, 90.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.triggerDistance) + " at " + std::to_string(c.at));
        zombie->triggerDistance = c.triggerDistance;
        placeAhead(c.at);
        runFor(1.5);
        EXPECT_EQ(distance() < c.at - 0.5f, c.moves);
    }
}

TEST_F(ZombieBehaviourTest, AStandingRiderIsStruckEveryThreeSecondsByAZombieHoldingOutsideItsReach) {
    zombie->attackPower = 2;
    runFor(0.5);
    // The body rides a capsule's half-height above the ground: the 3-D reach meets the zombie's level
    // step-in from outside the too-close line, so the zombie holds there and keeps swinging.
    const float rest = player->transform().position().y;
    EXPECT_GT(rest, 1.0f);
    EXPECT_LT(rest, 1.4f);
    // Behind the rider, out of the gun's sight.
    placeAhead(-(zombie->attackDistance - 0.1f));
    std::vector<double> blowTimes;
    std::vector<int> damages;
    int last = player->health;
    float nearest = 1e9f, farthest = 0.0f;
    engine::Ref<Zombie_AI> alive = zombie;
    for (int i = 0; i < 60 * 13; ++i) {
        app->frame(1.0f / 60.0f);
        ASSERT_TRUE(alive && !zombie->isDead()) << "killed by the too-close rule after " << blowTimes.size() << " blows";
        if (player->health != last) {
            blowTimes.push_back(app->time().time);
            damages.push_back(last - player->health);
            last = player->health;
        }
        if (!blowTimes.empty()) {
            nearest = std::min(nearest, distance());
            farthest = std::max(farthest, distance());
        }
    }
    ASSERT_GE(blowTimes.size(), 4u);
    for (size_t i = 1; i < blowTimes.size(); ++i) EXPECT_NEAR(blowTimes[i] - blowTimes[i - 1], 3.0, 0.02);
    for (int d : damages) {
        EXPECT_GE(d, 2);
        EXPECT_LE(d, 8);
    }
    EXPECT_GT(nearest, zombie->attackDistance - 0.2f);
    EXPECT_LT(farthest, zombie->attackDistance - 0.15f);
}

TEST_F(ZombieBehaviourTest, ARiderAdvancingOnAnAttackingZombieKillsItAtTheNextStep) {
    runFor(0.5);
    placeAhead(-(zombie->attackDistance - 0.1f));
    const int struck = player->health;
    for (int i = 0; i < 60 && player->health == struck; ++i) app->frame(1.0f / 60.0f);
    ASSERT_LT(player->health, struck) << "the zombie is attacking";
    const int before = GameController::ins->stats.killsByContact;
    // Backing the horse a walk's step per frame toward it.
    for (int i = 0; i < 3 && !zombie->isDead(); ++i) {
        player->transform().setPosition(player->transform().position() + engine::Vec3(0.0f, 0.0f, -0.05f));
        app->frame(1.0f / 60.0f);
    }
    EXPECT_TRUE(zombie->isDead());
    EXPECT_EQ(GameController::ins->stats.killsByContact, before + 1);
}

TEST_F(ZombieBehaviourTest, ARiderTooCloseKillsTheZombieAndItCounts) {
    placeAhead(-(zombie->attackDistance - 1.0f));  // behind, so the gun plays no part
    const int before = GameController::ins->zombiesKilled;
    runFor(3.0);
    EXPECT_TRUE(zombie->isDead());
    EXPECT_EQ(GameController::ins->zombiesKilled, before + 1);
}

}  // namespace
