/*
 * Builds a walker zombie facing a target at a chosen distance, then hits single body parts to
 * check damage, limb loss, crawling and death. The fixture runs one frame before handing over the
 * target, and the tests then call takeHit on parts looked up by name. Hits on the same zombie are
 * spaced by a few frames unless the cooldown itself is being tested. The last test has no zombie
 * and checks the magazine throttle against game time.
 */
#include <gtest/gtest.h>

#include "content/zombie_templates.h"
#include "effects/particle_manager.h"
#include "engine/core/game_object.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "support/test_app.h"
#include "zombies/zombie_ai.h"

namespace {

// Owns a whole app, so two fixtures can live side by side in one test without sharing a scene or a
// clock.
struct ZombieFixture {
    testing_support::TestApp t;
    engine::GameObject* target = nullptr;
    Zombie_AI* ai = nullptr;

    explicit ZombieFixture(float distance, int health) {
        engine::Scene& s = t.scene();
        target = &s.createObject("Target");
        target->transform().setPosition({0.0f, 0.0f, distance});
        engine::GameObject& z = s.createObject("Zombie_0");
        content::buildZombie(s, z, content::zombieKind("walker"));
        ai = z.getComponent<Zombie_AI>();
        // Set after buildZombie so that the test's figure is the one that counts.
        ai->health = health;
        t.frames(1);
        ai->updateAttackPosition(target);
    }
    engine::GameObject* part(const char* name) const { return ai->gameObject().child("Model")->child("Parts")->child(name); }
};

TEST(ZombieHit, DamageFallsWithDistanceAndHeadShotsKillUpClose) {
    struct Case {
        float distance;
        const char* part;
        int damage;
        int health;
        int expectedHealth;  // after the hit
        bool dead;
    };
    // Damage 20 costs 6 at distance 41, 10 at 30 and the full 20 at 25. A head hit at 26 is halved
    // the same way, but at 20 even damage 1 kills from 150 health, while 250 health merely drops
    // to 230.
    const Case cases[] = {
        {41.0f, "Torso", 20, 100, 94, false}, {30.0f, "Torso", 20, 100, 90, false},
        {25.0f, "Torso", 20, 100, 80, false}, {26.0f, "Head", 20, 150, 140, false},
        {20.0f, "Head", 1, 150, -9999 - 9999, true}, {20.0f, "Head", 20, 250, 230, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.distance));
        ZombieFixture f(c.distance, c.health);
        f.ai->takeHit(f.part(c.part), f.part(c.part)->transform().position(), c.damage);
        EXPECT_EQ(f.ai->isDead(), c.dead);
        // A killed zombie's health is not compared, so the figure in that row has no effect.
        if (!c.dead) {
            EXPECT_EQ(f.ai->health, c.expectedHealth);
        }
    }
}

TEST(ZombieHit, LimbsComeOffByHealthAndALegStartsTheCrawl) {
    ZombieFixture tough(10.0f, 400);
    tough.ai->takeHit(tough.part("ArmR"), {}, 10);
    EXPECT_TRUE(tough.part("ArmR")->activeSelf()) << "an arm holds at 300 health or more";
    tough.t.frames(5);
    tough.ai->takeHit(tough.part("ForeArmR"), {}, 10);
    // Two hits of 10 leave at least 380 health, so the forearm comes off at a level where the
    // upper arm held.
    EXPECT_FALSE(tough.part("ForeArmR")->activeSelf());
    // activeSelf reads the hand's own flag, so losing the forearm has to switch the hand off as
    // well.
    EXPECT_FALSE(tough.part("HandR")->activeSelf());

    ZombieFixture weak(10.0f, 100);
    weak.ai->takeHit(weak.part("LegR"), {}, 10);
    EXPECT_FALSE(weak.part("LegR")->activeSelf());
    EXPECT_FALSE(weak.part("KneeR")->activeSelf());
    EXPECT_TRUE(weak.ai->isCrawling());
    const engine::Vec3 lowered = weak.ai->gameObject().child("Model")->transform().localPosition();
    EXPECT_NEAR(lowered.y, -1.2f, 1e-4f);
    weak.t.frames(5);
    weak.ai->takeHit(weak.part("LegL"), {}, 10);
    // Lowering the model again for the second leg would put it at -2.4.
    EXPECT_NEAR(weak.ai->gameObject().child("Model")->transform().localPosition().y, -1.2f, 1e-4f)
        << "the model root moves once";
}

TEST(ZombieHit, EveryLegLossLowersTheModelAndNoneChangesItsSize) {
    for (const char* leg : {"LegR", "LegL", "KneeR", "KneeL"}) {
        SCOPED_TRACE(leg);
        ZombieFixture f(10.0f, 100);
        engine::Transform& model = f.ai->gameObject().child("Model")->transform();
        // Copied before the hit, because model refers to the live transform.
        const engine::Vec3 scale = model.localScale();
        f.ai->takeHit(f.part(leg), {}, 10);
        EXPECT_TRUE(f.ai->isCrawling());
        EXPECT_FALSE(f.part(leg)->activeSelf());
        EXPECT_NEAR(model.localPosition().y, -1.2f, 1e-4f);
        EXPECT_NEAR(model.localPosition().z, 0.5f, 1e-4f);
        EXPECT_EQ(model.localScale(), scale);
    }
}

TEST(ZombieHit, BodyHitsInsideTheCooldownCountOnceAndDeathDisablesTheCapsule) {
    ZombieFixture f(10.0f, 100);
    f.ai->takeHit(f.part("Torso"), {}, 20);
    f.ai->takeHit(f.part("Torso"), {}, 20);
    // Both hits counting would leave 60.
    EXPECT_EQ(f.ai->health, 80);
    // Enough frames to outlast the cooldown, so the fatal hit registers.
    f.t.frames(6);
    f.ai->takeHit(f.part("Torso"), {}, 100);
    EXPECT_TRUE(f.ai->isDead());
    EXPECT_FALSE(f.ai->getComponent<engine::CharacterMover>()->collider().isEnabled());
}

TEST(ParticleManagerDrops, MagazinesAreThrottledToOneEveryTwoSeconds) {
    testing_support::TestApp t;
    auto& pm = t.scene().createObject("ParticleManager").addComponent<ParticleManager>();
    pm.magazine = {"Mag", [](engine::Scene& s) -> engine::GameObject& { return s.createObject("Mag"); }};
    t.frames(1);
    EXPECT_NE(pm.throwMagazine({0, 3, 15}, {}), nullptr);
    t.runFor(1.0);
    EXPECT_EQ(pm.throwMagazine({0, 3, 15}, {}), nullptr);
    // This is 2.05 s after the first throw but only 1.05 s after the refused one, so a refusal
    // must not restart the wait.
    t.runFor(1.05);
    EXPECT_NE(pm.throwMagazine({0, 3, 15}, {}), nullptr);
}

}  // namespace
