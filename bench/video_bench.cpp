// One 480 x 270 frame of a main-menu clip: decoded and converted on the CPU (what headless runs do), and
// decoded, converted, uploaded and drawn in a hidden window. The screen needs 25 of these a second; the
// frame budget for it is 2 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "content/ui_builder.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/image.h"
#include "engine/video/video_decoder.h"
#include "engine/window/window.h"

namespace {

const std::string kClip = std::string(UT_CONTENT_DIR) + "/videos/train_1.webm";

// Frames in order, wrapping at the end as a looping clip does.
struct ClipFrames {
    engine::VideoDecoder decoder;
    int64_t next = 0;
    bool open(benchmark::State& state) {
        std::string error;
        if (decoder.open(kClip, error)) return true;
        state.SkipWithError((kClip + ": " + error).c_str());
        return false;
    }
    bool decode(engine::RenderTexture& target, std::string& error) {
        const bool ok = decoder.decodeFrame(next, target, error);
        next = (next + 1) % decoder.frameCount();
        return ok;
    }
};

void BM_VideoDecodeFrame(benchmark::State& state) {
    ClipFrames clip;
    if (!clip.open(state)) return;
    engine::RenderTexture target(480, 270);
    std::string error;
    for (auto _ : state) {
        if (!clip.decode(target, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(target.pixels().data());
    }
    state.counters["frames"] = static_cast<double>(clip.decoder.frameCount());
}
BENCHMARK(BM_VideoDecodeFrame)->Unit(benchmark::kMicrosecond);

void BM_VideoDecodeUploadDraw(benchmark::State& state) {
    engine::WindowConfig config;
    config.width = 480;
    config.height = 270;
    config.hidden = true;
    config.vsync = false;
    std::string error;
    auto window = engine::Window::open(config, error);
    engine::Renderer renderer;
    if (!window || !renderer.init(UT_CONTENT_DIR, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ClipFrames clip;
    if (!clip.open(state)) return;
    bench_support::BenchDir dir("video");
    engine::log::setConsole(false);
    {
        engine::App app(engine::AppConfig{dir.prefs(), 1});
        app.scenes().registerScene("Video", [](engine::Scene&) {});
        app.scenes().loadNow("Video");
        engine::Scene& scene = *app.activeScene();
        engine::GameObject& root = content::makeWindow(scene, "Window");
        engine::Image& screen =
            content::makeImage(scene, root, "Screen", {{0.5f, 0.5f}, {0, 0}, {1280, 720}}, engine::Vec4(1.0f));
        auto target = std::make_shared<engine::RenderTexture>(480, 270);
        screen.setTexture(target);
        for (auto _ : state) {
            if (!clip.decode(*target, error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            renderer.drawScene(scene, {480.0f, 270.0f});
            engine::Renderer::readPixels(1, 1);  // waits for the GPU to finish the frame
        }
    }
    engine::log::setConsole(true);
}
BENCHMARK(BM_VideoDecodeUploadDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
