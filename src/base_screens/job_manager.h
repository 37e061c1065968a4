#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/platform/wall_clock.h"

// Named upkeep jobs that fall due `updateIntervalHours` after their last reset, on the wall clock's
// universal time, so the interval also runs while the game is closed. A job's last reset is kept in the
// saved progress under the job's name.
class JobManager : public engine::Component {
public:
    double updateIntervalHours = 12.0;
    // The job being worked on: scratch for the call in progress.
    engine::WallTime lastUpdateTime{};
    std::string jobName;
    static inline JobManager* ins = nullptr;

    void created() override;
    void destroyed() override;

    // True when the job was due; the check has then restarted its interval.
    bool checkJobTime(const std::string& name);
    // Restarts the job's interval now.
    void resetJob(const std::string& name);

    // A stored time that reads as a time, else now (and written back): a new or unreadable job starts now.
    void LoadLastUpdateTime();
    bool CheckForUpdate();
    void SaveLastUpdateTime();
};
