/*
 * Reads single settings as numbers, flags or text, and falls back to the caller's default with a
 * logged error when a number or flag is present but unusable.
 */
#include "engine/ads/stand_in_settings.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/settings.h"

namespace engine::ads {

double settingNumber(const Settings& settings, std::string_view key, double fallback, double min, double max) {
    if (!settings.has(key)) return fallback;
    const std::string text = settings.get(key);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "1.5s" is refused; NaN needs the isfinite() test because
    // it passes both range comparisons. The limits themselves are allowed.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v < min || v > max) {
        log::error("settings: " + std::string(key) + " = \"" + text + "\" is not a number from " +
                   std::to_string(min) + " to " + std::to_string(max) + "; using " + std::to_string(fallback));
        return fallback;
    }
    return v;
}

bool settingFlag(const Settings& settings, std::string_view key, bool fallback) {
    // A missing key is normal and is not logged.
    if (!settings.has(key)) return fallback;
    const std::string text = settings.get(key);
    if (text == "true") return true;
    if (text == "false") return false;
    log::error("settings: " + std::string(key) + " = \"" + text + "\" is not true or false; using " +
               (fallback ? "true" : "false"));
    return fallback;
}

std::string settingText(const Settings& settings, std::string_view key, std::string_view fallback) {
    return settings.get(key, fallback);
}

}  // namespace engine::ads
