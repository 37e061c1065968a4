#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.0f};       // pixels, origin bottom-left, y up
    Vec2 deltaPosition{0.0f};
};

// The frame's input state. Events (from the window or a script) are queued and become visible at the
// start of the next frame, so every component of a frame sees the same state.
class Input {
public:
    // --- queued by the window or a script ---
    void queueTouch(int fingerId, TouchPhase phase, Vec2 position);
    void queueMouseButton(int button, bool down, Vec2 position);
    void queueMouseMove(Vec2 position);
    void queueKey(const std::string& name, bool down);
    void setScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    // Applies the queued events; called once at the start of every frame.
    void beginFrame();
    // Hides this frame's touches, buttons and keys from every reader (a full-screen advert or dialog has
    // taken them); the held state is still tracked, and the next frame is seen normally.
    void suppressFrame() { suppressed_ = true; }
    bool suppressed() const { return suppressed_; }

    // --- read by the game ---
    const std::vector<Touch>& touches() const { return suppressed_ ? noTouches_ : touches_; }
    int touchCount() const { return static_cast<int>(touches().size()); }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vec2 mousePosition() const { return mousePosition_; }
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    // "Horizontal": -1 (A, Left) to 1 (D, Right).
    float getAxis(std::string_view name) const;
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    bool cursorLocked() const { return cursorLocked_; }
    void setCursorLocked(bool on) { cursorLocked_ = on; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool on) { cursorVisible_ = on; }

private:
    struct Event {
        enum Kind { TouchEv, MouseButton, MouseMove, Key } kind;
        int id = 0;
        TouchPhase phase = TouchPhase::Began;
        bool down = false;
        Vec2 position{0.0f};
        std::string key;
    };
    std::vector<Event> queue_;
    std::vector<Touch> touches_;
    std::vector<Touch> noTouches_;
    bool suppressed_ = false;
    std::array<bool, 3> mouseHeld_{};
    std::array<bool, 3> mouseDown_{};
    std::array<bool, 3> mouseUp_{};
    Vec2 mousePosition_{0.0f};
    std::map<std::string, bool, std::less<>> keysHeld_;
    std::map<std::string, bool, std::less<>> keysDown_;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    bool cursorLocked_ = false;
    bool cursorVisible_ = true;
};

}  // namespace engine
