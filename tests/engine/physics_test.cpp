/*
 * Exercises the physics layer through its public components: ray queries, trigger and collision
 * callbacks, rigid bodies, the character mover and terrain, plus one internal counting table. Most
 * tests build a fresh PhysicsScene, add objects, run a number of frames and compare with values
 * worked out by hand from the geometry. A frame is one physics step of 0.02 s, so step counts
 * translate directly into seconds and metres. The Events component records the callbacks and
 * Walker drives a mover, both on the objects under test. Ray queries see newly made or resized
 * colliders without a step, while re-parented colliders and destroyed objects are given one first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/bullet_detail.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"
#include "support/test_app.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// Used as bad input. It compares unequal to everything, itself included, so tests check the state
// that is left and not the NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kStep = Time::kFixedStep;
// One bit per layer; a test picks single layers with masks such as 1u << 6.
constexpr unsigned kAllLayers = ~0u;

std::string str(const Vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

::testing::AssertionResult near3(const Vec3& got, const Vec3& want, float tolerance) {
    // A NaN in either vector makes the length NaN, the comparison false and the check fail, so
    // broken positions cannot pass.
    if (glm::length(got - want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << str(got) << ", want " << str(want) << " within " << tolerance;
}

// Everything physics tells a component.
class Events : public Component {
public:
    // Entries are kept in the order they arrive and are never cleared, so tests compare running
    // totals. The pointers are only good while the colliders they name exist.
    std::vector<Collider*> triggers;
    std::vector<Collision> collisions;
    std::vector<MoverHit> moverHits;
    void triggerEntered(Collider& other) override { triggers.push_back(&other); }
    void collided(const Collision& c) override { collisions.push_back(c); }
    void moverHit(const MoverHit& h) override { moverHits.push_back(h); }
};

// Walks a mover at a constant ground speed under gravity, one move per physics step.
class Walker : public Component {
public:
    // Only x and z are used; the vertical part comes from fallSpeed.
    Vec3 speed{0.0f};
    float fallSpeed = 0.0f;
    unsigned lastFlags = 0;
    int moves = 0;
    // Adds gravity to the speed before moving, so even the first move has a downward part. The
    // object must carry a CharacterMover, since the pointer is used without a check.
    void physicsTick(float h) override {
        auto* mover = getComponent<CharacterMover>();
        fallSpeed -= 9.81f * h;
        lastFlags = mover->move(Vec3(speed.x, fallSpeed, speed.z) * h);
        // Without this the fall speed would keep growing while the walker stands. Starting again
        // from zero, the next step still asks for 9.81 × 0.02 × 0.02 m downwards, about 4 mm,
        // which keeps the mover in touch with the ground.
        if (mover->isGrounded()) fallSpeed = 0.0f;
        ++moves;
    }
};

// One scene with its world and small builders. The builders add no RigidBody, so what they make is
// static scenery until a test gives it a body.
struct PhysicsScene {
    TestApp t;
    Scene& scene() { return t.scene(); }
    PhysicsWorld& world() { return PhysicsWorld::of(t.scene()); }
    // Frames of exactly one physics step each.
    void steps(int n) { t.frames(n, kStep); }

    GameObject& object(const std::string& name, Vec3 position, int layer = 0) {
        GameObject& o = scene().createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(position);
        return o;
    }
    // Size is the full edge length, so the faces lie half of it from the position.
    GameObject& box(const std::string& name, Vec3 position, Vec3 size, int layer = 0) {
        GameObject& o = object(name, position, layer);
        o.addComponent<BoxCollider>().setSize(size);
        return o;
    }
    GameObject& ball(const std::string& name, Vec3 position, float radius, int layer = 0) {
        GameObject& o = object(name, position, layer);
        o.addComponent<SphereCollider>().setRadius(radius);
        return o;
    }
    // Ground whose top face is at y = 0.
    GameObject& floor(float half = 20.0f) { return box("Floor", Vec3(0, -0.5f, 0), Vec3(2 * half, 1, 2 * half)); }
};

// Sorted by name so that the comparison does not depend on the order in which the hits are
// reported.
std::vector<std::string> namesOf(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject()->name());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The ray runs along +X from the origin. Its first faces are the gate at 3 - 0.5 = 2.5, the crate
// at 4.5 and the zombie at 10 - 0.5 = 9.5; the capsule follows nearer 15. Mask, trigger flag and
// reach then decide which of them count.
TEST(Raycast, NearestHitAllHitsAndLayerMasks) {
    PhysicsScene p;
    p.box("Gate", Vec3(3, 0, 0), Vec3(1, 4, 4), 1).getComponent<BoxCollider>()->setTrigger(true);
    p.box("Crate", Vec3(5, 0, 0), Vec3(1, 1, 1), 1);
    p.ball("Zombie", Vec3(10, 0, 0), 0.5f, 6);
    GameObject& tall = p.object("Tall", Vec3(15, 0, 0), 6);
    tall.addComponent<CapsuleCollider>().setHeight(3.0f);

    struct Case {
        unsigned mask;
        bool triggers;
        float maxDistance;
        std::string nearest;  // empty: no hit
        float distance;
        std::vector<std::string> all;  // sorted
    };
    // The first two rows differ only in the trigger flag: the gate's layer is in the mask both
    // times, yet it shows up only when triggers are asked for. In the fourth row a reach of 12
    // ends before the capsule, and in the last a reach of 4 ends before the crate's face at 4.5.
    for (const Case& c : {
             Case{kAllLayers, false, 50, "Crate", 4.5f, {"Crate", "Tall", "Zombie"}},
             Case{kAllLayers, true, 50, "Gate", 2.5f, {"Crate", "Gate", "Tall", "Zombie"}},
             Case{1u << 6, false, 50, "Zombie", 9.5f, {"Tall", "Zombie"}},
             Case{1u << 6, false, 12, "Zombie", 9.5f, {"Zombie"}},
             Case{1u << 6 | 1u << 1, false, 9, "Crate", 4.5f, {"Crate"}},
             Case{1u << 2, true, 50, "", 0, {}},
             Case{kAllLayers, false, 4, "", 0, {}},
         }) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + " triggers " + std::to_string(c.triggers) + " distance " +
                     std::to_string(c.maxDistance));
        RaycastHit hit;
        // The direction has length 2 on purpose. The crate must still be found at distance 4.5 and
        // not 2.25, so distances are in world units whatever the length of the direction.
        bool any = p.world().raycast(Vec3(0, 0, 0), Vec3(2, 0, 0), c.maxDistance, c.mask, hit, c.triggers);
        EXPECT_EQ(any, !c.nearest.empty());
        if (any) {
            EXPECT_EQ(hit.gameObject()->name(), c.nearest);
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            EXPECT_TRUE(near3(hit.point, Vec3(c.distance, 0, 0), 1e-3f));
            EXPECT_TRUE(near3(hit.normal, Vec3(-1, 0, 0), 1e-3f));
        }
        auto all = p.world().raycastAll(Vec3(0, 0, 0), Vec3(1, 0, 0), c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(namesOf(all), c.all);
        // With the ray starting at the origin and running along X, the x of a hit point is its
        // distance.
        for (auto& h : all) EXPECT_NEAR(h.point.x, h.distance, 1e-3f) << h.gameObject()->name();
    }
}

TEST(Raycast, AllReportsEachColliderOfABodyAndItsOwnBody) {
    PhysicsScene p;
    GameObject& horse = p.object("Horse", Vec3(0, 0, 10));
    auto& body = horse.addComponent<RigidBody>();
    body.setKinematic(true);
    GameObject& head = p.box("Head", Vec3(0, 0, 11), Vec3(0.5f, 0.5f, 0.5f));
    GameObject& rump = p.box("Rump", Vec3(0, 0, 9), Vec3(1, 1, 1));
    // Re-parenting keeps the world position: head and rump stay at z = 11 and z = 9, which the
    // distances below rely on.
    head.setParent(&horse);
    rump.setParent(&horse);
    p.box("Fence", Vec3(0, 0, 14), Vec3(2, 2, 0.2f));
    p.steps(1);  // the re-parented colliders join the body

    // Head and rump belong to one body, yet each is reported as its own hit. A result with one hit
    // per body would lose one of them.
    auto all = p.world().raycastAll(Vec3(0, 0, 0), Vec3(0, 0, 1), 50, kAllLayers);
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"Fence", "Head", "Rump"}));
    for (auto& h : all) {
        // The fence has no body above it, so its hits carry a null body.
        RigidBody* expected = h.gameObject()->name() == "Fence" ? nullptr : &body;
        EXPECT_EQ(h.rigidBody(), expected) << h.gameObject()->name();
    }
    RaycastHit hit;
    ASSERT_TRUE(p.world().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 50, kAllLayers, hit));
    EXPECT_EQ(hit.gameObject(), &rump);
    // The rump is 1 m deep around z = 9, so its near face is at 8.5.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    ASSERT_TRUE(p.world().raycast(Vec3(0, 0, 20), Vec3(0, 0, -1), 50, kAllLayers, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Fence");
    ASSERT_TRUE(p.world().raycast(Vec3(0, 0, 13), Vec3(0, 0, -1), 50, kAllLayers, hit));
    EXPECT_EQ(hit.gameObject(), &head);
    // From z = 13 looking back, the head's far face at 11 + 0.25 = 11.25 is 1.75 away; the fence
    // at 14 lies behind the start.
    EXPECT_NEAR(hit.distance, 1.75f, 1e-3f);
}

TEST(Triggers, EntryReachesBothSidesOnceAndAgainAfterLeaving) {
    PhysicsScene p;
    GameObject& gate = p.box("Gate", Vec3(0, 0, 0), Vec3(2, 2, 2));
    auto& gateCollider = *gate.getComponent<BoxCollider>();
    gateCollider.setTrigger(true);
    auto& gateEvents = gate.addComponent<Events>();
    // Static scenery placed inside a trigger never reports.
    p.box("Rock", Vec3(0.5f, 0, 0), Vec3(1, 1, 1));

    GameObject& rider = p.object("Rider", Vec3(-6, 0, 0));
    rider.addComponent<RigidBody>().setKinematic(true);
    auto& riderEvents = rider.addComponent<Events>();
    GameObject& hitbox = p.ball("Hitbox", Vec3(-6, 0, 0), 0.5f);
    hitbox.setParent(&rider);
    auto& hitboxEvents = hitbox.addComponent<Events>();
    auto* hitboxCollider = hitbox.getComponent<SphereCollider>();

    struct Leg {
        float x;
        int entries;  // on each side, so far
    };
    // The gate reaches from -1 to 1 and the hitbox has radius 0.5, so they touch while the rider
    // is within 1.5 of the middle. Moving from -0.5 to 0.5 stays inside and adds nothing; going
    // out to 6 and back to 0 makes the second entry.
    for (Leg leg : {Leg{-6, 0}, Leg{-0.5f, 1}, Leg{0.5f, 1}, Leg{6, 1}, Leg{0, 2}, Leg{0.2f, 2}}) {
        SCOPED_TRACE("rider at x = " + std::to_string(leg.x));
        rider.transform().setPosition(Vec3(leg.x, 0, 0));
        // Several steps per place also show that staying inside does not repeat the entry.
        p.steps(3);
        ASSERT_EQ(gateEvents.triggers.size(), size_t(leg.entries));
        ASSERT_EQ(hitboxEvents.triggers.size(), size_t(leg.entries));
        ASSERT_EQ(riderEvents.triggers.size(), size_t(leg.entries)) << "the body's object hears it too";
    }
    // The exact pointers matter: the gate hears of the hitbox collider, not of the rider's body,
    // and never of the rock that lies inside it.
    for (Collider* c : gateEvents.triggers) EXPECT_EQ(c, hitboxCollider);
    for (Collider* c : hitboxEvents.triggers) EXPECT_EQ(c, &gateCollider);
    for (Collider* c : riderEvents.triggers) EXPECT_EQ(c, &gateCollider);
}

TEST(Collisions, EntryCarriesTheOtherSideContactsAndImpactSpeed) {
    PhysicsScene p;
    GameObject& ground = p.floor();
    auto& groundEvents = ground.addComponent<Events>();
    const float drop = 1.25f;
    // The centre starts a radius above the drop height, so the lowest point falls exactly 1.25 m.
    GameObject& ball = p.ball("Ball", Vec3(0, 0.5f + drop, 0), 0.5f);
    auto& body = ball.addComponent<RigidBody>();
    auto& ballEvents = ball.addComponent<Events>();
    // The fall takes about 0.5 s; the rest of the 3 s is spent lying on the ground, where a
    // repeated report would show up.
    p.steps(150);

    // From energy, v = sqrt(2 g h) = sqrt(24.525), about 4.95 m/s. Gravity adds nearly 0.2 m/s in
    // a step, which the tolerance of 0.5 allows for.
    const float impact = std::sqrt(2.0f * 9.81f * drop);
    ASSERT_EQ(ballEvents.collisions.size(), 1u) << "one entry while it lands and rests";
    ASSERT_EQ(groundEvents.collisions.size(), 1u);
    const Collision& onBall = ballEvents.collisions[0];
    EXPECT_EQ(onBall.collider, ground.getComponent<BoxCollider>());
    EXPECT_EQ(onBall.gameObject, &ground);
    EXPECT_EQ(onBall.rigidBody, nullptr);
    // Relative velocity is the other side's minus one's own: 0 - (-4.95) is upwards for the ball,
    // and the ground sees the same value with the opposite sign.
    EXPECT_TRUE(near3(onBall.relativeVelocity, Vec3(0, impact, 0), 0.5f));
    ASSERT_FALSE(onBall.contacts.empty());
    for (auto& c : onBall.contacts) {
        EXPECT_GT(c.normal.y, 0.95f) << "normals point from the ground to the ball";
        EXPECT_NEAR(c.point.y, 0.0f, 0.1f);
        EXPECT_NEAR(glm::length(Vec3(c.point.x, 0, c.point.z)), 0.0f, 0.1f);
    }
    const Collision& onGround = groundEvents.collisions[0];
    EXPECT_EQ(onGround.collider, ball.getComponent<SphereCollider>());
    EXPECT_EQ(onGround.rigidBody, &body);
    EXPECT_TRUE(near3(onGround.relativeVelocity, Vec3(0, -impact, 0), 0.5f));
    ASSERT_FALSE(onGround.contacts.empty());
    // The normal turns with the receiver as well: each side gets normals that point towards
    // itself.
    EXPECT_LT(onGround.contacts[0].normal.y, -0.95f);
}

TEST(RigidBodies, ABodyTakesTheCollidersBelowItUnlessANearerBodyHasThemAndGivesThemBack) {
    PhysicsScene p;
    GameObject& root = p.box("Root", Vec3(0, 5, 0), Vec3(1, 1, 1));
    GameObject& arm = p.box("Arm", Vec3(2, 5, 0), Vec3(1, 1, 1));
    arm.setParent(&root);
    GameObject& leg = p.box("Leg", Vec3(-2, 5, 0), Vec3(1, 1, 1));
    leg.setParent(&root);
    GameObject& foot = p.box("Foot", Vec3(-2, 3, 0), Vec3(1, 1, 1));
    foot.setParent(&leg);
    GameObject& stone = p.box("Stone", Vec3(9, 5, 0), Vec3(1, 1, 1));
    auto* rootBox = root.getComponent<BoxCollider>();
    auto* armBox = arm.getComponent<BoxCollider>();
    auto* legBox = leg.getComponent<BoxCollider>();
    auto* footBox = foot.getComponent<BoxCollider>();
    auto* stoneBox = stone.getComponent<BoxCollider>();

    // The lower body comes first, so adding the root's body afterwards must leave alone the
    // colliders that already have a nearer one.
    auto& legBody = leg.addComponent<RigidBody>();
    legBody.setKinematic(true);
    auto& rootBody = root.addComponent<RigidBody>();
    rootBody.setKinematic(true);
    // No step has run since the bodies were added, so a new body takes the colliders below it at
    // once.
    EXPECT_EQ(rootBox->attachedRigidBody(), &rootBody);
    EXPECT_EQ(armBox->attachedRigidBody(), &rootBody);
    EXPECT_EQ(legBox->attachedRigidBody(), &legBody) << "the nearer body keeps its own";
    EXPECT_EQ(footBox->attachedRigidBody(), &legBody);
    EXPECT_EQ(stoneBox->attachedRigidBody(), nullptr) << "outside the subtree";

    RaycastHit hit;
    ASSERT_TRUE(p.world().raycast(Vec3(2, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.collider, armBox);
    EXPECT_EQ(hit.rigidBody(), &rootBody);

    // A disabled body no longer counts as the nearest, so leg and foot move up to the root in the
    // same call.
    legBody.setEnabled(false);
    EXPECT_EQ(legBox->attachedRigidBody(), &rootBody) << "the next body up takes them";
    EXPECT_EQ(footBox->attachedRigidBody(), &rootBody);
    // Straight down at x = -2 the leg's top at 5.5 comes before the foot's at 3.5.
    ASSERT_TRUE(p.world().raycast(Vec3(-2, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.collider, legBox);
    EXPECT_EQ(hit.rigidBody(), &rootBody);

    p.scene().destroy(rootBody);
    // Destroying is followed by a step before the result is checked, unlike disabling, which is
    // checked straight away.
    p.steps(1);
    for (Collider* c : {static_cast<Collider*>(rootBox), static_cast<Collider*>(armBox), static_cast<Collider*>(legBox),
                        static_cast<Collider*>(footBox)})
        EXPECT_EQ(c->attachedRigidBody(), nullptr) << c->gameObject().name();
    ASSERT_TRUE(p.world().raycast(Vec3(-2, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.collider, legBox) << "still in the world, on its own";
    EXPECT_EQ(hit.rigidBody(), nullptr);
}

TEST(RigidBodies, ABodyThatLeavesAndComesBackTakesItsCollidersAgainAndTheFirstOfTwoOnAnObjectHasThem) {
    PhysicsScene p;
    GameObject& root = p.box("Root", Vec3(0, 5, 0), Vec3(1, 1, 1));
    GameObject& leg = p.box("Leg", Vec3(-2, 5, 0), Vec3(1, 1, 1));
    leg.setParent(&root);
    auto* legBox = leg.getComponent<BoxCollider>();
    auto& rootBody = root.addComponent<RigidBody>();
    rootBody.setKinematic(true);
    auto& legBody = leg.addComponent<RigidBody>();
    legBody.setKinematic(true);
    // The second round shows that handing the colliders over and taking them back leaves the body
    // able to do it again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(legBox->attachedRigidBody(), &legBody);
        legBody.setEnabled(false);
        EXPECT_EQ(legBox->attachedRigidBody(), &rootBody);
        legBody.setEnabled(true);
    }
    EXPECT_EQ(legBox->attachedRigidBody(), &legBody);
    // A second body on the same object: the first in the object's order keeps the parts while both are on.
    auto& spare = leg.addComponent<RigidBody>();
    spare.setKinematic(true);
    // With the first body off, the spare on the same object is still nearer than the root's body
    // and gets the collider.
    legBody.setEnabled(false);
    EXPECT_EQ(legBox->attachedRigidBody(), &spare);
    legBody.setEnabled(true);
    // Both bodies were on for a moment. Switching the spare off must not disturb the collider,
    // which went back to the first body.
    spare.setEnabled(false);
    EXPECT_EQ(legBox->attachedRigidBody(), &legBody);
    p.scene().destroy(legBody);
    p.steps(1);
    // The spare is still disabled, so the root's body is the only one left to take the collider.
    EXPECT_EQ(legBox->attachedRigidBody(), &rootBody);
}

TEST(RigidBodies, FallingBoxComesToRestOnGroundAndTerrain) {
    struct Case {
        std::string name;
        float surfaceY;
    };
    for (const Case& c : {Case{"box ground", 0.0f}, Case{"terrain", 2.0f}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        if (c.name == "terrain") {
            // The land is raised by 2, so the terrain's height under the crate, at x = 0.3 and z =
            // 5, must be 0 for the expected resting place to hold.
            GameObject& land = p.object("Land", Vec3(0, c.surfaceY, 0));
            land.addComponent<Terrain>().build(Terrain::Settings{});
            land.addComponent<TerrainCollider>();
        } else {
            p.floor();
        }
        GameObject& crate = p.box("Crate", Vec3(0.3f, c.surfaceY + 3.0f, 5.0f), Vec3(1, 1, 1));
        // Tilted about all three axes, so the crate lands on a corner and has to tip over before
        // it can rest.
        crate.transform().setEulerAngles(Vec3(10, 20, 5));
        auto& body = crate.addComponent<RigidBody>();
        p.steps(250);
        EXPECT_LT(glm::length(body.velocity()), 0.05f);
        EXPECT_NEAR(crate.transform().position().y, c.surfaceY + 0.5f, 0.05f);
        // Five seconds have to be enough for the body to settle and be put to sleep, not just to
        // slow down.
        EXPECT_TRUE(body.isSleeping());
        Vec3 up = crate.transform().up();
        // Near 1 when the crate's up lies along a world axis, in either direction. Leaning on an
        // edge at 45 degrees it would give only about 0.71.
        float faceAlignment = std::max({std::fabs(up.x), std::fabs(up.y), std::fabs(up.z)});
        EXPECT_GT(faceAlignment, 0.99f) << "rests on a face";
    }
}

TEST(RigidBodies, ImpulseAtAPointMovesTheCentreAndSpinsWhenOffCentre) {
    struct Case {
        Vec3 offset;
        // The spin is offset × impulse divided by I. An offset of (1, 0, 0) with an impulse of (0,
        // 0, 4) gives (0, -4, 0), hence -12 about Y; (0, 0.5, 0) gives (2, 0, 0), hence 6 about X.
        Vec3 spin;
    };
    // Unit cube of 2 kg: I = m (1 + 1) / 12 = 1/3, so 4 N s at 1 m gives 12 rad/s.
    for (const Case& c : {Case{Vec3(0), Vec3(0)}, Case{Vec3(1, 0, 0), Vec3(0, -12, 0)},
                          Case{Vec3(0, 0.5f, 0), Vec3(6, 0, 0)}}) {
        SCOPED_TRACE("offset " + str(c.offset));
        PhysicsScene p;
        GameObject& crate = p.box("Crate", Vec3(0, 5, 0), Vec3(1, 1, 1));
        auto& body = crate.addComponent<RigidBody>();
        body.setMass(2.0f);
        body.setUseGravity(false);
        body.addForceAtPosition(Vec3(0, 0, 4), body.worldCenterOfMass() + c.offset, ForceMode::Impulse);
        // The impulse acts at once, without a step. The centre gains 4 / 2 = 2 m/s wherever the
        // impulse is applied; the offset only adds spin.
        EXPECT_TRUE(near3(body.velocity(), Vec3(0, 0, 2), 1e-3f));
        EXPECT_TRUE(near3(body.angularVelocity(), c.spin, 0.05f));
        p.steps(10);
        // Ten steps at 2 m/s make 0.4 m, also for the spinning cubes.
        EXPECT_NEAR(crate.transform().position().z, 2.0f * 10 * kStep, 0.01f);
    }
}

TEST(RigidBodies, ForceModesScaleByMassAndTime) {
    struct Case {
        ForceMode mode;
        float amount;
        float dv;  // after one step, for a 2 kg body
    };
    // Force is divided by mass and multiplied by the step: 10 / 2 × 0.02 = 0.1. Impulse is only
    // divided by mass, Acceleration only multiplied by the step, also giving 5 × 0.02 = 0.1, and
    // VelocityChange is taken as it is.
    for (const Case& c : {Case{ForceMode::Force, 10, 10 / 2.0f * kStep}, Case{ForceMode::Impulse, 1, 0.5f},
                          Case{ForceMode::VelocityChange, 1, 1}, Case{ForceMode::Acceleration, 5, 5 * kStep}}) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
        PhysicsScene p;
        GameObject& crate = p.box("Crate", Vec3(0, 5, 0), Vec3(1, 1, 1));
        auto& body = crate.addComponent<RigidBody>();
        body.setMass(2.0f);
        body.setUseGravity(false);
        p.steps(1);
        body.addForce(Vec3(c.amount, 0, 0), c.mode);
        p.steps(1);
        EXPECT_NEAR(body.velocity().x, c.dv, 1e-4f);
        // A second step without a new call must leave the speed alone; a force that was not
        // cleared would double it to 0.2.
        p.steps(1);
        EXPECT_NEAR(body.velocity().x, c.dv, 1e-4f) << "forces last one step";
    }
}

TEST(RigidBodies, KinematicAndGravityFreeBodiesDoNotFall) {
    struct Case {
        std::string name;
        bool kinematic;
        bool gravity;
        float drop;  // after one second
    };
    for (const Case& c : {Case{"dynamic", false, true, 0.5f * 9.81f}, Case{"kinematic", true, true, 0},
                          Case{"no gravity", false, false, 0}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        GameObject& o = p.ball("Ball", Vec3(0, 10, 0), 0.5f);
        auto& body = o.addComponent<RigidBody>();
        body.setKinematic(c.kinematic);
        body.setUseGravity(c.gravity);
        p.steps(50);
        // Adding gravity to the speed before each move gives 5.00 m after 50 steps instead of the
        // exact 4.905, so the tolerance grows with the drop. For the two bodies that must stay it
        // is 0.1.
        EXPECT_NEAR(10.0f - o.transform().position().y, c.drop, 0.1f + 0.02f * c.drop);
    }
}

TEST(RigidBodies, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    PhysicsScene p;
    p.floor();
    GameObject& plow = p.box("Plow", Vec3(-3, 0.5f, 0), Vec3(1, 1, 3));
    auto& plowBody = plow.addComponent<RigidBody>();
    plowBody.setKinematic(true);
    GameObject& crate = p.box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1));
    crate.addComponent<RigidBody>();
    // Lets the crate settle before the plow comes near.
    p.steps(30);
    // The plow advances 0.04 m a step, 4 m in all, from -3 to 1. Its front face starts at -2.5 and
    // reaches the crate's near face at -0.5 after 50 steps, which leaves 50 steps of pushing.
    for (int i = 0; i < 100; ++i) {
        plow.transform().translate(Vec3(2.0f * kStep, 0, 0));
        p.steps(1);
    }
    // Nothing sets this speed. It follows from the transform's change per step, 0.04 / 0.02 = 2
    // m/s, and it is still there because the last step moved the plow too.
    EXPECT_NEAR(plowBody.velocity().x, 2.0f, 0.05f);
    // Face to face the centres are 1 m apart; 0.9 allows for a little overlap while pushing.
    EXPECT_GT(crate.transform().position().x, plow.transform().position().x + 0.9f) << "pushed ahead of the plow";
    RaycastHit hit;
    ASSERT_TRUE(p.world().raycast(Vec3(-5, 0.5f, 0), Vec3(1, 0, 0), 50, kAllLayers, hit));
    EXPECT_EQ(hit.gameObject(), &plow);
    // The collider must lie where the transform is, without lagging a step behind, which would
    // show as 0.04 here.
    EXPECT_NEAR(hit.point.x, plow.transform().position().x - 0.5f, 1e-3f);
}

TEST(RigidBodies, ContinuousCollisionStopsAFastBulletAtAThinWall) {
    for (bool ccd : {true, false}) {
        SCOPED_TRACE(ccd ? "continuous" : "discrete");
        PhysicsScene p;
        // The wall fills z from 9.85 to 10.15.
        p.box("Wall", Vec3(0, 0, 10), Vec3(4, 4, 0.3f));
        GameObject& bullet = p.ball("Bullet", Vec3(0, 0, 0), 0.05f);
        auto& body = bullet.addComponent<RigidBody>();
        body.setMass(0.01f);
        body.setUseGravity(false);
        body.setContinuousCollision(ccd);
        EXPECT_EQ(body.continuousCollision(), ccd);
        // At 300 m/s a step covers 6 m: 0, 6, 12. None of these places touches the wall, so only a
        // swept test can find it.
        body.setVelocity(Vec3(0, 0, 300));
        p.steps(10);
        float z = bullet.transform().position().z;
        if (ccd) EXPECT_LT(z, 10.0f) << "stopped in front of the wall";
        else EXPECT_GT(z, 10.15f) << "without swept tests a 6 m step skips a 0.3 m wall";
    }
}

TEST(Collisions, AFastSweptBulletReportsThePartOfABodyItStrikes) {
    // A body of parts, the first one listed below the one shot at: each shot must name the part it meets,
    // also when the swept test reports the touch before the bodies meet.
    for (float height : {1.9f, 1.2f, 0.4f}) {
        // The parts cover 1.75 to 2.05 for the head, 0.85 to 1.55 for the torso and 0 to 0.8 for
        // the legs, so each height meets exactly one of them.
        SCOPED_TRACE(height);
        PhysicsScene p;
        GameObject& target = p.object("Target", Vec3(0, 0, 12));
        target.addComponent<RigidBody>().setKinematic(true);
        GameObject& torso = p.box("Torso", Vec3(0, 1.2f, 12), Vec3(0.5f, 0.7f, 0.3f));
        GameObject& head = p.box("Head", Vec3(0, 1.9f, 12), Vec3(0.3f, 0.3f, 0.3f));
        GameObject& legs = p.box("Legs", Vec3(0, 0.4f, 12), Vec3(0.4f, 0.8f, 0.2f));
        for (GameObject* part : {&torso, &head, &legs}) part->setParent(&target);
        // Lets the three re-parented colliders join the kinematic body before the shot.
        p.steps(1);
        GameObject& bullet = p.ball("Bullet", Vec3(0.03f, height, 0), 0.04f);
        auto& body = bullet.addComponent<RigidBody>();
        body.setUseGravity(false);
        body.setContinuousCollision(true);
        // This is 2 m a step, far more than the parts are deep, so a touch can be found by the
        // sweep while the bodies are still apart.
        body.setVelocity(Vec3(0, 0, 100));
        auto& events = bullet.addComponent<Events>();
        p.steps(20);
        ASSERT_FALSE(events.collisions.empty());
        // The limits 1.6 and 0.8 lie in the gaps between the parts.
        const std::string expected = height > 1.6f ? "Head" : height > 0.8f ? "Torso" : "Legs";
        // Checks the whole list: a later report naming another part would be as wrong as a first
        // one.
        for (const Collision& c : events.collisions) EXPECT_EQ(c.collider->gameObject().name(), expected);
    }
}

TEST(Colliders, RemovedOnesAreNeitherHitNorCollidedWith) {
    struct Case {
        std::string name;
        std::function<void(PhysicsScene&, GameObject& floor)> remove;
        // False where the floor is gone from the world. Layers that do not collide still leave it
        // there for rays, which go by their mask and not by the layer pairs.
        bool rayHits;
        // An empty function tests false below, and the case then ends without a restore.
        std::function<void(PhysicsScene&, GameObject& floor)> restore;  // may be empty
    };
    const std::vector<Case> cases{
        {"collider disabled", [](PhysicsScene&, GameObject& f) { f.getComponent<BoxCollider>()->setEnabled(false); },
         false, [](PhysicsScene&, GameObject& f) { f.getComponent<BoxCollider>()->setEnabled(true); }},
        {"object inactive", [](PhysicsScene&, GameObject& f) { f.setActive(false); }, false,
         [](PhysicsScene&, GameObject& f) { f.setActive(true); }},
        {"object destroyed", [](PhysicsScene& p, GameObject& f) {
             p.scene().destroy(f);
             p.steps(1);
         }, false, {}},
        {"layers that do not collide",
         [](PhysicsScene& p, GameObject& f) {
             f.setLayer(3);
             p.world().setLayerCollision(3, 4, false);
         },
         true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        GameObject& floor = p.floor();
        c.remove(p, floor);
        RaycastHit hit;
        EXPECT_EQ(p.world().raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 20, kAllLayers, hit), c.rayHits);
        // Layer 4 is the one the last case stops from meeting the floor's layer 3; in the other
        // cases it makes no difference.
        GameObject& ball = p.ball("Ball", Vec3(0, 1, 0), 0.5f, 4);
        ball.addComponent<RigidBody>();
        auto& events = ball.addComponent<Events>();
        p.steps(50);
        // A free fall of one second is about 4.9 m, so from y = 1 the ball ends near -3.9 unless
        // something holds it.
        EXPECT_LT(ball.transform().position().y, -1.0f) << "fell through";
        EXPECT_TRUE(events.collisions.empty());
        if (c.restore) {
            c.restore(p, floor);
            // The restored floor must be found without a step in between.
            EXPECT_TRUE(p.world().raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        }
    }
}

TEST(Colliders, ResizedOrRescaledOnesAreHitAtTheirNewSize) {
    struct Case {
        std::string name;
        std::function<GameObject&(PhysicsScene&)> make;
        std::function<void(PhysicsScene&, GameObject&)> resize;
        // The ray at y = 1 passes over a unit box, whose top is at 0.5, so those cases begin with
        // a miss. The sphere of radius 2 is met where x = -sqrt(4 - 1), at a distance of 5 - 1.73
        // = 3.27.
        float before;  // distance from x = -5 along +X at y = 1, or -1 for a miss
        // The near face is half the new size from the centre: size 3 gives 5 - 1.5 = 3.5 and scale
        // 4 gives 5 - 2 = 3. The box moved to (1, 1, 0) starts at x = 0.5, hence 5.5, and the
        // sphere shrunk to 0.5 lies below the ray.
        float after;
    };
    const std::vector<Case> cases{
        {"box size", [](PhysicsScene& p) -> GameObject& { return p.box("Thing", Vec3(0), Vec3(1)); },
         [](PhysicsScene&, GameObject& o) { o.getComponent<BoxCollider>()->setSize(Vec3(3)); }, -1, 3.5f},
        {"sphere radius", [](PhysicsScene& p) -> GameObject& { return p.ball("Thing", Vec3(0), 2.0f); },
         [](PhysicsScene&, GameObject& o) { o.getComponent<SphereCollider>()->setRadius(0.5f); },
         5.0f - std::sqrt(3.0f), -1},
        {"capsule height",
         [](PhysicsScene& p) -> GameObject& {
             GameObject& o = p.object("Thing", Vec3(0));
             o.addComponent<CapsuleCollider>().setHeight(1.0f);
             return o;
         },
         [](PhysicsScene&, GameObject& o) { o.getComponent<CapsuleCollider>()->setHeight(4.0f); }, -1, 4.5f},
        {"box centre", [](PhysicsScene& p) -> GameObject& { return p.box("Thing", Vec3(0), Vec3(1)); },
         [](PhysicsScene&, GameObject& o) { o.getComponent<BoxCollider>()->setCenter(Vec3(1, 1, 0)); }, -1, 5.5f},
        {"object scale", [](PhysicsScene& p) -> GameObject& { return p.box("Thing", Vec3(0), Vec3(1)); },
         [](PhysicsScene& p, GameObject& o) {
             o.transform().setLocalScale(Vec3(4));
             // No step runs here, so the changed transform is passed on to the world by hand. The
             // collider's own setters in the other cases need no such call.
             p.world().syncTransforms();
         },
         -1, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        GameObject& o = c.make(p);
        RaycastHit hit;
        // Folds hit and miss into one number; -1 cannot be mistaken for a real distance.
        auto distance = [&] {
            return p.world().raycast(Vec3(-5, 1, 0), Vec3(1, 0, 0), 20, kAllLayers, hit) ? hit.distance : -1.0f;
        };
        EXPECT_NEAR(distance(), c.before, 1e-3f);
        c.resize(p, o);
        EXPECT_NEAR(distance(), c.after, 1e-3f);
    }
}

TEST(CharacterMoverTest, LandsAndStaysGroundedWithItsVelocity) {
    PhysicsScene p;
    GameObject& ground = p.floor();
    // Starts 0.6 m up, so two steps find it still falling and the 50 that follow leave time to
    // land and walk.
    GameObject& player = p.object("Player", Vec3(0, 0.6f, 0));
    auto& mover = player.addComponent<CharacterMover>();
    auto& walker = player.addComponent<Walker>();
    walker.speed = Vec3(2, 0, 0);
    auto& events = player.addComponent<Events>();
    p.steps(2);
    EXPECT_FALSE(mover.isGrounded());
    EXPECT_LT(mover.velocity().y, 0.0f);
    p.steps(50);
    EXPECT_TRUE(mover.isGrounded());
    // Equality, not a bit test: walking on flat ground must not report the sides as well.
    EXPECT_EQ(mover.collisionFlags(), unsigned(CollidedBelow));
    float feet = player.transform().position().y;
    // The object's position is the mover's feet. They may hover up to the skin width above the
    // ground but not sink into it.
    EXPECT_GE(feet, 0.0f);
    EXPECT_LE(feet, mover.skinWidth + 0.01f);
    // The walker asks for a small downward move every step, yet the velocity has no vertical part:
    // it tells what the mover did, not what it was asked for.
    EXPECT_TRUE(near3(mover.velocity(), Vec3(2, 0, 0), 0.01f));
    ASSERT_FALSE(events.moverHits.empty());
    const MoverHit& last = events.moverHits.back();
    EXPECT_EQ(last.collider, ground.getComponent<BoxCollider>());
    EXPECT_EQ(last.gameObject(), &ground);
    EXPECT_EQ(last.mover, &mover);
    EXPECT_GT(last.normal.y, 0.99f);
}

TEST(CharacterMoverTest, SlidesAlongAWallKeepingTheParallelPart) {
    struct Case {
        float degrees;  // from the wall's normal
    };
    // The angles must let the capsule reach the wall. At 45 degrees the forward part is 2.12 m and
    // at 55 degrees 1.72 m, both past the 1.5 m that are free; from 60 degrees on it would fall
    // short. At 0 there is nothing to slide along and x stays 0.
    for (Case c : {Case{45}, Case{55}, Case{0}}) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
        PhysicsScene p;
        GameObject& wall = p.box("Wall", Vec3(0, 1, 2.5f), Vec3(20, 4, 1));  // face at z = 2
        GameObject& player = p.object("Player", Vec3(0, 0, 0));
        auto& mover = player.addComponent<CharacterMover>();
        auto& events = player.addComponent<Events>();
        const float length = 3.0f;
        const float a = glm::radians(c.degrees);
        Vec3 motion(length * std::sin(a), 0, length * std::cos(a));
        unsigned flags = mover.move(motion);
        Vec3 end = player.transform().position();
        EXPECT_NEAR(end.x, motion.x, 0.02f) << "the part along the wall is kept";
        // The face at z = 2 less the capsule's radius of 0.5; the skin width may keep the mover a
        // little further off.
        EXPECT_LE(end.z, 1.5f);
        EXPECT_GE(end.z, 1.5f - mover.skinWidth - 0.01f);
        // There is no floor and no gravity here, so the sides must be the only flag.
        EXPECT_EQ(flags, unsigned(CollidedSides));
        ASSERT_EQ(events.moverHits.size(), 1u) << "one call per collider per move";
        EXPECT_EQ(events.moverHits[0].gameObject(), &wall);
        EXPECT_TRUE(near3(events.moverHits[0].normal, Vec3(0, 0, -1), 1e-3f));
        EXPECT_TRUE(near3(events.moverHits[0].moveDirection, glm::normalize(motion), 1e-5f));
        // Direction and length are those of the move asked for, 3 m, not of the shorter path left
        // after sliding.
        EXPECT_NEAR(events.moverHits[0].moveLength, length, 1e-5f);
    }
}

TEST(CharacterMoverTest, ClimbsStepsLowerThanStepOffsetOnly) {
    struct Case {
        float step;
        bool climbs;
    };
    // Two heights below the step offset of 0.3, one of them close to it, and one above.
    for (Case c : {Case{0.2f, true}, Case{0.28f, true}, Case{0.45f, false}}) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        PhysicsScene p;
        p.floor();
        p.box("Step", Vec3(0, c.step / 2, 6), Vec3(10, c.step, 8));  // front face at z = 2
        GameObject& player = p.object("Player", Vec3(0, 0.05f, 0));
        auto& mover = player.addComponent<CharacterMover>();
        ASSERT_EQ(mover.stepOffset, 0.3f);
        player.addComponent<Walker>().speed = Vec3(0, 0, 2);
        // Two seconds at 2 m/s make 4 m, enough to get well past the step's face at z = 2.
        p.steps(100);
        Vec3 at = player.transform().position();
        EXPECT_TRUE(mover.isGrounded());
        if (c.climbs) {
            EXPECT_GT(at.z, 3.0f);
            EXPECT_NEAR(at.y, c.step, mover.skinWidth + 0.01f);
        } else {
            EXPECT_LT(at.z, 1.6f) << "held at the step's face (z = 2), its edge against the rounded bottom";
            EXPECT_NEAR(at.y, 0.0f, mover.skinWidth + 0.01f);
            // A bit test this time, because the mover stands on the floor while it pushes against
            // the step.
            EXPECT_TRUE(mover.collisionFlags() & CollidedSides);
        }
    }
}

TEST(CharacterMoverTest, FlagsAndHitsSayWhatWasTouched) {
    struct Case {
        std::string name;
        Vec3 obstacle;  // centre of a 4 x 1 x 4 box, or a 1 x 4 x 4 wall for motion along X
        Vec3 size;
        Vec3 motion;
        unsigned flags;
    };
    // The obstacles' near faces leave less than the 1 m of motion free: the floor's top is at
    // -0.5, the wall's face at x = 1 with the capsule reaching to 0.5, and the ceiling's underside
    // at 2.5.
    for (const Case& c : {Case{"floor", Vec3(0, -1, 0), Vec3(4, 1, 4), Vec3(0, -1, 0), CollidedBelow},
                          Case{"wall", Vec3(1.5f, 1, 0), Vec3(1, 4, 4), Vec3(1, 0, 0), CollidedSides},
                          Case{"ceiling", Vec3(0, 3, 0), Vec3(4, 1, 4), Vec3(0, 1, 0), CollidedAbove},
                          Case{"nothing", Vec3(30, 0, 0), Vec3(1, 1, 1), Vec3(1, 0, 0), CollisionNone}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        GameObject& obstacle = p.box("Obstacle", c.obstacle, c.size);
        GameObject& player = p.object("Player", Vec3(0, 0, 0));
        auto& mover = player.addComponent<CharacterMover>();
        auto& events = player.addComponent<Events>();
        EXPECT_EQ(mover.move(c.motion), c.flags);
        EXPECT_EQ(mover.collisionFlags(), c.flags);
        // Only a touch from below counts as ground; wall and ceiling leave the mover in the air.
        EXPECT_EQ(mover.isGrounded(), c.flags == CollidedBelow);
        if (c.flags == CollisionNone) {
            EXPECT_TRUE(events.moverHits.empty());
            // Without a touch the whole motion is made, with no skin width taken off.
            EXPECT_TRUE(near3(player.transform().position(), c.motion, 1e-5f));
        } else {
            ASSERT_EQ(events.moverHits.size(), 1u);
            EXPECT_EQ(events.moverHits[0].collider, obstacle.getComponent<BoxCollider>());
            EXPECT_EQ(events.moverHits[0].rigidBody(), nullptr);
        }
    }
}

TEST(CharacterMoverTest, EntersTriggersAndADisabledCapsuleLetsThingsThrough) {
    PhysicsScene p;
    p.floor();
    GameObject& gate = p.box("Gate", Vec3(0, 1, 5), Vec3(4, 2, 1));
    gate.getComponent<BoxCollider>()->setTrigger(true);
    auto& gateEvents = gate.addComponent<Events>();
    GameObject& zombie = p.object("Zombie", Vec3(0, 0.02f, 0), 6);
    auto& brain = zombie.addComponent<RigidBody>();
    brain.setKinematic(true);
    auto& mover = zombie.addComponent<CharacterMover>();
    auto& zombieEvents = zombie.addComponent<Events>();
    zombie.addComponent<Walker>().speed = Vec3(0, 0, 3);
    // The gate fills z from 4.5 to 5.5, so the walk covers entry, passage and exit, and still one
    // entry is expected on each side.
    p.steps(110);  // walks 6.6 m, through the gate and out
    ASSERT_EQ(gateEvents.triggers.size(), 1u);
    EXPECT_EQ(gateEvents.triggers[0], &mover.collider());
    ASSERT_EQ(zombieEvents.triggers.size(), 1u);
    EXPECT_EQ(zombieEvents.triggers[0], gate.getComponent<BoxCollider>());
    EXPECT_GT(zombie.transform().position().z, 6.0f) << "triggers never block";

    const Vec3 at = zombie.transform().position();
    RaycastHit hit;
    // The position is at the feet, so the ray is raised by 1 m to meet the capsule's middle. The
    // mask leaves only layer 6, which keeps floor and gate out.
    ASSERT_TRUE(p.world().raycast(at + Vec3(-5, 1, 0), Vec3(1, 0, 0), 10, 1u << 6, hit));
    EXPECT_EQ(hit.collider, &mover.collider());
    EXPECT_EQ(hit.rigidBody(), &brain) << "the capsule reports its object's body without joining it";
    // Takes the capsule out of what others can hit. The mover's own sweeps do not depend on it, as
    // the ground check after ten more steps shows.
    mover.collider().setEnabled(false);
    EXPECT_FALSE(p.world().raycast(at + Vec3(-5, 1, 0), Vec3(1, 0, 0), 10, 1u << 6, hit));
    p.steps(10);
    EXPECT_TRUE(mover.isGrounded()) << "the mover itself still stands on the ground";
}

TEST(CharacterMoverTest, TriggerCapsulesOfACrowdMeetVolumesButNotEachOther) {
    PhysicsScene p;
    p.floor();
    GameObject& gate = p.box("Gate", Vec3(0, 1, 0), Vec3(8, 2, 1));
    gate.getComponent<BoxCollider>()->setTrigger(true);
    auto& gateEvents = gate.addComponent<Events>();
    // Two zombies walk through each other and through the gate; a third stands where both pass.
    struct Zombie {
        GameObject* object;
        Events* events;
    };
    std::vector<Zombie> crowd;
    // The walkers start at the two near corners and need 1.5 s for the 3 m to the middle, where
    // the third one stands, so all three overlap at the same moment.
    for (auto [x, z, speed] : {std::tuple{-3.0f, -3.0f, Vec3(2, 0, 2)}, std::tuple{3.0f, -3.0f, Vec3(-2, 0, 2)},
                               std::tuple{0.0f, 0.0f, Vec3(0.0f)}}) {
        GameObject& zombie = p.object("Zombie", Vec3(x, 0.02f, z), 6);
        zombie.addComponent<RigidBody>().setKinematic(true);
        auto& mover = zombie.addComponent<CharacterMover>();
        // A trigger meets volumes here but not other trigger capsules, so a crowd does not flood
        // itself with entries.
        mover.collider().setTrigger(true);
        crowd.push_back({&zombie, &zombie.addComponent<Events>()});
        zombie.addComponent<Walker>().speed = speed;
    }
    p.steps(150);  // 3 s: the walkers cross at the gate's middle and come out 3 m past it
    // Being past 2.5 shows that neither the gate nor the other zombies held this walker up.
    EXPECT_GT(crowd[0].object->transform().position().z, 2.5f);
    EXPECT_EQ(gateEvents.triggers.size(), 3u) << "the one standing in the gate from the start counts too";
    for (const Zombie& z : crowd) {
        ASSERT_EQ(z.events->triggers.size(), 1u) << "only the gate, never another zombie";
        EXPECT_EQ(z.events->triggers[0], gate.getComponent<BoxCollider>());
    }
}

TEST(ObjectCountsTest, AnswersLikeAMapThroughGrowthRemovalsAndEmptying) {
    engine::physics_detail::ObjectCounts counts;
    // The plain model to compare with: how often each key is held, with no entry at zero, so its
    // size is the number of different keys.
    std::map<uintptr_t, int> expected;
    // A fixed seed makes the same sequence on each run, so a failing step can be reached again.
    uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Drops the low bits, which in a generator of this kind repeat after short periods, and
        // keeps the upper 31.
        return seed >> 33;
    };
    // The keys are made-up addresses with no object behind them, so the table may compare and hash
    // them but must not read through them.
    auto object = [](uintptr_t key) { return reinterpret_cast<const engine::GameObject*>(key); };
    auto agrees = [&] {
        // Goes one key past the 300 in use. The last, 16 × 301, is never added and must always be
        // reported as absent.
        for (uintptr_t k = 16; k <= 16 * 301; k += 16)
            if (counts.contains(object(k)) != (expected.count(k) > 0)) return false;
        return counts.size() == expected.size();
    };
    // Keys aligned like objects, 300 of them: runs form and wrap in the table, and it grows several times.
    for (int step = 0; step < 20000; ++step) {
        const uintptr_t key = 16 * (1 + next() % 300);
        // One step in three removes and two add, so counts build up and most keys are held several
        // times.
        if (next() % 3 == 0) {
            counts.remove(object(key));  // a key it does not hold is left alone
            // The count goes down only if the key was found, and the entry goes when it reaches
            // zero. The order of the conditions keeps the end iterator from being read.
            if (auto it = expected.find(key); it != expected.end() && --it->second == 0) expected.erase(it);
        } else {
            counts.add(object(key));
            ++expected[key];
        }
        // A full comparison asks for 301 keys, so it runs on 207 of the 20000 steps.
        if (step % 97 == 0) {
            ASSERT_TRUE(agrees()) << "step " << step;
        }
    }
    ASSERT_TRUE(agrees());
    // Walks over a copy, because the loop erases from the map itself. After n removals the key
    // must be gone, and the comparison after each key shows that emptying one leaves the others
    // findable.
    for (auto& [key, n] : std::map<uintptr_t, int>(expected)) {
        for (int i = 0; i < n; ++i) counts.remove(object(key));
        expected.erase(key);
        ASSERT_TRUE(agrees()) << key;
    }
    EXPECT_EQ(counts.size(), 0u);
}

TEST(TerrainTest, SeedsRepeatAndDiffer) {
    PhysicsScene p;
    // Builds on a new object each time and returns a copy of the heights, so equal results cannot
    // come from a shared buffer.
    auto heightsFor = [&](int seed) {
        Terrain::Settings s;
        s.seed = seed;
        auto& t = p.object("Land", Vec3(0)).addComponent<Terrain>();
        t.build(s);
        return t.heights();
    };
    auto a = heightsFor(7);
    auto b = heightsFor(7);
    auto c = heightsFor(8);
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), c.size());
    size_t differ = 0;
    // Counts samples more than 1 cm apart. Only half of them have to differ, since the flat band
    // is not shaped by the hills.
    for (size_t i = 0; i < a.size(); ++i) differ += std::fabs(a[i] - c[i]) > 0.01f;
    EXPECT_GT(differ, a.size() / 2);
}

TEST(TerrainTest, HeightsAreTheHillsTheyAlwaysWereBitForBit) {
    // Every level's ground, and so every ride, follows from these: a change of the noise shows here first.
    struct Case {
        int seed;
        int resolution;
        float routeX;
        float hillHeight;
        uint64_t hash;  // FNV-1a of the heights' bytes, row by row
    };
    const Case cases[] = {
        {1, 2, 0.0f, 6.0f, 12000960943487966305ull},
        {11, 2, 0.0f, 4.0f, 2302131896092594802ull},
        {7, 1, -13.5f, 9.0f, 6319498368201237227ull},
        {-40, 3, 30.25f, 2.5f, 17936938558212122036ull},
    };
    PhysicsScene p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Terrain::Settings s;
        s.seed = c.seed;
        s.resolution = c.resolution;
        s.routeX = c.routeX;
        s.hillHeight = c.hillHeight;
        auto& t = p.object("Land", Vec3(0)).addComponent<Terrain>();
        t.build(s);
        // The running value is carried from sample to sample, so the hash depends on the order of
        // the heights as well as on their values.
        uint64_t h = 1469598103934665603ull;
        for (float v : t.heights()) {
            unsigned char bytes[sizeof v];
            // Takes the float's bytes as they lie in memory, so a change in the last bit of one
            // height already changes the hash, and so would another byte order.
            std::memcpy(bytes, &v, sizeof v);
            for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
        }
        EXPECT_EQ(h, c.hash);
    }
}

TEST(TerrainTest, FlatBandIsFlatAndHillsAreGentleAndWithinHillHeight) {
    struct Case {
        Terrain::Settings s;
    };
    // The second case moves the band off the middle and changes the size, so that a build that
    // ignores one of these settings shows up.
    Terrain::Settings shifted;
    shifted.routeX = 20;
    shifted.flatHalfWidth = 5;
    shifted.hillHeight = 10;
    shifted.resolution = 1;
    shifted.width = 120;
    shifted.length = 150;
    for (const Case& c : {Case{Terrain::Settings{}}, Case{shifted}}) {
        SCOPED_TRACE("route x " + std::to_string(c.s.routeX));
        PhysicsScene p;
        auto& t = p.object("Land", Vec3(0)).addComponent<Terrain>();
        t.build(c.s);
        EXPECT_EQ(t.spacing(), float(c.s.resolution));
        // The grid runs across to half the width and along to the full length. One spacing of
        // slack allows for sizes that are not a multiple of it.
        EXPECT_NEAR(t.originX() + (t.samplesX() - 1) * t.spacing(), c.s.width / 2, t.spacing());
        EXPECT_NEAR(t.originZ() + (t.samplesZ() - 1) * t.spacing(), c.s.length, t.spacing());
        // Starting values beyond any height, so the first sample replaces them.
        float lo = 1e9f, hi = -1e9f, bandLo = 1e9f, bandHi = -1e9f, steepest = 0.0f;
        for (int iz = 0; iz < t.samplesZ(); ++iz) {
            for (int ix = 0; ix < t.samplesX(); ++ix) {
                float h = t.heightSample(ix, iz);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
                float x = t.originX() + ix * t.spacing();
                if (std::fabs(x - c.s.routeX) <= c.s.flatHalfWidth) {
                    bandLo = std::min(bandLo, h);
                    bandHi = std::max(bandHi, h);
                }
                // Slope is the height difference per unit of distance. Looking only back in x and
                // z takes each pair of neighbours once and stays inside the grid.
                if (ix > 0) steepest = std::max(steepest, std::fabs(h - t.heightSample(ix - 1, iz)) / t.spacing());
                if (iz > 0) steepest = std::max(steepest, std::fabs(h - t.heightSample(ix, iz - 1)) / t.spacing());
            }
        }
        EXPECT_GE(lo, 0.0f);
        EXPECT_LE(hi, c.s.hillHeight);
        EXPECT_GT(hi, 0.5f * c.s.hillHeight) << "there are hills";
        EXPECT_LT(bandHi - bandLo, 1e-4f) << "the route's band is flat";
        // A slope of 0.6 is an angle of about 31 degrees.
        EXPECT_LT(steepest, 0.6f) << "no slope steeper than about 30 degrees";
    }
}

TEST(TerrainTest, SampleHeightIsBilinearAndMatchesTheHeightfield) {
    PhysicsScene p;
    // The land is moved along all three axes so that a mix-up of world and local coordinates
    // changes the results.
    GameObject& land = p.object("Land", Vec3(3, 2, -4));
    auto& t = land.addComponent<Terrain>();
    land.addComponent<TerrainCollider>();  // before the build: picks the heights up when they come
    t.build(Terrain::Settings{});
    ASSERT_GT(t.samplesX(), 2);
    EXPECT_EQ(t.basePosition(), Vec3(3, 2, -4));
    for (auto [ix, iz] : {std::pair{0, 0}, std::pair{10, 37}, std::pair{t.samplesX() - 1, t.samplesZ() - 1},
                          std::pair{80, 150}, std::pair{5, 200}}) {
        SCOPED_TRACE("sample " + std::to_string(ix) + ", " + std::to_string(iz));
        Vec3 at = t.samplePosition(ix, iz);
        // The height is relative to the land's base. The world height is 2 more, as the next check
        // has it.
        EXPECT_FLOAT_EQ(t.sampleHeight(at), t.heightSample(ix, iz));
        EXPECT_FLOAT_EQ(at.y, 2.0f + t.heightSample(ix, iz));
        // The last sample has no neighbours on its far sides, so the checks between samples leave
        // it out.
        if (ix + 1 < t.samplesX() && iz + 1 < t.samplesZ()) {
            Vec3 mid = at + Vec3(0.5f, 0, 0.5f) * t.spacing();
            float mean = 0.25f * (t.heightSample(ix, iz) + t.heightSample(ix + 1, iz) + t.heightSample(ix, iz + 1) +
                                  t.heightSample(ix + 1, iz + 1));
            // In the middle of a cell the four corners weigh a quarter each.
            EXPECT_NEAR(t.sampleHeight(mid), mean, 1e-4f);
            Vec3 edge = at + Vec3(0.25f, 0, 0) * t.spacing();
            // A quarter of the way along an edge the near sample weighs 0.75 and the far one 0.25;
            // the next row has no part in it.
            EXPECT_NEAR(t.sampleHeight(edge), 0.75f * t.heightSample(ix, iz) + 0.25f * t.heightSample(ix + 1, iz), 1e-4f);
        }
        if (ix + 1 < t.samplesX() && iz + 1 < t.samplesZ()) {  // rays along the field's rim may slip past
            RaycastHit hit;
            ASSERT_TRUE(p.world().raycast(Vec3(at.x, 50, at.z), Vec3(0, -1, 0), 100, kAllLayers, hit));
            // Ties the two descriptions of the ground together: what sampleHeight answers and what
            // bodies and rays meet must agree to 2 mm.
            EXPECT_NEAR(hit.point.y, at.y, 2e-3f);
            EXPECT_EQ(hit.gameObject(), &land);
        }
    }
    // Outside the grid the answer is 0, not the height of the nearest edge. The point is 1 m
    // beyond the low x side, and the next one half a metre beyond the low z side.
    EXPECT_EQ(t.sampleHeight(Vec3(3 + t.originX() - 1, 0, 0)), 0.0f);
    EXPECT_EQ(t.sampleHeight(Vec3(0, 0, -4 + t.originZ() - 0.5f)), 0.0f);
}

TEST(PhysicsBadInput, IsLoggedAndFallsBackWithoutCrashing) {
    struct Case {
        std::string name;
        // Runs the bad call and says whether the documented fallback took effect. The loop below
        // also wants an error in the log, so a silent fallback fails.
        std::function<bool(PhysicsScene&)> run;  // true when the state is still sane
    };
    const std::vector<Case> cases{
        {"zero box size",
         [](PhysicsScene& p) {
             auto& b = *p.box("Box", Vec3(0), Vec3(1)).getComponent<BoxCollider>();
             b.setSize(Vec3(0, 2, 2));
             // Only the zero side is replaced, by 1; the two good ones are kept.
             return b.size() == Vec3(1, 2, 2);
         }},
        {"negative box size",
         [](PhysicsScene& p) {
             auto& b = *p.box("Box", Vec3(0), Vec3(1)).getComponent<BoxCollider>();
             b.setSize(Vec3(-2, 1, 1));
             // A negative side loses its sign and keeps its length.
             return b.size() == Vec3(2, 1, 1);
         }},
        {"NaN radius",
         [](PhysicsScene& p) {
             auto& s = *p.ball("Ball", Vec3(0), 0.5f).getComponent<SphereCollider>();
             s.setRadius(kNaN);
             return s.radius() == 0.5f;
         }},
        {"zero mass",
         [](PhysicsScene& p) {
             auto& b = p.ball("Ball", Vec3(0), 0.5f).addComponent<RigidBody>();
             b.setMass(0.0f);
             p.steps(2);
             // Bullet takes a mass of zero for a body that does not move, so the fallback to 1
             // keeps this one dynamic. The two steps show that its speed stays finite.
             return b.mass() == 1.0f && std::isfinite(b.velocity().y);
         }},
        {"NaN motion",
         [](PhysicsScene& p) {
             GameObject& o = p.object("Player", Vec3(1, 2, 3));
             auto& m = o.addComponent<CharacterMover>();
             m.move(Vec3(kNaN, 0, 0));
             // An exact comparison: the move must be dropped whole, since a single NaN added to
             // the position would stay in it.
             return o.transform().position() == Vec3(1, 2, 3);
         }},
        {"mover with a negative radius",
         [](PhysicsScene& p) {
             p.floor();
             GameObject& o = p.object("Player", Vec3(0, 0.5f, 0));
             auto& m = o.addComponent<CharacterMover>();
             // The radius is a plain field with no setter to check it, so the bad value is only
             // met when the mover moves.
             m.radius = -1.0f;
             m.move(Vec3(0, -1, 0));
             return m.isGrounded() && m.collider().radius() > 0.0f;
         }},
        {"zero ray direction",
         [](PhysicsScene& p) {
             p.floor();
             RaycastHit hit;
             // Neither a zero nor a NaN direction can be given unit length, so both queries must
             // answer with no hit, although the floor lies right below the start.
             return !p.world().raycast(Vec3(0, 5, 0), Vec3(0), 10, kAllLayers, hit) &&
                    p.world().raycastAll(Vec3(0, 5, 0), Vec3(kNaN), 10, kAllLayers).empty();
         }},
        {"terrain of zero width",
         [](PhysicsScene& p) {
             auto& t = p.object("Land", Vec3(0)).addComponent<Terrain>();
             Terrain::Settings s;
             s.width = 0;
             s.resolution = 0;
             t.build(s);
             // Both zeros are replaced: 201 samples 1 m apart make a width of 200 m.
             return t.samplesX() == 201 && t.spacing() == 1.0f;
         }},
        {"layer out of range",
         [](PhysicsScene& p) {
             p.world().setLayerCollision(40, 1, false);
             // The bad call must change nothing for layer 1, and a layer that does not exist
             // collides with nothing.
             return p.world().layersCollide(1, 1) && !p.world().layersCollide(40, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene p;
        // Made before the case runs, so that it catches what the case logs.
        LogCapture capture;
        EXPECT_TRUE(c.run(p));
        auto lines = capture.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.level == LogLevel::Error; }));
    }
}
