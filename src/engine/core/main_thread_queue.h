#pragma once
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

// Actions handed over from other threads (the advertising and consent services) to run on the main
// thread, at one fixed point of the frame. An action that touches the scene must hold a Ref<> and test it:
// by the time it runs, the scene that asked may be gone.
class MainThreadQueue {
public:
    // Safe from any thread.
    void post(std::function<void()> action);
    // Runs, in order, the actions posted before this call; actions they post wait for the next drain.
    // Main thread only. Returns how many ran.
    int drain();
    size_t pending() const;
    // Drops everything queued (the app is closing).
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> actions_;
};

}  // namespace engine
