// One frame of "Game" (level 1, riding, its HUD text up) at 1280 x 720: as the CPU works it out, without
// any GL (the draw list, and the plan of its opaque draws, order and detail, that the renderer submits),
// and as the GL draws it in a window.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/draw_list.h"
#include "engine/render/draw_order.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"
#include "scenes/scenes.h"

namespace {

constexpr engine::Vec2 kScreen{1280.0f, 720.0f};

// Runs `measure` on level 1's scene, past the loading screen and riding.
void withGameScene(benchmark::State& state, const std::function<void(engine::Scene&)>& measure) {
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
        for (int i = 0; i < 90; ++i) app.frame(1.0f / 60.0f);
        measure(*app.activeScene());
    }
    engine::log::setConsole(true);
}

void BM_BuildDrawListGameScene(benchmark::State& state) {
    withGameScene(state, [&](engine::Scene& scene) {
        engine::DrawList list;
        for (auto _ : state) {
            engine::buildDrawList(scene, kScreen, list);
            benchmark::DoNotOptimize(list.uiVertices.data());
        }
        state.counters["drawCalls"] = list.drawCalls();
        state.counters["instances"] = static_cast<double>(list.instanceCount());
        state.counters["uiVertices"] = static_cast<double>(list.uiVertices.size());
        state.counters["sceneObjects"] = static_cast<double>(scene.objectCount());
    });
}
BENCHMARK(BM_BuildDrawListGameScene)->Unit(benchmark::kMicrosecond);

// What the window draws per frame of level 1, counted without a display: draw calls (the sky, every mesh
// draw, the particles, every UI stretch) and triangles (the sky's one, every drawn instance's, two per
// particle, the UI's).
void BM_PlanMeshDrawsGameScene(benchmark::State& state) {
    withGameScene(state, [&](engine::Scene& scene) {
        engine::DrawList list;
        engine::buildDrawList(scene, kScreen, list);
        engine::MeshDrawPlan plan;
        for (auto _ : state) {
            engine::planMeshDraws(list, plan);
            benchmark::DoNotOptimize(plan.draws.data());
        }
        const size_t particles = list.particles.size();
        state.counters["drawCalls"] =
            static_cast<double>(1 + plan.draws.size() + (particles > 0 ? 1 : 0) + list.uiDraws.size());
        state.counters["triangles"] =
            static_cast<double>(1 + plan.triangles + particles * 2 + list.uiVertices.size() / 3);
        state.counters["meshTriangles"] = static_cast<double>(plan.triangles);
    });
}
BENCHMARK(BM_PlanMeshDrawsGameScene)->Unit(benchmark::kMicrosecond);

// CPU seconds the process's driver threads (llvmpipe's rasteriser threads) have used so far; 0 with a GPU.
double driverThreadSeconds() {
    double total = 0.0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) != 0) continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 0; i < 13 && rest >> field; ++i)
            if (i >= 11) ticks += std::stod(field);  // utime, stime
        total += ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return total;
}

// The same frame drawn by the GL in a 1280 x 720 window and shown, one after another: what the window
// loop's frame costs the driver (with llvmpipe, run with LP_NUM_THREADS=1 under Xvfb). Needs a display.
void BM_DrawGameSceneWindowed(benchmark::State& state) {
    engine::WindowConfig config;
    config.width = static_cast<int>(kScreen.x);
    config.height = static_cast<int>(kScreen.y);
    config.resizable = false;
    config.vsync = false;
    std::string error;
    std::unique_ptr<engine::Window> window = engine::Window::open(config, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    engine::Renderer renderer;
    if (!renderer.init(UT_CONTENT_DIR, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    withGameScene(state, [&](engine::Scene& scene) {
        engine::DrawList list;
        engine::buildDrawList(scene, window->drawableSize(), list);
        const double driverStart = driverThreadSeconds();
        for (auto _ : state) {
            renderer.draw(list);
            window->swap();
        }
        state.counters["driverMs"] = (driverThreadSeconds() - driverStart) * 1000.0 / static_cast<double>(state.iterations());
        state.counters["drawCalls"] = renderer.lastStats().drawCalls;
        state.counters["triangles"] = static_cast<double>(renderer.lastStats().triangles);
    });
}
BENCHMARK(BM_DrawGameSceneWindowed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
