/*
 * Carries callbacks between threads through a mutex-guarded deque that drain empties as one batch.
 */
#include "engine/core/main_thread_queue.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> action) {
    // Calling an empty std::function in drain would throw.
    if (!action) return;
    std::lock_guard<std::mutex> lock(mutex_);
    actions_.push_back(std::move(action));
}

int MainThreadQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(actions_);
    }
    // Runs with the mutex released, so an action can call post without deadlocking.
    for (auto& action : batch) action();
    return static_cast<int>(batch.size());
}

size_t MainThreadQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return actions_.size();
}

void MainThreadQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    actions_.clear();
}

}  // namespace engine
