#pragma once
// Scripted input for headless runs: a JSON array of timed events (touch, drag, mouse, key, press, clock).
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class App;
}

namespace app {

// The longest run and the latest script time the command line takes: a week of play.
inline constexpr double kMaxRunSeconds = 7.0 * 24.0 * 3600.0;

struct ScriptEvent {
    enum class Kind { Touch, Drag, Mouse, Key, Press, Clock };
    Kind kind = Kind::Touch;
    double at = 0.0;
    // touch
    std::string phase;
    engine::Vec2 position{0.0f};
    // drag
    engine::Vec2 from{0.0f}, to{0.0f};
    double seconds = 0.0;
    // mouse
    int button = 0;
    bool down = false;
    // key
    std::string key;
    // press: object path of a button
    std::string target;
    // clock: hours the wall clock moves on
    double advanceHours = 0.0;
};

// Parses a script; on a fault returns false with one line in `error` naming the event and field.
bool parseScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error);
bool loadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

// Feeds a parsed script into the app's input frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events);
    // Applies every event due at `elapsed` real seconds (before the frame runs). False with `error` when a
    // press names no shown, pressable button.
    bool apply(engine::App& app, double elapsed, std::string& error);
    // When the last event (with its drag) is over.
    double endTime() const;

private:
    struct ActiveDrag {
        int finger;
        engine::Vec2 from, to;
        double start, seconds;
    };
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    std::vector<ActiveDrag> drags_;
    int nextFinger_ = 10;
};

}  // namespace app
