#pragma once
// A headless app with a throw-away prefs file and one empty scene to build fixtures in.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/core/app.h"
#include "engine/core/scene.h"

namespace testing_support {

// What each test program gives a new test app (defined once per program): the engine's tests nothing, the
// game's tests its sounds and pictures.
void prepareTestApp(engine::App& app);

inline std::filesystem::path freshTempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("ut-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct TestApp {
    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;

    explicit TestApp(uint64_t seed = 1) : dir(freshTempDir("app")) {
        app = std::make_unique<engine::App>(engine::AppConfig{(dir / "prefs.db").string(), seed});
        prepareTestApp(*app);
        app->scenes().registerScene("Test", [](engine::Scene&) {});
        app->scenes().loadNow("Test");
    }
    ~TestApp() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    engine::Scene& scene() { return *app->activeScene(); }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) app->frame(dt);
    }
    // Runs frames until `seconds` of game time have passed.
    void runFor(double seconds, float dt = 1.0f / 60.0f) {
        double end = app->time().time + seconds;
        while (app->time().time + 1e-9 < end) app->frame(dt);
    }
};

}  // namespace testing_support
