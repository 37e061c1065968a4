// The projectile's contacts, with real physics: a fast one hands its damage to the zombie it struck and
// goes a tenth of a second later; a slow one does nothing.
#include <gtest/gtest.h>

#include <vector>

#include "content/weapon_templates.h"
#include "effects/bullet.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "support/test_app.h"
#include "zombies/zombie_ai.h"

namespace {

// Stands in for the zombie's hit rules: notes every hit.
class RecordingZombie : public Zombie_AI {
public:
    struct Hit {
        engine::GameObject* part;
        engine::Vec3 point;
        int damage;
    };
    std::vector<Hit> hits;
    void takeHit(engine::GameObject* hitPart, engine::Vec3 hitPoint, int damage) override {
        hits.push_back({hitPart, hitPoint, damage});
    }
};

struct Target {
    RecordingZombie* zombie = nullptr;  // nearest to the struck part
    RecordingZombie* outer = nullptr;   // further up: must not be hit
    engine::GameObject* forearm = nullptr;
};

// A zombie 10 m down +Z, inside a group that also carries a brain; the struck part is two levels below it.
Target zombieAhead(engine::Scene& scene) {
    Target t;
    engine::GameObject& group = scene.createObject("Horde");
    t.outer = &group.addComponent<RecordingZombie>();
    engine::GameObject& root = scene.createObject("Zombie", &group);
    root.setLayer(6);
    root.transform().setPosition({0.0f, 0.0f, 10.0f});
    root.addComponent<engine::RigidBody>().setKinematic(true);
    t.zombie = &root.addComponent<RecordingZombie>();
    engine::GameObject& spine = scene.createObject("Spine", &root);
    t.forearm = &scene.createObject("ForearmL", &spine);
    t.forearm->setLayer(6);
    t.forearm->transform().setLocalPosition({0.0f, 1.0f, 0.0f});
    t.forearm->addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 0.3f});
    return t;
}

TEST(BulletTest, ContactHitsOnlyALiveZombieOnceAndAlwaysRemovesAFastBullet) {
    struct Case {
        const char* what;
        float speed;
        bool zombieDead;
        bool ground;  // strikes a plain box instead of the zombie
        bool hit;
        bool removed;
    };
    const Case cases[] = {
        {"fast into a live zombie's forearm", 100.0f, false, false, true, true},
        {"fast into a dead zombie", 100.0f, true, false, false, true},
        {"fast into the ground", 100.0f, false, true, false, true},
        {"slow into a live zombie", 0.5f, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TestApp t;
        engine::Scene& scene = t.scene();
        engine::PhysicsWorld::of(scene).setGravity({0.0f, 0.0f, 0.0f});
        Target target = zombieAhead(scene);
        target.zombie->bDead = c.zombieDead;
        engine::GameObject* struck = target.forearm;
        if (c.ground) {
            target.forearm->setActive(false);
            struck = &scene.createObject("Ground");
            struck->transform().setPosition({0.0f, 1.0f, 10.0f});
            struck->addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 0.3f});
        }

        // Starts just short of the part, so even the slow one arrives within the test.
        const float start = c.speed > 1.0f ? 2.0f : 9.7f;
        engine::GameObject& shot = scene.instantiate(content::makeBulletTemplate(content::BulletData{}),
                                                     {0.0f, 1.0f, start}, engine::kIdentityQuat);
        shot.getComponent<Bullet>()->damage = 33;
        shot.getComponent<engine::RigidBody>()->setVelocity({0.0f, 0.0f, c.speed});
        engine::Ref<engine::GameObject> bullet = &shot;

        // The contact stops the bullet dead (or bounces it back).
        double contact = -1.0;
        for (int i = 0; i < 150 && contact < 0.0; ++i) {
            t.frames(1);
            if (!bullet || bullet->getComponent<engine::RigidBody>()->velocity().z < 0.5f * c.speed)
                contact = t.app->time().time;
        }
        ASSERT_GE(contact, 0.0) << "the bullet never reached the part";
        t.runFor(0.05);
        EXPECT_TRUE(bullet) << "still there right after the contact";
        t.runFor(0.1);
        EXPECT_EQ(!bullet, c.removed);
        EXPECT_TRUE(target.outer->hits.empty());
        if (c.hit) {
            ASSERT_EQ(target.zombie->hits.size(), 1u);
            EXPECT_EQ(target.zombie->hits[0].part, struck);
            EXPECT_EQ(target.zombie->hits[0].damage, 33);
            EXPECT_NEAR(target.zombie->hits[0].point.z, 9.85f, 0.1f);
        } else {
            EXPECT_TRUE(target.zombie->hits.empty());
        }
    }
}

}  // namespace
