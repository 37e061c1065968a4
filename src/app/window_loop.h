#pragma once
// Playing in a window: the SDL window, the renderer and the real-time frame loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/script.h"

#include "engine/core/math.h"

namespace engine {
class App;
class Renderer;
}

namespace app {

struct WindowOptions {
    int width = 1280;  // window size in screen points; the drawable may be larger on high-DPI screens
    int height = 720;
    std::string scene = "Startup";        // loaded once the window is up
    std::optional<long long> frames;      // stop after this many frames
    std::optional<double> seconds;        // stop after this much real time
    std::string screenshotPath;           // write the last frame here as a PNG, then stop
    std::vector<ScriptEvent> script;      // timed input, in real seconds from the start
    bool autoplay = false;                // the built-in player plays
    uint64_t seed = 1;
};

// Opens the window, loads the scene and runs frames of real time, drawing each, until the window is
// closed, Escape is pressed on the main menu, or the frame or time limit is reached. Returns the exit
// code; every failure is one "undead-trail: ..." line on stderr.
int runWindowed(engine::App& app, const WindowOptions& options);

// What the window does after every frame: draws the active scene, `size` pixels big. It only reads the
// scene, so a windowed run holds what a headless one holds.
void drawFrame(engine::App& app, engine::Renderer& renderer, engine::Vec2 size);

}  // namespace app
