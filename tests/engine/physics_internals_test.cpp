#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object_pool.h"
#include "engine/core/scene.h"
#include "engine/physics/bullet_detail.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/collider.h"
#include "engine/physics/crowd_broadphase.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "support/test_app.h"

using namespace engine;
using engine::physics_detail::CrowdBroadphase;

namespace {

constexpr int kPartner = 1 << 4;
bool isPartner(int group) { return (group & kPartner) != 0; }

// Pairs need a partner, and not every pair with one passes: the rule looks at both proxies.
struct PartnerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!isPartner(a->m_collisionFilterGroup | b->m_collisionFilterGroup)) return false;
        return (a->m_uniqueId + b->m_uniqueId) % 5 != 0;
    }
};

struct Rng {
    uint32_t state;
    float unit() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

// Bullet's broadphase and the crowd broadphase, fed the same proxies and moves.
struct Twin {
    PartnerFilter filter;
    btDbvtBroadphase bullet;
    CrowdBroadphase crowd{isPartner};
    struct Proxy {
        btBroadphaseProxy* bullet;
        btBroadphaseProxy* crowd;
        btVector3 center;
        btVector3 half;
    };
    std::vector<Proxy> proxies;

    Twin() {
        for (btDbvtBroadphase* b : {&bullet, static_cast<btDbvtBroadphase*>(&crowd)}) {
            b->setVelocityPrediction(0.5f);
            b->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        }
    }
    ~Twin() {
        while (!proxies.empty()) remove(proxies.size() - 1);
    }
    void add(btVector3 center, btVector3 half, bool partner) {
        const int group = partner ? kPartner : 1;
        Proxy p{nullptr, nullptr, center, half};
        p.bullet = bullet.createProxy(center - half, center + half, BOX_SHAPE_PROXYTYPE, nullptr, group, -1, nullptr);
        p.crowd = crowd.createProxy(center - half, center + half, BOX_SHAPE_PROXYTYPE, nullptr, group, -1, nullptr);
        proxies.push_back(p);
    }
    void move(size_t i, btVector3 center) {
        Proxy& p = proxies[i];
        p.center = center;
        bullet.setAabb(p.bullet, center - p.half, center + p.half, nullptr);
        crowd.setAabb(p.crowd, center - p.half, center + p.half, nullptr);
    }
    void remove(size_t i) {
        bullet.destroyProxy(proxies[i].bullet, nullptr);
        crowd.destroyProxy(proxies[i].crowd, nullptr);
        proxies[i] = proxies.back();
        proxies.pop_back();
    }
    void step() {
        bullet.calculateOverlappingPairs(nullptr);
        crowd.calculateOverlappingPairs(nullptr);
    }
    static std::vector<std::pair<int, int>> pairsOf(btBroadphaseInterface& b) {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = b.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) out.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
        return out;
    }
};

struct Crowd {
    const char* name;
    int members;
    int partners;
    float spread;        // half the side of the square they start in
    float moveChance;    // each step, for each proxy
    float teleportChance;
    float churnChance;  // each step: one proxy goes and a new one comes
};

}  // namespace

