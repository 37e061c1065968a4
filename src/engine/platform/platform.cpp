#include "engine/platform/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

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

Platform::~Platform() {
    // Openers still running when the game ends are collected by the system once it has gone.
    reapOpeners();
}

bool Platform::openUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 || url.size() <= 8) {
        log::error("Refusing to open a link that is not https: " + url);
        return false;
    }
    openedUrls_.push_back(url);
    if (!launchOpener_) return true;
    reapOpeners();
    // The machine's own opener, not the platform the game acts as: `--platform macos` on Linux still has
    // xdg-open, and "open" there is another program.
    const char* opener = buildPlatform() == PlatformId::MacOS ? "open" : "xdg-open";
    std::string arg0 = opener;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);  // never reads the game's input
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, opener, &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        log::error(std::string("Cannot start ") + opener + " to open " + url + ": " + std::strerror(rc));
        return false;
    }
    openers_.push_back(static_cast<int>(pid));
    return true;
}

void Platform::reapOpeners() {
    std::erase_if(openers_, [](int pid) {
        int status = 0;
        const pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        return done != 0;  // exited and collected, or no longer ours to collect
    });
}

}  // namespace engine
