/*
 * Adds up the game's time from a set instant plus ticked frame seconds, or from the system clock
 * when none is set, with the explicit advances on top in both cases. The free functions turn such
 * times into fixed-width ISO text and back.
 */
#include "engine/platform/wall_clock.h"

#include <cstdio>

namespace engine {

using namespace std::chrono;

WallTime WallClock::now() const {
    const WallTime at = base_ ? *base_ + duration_cast<system_clock::duration>(duration<double>(runSeconds_))
                              : system_clock::now();
    return at + duration_cast<system_clock::duration>(offset_);
}

// Clears the run time and the offset as well, so now() reads exactly t afterwards and earlier
// advances do not carry over.
void WallClock::set(WallTime t) {
    base_ = t;
    runSeconds_ = 0.0;
    offset_ = duration<double>(0.0);
}

void WallClock::advance(duration<double> by) { offset_ += by; }

std::string formatIsoUtc(WallTime t) {
    const auto secs = floor<seconds>(t);
    // Floor keeps the time of day non-negative before 1970: one second before the epoch gives
    // 1969-12-31 and 23:59:59.
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{secs - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                  static_cast<long>(hms.seconds().count()));
    return buf;
}

std::optional<WallSeconds> parseIsoUtc(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ, 20 characters, digits where digits belong.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i]) return std::nullopt;
    }
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const year_month_day ymd{year{num(0, 4)}, month{static_cast<unsigned>(num(5, 2))},
                             day{static_cast<unsigned>(num(8, 2))}};
    const int h = num(11, 2), m = num(14, 2), s = num(17, 2);
    // ok() must come before sys_days, which would turn 30 February into a day in March. A leap
    // second, written as 60, is refused.
    if (!ymd.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
    const WallSeconds t = sys_days{ymd} + hours{h} + minutes{m} + seconds{s};
    if (!inWallRange(t)) return std::nullopt;
    return t;
}

// The upper limit is exclusive: the last second of 2199 passes, the first of 2200 does not.
bool inWallRange(WallSeconds t) {
    return t >= sys_days{year{1970} / 1 / 1} && t < sys_days{year{2200} / 1 / 1};
}

}  // namespace engine
