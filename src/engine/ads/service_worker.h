#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace engine::ads {

// The network side of the desktop advertising and consent stand-ins: jobs run on a worker thread of their
// own once their delay has passed, the way a real service answers some time after it was asked.
//
// Real clock: the worker waits on the steady clock and answers whenever a job is due (windowed play).
// Stepped clock: time moves only by advanceTo(), which returns once every job due by then has run, so a
// headless run answers at the same frame every time.
class ServiceWorker {
public:
    enum class Clock { Real, Stepped };
    explicit ServiceWorker(Clock clock);
    ~ServiceWorker();
    ServiceWorker(const ServiceWorker&) = delete;
    ServiceWorker& operator=(const ServiceWorker&) = delete;

    // Runs `job` on the worker `delaySeconds` from now (a negative delay counts as none). Any thread.
    void schedule(double delaySeconds, std::function<void()> job);
    // Stepped clock: moves the service's time to `seconds` and waits until the jobs due by then have run
    // (jobs they schedule included). Real clock: nothing.
    void advanceTo(double seconds);
    double now() const;
    Clock clock() const { return clock_; }
    size_t pendingJobs() const;

private:
    double nowLocked() const;
    void run();

    const Clock clock_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    // Ordered by due time, then by the order they came in.
    std::map<std::pair<double, uint64_t>, std::function<void()>> jobs_;
    uint64_t nextId_ = 0;
    double steppedNow_ = 0.0;
    bool stepping_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine::ads
