// The rider's build against a zombie's, in the shipped "Game" scene: what the view finds at rest and raised.
#include <gtest/gtest.h>

#include <cmath>

#include "content/zombie_templates.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "support/game_run.h"
#include "weapons/weapon_controller.h"
#include "zombies/zombie_ai.h"

namespace {

class RiderGeometryTest : public ::testing::Test {
protected:
    testing_support::GameRun game{9};
    FirstPersonController* player = nullptr;

    void SetUp() override {
        game.load(1);
        player = GameController::ins->player.get();
        player->stopWalking();
        for (auto& z : GameController::ins->zombies) z->gameObject().setActive(false);
        game.runFor(0.5);  // settled in the saddle
    }
    // A dormant walker straight ahead of the rider at `ahead` units along the ground.
    Zombie_AI& zombieAhead(float ahead, const char* kind = "walker") {
        engine::GameObject& z = game.scene().createObject("Target");
        content::buildZombie(game.scene(), z, content::zombieKind(kind));
        z.transform().setPosition({0.0f, 0.0f, player->transform().position().z + ahead});
        z.transform().setEulerAngles({0.0f, 180.0f, 0.0f});
        auto* ai = z.getComponent<Zombie_AI>();
        ai->forceIdle = true;
        ai->health = 100000;
        game.frames(1);
        return *ai;
    }
    void look(float elevation) {
        player->transform().setEulerAngles({-elevation, 0.0f, 0.0f});
        player->targetUpdateTime = 0.0;
        game.frames(1);
    }
    // The part the view's centre meets first.
    std::string partInSight(float& height) {
        engine::Transform& eye = player->cameraObject()->transform();
        auto hits = engine::PhysicsWorld::of(game.scene()).raycastAll(eye.position(), eye.forward(), 50.0f, 1u << 6);
        std::string name;
        float best = 1e9f;
        for (auto& h : hits)
            if (h.distance < best && h.gameObject()) {
                best = h.distance;
                name = h.gameObject()->name();
                height = h.point.y;
            }
        return name;
    }
};

TEST_F(RiderGeometryTest, AtRestTheViewMeetsAZombieHoldingAtItsReachInTheLegsOrLowerBody) {
    const float bodyHeight = player->transform().position().y;
    Zombie_AI& zombie = zombieAhead(1.0f);
    // Where a zombie holds at a rider: just outside the too-close line, measured from the body's middle.
    const float reach = zombie.attackDistance - 0.2f + 0.01f;
    const float ahead = std::sqrt(reach * reach - bodyHeight * bodyHeight);
    zombie.transform().setPosition({0.0f, 0.0f, player->transform().position().z + ahead});
    look(-20.0f);
    ASSERT_TRUE(player->target);
    EXPECT_EQ(player->target.get(), &zombie.gameObject());
    float height = 0.0f;
    const std::string part = partInSight(height);
    EXPECT_TRUE(part == "LegL" || part == "LegR" || part == "KneeL" || part == "KneeR" || part == "Torso") << part;
    EXPECT_LT(height, 1.2f) << part;

    // And the gun's bullets, which leave from the muzzle, strike there too.
    game.runFor(1.0);
    const auto& hits = GameController::ins->stats.hitsByPart;
    int low = 0, all = 0;
    for (const auto& [name, n] : hits) {
        all += n;
        if (name != "Head" && name.rfind("Arm", 0) != 0 && name.rfind("ForeArm", 0) != 0 && name.rfind("Hand", 0) != 0)
            low += n;
    }
    EXPECT_GT(all, 0);
    EXPECT_EQ(low, all);
}

TEST_F(RiderGeometryTest, TheAutoAimTakesTheNearestZombieOnTheViewLineWhateverTheQueryOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near one made first" : "far one made first");
        Zombie_AI& a = zombieAhead(nearFirst ? 8.0f : 10.0f);
        Zombie_AI& b = zombieAhead(nearFirst ? 10.0f : 8.0f);
        Zombie_AI& nearOne = nearFirst ? a : b;
        const engine::Vec3 eye = player->cameraObject()->transform().position();
        // Through the near one's hips; the line goes on into the far one's legs.
        look(-std::atan2(eye.y - 1.0f, 8.0f) * 180.0f / 3.14159265f);
        const auto hits = engine::PhysicsWorld::of(game.scene()).raycastAll(eye, player->cameraObject()->transform().forward(),
                                                                         50.0f, 1u << 6);
        bool both = false;
        for (auto& h : hits) both = both || (h.rigidBody() && &h.rigidBody()->gameObject() != &nearOne.gameObject());
        ASSERT_TRUE(both) << "the view line meets both";
        EXPECT_EQ(player->target.get(), &nearOne.gameObject());
        a.gameObject().setActive(false);
        b.gameObject().setActive(false);
        game.frames(1);
    }
}

TEST_F(RiderGeometryTest, ACrawlerHoldingAtItsReachStraightAheadIsUnderAViewInsideTheLookBand) {
    // A crawler from the start, and a walker that has just lost a leg there.
    for (bool shotLeg : {false, true}) {
        SCOPED_TRACE(shotLeg ? "walker without a leg" : "crawler");
        Zombie_AI& zombie = zombieAhead(1.0f, shotLeg ? "walker" : "crawler");
        const float bodyHeight = player->transform().position().y;
        const float reach = zombie.crawlAttackDistance - 0.2f + 0.01f;
        zombie.transform().setPosition(
            {0.0f, 0.0f, player->transform().position().z + std::sqrt(reach * reach - bodyHeight * bodyHeight)});
        game.frames(1);
        if (shotLeg) {
            engine::GameObject* leg = zombie.getHead()->parent()->child("LegR");
            zombie.health = 100;  // a leg comes off below 300
            zombie.updateAttackPosition(&player->gameObject());
            zombie.takeHit(leg, leg->transform().position(), 1);
            game.runFor(1.0);  // into the crawl
            ASSERT_TRUE(zombie.isCrawling());
        }
        int seen = 0;
        for (float elevation = -30.0f; elevation <= 0.0f; elevation += 1.0f) {
            look(elevation);
            seen += player->target.get() == &zombie.gameObject();
        }
        EXPECT_GE(seen, 2) << "degrees of the band that hold it under the view";
        zombie.gameObject().setActive(false);
    }
}

TEST_F(RiderGeometryTest, ZombiesComingFromTenToFortyUnitsNeedTheViewRaisedAndAreFoundThen) {
    for (float ahead : {10.0f, 20.0f, 30.0f, 40.0f}) {
        SCOPED_TRACE(ahead);
        Zombie_AI& zombie = zombieAhead(ahead);
        look(-20.0f);
        EXPECT_FALSE(player->target) << "the rest view meets the ground first";
        // Raised by a drag to the zombie's middle, inside the look's band (30 down to 15 up).
        const engine::Vec3 eye = player->cameraObject()->transform().position();
        const float elevation = -std::atan2(eye.y - 0.9f, ahead) * 180.0f / 3.14159265f;
        EXPECT_GT(elevation, -20.0f);
        EXPECT_LT(elevation, 15.0f);
        look(elevation);
        EXPECT_EQ(player->target.get(), &zombie.gameObject());
        zombie.gameObject().setActive(false);
    }
}

}  // namespace
