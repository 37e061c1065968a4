/*
 * Turns a JSON script into a list of events sorted by time and plays that list into the app's
 * input. parseScript checks the events one by one through parseEvent and hands the list over only
 * when all of it is good. ScriptPlayer then walks the list with an index that only moves forward,
 * so apply must be called with elapsed times that do not go back. A drag outlives its event: it is
 * kept in drags_ and moved on by later calls until its time is up.
 */
#include "app/script.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/app.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace app {

namespace {

using nlohmann::json;

// A name from the script as the message shows it: as written, or JSON-escaped when it holds control
// characters, so an error stays one line.
std::string plain(const std::string& name) {
    // Taken as unsigned char because a UTF-8 byte such as 0xC3 is negative as a signed char and
    // would count as below 0x20.
    const bool clean = std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return clean ? name : json(name).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads a finite number no larger than a float can hold, since coordinates are later cast to
// float: 1e39 is a fine double but is refused here. On failure `out` keeps its value and `why`
// starts with the bare key, for the caller to put a prefix such as "touch." before it.
bool number(const json& j, const char* key, double& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        std::fabs(it->get<double>()) > FLT_MAX) {
        why = std::string(key) + " must be a number";
        return false;
    }
    out = it->get<double>();
    return true;
}

// Reads an array of exactly two numbers, under the same limits as number. The size is tested
// before the elements are indexed, because indexing a const JSON array past its end is undefined.
// `out` is written only on success.
bool point(const json& j, const char* key, engine::Vec2& out, std::string& why) {
    auto it = j.find(key);
    auto coordinate = [](const json& v) {
        return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= FLT_MAX;
    };
    if (it == j.end() || !it->is_array() || it->size() != 2 || !coordinate((*it)[0]) || !coordinate((*it)[1])) {
        why = std::string(key) + " must be [x, y]";
        return false;
    }
    out = engine::Vec2((*it)[0].get<float>(), (*it)[1].get<float>());
    return true;
}

// Fills `ev` from one array element, or sets `why` to the end of the sentence that parseScript
// begins with "event N". `why` must come in empty, as the drag and mouse branches look at that.
// After a false return `ev` may be half filled, so the caller drops it.
bool parseEvent(const json& e, ScriptEvent& ev, std::string& why) {
    if (!e.is_object()) {
        why = "is not an object";
        return false;
    }
    if (!number(e, "at", ev.at, why)) return false;
    // Both ends are allowed: 0 is due on the first frame, and 604800 is the last time accepted.
    if (ev.at < 0 || ev.at > kMaxRunSeconds) {
        why = "at = " + e["at"].dump() + " is not a time from 0 to " +
              std::to_string(static_cast<long long>(kMaxRunSeconds)) + " seconds";
        return false;
    }
    int kinds = 0;
    // Counted rather than stopped at the first match, so that an event with both touch and key (2)
    // is refused as well as one with only a time (0). The chain of branches below relies on there
    // being exactly one, and its last else can take press for granted.
    for (const char* k : {"touch", "drag", "mouse", "key", "press", "clock"}) kinds += e.contains(k) ? 1 : 0;
    if (kinds != 1) {
        why = "needs exactly one of touch, drag, mouse, key, press, clock";
        return false;
    }
    for (auto& [k, v] : e.items()) {
        (void)v;
        if (k != "at" && k != "touch" && k != "drag" && k != "mouse" && k != "key" && k != "press" && k != "clock") {
            why = "has an unknown field " + json(k).dump(-1, ' ', false, json::error_handler_t::replace);
            return false;
        }
    }
    if (e.contains("touch")) {
        const json& t = e["touch"];
        ev.kind = ScriptEvent::Kind::Touch;
        if (!t.is_object() || !t.contains("phase") || !t["phase"].is_string()) {
            why = "touch.phase must be a string";
            return false;
        }
        ev.phase = t["phase"].get<std::string>();
        static const char* phases[] = {"began", "moved", "stationary", "ended", "cancelled"};
        if (std::none_of(std::begin(phases), std::end(phases), [&](const char* p) { return ev.phase == p; })) {
            why = "touch.phase " + t["phase"].dump(-1, ' ', false, json::error_handler_t::replace) +
                  " is not began, moved, stationary, ended or cancelled";
            return false;
        }
        double x, y;
        // The helper's "x must be a number" becomes "touch.x must be a number".
        if (!number(t, "x", x, why) || !number(t, "y", y, why)) {
            why = "touch." + why;
            return false;
        }
        ev.position = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
    } else if (e.contains("drag")) {
        const json& d = e["drag"];
        ev.kind = ScriptEvent::Kind::Drag;
        // The tests stop at the first failure. When `d` is not an object no helper has run and
        // `why` is still empty, which is how the message below tells that case from a bad field.
        if (!d.is_object() || !point(d, "from", ev.from, why) || !point(d, "to", ev.to, why) ||
            !number(d, "seconds", ev.seconds, why)) {
            why = "drag." + (why.empty() ? std::string("must be an object") : why);
            return false;
        }
        if (ev.seconds < 0 || ev.seconds > kMaxRunSeconds) {
            why = "drag.seconds must be from 0 to " + std::to_string(static_cast<long long>(kMaxRunSeconds));
            return false;
        }
    } else if (e.contains("mouse")) {
        const json& m = e["mouse"];
        ev.kind = ScriptEvent::Kind::Mouse;
        double b, x, y;
        if (!m.is_object() || !number(m, "button", b, why) || !number(m, "x", x, why) || !number(m, "y", y, why)) {
            why = "mouse." + (why.empty() ? std::string("must be an object") : why);
            return false;
        }
        if (!m.contains("down") || !m["down"].is_boolean()) {
            why = "mouse.down must be true or false";
            return false;
        }
        // Compared before the cast, which would turn 1.5 into button 1.
        if (b != 0 && b != 1 && b != 2) {
            why = "mouse.button must be 0, 1 or 2";
            return false;
        }
        ev.button = static_cast<int>(b);
        ev.down = m["down"].get<bool>();
        ev.position = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
    } else if (e.contains("key")) {
        const json& k = e["key"];
        ev.kind = ScriptEvent::Kind::Key;
        if (!k.is_object() || !k.contains("name") || !k["name"].is_string() || k["name"].get<std::string>().empty()) {
            why = "key.name must be a key name";
            return false;
        }
        if (!k.contains("down") || !k["down"].is_boolean()) {
            why = "key.down must be true or false";
            return false;
        }
        ev.key = k["name"].get<std::string>();
        ev.down = k["down"].get<bool>();
    } else if (e.contains("clock")) {
        const json& c = e["clock"];
        ev.kind = ScriptEvent::Kind::Clock;
        // The size test refuses extra fields beside advanceHours.
        if (!c.is_object() || c.size() != 1 || !number(c, "advanceHours", ev.advanceHours, why)) {
            why = "clock must be {\"advanceHours\": H}";
            return false;
        }
        // Forward only, and no further than the clock can count.
        if (!(ev.advanceHours >= 0.0 && ev.advanceHours <= 1.0e6)) {
            why = "clock.advanceHours must be from 0 to 1000000";
            return false;
        }
    } else {
        ev.kind = ScriptEvent::Kind::Press;
        if (!e["press"].is_string() || e["press"].get<std::string>().empty()) {
            why = "press must be a button's object path";
            return false;
        }
        // Only the path is kept here. It is looked up when the event is due, so it may name a
        // button of a scene that is loaded later in the run.
        ev.target = e["press"].get<std::string>();
    }
    return true;
}

// Any other string becomes Cancelled, so the phase has to be checked beforehand, as parseEvent
// does.
engine::TouchPhase toPhase(const std::string& p) {
    if (p == "began") return engine::TouchPhase::Began;
    if (p == "moved") return engine::TouchPhase::Moved;
    if (p == "stationary") return engine::TouchPhase::Stationary;
    if (p == "ended") return engine::TouchPhase::Ended;
    return engine::TouchPhase::Cancelled;
}

}  // namespace

