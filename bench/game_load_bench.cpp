// Loading "Game": the scene, its windows and a level template of about 50 objects, or one with a crowd of
// placed zombies; and starting the game as a whole process, headless for one frame, in "Game" and in
// "Startup" (what a player waits for, sound clips and all, which a warm process hides).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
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

// Loads "Game" with `levelText` as its only level, once per iteration, through the first frame. With
// `fromEmpty`, the last level is torn down to an empty scene outside the timing first, so an iteration
// times building the level alone rather than building it over the ruins of the last one.
void loadGameScene(benchmark::State& state, const std::string& levelText, bool fromEmpty = false) {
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
    app.scenes().registerScene("BenchEmpty", [](engine::Scene&) {});
    size_t levelObjects = 0;
    for (auto _ : state) {
        if (fromEmpty) {
            state.PauseTiming();
            app.scenes().loadNow("BenchEmpty");
            app.frame(1.0f / 60.0f);
            state.ResumeTiming();
        }
        // The load plus the first frame, which runs the controller's start-up and the level load.
        app.scenes().loadNow("Game");
        app.frame(1.0f / 60.0f);
    }
    // Counted on the last load, after the timing: a walk of every object is no part of loading.
    if (GameController::ins && GameController::ins->levelTransform)
        GameController::ins->levelTransform->visit(true, [&](const engine::GameObject&) {
            ++levelObjects;
            return true;
        });
    state.counters["levelObjects"] = static_cast<double>(levelObjects);
    state.counters["sceneObjects"] = static_cast<double>(app.activeScene()->objectCount());
    engine::log::setConsole(true);
}

void BM_LoadGameScene50ObjectLevel(benchmark::State& state) { loadGameScene(state, fiftyObjectLevel()); }
BENCHMARK(BM_LoadGameScene50ObjectLevel)->Unit(benchmark::kMillisecond);

std::string placedZombiesLevel(int zombies) {
    return R"({"spawnPoint": {"position": [0, 0, 0]}, "ambience": "forest_day", "zombies": )" +
           bench_support::crowdList(zombies) + "}";
}
std::string placedZombiesLevel(const benchmark::State& state) { return placedZombiesLevel(static_cast<int>(state.range(0))); }

