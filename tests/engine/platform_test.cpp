// The store-link opener: the URL goes to the system opener as one argument, and the game never waits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "support/test_app.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A stand-in for xdg-open (and open) first on PATH: it takes a while, then writes its arguments.
class FakeOpener {
  public:
    // The script sleeps one second before writing, so a caller that waited for it would clearly
    // overshoot the 0.5 second limit in the test. Each argument goes on its own line, which makes
    // a split URL visible as extra lines. Writing to a .part file and renaming it keeps a reader
    // from seeing a half-written args.txt.
    FakeOpener() : dir_(testing_support::freshTempDir("opener")) {
        for (const char* name : {"xdg-open", "open"}) {
            const fs::path script = dir_ / name;
            std::ofstream(script) << "#!/bin/sh\nsleep 1\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                  << (dir_ / "args.txt").string() << ".part\"\nmv \"" << (dir_ / "args.txt").string()
                                  << ".part\" \"" << (dir_ / "args.txt").string() << "\"\n";
            // The temporary stream is closed at the end of its statement, so the script is
            // complete before it gets the execute permission that a newly written file lacks.
            fs::permissions(script, fs::perms::owner_all);
        }
        if (const char* path = std::getenv("PATH")) oldPath_ = path;
        // The old search path stays behind the folder because the script itself still needs sleep
        // and mv from it.
        setenv("PATH", (dir_.string() + ":" + oldPath_.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~FakeOpener() {
        if (oldPath_) setenv("PATH", oldPath_->c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Gives nullopt until the script has finished, which tells "never ran" apart from an empty
    // string, "ran without arguments".
    std::optional<std::string> arguments() const {
        std::ifstream in(dir_ / "args.txt");
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    std::optional<std::string> oldPath_;
};

TEST(PlatformOpener, StartsTheOpenerWithTheUrlAsOneArgumentAndNeverWaitsForIt) {
    FakeOpener opener;
    engine::Platform platform(engine::PlatformId::Android);
    platform.setLaunchOpener(true);
    // A shell would run the command substitution and split at the spaces and the semicolon.
    const std::string url = "https://example.com/app?id=1;$(touch " + (opener.dir() / "pwned").string() + ") x y";

    const auto start = Clock::now();
    EXPECT_TRUE(platform.openUrl(url));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.5) << "the frame waited for the opener";
    EXPECT_EQ(platform.openersRunning(), 1);

    // Frames go on; each collects the opener once it is done, without blocking.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The deadline turns an opener that is never collected into a failed expectation below instead
    // of a hung test.
    while (platform.openersRunning() > 0 && Clock::now() < deadline) {
        const auto frame = Clock::now();
        platform.reapOpeners();
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - frame).count(), 0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(platform.openersRunning(), 0);
    // One line equal to the whole URL proves a single argument, spaces and semicolon included.
    EXPECT_EQ(opener.arguments(), url + "\n");
    EXPECT_FALSE(fs::exists(opener.dir() / "pwned"));
    EXPECT_EQ(platform.openedUrls(), std::vector<std::string>{url});
}

TEST(PlatformOpener, OffRecordsOnlyAndNonHttpsIsRefused) {
    FakeOpener opener;
    engine::Platform platform(engine::PlatformId::IPhone);
    engine::LogCapture capture;
    EXPECT_TRUE(platform.openUrl("https://apps.apple.com/app/id1"));
    EXPECT_EQ(platform.openersRunning(), 0) << "headless runs and tests keep the opener off";
    platform.setLaunchOpener(true);
    for (const char* url : {"http://example.com", "file:///etc/passwd", "https://", "javascript:alert(1)"})
        EXPECT_FALSE(platform.openUrl(url)) << url;
    EXPECT_EQ(platform.openersRunning(), 0);
    // Refused URLs leave no record; the one entry was accepted while launching was still off.
    EXPECT_EQ(platform.openedUrls(), std::vector<std::string>{"https://apps.apple.com/app/id1"});
    // Longer than the script's one second sleep, so an opener started by mistake would have
    // written its arguments by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_FALSE(opener.arguments().has_value());
}

}  // namespace
