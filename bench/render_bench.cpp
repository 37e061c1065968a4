// Building one frame's draw list of "Game" (level 1, riding, its HUD text up) at 1280 x 720: the CPU
// half of every drawn frame, without any GL.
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
#include "engine/render/draw_list.h"
#include "scenes/scenes.h"

namespace {

void BM_BuildDrawListGameScene(benchmark::State& state) {
    bench_support::BenchDir dir("render");
    content::GameContent gameContent;
    std::string error;
    if (!content::loadGameContent(UT_CONTENT_DIR, gameContent, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::log::setConsole(false);
    {
        engine::App app(engine::AppConfig{dir.prefs(), 1});
        scenes::registerScenes(app, gameContent);
        app.scenes().loadNow("Game");
        // Past the loading screen, riding.
        for (int i = 0; i < 90; ++i) app.frame(1.0f / 60.0f);
        engine::Scene& scene = *app.activeScene();

        engine::DrawList list;
        for (auto _ : state) {
            engine::buildDrawList(scene, {1280.0f, 720.0f}, list);
            benchmark::DoNotOptimize(list.uiVertices.data());
        }
        state.counters["drawCalls"] = list.drawCalls();
        state.counters["instances"] = static_cast<double>(list.instanceCount());
        state.counters["uiVertices"] = static_cast<double>(list.uiVertices.size());
        state.counters["sceneObjects"] = static_cast<double>(scene.objectCount());
    }
    engine::log::setConsole(true);
}
BENCHMARK(BM_BuildDrawListGameScene)->Unit(benchmark::kMicrosecond);

}  // namespace
