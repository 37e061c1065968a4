/*
 * Runs delayed jobs one at a time on a single thread, started by the first schedule(). Jobs wait
 * in a map sorted by due time, which mutex_ guards together with the stepping and stop flags;
 * wake_ rouses the worker, and settled_ tells advanceTo() that nothing due remains. Destruction
 * drops the jobs still waiting.
 */
#include "engine/ads/service_worker.h"

#include <algorithm>
#include <chrono>

namespace engine::ads {

ServiceWorker::ServiceWorker(Clock clock) : clock_(clock) {}

// Jobs not yet begun are dropped without being called, while one already running is waited for, so
// whatever it uses must still exist at that point.
ServiceWorker::~ServiceWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

double ServiceWorker::nowLocked() const {
    if (clock_ == Clock::Stepped) return steppedNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double ServiceWorker::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nowLocked();
}

size_t ServiceWorker::pendingJobs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

void ServiceWorker::schedule(double delaySeconds, std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        // The thread starts with the first job: an app that never asks a service runs none.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        jobs_.emplace(std::make_pair(nowLocked() + std::max(0.0, delaySeconds), nextId_++), std::move(job));
    }
    wake_.notify_all();
}

void ServiceWorker::advanceTo(double seconds) {
    if (clock_ != Clock::Stepped) return;
    std::unique_lock<std::mutex> lock(mutex_);
    steppedNow_ = std::max(steppedNow_, seconds);
    // With no thread there has never been a job, and nobody would clear stepping_, so waiting
    // would hang.
    if (!thread_.joinable()) return;
    stepping_ = true;
    wake_.notify_all();
    settled_.wait(lock, [this] { return !stepping_ || stop_; });
}

void ServiceWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        const bool due = !jobs_.empty() && jobs_.begin()->first.first <= nowLocked();
        if (clock_ == Clock::Stepped) {
            // Jobs run only inside advanceTo(), while the main thread waits: the same frame every run.
            if (!stepping_) {
                wake_.wait(lock);
                continue;
            }
            if (!due) {
                stepping_ = false;
                settled_.notify_all();
                continue;
            }
        } else if (!due) {
            if (jobs_.empty()) {
                wake_.wait(lock);
            } else {
                const auto dueAt = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(jobs_.begin()->first.first));
                wake_.wait_until(lock, dueAt);
            }
            continue;
        }
        auto node = jobs_.extract(jobs_.begin());
        // Unlocked while the job runs, so that it can call schedule(). In stepped mode a job due
        // at 1.0 that runs during advanceTo(1.5) and schedules another after 0.5 puts it at 2.0,
        // not 1.5.
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    stepping_ = false;
    settled_.notify_all();
}

}  // namespace engine::ads