bool parseScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
    // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    if (!j.is_array()) {
        error = file + ": a script is a JSON array of events";
        return false;
    }
    // Gathered in a local list, so that `out` keeps its old contents when a later event is bad.
    std::vector<ScriptEvent> events;
    for (size_t i = 0; i < j.size(); ++i) {
        ScriptEvent ev;
        std::string why;
        if (!parseEvent(j[i], ev, why)) {
            // The index counts from 0 in the order of the file, as the sort comes later.
            error = file + ": event " + std::to_string(i) + " " + why;
            return false;
        }
        events.push_back(std::move(ev));
    }
    // Stable, so events with the same time keep their written order: a key's down and up both at
    // 2.0 stay down, then up.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    out = std::move(events);
    return true;
}

// The path doubles as the name in error messages. An empty file can be opened and then fails as
// invalid JSON.
bool loadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseScript(ss.str(), path, out, error);
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

// Looks at all events, since the last to start need not be the last to end: a drag at 1 lasting 5
// seconds ends at 6, after a key at 3. An empty script gives 0.
double ScriptPlayer::endTime() const {
    double end = 0.0;
    for (auto& e : events_) end = std::max(end, e.at + (e.kind == ScriptEvent::Kind::Drag ? e.seconds : 0.0));
    return end;
}

