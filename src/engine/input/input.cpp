/*
 * Collects input events in a queue and turns them into one snapshot per frame. beginFrame clears
 * the previous frame's edges and movement, then replays the queue in arrival order; the getters
 * only read the result. Held buttons and keys carry over between frames, while the down and up
 * states last for one.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void Input::queueTouch(int fingerId, TouchPhase phase, Vec2 position) {
    queue_.push_back({Event::TouchEv, fingerId, phase, false, position, {}});
}
void Input::queueMouseButton(int button, bool down, Vec2 position) {
    // The button number travels in the event's id; the phase is only a filler here.
    queue_.push_back({Event::MouseButton, button, TouchPhase::Began, down, position, {}});
}
void Input::queueMouseMove(Vec2 position) { queue_.push_back({Event::MouseMove, 0, TouchPhase::Began, false, position, {}}); }
void Input::queueKey(const std::string& name, bool down) {
    queue_.push_back({Event::Key, 0, TouchPhase::Began, down, {}, name});
}

void Input::beginFrame() {
    // Has to come before the replay: getKey answers false while suppressed, so a repeated event
    // for a held key would count as a new press.
    suppressed_ = false;
    // Touches that ended last frame are gone; the others stand still unless an event moves them.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    mouseDown_.fill(false);
    mouseUp_.fill(false);
    keysDown_.clear();

    for (auto& e : queue_) {
        switch (e.kind) {
            case Event::TouchEv: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.id; });
                if (e.phase == TouchPhase::Began) {
                    // A finger that begins again replaces its old entry, keeping one touch per id.
                    if (it != touches_.end()) touches_.erase(it);
                    touches_.push_back({e.id, TouchPhase::Began, e.position, Vec2(0.0f)});
                } else if (it != touches_.end()) {
                    // Several moves in a frame add up: x going from 10 to 14 to 20 gives a delta
                    // of 10. Events for a finger that is not listed are dropped.
                    it->deltaPosition += e.position - it->position;
                    it->position = e.position;
                    // A touch that began this frame keeps reading "began" until the next frame.
                    if (it->phase != TouchPhase::Began || e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled)
                        it->phase = e.phase;
                }
                break;
            }
            case Event::MouseButton:
                if (e.id >= 0 && e.id < 3) {
                    // Edges are set only when the held state changes. A press and release within
                    // one frame sets both down and up, and leaves the button not held.
                    if (e.down && !mouseHeld_[e.id]) mouseDown_[e.id] = true;
                    if (!e.down && mouseHeld_[e.id]) mouseUp_[e.id] = true;
                    mouseHeld_[e.id] = e.down;
                }
                mousePosition_ = e.position;
                break;
            case Event::MouseMove: mousePosition_ = e.position; break;
            case Event::Key:
                // Reads the held state before the next line overwrites it.
                if (e.down && !getKey(e.key)) keysDown_[e.key] = true;
                keysHeld_[e.key] = e.down;
                break;
        }
    }
    queue_.clear();
}

bool Input::getMouseButton(int b) const { return !suppressed_ && b >= 0 && b < 3 && mouseHeld_[b]; }
bool Input::getMouseButtonDown(int b) const { return !suppressed_ && b >= 0 && b < 3 && mouseDown_[b]; }
bool Input::getMouseButtonUp(int b) const { return !suppressed_ && b >= 0 && b < 3 && mouseUp_[b]; }

bool Input::getKey(std::string_view name) const {
    if (suppressed_) return false;
    auto it = keysHeld_.find(name);
    return it != keysHeld_.end() && it->second;
}
bool Input::getKeyDown(std::string_view name) const {
    // Only presses are inserted, so finding the name is enough.
    return !suppressed_ && keysDown_.find(name) != keysDown_.end();
}

float Input::getAxis(std::string_view name) const {
    if (name != "Horizontal") return 0.0f;
    float v = 0.0f;
    // Either key counts once, so D and Right together give 1, and opposite directions cancel to 0.
    if (getKey("D") || getKey("Right")) v += 1.0f;
    if (getKey("A") || getKey("Left")) v -= 1.0f;
    return v;
}

}  // namespace engine
