/*
 * Runs the app in a window until it is closed, a frame or time limit is reached, Escape is pressed
 * in the main menu or a scripted press fails. Each turn takes window events, then script events,
 * then the auto player's touches, and only then runs the frame they are meant for. Drawing hangs
 * on the app's after-frame callback, which shows each picture one frame after it was drawn. Script
 * times and the time limit count the capped frame times handed to the game, not the wall clock.
 */
#include "app/window_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "app/autoplay.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"

namespace app {

namespace {

constexpr double kScreenshotSeconds = 3.0;  // a screenshot without a length: long enough to get past loading
// The longest step the game is given: after a stall of 2 seconds it moves on by 0.25, and
// `elapsed` falls behind the wall clock by the rest.
constexpr float kMaxFrameDt = 0.25f;

int fail(const std::string& message) {
    std::cerr << "undead-trail: " << message << "\n";
    return 1;
}

// Checked before anything runs, so a typo does not cost a whole run.
bool screenshotWritable(const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    // The overloads taking an error code answer false on a failed lookup instead of throwing.
    std::error_code ec;
    const fs::path p(path);
    // A path ending in a slash, such as "shots/", has an empty file name.
    if (p.filename().empty()) {
        why = "no file name";
        return false;
    }
    if (fs::is_directory(p, ec)) {
        why = "it is a folder";
        return false;
    }
    fs::path dir = p.parent_path();
    // A bare "shot.png" has an empty parent path, which the folder tests below could not find.
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec)) {
        why = "no folder " + dir.string();
        return false;
    }
    // The folder must be writable in either case, and a file already there must be too, since it
    // will be overwritten.
    if (::access(dir.c_str(), W_OK) != 0 || (fs::exists(p, ec) && ::access(p.c_str(), W_OK) != 0)) {
        why = "not allowed to write there";
        return false;
    }
    return true;
}

}  // namespace

void drawFrame(engine::App& app, engine::Renderer& renderer, engine::Vec2 size) {
    if (engine::Scene* scene = app.activeScene()) renderer.drawScene(*scene, size);
}

int runWindowed(engine::App& app, const WindowOptions& o) {
    std::string error;
    if (!o.screenshotPath.empty() && !screenshotWritable(o.screenshotPath, error))
        return fail("--screenshot: cannot write " + o.screenshotPath + ": " + error);

    engine::WindowConfig config;
    config.width = o.width;
    config.height = o.height;
    std::unique_ptr<engine::Window> window = engine::Window::open(config, error);
    if (!window) return fail("cannot open a window: " + error);
    engine::Renderer renderer;
    if (!renderer.init(app.contentDir(), error)) return fail("cannot open a window: " + error);
    engine::log::info("window: " + window->glDescription());

    // The drawable size is used because on a high-density display it can differ from the size
    // asked for. Input learns it before the scene loads.
    const engine::Vec2 start = window->drawableSize();
    app.input().setScreenSize(static_cast<int>(start.x), static_cast<int>(start.y));
    if (!app.scenes().loadNow(o.scene)) return fail("no scene named \"" + o.scene + "\"");

    // The finished frame goes to the screen only once the next one's game update has run and its draw
    // list is built: the driver draws it meanwhile (a software rasteriser on a thread of its own), instead
    // of the game waiting.
    bool drawnNotShown = false;
    // The first frame is drawn but not shown; the second builds its list, shows the first and then
    // draws itself. The swap has to come before the new draw, or the waiting picture would be
    // drawn over unseen. The lambda holds references to locals, so it must be removed before this
    // function returns.
    app.setAfterFrame([&] {
        engine::Scene* scene = app.activeScene();
        if (scene) renderer.buildScene(*scene, window->drawableSize());
        if (drawnNotShown) window->swap();
        if (scene) renderer.draw(renderer.lastDrawList());
        drawnNotShown = true;
    });

    ScriptPlayer script(o.script);
    std::optional<AutoPlayer> player;
    if (o.autoplay) player.emplace(o.seed);
    std::optional<long long> frameLimit = o.frames;
    std::optional<double> timeLimit = o.seconds;
    // A screenshot run without limits needs an end of its own: a script ending at 5 gives 6
    // seconds, one ending at 1 gives the minimum of 3.
    if (!o.screenshotPath.empty() && !frameLimit && !timeLimit)
        timeLimit = std::max(kScreenshotSeconds, o.script.empty() ? 0.0 : script.endTime() + 1.0);

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto last = t0;
    double elapsed = 0.0;
    long long frames = 0;
    bool captured = false;
    int code = 0;
    // Must run after a draw and before the swap that follows, since the back buffer's contents are
    // undefined once swapped. `captured` is set even when writing fails, so the code after the
    // loop does not try again.
    auto capture = [&] {
        const engine::Vec2 size = window->drawableSize();
        const auto w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        std::string why;
        if (!engine::writePng(o.screenshotPath, w, h, engine::Renderer::readPixels(w, h), why)) {
            code = fail("--screenshot: " + why);
        } else {
            engine::log::info("screenshot " + o.screenshotPath + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
        }
        captured = true;
    };

    while (true) {
        window->pollEvents(app.input());
        if (window->closeRequested()) break;
        // Uses the time before this frame is added, so the first call gets 0 and events at 0 reach
        // the first frame.
        if (!script.apply(app, elapsed, error)) {
            code = fail(error);
            break;
        }
        const auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // The first interval has no earlier frame to measure from, so a normal 1/60 stands in for
        // it, as it does when the clock shows no advance.
        if (frames == 0 || dt <= 0.0f) dt = 1.0f / 60.0f;
        dt = std::min(dt, kMaxFrameDt);
        if (player) player->apply(app, dt);

        app.frame(dt);
        ++frames;
        elapsed += dt;

        const engine::Scene* scene = app.activeScene();
        // In any other scene Escape does not end the loop.
        const bool quit = app.input().getKeyDown("Escape") && scene && scene->name() == "MainMenu";
        const bool done = quit || (frameLimit && frames >= *frameLimit) || (timeLimit && elapsed >= *timeLimit);
        if (done && !o.screenshotPath.empty()) capture();
        if (done) break;
    }
    // The last picture drawn is still waiting for its swap.
    if (drawnNotShown) window->swap();
    // Closed before the end: the screenshot still gets the frame as it stands.
    if (!o.screenshotPath.empty() && !captured && code == 0) {
        // The swap above has used up the drawn picture, so the last list is drawn again for the
        // capture to read. A run that failed, with `code` not 0, gets no screenshot here.
        renderer.draw(renderer.lastDrawList());
        capture();
    }
    app.setAfterFrame(nullptr);

    // Real time rather than `elapsed`, so the frame rate is the true one even when long frames
    // were capped.
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    char line[160];
    std::snprintf(line, sizeof line, "window: %lld frames in %.2f s (%.1f fps), %d draw calls in the last", frames, wall,
                  wall > 0.0 ? static_cast<double>(frames) / wall : 0.0, renderer.lastStats().drawCalls);
    engine::log::info(line);
    return code;
}

}  // namespace app
