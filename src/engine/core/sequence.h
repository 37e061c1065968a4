#pragma once
// Timed sequences: C++20 coroutines that wait game seconds or a frame and resume.
// A sequence belongs to a component; it ends when that component is destroyed or its object deactivated.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/time.h"

namespace engine {

class Sequence {
public:
    struct promise_type {
        const Time* clock = nullptr;  // set when the scene starts the sequence
        double resumeAt = 0.0;
        bool realTime = false;
        uint64_t resumeFrame = 0;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        bool due() const {
            if (!clock) return true;
            if (clock->frameCount < resumeFrame) return false;
            return (realTime ? clock->unscaledTime : clock->time) >= resumeAt;
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

struct WaitSeconds {
    float seconds;
    bool realTime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        auto& p = h.promise();
        // Always at least one frame, even for a wait of zero.
        p.resumeFrame = p.clock ? p.clock->frameCount + 1 : 0;
        p.realTime = realTime;
        p.resumeAt = p.clock ? (realTime ? p.clock->unscaledTime : p.clock->time) + seconds : 0.0;
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time.
inline WaitSeconds waitSeconds(float seconds) { return {seconds, false}; }
// Waits `seconds` of real time, unaffected by the time scale.
inline WaitSeconds waitRealSeconds(float seconds) { return {seconds, true}; }
// Resumes on the next frame.
inline WaitSeconds nextFrame() { return {0.0f, false}; }

}  // namespace engine