// Every step of a random crowd, the pair cache holds the same pairs in the same order as under Bullet's own
// broadphase: as found when proxies move, and after each step's cleanup.
TEST(CrowdBroadphase, PairCacheMatchesBulletsBroadphaseStepByStep) {
    const Crowd cases[] = {
        {"dense crowd, two partners", 80, 2, 1.0f, 0.9f, 0.01f, 0.05f},
        {"dense crowd, many partners", 80, 16, 1.5f, 0.9f, 0.02f, 0.2f},
        {"resting crowd that wakes now and then", 60, 6, 2.0f, 0.15f, 0.02f, 0.1f},
        {"sparse crowd", 60, 6, 6.0f, 0.9f, 0.01f, 0.1f},
    };
    for (const Crowd& c : cases) {
        SCOPED_TRACE(c.name);
        Rng rng{12345u};
        Twin twin;
        auto spawn = [&](bool partner) {
            btVector3 center(rng.between(-c.spread, c.spread), rng.between(0.0f, 1.0f), rng.between(-c.spread, c.spread));
            btVector3 half(rng.between(0.1f, 0.5f), rng.between(0.2f, 0.9f), rng.between(0.1f, 0.5f));
            twin.add(center, half, partner);
        };
        for (int i = 0; i < c.members + c.partners; ++i) spawn(i % ((c.members + c.partners) / c.partners) == 0);
        size_t mostPairs = 0;
        for (int step = 0; step < 150; ++step) {
            for (size_t i = 0; i < twin.proxies.size(); ++i) {
                if (rng.unit() >= c.moveChance) continue;
                btVector3 to = twin.proxies[i].center;
                if (rng.unit() < c.teleportChance)
                    to = btVector3(rng.between(-c.spread, c.spread), to.y(), rng.between(-c.spread, c.spread));
                else
                    to += btVector3(rng.between(-0.15f, 0.15f), rng.between(-0.05f, 0.05f), rng.between(-0.15f, 0.15f));
                twin.move(i, to);
            }
            if (rng.unit() < c.churnChance) {
                twin.remove(static_cast<size_t>(rng.unit() * static_cast<float>(twin.proxies.size())));
                spawn(rng.unit() < 0.3f);
            }
            ASSERT_EQ(Twin::pairsOf(twin.crowd), Twin::pairsOf(twin.bullet)) << "after the moves of step " << step;
            mostPairs = std::max(mostPairs, Twin::pairsOf(twin.bullet).size());
            twin.step();
            ASSERT_EQ(Twin::pairsOf(twin.crowd), Twin::pairsOf(twin.bullet)) << "after the cleanup of step " << step;
        }
        EXPECT_GT(mostPairs, 10u);
        EXPECT_GT(twin.crowd.partnerOnlySearches(), 100);
        EXPECT_EQ(static_cast<int>(twin.crowd.partners().size()),
                  static_cast<int>(std::count_if(twin.proxies.begin(), twin.proxies.end(), [](const Twin::Proxy& p) {
                      return isPartner(p.crowd->m_collisionFilterGroup);
                  })));
    }
}

// A body's bounds read off its tree of parts are bit for bit Bullet's recount over every part, whatever the
// parts do: move about, swing through zero, sit at zero, or go non-finite.
TEST(BodyCompound, BoundsFromTheTreeAreBulletsRecount) {
    Rng rng{777u};
    btBoxShape box(btVector3(0.2f, 0.4f, 0.1f));
    btSphereShape sphere(0.15f);
    btCapsuleShape capsule(0.1f, 0.5f);
    btCollisionShape* shapes[] = {&box, &sphere, &capsule};
    physics_detail::BodyCompound tree;
    btCompoundShape recount(true);
    for (int i = 0; i < 12; ++i) {
        btTransform t(btQuaternion(btVector3(0, 1, 0), rng.between(-3, 3)), btVector3(rng.between(-1, 1), rng.between(0, 2), 0));
        tree.addChildShape(t, shapes[i % 3]);
        recount.addChildShape(t, shapes[i % 3]);
    }
    auto same = [](const btVector3& a, const btVector3& b) {
        return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
    };
    for (int round = 0; round < 400; ++round) {
        const int part = static_cast<int>(rng.unit() * 12.0f);
        btVector3 at(rng.between(-1, 1), rng.between(-0.5f, 2), rng.between(-1, 1));
        const float odd = rng.unit();
        if (odd < 0.05f) at = btVector3(0, 0, 0);                                      // bounds straddle zero
        else if (odd < 0.1f) at.setX(-box.getHalfExtentsWithMargin().x());          // a bound lands on zero
        else if (odd < 0.12f) at.setY(std::numeric_limits<float>::infinity());      // broken
        btTransform t(btQuaternion(btVector3(rng.unit(), 1, rng.unit()).normalized(), rng.between(-3, 3)), at);
        tree.updateChildTransform(part, t, false);
        recount.updateChildTransform(part, t, false);
        tree.boundsFromTree();
        recount.recalculateLocalAabb();
        btVector3 lo1, hi1, lo2, hi2;
        tree.getAabb(btTransform::getIdentity(), lo1, hi1);
        recount.getAabb(btTransform::getIdentity(), lo2, hi2);
        ASSERT_TRUE(same(lo1, lo2) && same(hi1, hi2)) << "round " << round;
    }
}

