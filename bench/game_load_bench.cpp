// Loading "Game": the scene, its windows and a level template of about 50 objects.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "game_flow/game_controller.h"
#include "scenes/scenes.h"

namespace {

// Three zombies (each a root, its model and twelve body parts), two steps with their targets, a trigger,
// the terrain, ambience and lights: about 50 objects under the root.
std::string fiftyObjectLevel() {
    std::string j = R"({"spawnPoint": {"position": [0, 0, 0]}, "stepKills": [1, 2],
        "stepTargets": [{"position": [0, 0, 50]}, {"position": [0, 0, 100]}],
        "ambience": "forest_day", "flashLight": true, "zombies": {"list": [)";
    for (int i = 0; i < 3; ++i)
        j += std::string(i ? ", " : "") + R"({"type": "walker", "position": [)" + std::to_string(i - 1) + ", 0, " +
             std::to_string(20 + 15 * i) + "]}";
    j += R"(]}, "triggers": [{"tag": "ZombieTrigger", "position": [0, 2, 40], "zombies": [2]}]})";
    return j;
}

void BM_LoadGameScene50ObjectLevel(benchmark::State& state) {
    bench_support::BenchDir dir("load");
    content::GameContent gameContent;
    content::LevelData level;
    std::string error;
    if (!content::parseLevelText(fiftyObjectLevel(), "bench_level.json", level, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    gameContent.levels.push_back(level);

    engine::log::setConsole(false);
    engine::App app(engine::AppConfig{dir.prefs(), 1});
    scenes::registerScenes(app, gameContent);
    size_t levelObjects = 0;
    for (auto _ : state) {
        // The load plus the first frame, which runs the controller's start-up and the level load.
        app.scenes().loadNow("Game");
        app.frame(1.0f / 60.0f);
        if (GameController::ins && GameController::ins->levelTransform) {
            levelObjects = 0;
            GameController::ins->levelTransform->visit(true, [&](const engine::GameObject&) {
                ++levelObjects;
                return true;
            });
        }
    }
    state.counters["levelObjects"] = static_cast<double>(levelObjects);
    state.counters["sceneObjects"] = static_cast<double>(app.activeScene()->objectCount());
    engine::log::setConsole(true);
}
BENCHMARK(BM_LoadGameScene50ObjectLevel)->Unit(benchmark::kMillisecond);

}  // namespace
