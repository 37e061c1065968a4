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
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    PlatformId id() const { return id_; }
    void setId(PlatformId id) { id_ = id; }

    // Opens an https URL with the system opener of the machine the game runs on (xdg-open, or open on
    // macOS), the URL passed as one argument (no shell). Anything that is not https is refused and logged.
    // The opener is started and left to run: the game never waits for it, and reapOpeners() collects it
    // once it has exited. With the opener off (headless runs, tests) the URL is only recorded.
    bool openUrl(const std::string& url);
    void setLaunchOpener(bool on) { launchOpener_ = on; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    // Collects openers that have exited, without waiting for the others; called once a frame.
    void reapOpeners();
    int openersRunning() const { return static_cast<int>(openers_.size()); }

    void setScreenNeverSleep(bool on) { screenNeverSleep_ = on; }
    bool screenNeverSleep() const { return screenNeverSleep_; }

private:
    PlatformId id_;
    bool launchOpener_ = false;
    bool screenNeverSleep_ = false;
    std::vector<std::string> openedUrls_;
    std::vector<int> openers_;  // process ids not yet collected
};

}  // namespace engine
