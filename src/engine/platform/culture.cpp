#include "engine/platform/culture.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace engine {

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

}  // namespace engine