// Moves running drags first and starts due events second, so a new drag queues only its Began in
// this call and its first move in the next. After a slow frame several events may be due, and they
// all run in this one call. A failed press returns at once, leaving the due events after it
// unapplied.
bool ScriptPlayer::apply(engine::App& app, double elapsed, std::string& error) {
    engine::Input& input = app.input();
    // Elapsed time is a sum of frame times, so it can come to 0.9999999999 where an event is set
    // for 1.0; the margin makes that event due now and not a frame late.
    const double eps = 1e-9;
    // Drags under way move along their line and end at their end point.
    for (auto it = drags_.begin(); it != drags_.end();) {
        // The share of the way covered: started at 2 for 4 seconds, a drag is at 0.25 when 3
        // seconds have elapsed. A length of zero counts as finished, which also avoids the
        // division.
        double t = it->seconds > 0 ? (elapsed - it->start) / it->seconds : 1.0;
        if (t >= 1.0 - eps) {
            // The finger is put on the end point before it lifts, even when a long frame has
            // jumped past the end of the drag.
            input.queueTouch(it->finger, engine::TouchPhase::Moved, it->to);
            input.queueTouch(it->finger, engine::TouchPhase::Ended, it->to);
            it = drags_.erase(it);
        } else {
            input.queueTouch(it->finger, engine::TouchPhase::Moved, it->from + (it->to - it->from) * static_cast<float>(t));
            ++it;
        }
    }
    while (next_ < events_.size() && events_[next_].at <= elapsed + eps) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Touch: input.queueTouch(0, toPhase(e.phase), e.position); break;
            case ScriptEvent::Kind::Drag: {
                // A new finger number for each drag, from 10 up, keeps overlapping drags apart
                // from each other and from touch events, which use finger 0.
                int finger = nextFinger_++;
                input.queueTouch(finger, engine::TouchPhase::Began, e.from);
                // The start is the event's own time, not `elapsed`, so a drag picked up late by a
                // slow frame still ends on schedule.
                drags_.push_back({finger, e.from, e.to, e.at, e.seconds});
                break;
            }
            case ScriptEvent::Kind::Mouse: input.queueMouseButton(e.button, e.down, e.position); break;
            case ScriptEvent::Kind::Key: input.queueKey(e.key, e.down); break;
            case ScriptEvent::Kind::Clock:
                app.wallClock().advance(std::chrono::duration<double>(e.advanceHours * 3600.0));
                break;
            case ScriptEvent::Kind::Press: {
                engine::Scene* scene = app.activeScene();
                engine::GameObject* obj = scene ? scene->findPath(e.target) : nullptr;
                engine::Button* button = obj ? obj->getComponent<engine::Button>() : nullptr;
                // As a tap would: a button under a modal window or scrolled out of its list is not reached.
                engine::UiSystem* ui = scene ? scene->system<engine::UiSystem>() : nullptr;
                // A found button implies a found object, so the fallback for a scene without a UI
                // system can use `obj` unchecked.
                const bool reached = button && (ui ? ui->reachable(*button)
                                                   : obj->activeInHierarchy() && button->isEnabled() &&
                                                         button->interactable());
                if (!reached) {
                    error = "press at " + std::to_string(e.at) + " s: no shown, pressable button " + plain(e.target);
                    return false;
                }
                button->click();
                break;
            }
        }
    }
    return true;
}

}  // namespace app
