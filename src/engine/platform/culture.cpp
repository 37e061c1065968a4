/*
 * Formats numbers and dates with ICU in the stored locale and reads dates back. Both date
 * directions take their formatter from generalDateFormat, so they share one pattern and GMT. ISO
 * text is tried first when reading and is what formatting falls back to when ICU gives no
 * formatter.
 */
#include "engine/platform/culture.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace engine {

// The encoding and modifier are cut before the comparison, so "C.UTF-8" becomes "C" and then
// "en_US". Null counts as empty.
std::string Culture::fromLang(const char* lang) {
    std::string s = lang ? lang : "";
    auto cut = s.find_first_of(".@");
    if (cut != std::string::npos) s = s.substr(0, cut);
    if (s.empty() || s == "C" || s == "POSIX") return "en_US";
    return s;
}

Culture::Culture() : locale_(fromLang(std::getenv("LANG"))) {}

std::string Culture::formatN0(int64_t value) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> fmt(icu::NumberFormat::createInstance(icu::Locale(locale_.c_str()), status));
    if (U_FAILURE(status) || !fmt) return std::to_string(value);
    fmt->setGroupingUsed(true);
    fmt->setMaximumFractionDigits(0);
    fmt->setMinimumFractionDigits(0);
    icu::UnicodeString out;
    fmt->format(static_cast<int64_t>(value), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

namespace {
std::unique_ptr<icu::DateFormat> generalDateFormat(const std::string& locale) {
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kMedium,
                                                icu::Locale(locale.c_str())));
    if (!fmt) return nullptr;
    fmt->setTimeZone(*icu::TimeZone::getGMT());
    fmt->setLenient(true);
    return fmt;
}

// ICU dates are milliseconds since 1970 as a double.
constexpr double kMillis = 1000.0;
}  // namespace

std::string Culture::formatDateTime(WallTime t) const {
    // Floors so that a time before 1970 also drops to the second below; truncation would move it
    // up towards zero.
    const auto secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
    auto fmt = generalDateFormat(locale_);
    if (!fmt) return formatIsoUtc(t);
    icu::UnicodeString out;
    fmt->format(static_cast<UDate>(static_cast<double>(secs) * kMillis), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<WallSeconds> Culture::parseDateTime(std::string_view text) const {
    if (auto iso = parseIsoUtc(text)) return iso;
    if (text.empty()) return std::nullopt;
    auto fmt = generalDateFormat(locale_);
    if (!fmt) return std::nullopt;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition pos(0);
    const UDate when = fmt->parse(source, pos);
    // ICU can stop early and still return a date, so the position must have reached the end of the
    // source.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != source.length()) return std::nullopt;
    // Stays a double until the range test, whose negated form also rejects NaN; casting an
    // out-of-range double to int64_t would be undefined.
    const double secs = std::floor(when / kMillis);
    // Lenient reading of a foreign form can land anywhere in time: far-off results are no time at all.
    if (!(secs >= 0.0 && secs < 7.3e9)) return std::nullopt;
    const WallSeconds t{std::chrono::seconds{static_cast<int64_t>(secs)}};
    // 7.3e9 seconds falls in the year 2201, so the exact upper limit still has to be tested.
    if (!inWallRange(t)) return std::nullopt;
    return t;
}

}  // namespace engine