void BM_LoadGameSceneWithPlacedZombies(benchmark::State& state) { loadGameScene(state, placedZombiesLevel(state)); }
// Two seconds each, so the 2,000 figure is the mean of about ten loads rather than two.
BENCHMARK(BM_LoadGameSceneWithPlacedZombies)
    ->ArgName("zombies")
    ->Arg(200)
    ->Arg(2000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_LoadGameSceneWithPlacedZombiesFromEmpty(benchmark::State& state) {
    loadGameScene(state, placedZombiesLevel(state), true);
}
BENCHMARK(BM_LoadGameSceneWithPlacedZombiesFromEmpty)
    ->ArgName("zombies")
    ->Arg(200)
    ->Arg(2000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// 2,000 placed zombies against 200 in one process, the two loads of a pair one after the other (which goes
// first alternates), each from an empty scene: both loads of a pair meet the same host, so the median of
// the pairs' ratios stands against this machine's swings in a way two benchmarks run a minute apart do not.
// Each timed load follows an untimed load and teardown of the same level, so it is built in the memory a
// load of that level leaves behind, as in the benchmark above. Counters: each size's median in
// milliseconds and the median of the pairs' ratios; the time is that of the pair.
void BM_LoadPlacedZombies2000Over200(benchmark::State& state) {
    bench_support::BenchDir dir("load");
    content::GameContent gameContent;
    content::LevelData levels[2];
    const int sizes[2] = {200, 2000};
    std::string error;
    for (int i = 0; i < 2; ++i) {
        if (!content::parseLevelText(placedZombiesLevel(sizes[i]), "bench_level.json", levels[i], error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    gameContent.levels.push_back(levels[0]);

    engine::log::setConsole(false);
    engine::App app(engine::AppConfig{dir.prefs(), 1});
    scenes::registerScenes(app, gameContent);
    app.scenes().registerScene("BenchEmpty", [](engine::Scene&) {});
    auto step = [&](const char* scene) {
        app.scenes().loadNow(scene);
        app.frame(1.0f / 60.0f);
    };
    std::vector<double> seconds[2];
    std::vector<double> ratios;
    bool smallFirst = true;
    for (auto _ : state) {
        double pair[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            const int i = smallFirst ? k : 1 - k;
            // The game's scene reads its levels when it is built.
            gameContent.levels[0] = levels[i];
            step("Game");
            step("BenchEmpty");
            const auto t0 = std::chrono::steady_clock::now();
            step("Game");
            pair[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            step("BenchEmpty");
            seconds[i].push_back(pair[i]);
        }
        ratios.push_back(pair[1] / pair[0]);
        state.SetIterationTime(pair[0] + pair[1]);
        smallFirst = !smallFirst;
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
    };
    state.counters["ms200"] = 1000.0 * median(seconds[0]);
    state.counters["ms2000"] = 1000.0 * median(seconds[1]);
    state.counters["ratio"] = median(ratios);
    engine::log::setConsole(true);
}
BENCHMARK(BM_LoadPlacedZombies2000Over200)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The game binary headless for one frame in one scene, its output discarded.
class GameProcess {
public:
    GameProcess(const std::string& prefs, std::string scene) : scene_(std::move(scene)) {
        args_ = {UT_GAME_BINARY, "--headless", "--frames", "1", "--prefs", prefs, "--scene", scene_};
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        posix_spawn_file_actions_init(&quiet_);
        posix_spawn_file_actions_addopen(&quiet_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ~GameProcess() { posix_spawn_file_actions_destroy(&quiet_); }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Runs it once; false, with the benchmark told, unless it started and exited cleanly.
    bool run(benchmark::State& state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv_[0], &quiet_, nullptr, argv_.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
            WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        state.SkipWithError(("the game did not start and exit cleanly in " + scene_).c_str());
        return false;
    }

private:
    std::string scene_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    posix_spawn_file_actions_t quiet_;
};

// Starts the game in `scene` once per iteration.
void startGameProcess(benchmark::State& state, const std::string& scene) {
    bench_support::BenchDir dir("start");
    GameProcess game(dir.prefs(), scene);
    for (auto _ : state)
        if (!game.run(state)) break;
}

void BM_StartProcessGameScene(benchmark::State& state) { startGameProcess(state, "Game"); }
BENCHMARK(BM_StartProcessGameScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartProcessStartupScene(benchmark::State& state) { startGameProcess(state, "Startup"); }
BENCHMARK(BM_StartProcessStartupScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both scenes in turn, each first every other time, so a swing of a shared machine's load falls on both
// alike (the two benchmarks above run one after the other and can each catch a different load). One
// untimed start makes the saved progress first. Counters: each scene's mean start in milliseconds and
// Game over Startup; the time is that of the pair.
void BM_StartProcessGameOverStartup(benchmark::State& state) {
    bench_support::BenchDir dir("start");
    GameProcess game(dir.prefs(), "Game");
    GameProcess startup(dir.prefs(), "Startup");
    if (!startup.run(state)) return;
    double gameSeconds = 0.0, startupSeconds = 0.0;
    bool gameFirst = true;
    auto timed = [&](GameProcess& p, double& seconds) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = p.run(state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return ok;
    };
    for (auto _ : state) {
        const bool ok = gameFirst ? timed(game, gameSeconds) && timed(startup, startupSeconds)
                                  : timed(startup, startupSeconds) && timed(game, gameSeconds);
        if (!ok) break;
        gameFirst = !gameFirst;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["gameMs"] = 1000.0 * gameSeconds / n;
    state.counters["startupMs"] = 1000.0 * startupSeconds / n;
    state.counters["gameOverStartup"] = startupSeconds > 0.0 ? gameSeconds / startupSeconds : 0.0;
}
BENCHMARK(BM_StartProcessGameOverStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
