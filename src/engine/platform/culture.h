#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/wall_clock.h"

namespace engine {

// The device's culture (an ICU locale name such as "en_US" or "de_DE").
class Culture {
public:
    Culture();  // from LANG, else "en_US"
    explicit Culture(std::string locale) : locale_(std::move(locale)) {}
    const std::string& locale() const { return locale_; }

    // "n0"/"N0": grouped thousands, no decimals ("12,345" in en_US, "12.345" in de_DE).
    std::string formatN0(int64_t value) const;

    // The culture's general date-time text in UTC: short date, then the time with seconds, no zone
    // ("1/1/27, 8:00:00 AM" in en_US, "01.01.27, 08:00:00" in de_DE).
    std::string formatDateTime(WallTime t) const;
    // A stored date-time, always taken as UTC: ISO 8601 ("2027-01-01T08:00:00Z") first, then this culture's
    // general form read leniently. The whole text must be used up; anything else is nothing.
    std::optional<WallSeconds> parseDateTime(std::string_view text) const;

    // From a LANG-style value ("de_DE.UTF-8", "C", "") to a locale name.
    static std::string fromLang(const char* lang);

private:
    std::string locale_;
};

}  // namespace engine
