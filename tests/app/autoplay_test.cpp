// The built-in player's eye: which zombie it takes, and where its shots go on one.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include <cmath>
#include <map>
#include "effects/bullet.h"
#include "engine/physics/physics_world.h"
#include "content/zombie_templates.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game_flow/game_controller.h"
#include "game_flow/level_stats.h"
#include "player/first_person_controller.h"
#include "support/game_run.h"
#include "zombies/zombie_ai.h"

namespace {

using app::AutoPlayer;

TEST(AutoPlayerTarget, TakesTheNearestInSightAndHoldsItUntilAnotherIsClearlyNearer) {
    const AutoPlayer::Habits habits;
    struct Case {
        const char* what;
        std::vector<AutoPlayer::Sighting> seen;
        int expected;
    };
    const Case cases[] = {
        {"nothing in sight", {}, -1},
        {"the nearest of those on screen", {{20.0f, true, false}, {12.0f, true, false}, {30.0f, true, false}}, 1},
        {"one off screen is not seen", {{20.0f, true, false}, {8.0f, false, false}}, 0},
        {"beyond sight", {{habits.sightRange + 1.0f, true, false}}, -1},
        {"the held one stays against a slightly nearer one", {{20.0f, true, true}, {17.0f, true, false}}, 0},
        {"the held one stays while it turns off screen", {{20.0f, false, true}, {17.0f, true, false}}, 0},
        {"a clearly nearer one takes the eye", {{20.0f, true, true}, {10.0f, true, false}}, 1},
        {"the held one is let go beyond sight", {{habits.sightRange + 1.0f, true, true}, {35.0f, true, false}}, 1},
        {"a nearer one in the line of fire takes the eye", {{14.0f, true, true}, {12.0f, true, false, true}}, 1},
        {"a farther one in the line of fire does not", {{14.0f, true, true}, {20.0f, true, false, true}}, 0},
        {"the held one under the view too", {{14.0f, true, true, true}, {12.0f, true, false, true}}, 1},
        {"with none held the nearest still wins", {{8.0f, true, false}, {12.0f, true, false, true}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoPlayer::chooseTarget(c.seen, habits), c.expected) << c.what;
}

// A level-1 rider held still on the road, alone with one zombie standing where it is put.
struct Standoff {
    testing_support::GameRun game{4};
    FirstPersonController* player = nullptr;
    Zombie_AI* zombie = nullptr;
    engine::Ref<engine::GameObject> ref;

    Standoff(float ahead, float aside, int health, const char* kind = "walker") {
        game.load(1);
        player = GameController::ins->player.get();
        player->stopWalking();
        for (auto& z : GameController::ins->zombies) z->gameObject().setActive(false);
        game.runFor(0.5);
        add(ahead, aside, health, kind);
    }
    // The next one, in place of the last.
    void add(float ahead, float aside, int health, const char* kind = "walker") {
        if (engine::GameObject* last = ref.get()) last->setActive(false);
        engine::GameObject& z = game.scene().createObject("Target");
        content::buildZombie(game.scene(), z, content::zombieKind(kind));
        const engine::Vec3 at = player->transform().position();
        z.transform().setPosition({at.x + aside, 0.0f, at.z + ahead});
        z.transform().setEulerAngles({0.0f, 180.0f, 0.0f});
        zombie = z.getComponent<Zombie_AI>();
        zombie->health = health;
        zombie->triggerDistance = 0.5f;  // it stands and takes its hits where it is
        GameController::ins->zombies.push_back(engine::Ref<Zombie_AI>(zombie));
        ref = engine::Ref<engine::GameObject>(&z);
        game.frames(1);
        GameController::ins->stats = {};
    }
    bool legLost() const {
        for (const auto& [part, n] : stats().hitsByPart)
            if (part.rfind("Leg", 0) == 0 || part.rfind("Knee", 0) == 0) return stats().limbsLost > 0;
        return false;
    }
    void play(AutoPlayer& eye, double seconds) {
        const double end = game.app->time().time + seconds;
        while (game.app->time().time < end) {
            eye.apply(*game.app, 1.0f / 60.0f);
            game.app->frame(1.0f / 60.0f);
        }
    }
    const LevelStats& stats() const { return GameController::ins->stats; }
};

TEST(AutoPlayerAim, FollowsAFarZombieWithoutFiringTakesALegFirstThenGoesForHeads) {
    // Health under 200 but too much for the rounds of a few seconds on the body: only a head hit kills it.
    int legs = 0, headKills = 0;
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        Standoff s(32.0f, 1.5f, 190);
        AutoPlayer eye(seed);
        s.play(eye, 2.5);
        // The eye is on its bearing, raised over its head: no round goes at half damage.
        const engine::Vec3 to = s.zombie->transform().position() - s.player->transform().position();
        const float bearing = std::atan2(to.x, to.z) * 180.0f / 3.14159265f;
        EXPECT_NEAR(engine::deltaAngle(s.player->transform().eulerAngles().y, bearing), 0.0f, 1.0f);
        EXPECT_FALSE(s.player->target);
        EXPECT_LE(s.stats().shotsFired, 1) << "at most a round as the view sweeps up past it";

        // Nearer than 20 units, the level's first limb: a leg.
        s.zombie->transform().setPosition(s.zombie->transform().position() - engine::Vec3(0.0f, 0.0f, 20.0f));
        s.play(eye, 3.0);
        if (!s.legLost()) continue;
        ++legs;
        // With a limb seen off, the next one at the same distance gets the head.
        s.add(16.0f, -1.0f, 190);
        s.play(eye, 2.0);
        if (s.stats().killsByBullets == 1 && s.stats().hitsByPart.count("Head")) ++headKills;
    }
    EXPECT_GE(legs, 4);
    EXPECT_GE(headKills, legs - 1);
}

TEST(AutoPlayerAim, CloseInItTriesAnArmAndStillKillsWithinSeconds) {
    int kills = 0;
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        Standoff s(12.0f, 1.0f, 190);
        AutoPlayer eye(seed);
        s.play(eye, 4.0);  // the leg first
        if (!s.legLost()) continue;
        s.add(7.0f, 1.0f, 190);
        s.play(eye, 3.0);
        for (const auto& [part, n] : s.stats().hitsByPart)
            EXPECT_TRUE(part == "Head" || part.find("Arm") != std::string::npos || part.find("Hand") != std::string::npos ||
                        part == "Torso")
                << part << " " << n;
        kills += s.stats().killsByBullets;
    }
    EXPECT_GE(kills, 4) << "the arm is given up in time";
}

TEST(AutoPlayerAim, ACrawlerHoldingAtTheStandingRiderIsShotDead) {
    // With the +200 of a crawl from level 3 on: a head hit no longer kills it outright.
    for (bool shotLeg : {false, true})
        for (int seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << (shotLeg ? "walker without a leg" : "crawler") << ", seed " << seed);
            Standoff s(5.75f, seed - 2.0f, 260, shotLeg ? "walker" : "crawler");
            s.zombie->triggerDistance = 0.0f;
            if (shotLeg) {
                engine::GameObject* leg = s.zombie->getHead()->parent()->child("LegL");
                s.zombie->updateAttackPosition(&s.player->gameObject());
                s.zombie->takeHit(leg, leg->transform().position(), 1);
                ASSERT_TRUE(s.zombie->isCrawling());
            }
            AutoPlayer eye(static_cast<uint64_t>(seed));
            s.play(eye, 12.0);
            EXPECT_EQ(s.stats().killsByBullets, 1);
        }
}

}  // namespace
