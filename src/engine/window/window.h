#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, and its events turned into engine::Input.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

class Input;

struct WindowConfig {
    std::string title = "Undead Trail";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool hidden = false;  // tests draw offscreen and need no window on screen
    bool vsync = true;
};

class Window {
public:
    // Opens the window and its GL 3.3 core context. Null, with one line in `error`, when there is no
    // display or no suitable OpenGL; `noDisplay` tells the first apart (nothing to show a window on).
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error, bool* noDisplay = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves every pending event into `input`: fingers as touches, mouse buttons and motion (not the ones
    // SDL makes up from touches), keys by name. Also follows resizes and F11 (fullscreen).
    void pollEvents(Input& input);
    bool closeRequested() const { return closeRequested_; }
    void requestClose() { closeRequested_ = true; }

    // The GL framebuffer size in pixels (larger than the window size on high-DPI screens).
    Vec2 drawableSize() const;
    Vec2 windowSize() const;
    void swap();
    bool fullscreen() const;
    void setFullscreen(bool on);
    const std::string& glDescription() const { return glDescription_; }

    // Puts events on SDL's queue as the devices would; the next pollEvents handles them like real ones.
    // Positions are in drawable pixels from the bottom-left, like everything in Input.
    enum class FingerPhase { Down, Motion, Up };
    void pushFinger(FingerPhase phase, int64_t fingerId, Vec2 position);
    void pushMouseButton(int button, bool down, Vec2 position, bool fromTouch = false);
    void pushMouseMotion(Vec2 position, bool fromTouch = false);
    void pushKey(const std::string& name, bool down);
    void pushQuit();

    struct Handles;

private:
    Window() = default;
    Vec2 toPixels(float x, float y) const;     // window points, top-left origin
    Vec2 fromPixels(Vec2 p) const;              // back to window points
    int fingerSlot(int64_t sdlFinger, bool release);

    std::unique_ptr<Handles> h_;
    bool closeRequested_ = false;
    std::string glDescription_;
    std::map<int64_t, int> fingers_;
    int nextFinger_ = 0;
};

}  // namespace engine