namespace {

constexpr float kStep = Time::kFixedStep;
constexpr int kZombieLayer = 6;

class Entries : public Component {
public:
    std::vector<Collider*> triggers;
    std::vector<Collider*> collisions;
    void triggerEntered(Collider& other) override { triggers.push_back(&other); }
    void collided(const Collision& c) override { collisions.push_back(c.collider); }
};

class Stroll : public Component {
public:
    Vec3 speed{0.0f};
    void physicsTick(float h) override { transform().setPosition(transform().position() + speed * h); }
};

struct CrowdScene {
    testing_support::TestApp t;
    Scene& scene() { return t.scene(); }
    PhysicsWorld& world() { return PhysicsWorld::of(t.scene()); }
    void steps(int n) { t.frames(n, kStep); }

    // A zombie-like kinematic body: a box on its own object, walking at `speed`.
    GameObject& zombie(Vec3 at, Vec3 speed) {
        GameObject& z = scene().createObject("Zombie");
        z.setLayer(kZombieLayer);
        z.transform().setPosition(at);
        z.addComponent<RigidBody>().setKinematic(true);
        z.addComponent<BoxCollider>().setSize({0.6f, 1.8f, 0.6f});
        z.addComponent<Stroll>().speed = speed;
        return z;
    }
    long shortSearches() { return world().impl().broadphase->partnerOnlySearches(); }
};

}  // namespace

// A piled-up crowd that only moves by code takes the short way, and still meets what it must: a trigger
// volume it walks into, a volume moved onto it, a dynamic body falling on it, and rays; members and
// partners that go while they overlap leave nothing behind.
TEST(CrowdBroadphase, APiledUpCrowdMeetsVolumesBodiesAndRaysWhicheverMoves) {
    CrowdScene s;
    GameObject& gate = s.scene().createObject("Gate");
    gate.transform().setPosition({3.0f, 1.0f, 0.0f});
    auto& gateBox = gate.addComponent<BoxCollider>();
    gateBox.setSize({2.0f, 2.0f, 2.0f});
    gateBox.setTrigger(true);
    auto& gateEntries = gate.addComponent<Entries>();

    std::vector<GameObject*> crowd;
    for (int i = 0; i < 30; ++i) crowd.push_back(&s.zombie({0.01f * i, 0.9f, 0.01f * i}, {1.5f, 0.0f, 0.0f}));
    GameObject& bystander = s.zombie({-6.0f, 0.9f, 0.0f}, Vec3(0.0f));  // stands still
    auto& bystanderEntries = bystander.addComponent<Entries>();

    GameObject& ball = s.scene().createObject("Ball");
    ball.transform().setPosition({0.3f, 3.0f, 0.2f});
    ball.addComponent<SphereCollider>().setRadius(0.2f);
    ball.addComponent<RigidBody>();
    auto& ballEntries = ball.addComponent<Entries>();

    s.steps(150);  // 2.5 s: the crowd is 3.75 m on, inside the gate
    EXPECT_GT(s.shortSearches(), 0);
    EXPECT_EQ(gateEntries.triggers.size(), crowd.size()) << "each member walked into the gate once";
    ASSERT_FALSE(ballEntries.collisions.empty()) << "the falling ball met the crowd";
    EXPECT_EQ(ballEntries.collisions[0]->gameObject().name(), "Zombie");

    // A ray across the pile meets every member.
    const Vec3 x = crowd[0]->transform().position();
    auto hits = s.world().raycastAll(x + Vec3(0.0f, 0.0f, -5.0f), Vec3(0, 0, 1), 10.0f, 1u << kZombieLayer);
    EXPECT_EQ(hits.size(), crowd.size());

    // A volume moved onto the one that stands still.
    GameObject& net = s.scene().createObject("Net");
    net.transform().setPosition({-20.0f, 1.0f, 0.0f});
    auto& netBox = net.addComponent<BoxCollider>();
    netBox.setSize({1.0f, 1.0f, 1.0f});
    netBox.setTrigger(true);
    s.steps(2);
    net.transform().setPosition({-6.0f, 1.0f, 0.0f});
    s.steps(2);
    ASSERT_EQ(bystanderEntries.triggers.size(), 1u);
    EXPECT_EQ(bystanderEntries.triggers[0], &netBox);

    // Members and the ball go while they overlap the gate and each other; one more walks in afterwards.
    for (int i = 0; i < 10; ++i) s.scene().destroy(*crowd[i]);
    s.scene().destroy(ball);
    s.steps(3);
    s.zombie({0.0f, 0.9f, 0.0f}, {1.5f, 0.0f, 0.0f});
    s.steps(150);
    EXPECT_EQ(gateEntries.triggers.size(), crowd.size() + 1);
    const Vec3 y = crowd[10]->transform().position();
    hits = s.world().raycastAll(y + Vec3(0.0f, 0.0f, -5.0f), Vec3(0, 0, 1), 10.0f, 1u << kZombieLayer);
    EXPECT_EQ(hits.size(), crowd.size() - 10);
}

