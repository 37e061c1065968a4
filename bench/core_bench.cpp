// Frame cost of a large, mostly idle scene, and the cost of one durable prefs save.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/app.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"

namespace {


// Some real per-frame work: spin and bob like a pickup.
class Spinner : public engine::Component {
public:
    void frameTick(float dt) override {
        angle_ += 90.0f * dt;
        transform().setLocalEulerAngles({0.0f, angle_, 0.0f});
        // The bob runs off the spin angle, so one full cycle takes 2π / 0.01, about 628 degrees,
        // or some 7 seconds at 90 degrees a second.
        transform().setLocalPosition({0.0f, 0.25f * std::sin(angle_ * 0.01f), 0.0f});
    }

private:
    float angle_ = 0.0f;
};

// Overrides nothing, so it adds to the component count without any frame work of its own.
class Idle : public engine::Component {};

void BM_Frame10kObjects100Ticking(benchmark::State& state) {
    engine::log::setConsole(false);
    // Declared before the app so that it is destroyed after it: the folder holding the prefs
    // outlives their user.
    bench_support::BenchDir dir("frame");
    engine::App app(engine::AppConfig{dir.prefs(), 1});
    app.scenes().registerScene("Bench", [](engine::Scene& scene) {
        // 100 groups of 100: a realistic depth, with one ticking object per group.
        for (int g = 0; g < 100; ++g) {
            engine::GameObject& group = scene.createObject("Group_" + std::to_string(g));
            // With the group itself and its spinner this makes 101 objects a group, 10,100 in all.
            for (int i = 0; i < 99; ++i) {
                engine::GameObject& o = scene.createObject("Prop_" + std::to_string(i), &group);
                o.transform().setLocalPosition({float(i), 0.0f, float(g)});
                // Indices 0, 3, ... 96 match: 33 idle components a group, 3,300 in all.
                if (i % 3 == 0) o.addComponent<Idle>();
            }
            scene.createObject("Spinner", &group).addComponent<Spinner>();
        }
    });
    app.scenes().loadNow("Bench");
    // One untimed frame first, so work done only on the first frame after a load stays out of the
    // figure.
    app.frame(1.0f / 60.0f);
    for (auto _ : state) app.frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(app.activeScene()->objectCount());
}
BENCHMARK(BM_Frame10kObjects100Ticking)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetAndSave(benchmark::State& state) {
    engine::log::setConsole(false);
    bench_support::BenchDir dir("prefs");
    engine::Prefs prefs(dir.prefs());
    for (int i = 0; i < 60; ++i) prefs.setInt("Key_" + std::to_string(i), i);
    // Saves the 60 keys before timing, so the loop measures repeated saves and not the first one.
    prefs.save();
    int n = 0;
    for (auto _ : state) {
        // The value differs on every pass, so each save follows a real change.
        prefs.setInt("Money", ++n);
        benchmark::DoNotOptimize(prefs.save());
    }
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace
