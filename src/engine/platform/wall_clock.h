#pragma once
// Universal time as the game sees it: the system clock, or a set instant that runs on with the app's
// frames (so headless runs repeat), moved on by explicit advances either way.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using WallTime = std::chrono::system_clock::time_point;
using WallSeconds = std::chrono::sys_seconds;

class WallClock {
public:
    WallTime now() const;
    // From now on the clock reads `t`, then runs on with the frames' real time.
    void set(WallTime t);
    bool isSet() const { return base_.has_value(); }
    // Moves the clock on (or back, for a negative amount).
    void advance(std::chrono::duration<double> by);
    // The app's frame: real seconds that passed.
    void tick(double realSeconds) { runSeconds_ += realSeconds; }

private:
    std::optional<WallTime> base_;
    double runSeconds_ = 0.0;  // since set()
    std::chrono::duration<double> offset_{0.0};
};

// ISO 8601 in UTC with whole seconds: "2027-01-01T08:00:00Z" (the fraction is dropped, never rounded up).
std::string formatIsoUtc(WallTime t);
// Exactly that form: four-digit year, a valid date and time of day, and the "Z". Nothing else, and nothing
// outside the years the clock can hold (inWallRange).
std::optional<WallSeconds> parseIsoUtc(std::string_view text);
// 1970 up to 2200: what a stored time can sensibly be, and well inside the system clock's range.
bool inWallRange(WallSeconds t);

}  // namespace engine
