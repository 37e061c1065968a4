#include "engine/platform/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

std::string_view platformName(PlatformId id) {
    switch (id) {
        case PlatformId::Linux: return "linux";
        case PlatformId::Windows: return "windows";
        case PlatformId::MacOS: return "macos";
        case PlatformId::Android: return "android";
        case PlatformId::IPhone: return "iphone";
        case PlatformId::WindowsEditor: return "windows-editor";
    }
    return "linux";
}

std::optional<PlatformId> parsePlatform(std::string_view name) {
    for (PlatformId id : {PlatformId::Linux, PlatformId::Windows, PlatformId::MacOS, PlatformId::Android,
                          PlatformId::IPhone, PlatformId::WindowsEditor})
        if (platformName(id) == name) return id;
    return std::nullopt;
}

PlatformId buildPlatform() {
#if defined(__APPLE__)
    return PlatformId::MacOS;
#elif defined(_WIN32)
    return PlatformId::Windows;
#else
    return PlatformId::Linux;
#endif
}

bool Platform::openUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 || url.size() <= 8) {
        log::error("Refusing to open a link that is not https: " + url);
        return false;
    }
    openedUrls_.push_back(url);
    if (!launchOpener_) return true;
    const char* opener = id_ == PlatformId::MacOS ? "open" : "xdg-open";
    std::string arg0 = opener;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::error(std::string("Cannot start ") + opener + " to open " + url);
        return false;
    }
    // The opener returns at once after handing the URL over; reap it so no zombie process is left.
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

}  // namespace engine
