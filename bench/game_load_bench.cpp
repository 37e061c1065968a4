// Loading "Game": the scene, its windows and a level template of about 50 objects, or one with a crowd of
// placed zombies; and starting the game as a whole process, headless for one frame, in "Game" and in
// "Startup" (what a player waits for, sound clips and all, which a warm process hides).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Loads "Game" with `levelText` as its only level, once per iteration, through the first frame.
void loadGameScene(benchmark::State& state, const std::string& levelText) {
    bench_support::BenchDir dir("load");
    content::GameContent gameContent;
    content::LevelData level;
    std::string error;
    if (!content::parseLevelText(levelText, "bench_level.json", level, error)) {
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

void BM_LoadGameScene50ObjectLevel(benchmark::State& state) { loadGameScene(state, fiftyObjectLevel()); }
BENCHMARK(BM_LoadGameScene50ObjectLevel)->Unit(benchmark::kMillisecond);

void BM_LoadGameSceneWithPlacedZombies(benchmark::State& state) {
    loadGameScene(state, R"({"spawnPoint": {"position": [0, 0, 0]}, "ambience": "forest_day", "zombies": )" +
                             bench_support::crowdList(static_cast<int>(state.range(0))) + "}");
}
// Two seconds each, so the 2,000 figure is the mean of about ten loads rather than two.
BENCHMARK(BM_LoadGameSceneWithPlacedZombies)
    ->ArgName("zombies")
    ->Arg(200)
    ->Arg(2000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Runs the game binary headless for one frame in `scene`, with its output discarded, once per iteration.
void startGameProcess(benchmark::State& state, const std::string& scene) {
    bench_support::BenchDir dir("start");
    std::vector<std::string> args = {UT_GAME_BINARY, "--headless", "--frames", "1", "--prefs", dir.prefs(),
                                     "--scene", scene};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("the game did not start and exit cleanly in " + scene).c_str());
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
}

void BM_StartProcessGameScene(benchmark::State& state) { startGameProcess(state, "Game"); }
BENCHMARK(BM_StartProcessGameScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartProcessStartupScene(benchmark::State& state) { startGameProcess(state, "Startup"); }
BENCHMARK(BM_StartProcessStartupScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