// What takes part in pairs is kept through a step; a layer or trigger changed between steps counts at the
// next one.
TEST(CrowdBroadphase, PairRulesSeeLayersAndTriggersChangedBetweenSteps) {
    CrowdScene s;
    constexpr int kBallLayer = 9;
    s.world().setLayerCollision(kBallLayer, 3, false);
    GameObject& shelf = s.scene().createObject("Shelf");
    shelf.addComponent<RigidBody>().setKinematic(true);
    GameObject& board = s.scene().createObject("Board");
    board.setParent(&shelf);
    auto& boardBox = board.addComponent<BoxCollider>();
    boardBox.setSize({2.0f, 0.2f, 2.0f});
    GameObject& ball = s.scene().createObject("Ball");
    ball.setLayer(kBallLayer);
    ball.transform().setPosition({0.0f, 0.5f, 0.0f});
    ball.addComponent<SphereCollider>().setRadius(0.2f);
    ball.addComponent<RigidBody>();
    auto& ballEntries = ball.addComponent<Entries>();

    s.steps(60);
    ASSERT_EQ(ballEntries.collisions.size(), 1u);
    EXPECT_NEAR(ball.transform().position().y, 0.3f, 0.05f) << "resting on the board";
    board.setLayer(3);  // no longer meets the ball's layer
    s.steps(30);
    EXPECT_LT(ball.transform().position().y, -0.5f) << "fell through";

    // Made a trigger volume, the board reports the ball passing through it.
    board.setLayer(0);
    boardBox.setTrigger(true);
    ball.transform().setPosition({0.0f, 0.5f, 0.0f});
    s.steps(30);
    ASSERT_EQ(ballEntries.triggers.size(), 1u);
    EXPECT_EQ(ballEntries.triggers[0], &boardBox);
    EXPECT_LT(ball.transform().position().y, -0.5f);
}

namespace {

// Records, as the scene is destroyed, whether the colliders of the body on its object were placed anew.
struct TeardownSeen {
    int looseOrPending = -1;
};
class TeardownProbe : public Component {
public:
    TeardownSeen* seen = nullptr;
    std::vector<Collider*> parts;
    void disabled() override {
        if (!scene().tearingDown()) return;
        seen->looseOrPending = 0;
        for (Collider* c : parts)
            if (c->detail().objectInWorld || c->detail().pendingIndex >= 0) ++seen->looseOrPending;
    }
};

}  // namespace

