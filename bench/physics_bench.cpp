// Physics costs the game pays every frame: the auto-aim ray through a crowd, and one physics tick of a busy
// level (bodies on a terrain and a walking character).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/terrain.h"

namespace {


constexpr int kZombieLayer = 6;

// 100 zombie-sized capsules in ranks ahead of the player; the aim ray down the route crosses several.
void buildCrowd(engine::Scene& scene) {
    engine::GameObject& ground = scene.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 25});
    ground.addComponent<engine::BoxCollider>().setSize({60, 1, 80});
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            engine::GameObject& z = scene.createObject("Zombie_" + std::to_string(row * 10 + col));
            z.setLayer(kZombieLayer);
            float x = static_cast<float>(col - 5) + 0.4f * std::sin(1.7f * row + 2.3f * col);
            z.transform().setPosition({x, 0.9f, 8.0f + 3.5f * row});
            auto& capsule = z.addComponent<engine::CapsuleCollider>();
            capsule.setRadius(0.25f);
            capsule.setHeight(1.8f);
        }
    }
}

void BM_PhysicsRaycastAllThroughCrowd(benchmark::State& state) {
    engine::log::setConsole(false);
    bench_support::BenchDir dir("ray");
    engine::App app(engine::AppConfig{dir.prefs(), 1});
    app.scenes().registerScene("Bench", buildCrowd);
    app.scenes().loadNow("Bench");
    for (int i = 0; i < 5; ++i) app.frame(engine::Time::kFixedStep);
    engine::PhysicsWorld& world = engine::PhysicsWorld::of(*app.activeScene());
    const engine::Vec3 eye(0.05f, 1.6f, 0.0f);
    const engine::Vec3 forward = glm::normalize(engine::Vec3(0.0f, -0.01f, 1.0f));
    size_t hits = 0;
    for (auto _ : state) {
        auto all = world.raycastAll(eye, forward, 50.0f, 1u << kZombieLayer);
        hits = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_PhysicsRaycastAllThroughCrowd)->Unit(benchmark::kMicrosecond);

// Walks the route at riding pace under gravity, like the player.
class Rider : public engine::Component {
public:
    void physicsTick(float h) override {
        auto* mover = getComponent<engine::CharacterMover>();
        fall_ = mover->isGrounded() ? -1.0f : fall_ - 9.81f * h;
        // Up and down a stretch of the route, weaving a little.
        float ahead = std::sin(0.1f * t_) >= 0.0f ? 4.0f : -4.0f;
        mover->move(engine::Vec3(0.6f * std::sin(0.5f * t_), fall_, ahead) * h);
        t_ += h;
    }

private:
    float fall_ = 0.0f;
    float t_ = 0.0f;
};

// Knocks one body of its list a step, round the list, so some are always moving (shot loot, kicked limbs).
class Kicker : public engine::Component {
public:
    std::vector<engine::RigidBody*> bodies;
    void physicsTick(float) override {
        if (bodies.empty()) return;
        engine::RigidBody* b = bodies[next_++ % bodies.size()];
        b->addForce(engine::Vec3(1.5f, 2.5f, 0.5f) * b->mass(), engine::ForceMode::Impulse);
    }

private:
    size_t next_ = 0;
};

void buildLevel(engine::Scene& scene) {
    engine::GameObject& land = scene.createObject("Terrain");
    land.addComponent<engine::Terrain>().build(engine::Terrain::Settings{});
    land.addComponent<engine::TerrainCollider>();
    auto& kicker = scene.createObject("Kicker").addComponent<Kicker>();
    for (int i = 0; i < 99; ++i) {
        engine::GameObject& o = scene.createObject("Body_" + std::to_string(i));
        // Half on the flat band of the route, half out on the hills where they roll.
        float x = i % 2 == 0 ? static_cast<float>(i % 7) - 3.0f : 12.0f + 3.0f * static_cast<float>(i % 9);
        float z = 5.0f + 3.0f * static_cast<float>(i / 2);
        o.transform().setPosition({x, 8.0f, z});
        o.transform().setEulerAngles({7.0f * i, 13.0f * i, 0.0f});
        if (i % 3 == 0) o.addComponent<engine::SphereCollider>().setRadius(0.3f);
        else o.addComponent<engine::BoxCollider>().setSize({0.4f, 0.3f, 0.6f});
        auto& body = o.addComponent<engine::RigidBody>();
        body.setMass(2.0f);
        if (i % 5 == 0) kicker.bodies.push_back(&body);
    }
    engine::GameObject& player = scene.createObject("Player");
    player.transform().setPosition({0, 0.5f, 0});
    player.addComponent<engine::CharacterMover>();
    player.addComponent<Rider>();
}

void BM_PhysicsTick100Bodies(benchmark::State& state) {
    engine::log::setConsole(false);
    bench_support::BenchDir dir("tick");
    engine::App app(engine::AppConfig{dir.prefs(), 1});
    app.scenes().registerScene("Bench", buildLevel);
    app.scenes().loadNow("Bench");
    // Let them land: most come to rest, the kicked and rolling ones keep moving.
    for (int i = 0; i < 200; ++i) app.frame(engine::Time::kFixedStep);
    int steps = 0;
    for (auto _ : state) {
        app.frame(engine::Time::kFixedStep);
        steps += app.physicsStepsLastFrame();
    }
    int awake = 0;
    for (auto* b : app.activeScene()->findComponents<engine::RigidBody>()) awake += b->isSleeping() ? 0 : 1;
    state.counters["steps_per_frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_PhysicsTick100Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
