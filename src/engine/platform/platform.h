#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PlatformId { Linux, Windows, MacOS, Android, IPhone, WindowsEditor };

std::string_view platformName(PlatformId id);
// "linux", "windows", "macos", "android", "iphone", "windows-editor"; nothing for anything else.
std::optional<PlatformId> parsePlatform(std::string_view name);
PlatformId buildPlatform();

// Platform identity and the device-level facilities the game asks for.
class Platform {
public:
    explicit Platform(PlatformId id = buildPlatform()) : id_(id) {}
    PlatformId id() const { return id_; }
    void setId(PlatformId id) { id_ = id; }

    // Opens an https URL with the system opener, the URL passed as one argument (no shell). Anything that is
    // not https is refused and logged. With the opener off (headless runs, tests) the URL is only recorded.
    bool openUrl(const std::string& url);
    void setLaunchOpener(bool on) { launchOpener_ = on; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

    void setScreenNeverSleep(bool on) { screenNeverSleep_ = on; }
    bool screenNeverSleep() const { return screenNeverSleep_; }

private:
    PlatformId id_;
    bool launchOpener_ = false;
    bool screenNeverSleep_ = false;
    std::vector<std::string> openedUrls_;
};

}  // namespace engine