// A body that goes with its whole scene leaves its parts as they are, for their own removal right after;
// one destroyed in play hands them back to the world.
TEST(CrowdBroadphase, ABodyGoingWithItsSceneDoesNotPlaceItsPartsAgain) {
    for (bool wholeScene : {true, false}) {
        SCOPED_TRACE(wholeScene ? "scene destroyed" : "body's component destroyed in play");
        TeardownSeen seen;
        auto s = std::make_unique<CrowdScene>();
        GameObject& z = s->zombie({0.0f, 0.9f, 0.0f}, Vec3(0.0f));
        auto& probe = z.addComponent<TeardownProbe>();
        probe.seen = &seen;
        for (int i = 0; i < 4; ++i) {
            GameObject& part = s->scene().createObject("Part", &z);
            part.transform().setLocalPosition({0.0f, 0.3f * i, 0.0f});
            auto& box = part.addComponent<BoxCollider>();
            box.setSize({0.2f, 0.2f, 0.2f});
            probe.parts.push_back(&box);
        }
        s->steps(2);
        if (wholeScene) {
            s.reset();
            EXPECT_EQ(seen.looseOrPending, 0);
        } else {
            z.getComponent<RigidBody>()->setEnabled(false);
            for (Collider* c : probe.parts)
                EXPECT_TRUE(c->detail().objectInWorld || c->detail().pendingIndex >= 0) << "loose again";
            s->steps(1);
            auto hits = s->world().raycastAll({0.0f, 0.9f, -3.0f}, {0, 0, 1}, 6.0f, ~0u);
            EXPECT_EQ(hits.size(), 2u) << "the loose part at that height, and the zombie's own box";
        }
    }
}

// Bullet's blocks from the object pool: aligned as asked, apart, and handed back for the next of their size;
// a block Bullet's own allocator made goes back to the heap it came from.
TEST(BulletMemory, BlocksComeAlignedFromThePoolAndGoBackWhereTheyCameFrom) {
    ObjectPool pool(size_t{1} << 20);
    struct Ask {
        size_t size;
        int alignment;
    };
    const Ask asks[] = {{1, 16}, {56, 16}, {100, 16}, {2040, 16}, {5000, 16}, {24, 64}, {300, 128}, {8, 4}};
    std::vector<std::pair<char*, size_t>> blocks;
    for (const Ask& a : asks) {
        SCOPED_TRACE(std::to_string(a.size) + " bytes, aligned to " + std::to_string(a.alignment));
        char* p = static_cast<char*>(physics_detail::allocateInPool(pool, a.size, a.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(std::max(a.alignment, 16)), 0u);
        std::memset(p, 0xAB, a.size);
        blocks.emplace_back(p, a.size);
    }
    std::vector<std::pair<char*, size_t>> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(sorted[i - 1].first + sorted[i - 1].second, sorted[i].first);
    for (auto& [p, size] : blocks) {
        for (size_t k = 0; k < size; ++k) ASSERT_EQ(static_cast<unsigned char>(p[k]), 0xABu) << "overwritten";
    }
    char* small = blocks[1].first;
    for (auto& [p, size] : blocks) physics_detail::freeInPool(pool, p);
    EXPECT_EQ(physics_detail::allocateInPool(pool, 56, 16), small) << "the freed slot is reused";
    physics_detail::freeInPool(pool, small);
    physics_detail::freeInPool(pool, nullptr);

    // Laid out as Bullet's own allocator lays its blocks out: the heap block's address just before it.
    char* heap = static_cast<char*>(std::malloc(40 + sizeof(void*) + 15));
    char* mine = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(heap) + sizeof(void*) + 15) & ~uintptr_t(15));
    *(reinterpret_cast<void**>(mine) - 1) = heap;
    physics_detail::freeInPool(pool, mine);  // a wrong free or a leak fails the sanitizers
#if !UT_OBJECT_POOL
    // Without the pool Bullet keeps its own allocator: one of its blocks goes back the same way.
    physics_detail::freeInPool(pool, btAlignedAlloc(40, 16));
#endif
}
