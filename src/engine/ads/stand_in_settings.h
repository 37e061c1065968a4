#pragma once
// How the desktop stand-ins read their behaviour from the settings (content/settings.json holds strings).
#include <string>
#include <string_view>

namespace engine {
class Settings;
}

namespace engine::ads {

// A number setting within [min, max]; a missing key gives `fallback`, a bad one is logged and gives it too.
double settingNumber(const Settings& settings, std::string_view key, double fallback, double min, double max);
// "true" or "false"; anything else is logged and gives `fallback`.
bool settingFlag(const Settings& settings, std::string_view key, bool fallback);
std::string settingText(const Settings& settings, std::string_view key, std::string_view fallback);

}  // namespace engine::ads
