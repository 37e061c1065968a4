/*
 * Renders a fixed number of frames of one set into an offscreen target and writes each as a
 * numbered PNG. The set's name and the folder are checked before a window is opened; then the set
 * is registered as a scene, loaded and stepped by a constant 1/fps, so the step does not depend on
 * how fast the machine draws. A failure return goes through fail and gives exit code 1; frames
 * already written stay in the folder.
 */
#include "app/film_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "content/film_sets.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"

namespace app {

namespace {
int fail(const std::string& line) {
    std::cerr << "undead-trail: " << line << std::endl;
    return 1;
}
}  // namespace

int recordFilm(engine::App& app, const FilmOptions& o) {
    const auto& names = content::filmNames();
    if (std::find(names.begin(), names.end(), o.name) == names.end())
        return fail("--film: no film set named \"" + o.name + "\"");
    // create_directories returns false for a folder that is already there, so its result is not
    // used; ec and the is_directory test decide.
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    if (ec || !std::filesystem::is_directory(o.outDir)) return fail("--film-dir: cannot make " + o.outDir);

    engine::WindowConfig config;
    config.width = o.width;
    config.height = o.height;
    config.hidden = true;
    config.vsync = false;
    std::string error;
    auto window = engine::Window::open(config, error);
    if (!window) return fail("cannot open a window: " + error);
    engine::Renderer renderer;
    if (!renderer.init(app.contentDir(), error)) return fail("cannot open a window: " + error);

    // Copied into the builder below, which the scene registry keeps, so that it does not depend on
    // the caller's options staying alive.
    const std::string name = o.name;
    app.scenes().registerScene("Film", [name](engine::Scene& s) { content::buildFilmSet(s, name); });
    app.input().setScreenSize(o.width, o.height);
    app.scenes().loadNow("Film");
    engine::RenderTarget target(o.width, o.height);
    if (!target.valid()) return fail("cannot make an offscreen picture of " + std::to_string(o.width) + "x" + std::to_string(o.height));

    // Rounded rather than cut off: a float product of 249.99998 must give 250 frames, not 249.
    const int frames = static_cast<int>(std::lround(content::kFilmPeriod * static_cast<float>(o.fps)));
    const float dt = 1.0f / static_cast<float>(o.fps);
    for (int i = 0; i < frames; ++i) {
        // Frame i shows time i / fps: the first frame is drawn before the clock moves.
        if (i > 0) app.frame(dt); else app.frame(0.0f);
        target.setActive();
        renderer.drawScene(*app.activeScene(), {static_cast<float>(o.width), static_cast<float>(o.height)});
        char file[32];
        std::snprintf(file, sizeof file, "frame_%04d.png", i);
        const std::string path = (std::filesystem::path(o.outDir) / file).string();
        if (!engine::writePng(path, o.width, o.height, target.readPixels(), error)) return fail("--film-dir: " + error);
    }
    engine::RenderTarget::setDefaultActive(o.width, o.height);
    engine::log::info("film " + o.name + ": " + std::to_string(frames) + " frames in " + o.outDir);
    return 0;
}

}  // namespace app
