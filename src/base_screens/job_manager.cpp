/*
 * Keeps one saved start time per job name and decides whether that job's interval has run out.
 * Both entry points set jobName first, because loading and saving build the prefs key from it, and
 * lastUpdateTime then carries the time between the helpers. Calling a helper on its own works on
 * whichever job was named last.
 */
#include "base_screens/job_manager.h"

#include <chrono>
#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game_flow/prefs_keys.h"

namespace {
std::string twoDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
}  // namespace

void JobManager::created() { ins = this; }

void JobManager::destroyed() {
    // A newer manager may have registered itself already, so only the registered one clears the
    // pointer.
    if (ins == this) ins = nullptr;
}

bool JobManager::checkJobTime(const std::string& name) {
    jobName = name;
    LoadLastUpdateTime();
    return CheckForUpdate();
}

void JobManager::resetJob(const std::string& name) {
    jobName = name;
    lastUpdateTime = app().wallClock().now();
    SaveLastUpdateTime();
}

void JobManager::LoadLastUpdateTime() {
    engine::Prefs& prefs = app().prefs();
    const std::string key = prefs_keys::upkeepJob(jobName);
    if (prefs.hasKey(key)) {
        if (auto stored = app().culture().parseDateTime(prefs.getString(key, ""))) {
            lastUpdateTime = *stored;
            return;
        }
    }
    lastUpdateTime = app().wallClock().now();
    SaveLastUpdateTime();
}

bool JobManager::CheckForUpdate() {
    const engine::WallTime now = app().wallClock().now();
    const double elapsed = std::chrono::duration<double, std::ratio<3600>>(now - lastUpdateTime).count();
    // The new interval runs from now, so a long absence counts once: 30 hours away with a 12 hour
    // interval is due one time, not two. After 3.25 hours the job is not due and the log shows
    // 8.75 hours left.
    if (elapsed >= updateIntervalHours) {
        engine::log::info(jobName + ": Offline update triggered after " + twoDecimals(elapsed) + " hours.");
        lastUpdateTime = now;
        SaveLastUpdateTime();
        return true;
    }
    engine::log::info(jobName + ": Next update in " + twoDecimals(updateIntervalHours - elapsed) + " hours.");
    return false;
}

void JobManager::SaveLastUpdateTime() {
    engine::Prefs& prefs = app().prefs();
    prefs.setString(prefs_keys::upkeepJob(jobName), engine::formatIsoUtc(lastUpdateTime));
    prefs.save();
}
