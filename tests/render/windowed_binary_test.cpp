// The game binary in a window: screenshots, scripted input, Escape on the menu, and what happens when
// there is no display or the screenshot cannot be written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/run_binary.h"
#include "support/test_app.h"

namespace {

using testing_support::Outcome;

// Width and height from a PNG's header, or {0, 0}.
std::pair<int, int> pngSize(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::array<unsigned char, 24> h{};
    if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return {0, 0};
    if (h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

// A skip has to come from the test body itself.
#define UT_NEED_DISPLAY() \
    if (!haveDisplay()) GTEST_SKIP() << "no display (DISPLAY is not set); windowed runs skipped"


class WindowedGame : public ::testing::Test {
protected:
    std::filesystem::path dir = testing_support::freshTempDir("windowed");
    std::string prefs = (dir / "prefs.db").string();

    ~WindowedGame() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    Outcome run(const std::string& args, const std::string& envPrefix = "") {
        return testing_support::runGame("--prefs " + prefs + " " + args, dir, envPrefix);
    }
};

TEST_F(WindowedGame, ScreenshotIsThePngOfTheLastFrameAtTheWindowSize) {
    UT_NEED_DISPLAY();
    struct Case {
        const char* window;
        int w, h;
    };
    for (const Case c : {Case{"", 1280, 720}, Case{"--window 360x640", 360, 640}}) {
        SCOPED_TRACE(c.window);
        const auto shot = dir / "shot.png";
        std::filesystem::remove(shot);
        Outcome r = run(std::string("--scene Game --frames 20 --screenshot ") + shot.string() + " " + c.window);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.errorLines().empty()) << r.err;
        EXPECT_EQ(pngSize(shot), std::make_pair(c.w, c.h));
    }
}

TEST_F(WindowedGame, ScriptedTapsWorkInTheWindowToo) {
    UT_NEED_DISPLAY();
    ASSERT_EQ(run("prefs set CurrentLevel 3").code, 0);
    // A tap where the start button is drawn, held long enough that a slow frame cannot swallow it.
    const auto script = dir / "tap.json";
    std::ofstream(script) << R"([{"at": 0.5, "touch": {"phase": "began", "x": 640, "y": 252}},
                                 {"at": 1.2, "touch": {"phase": "ended", "x": 640, "y": 252}}])";
    Outcome tapped = run("--scene Game --seconds 2 --dump-state --script " + script.string());
    ASSERT_EQ(tapped.code, 0) << tapped.err;
    EXPECT_EQ(tapped.state()["gameState"], 9) << tapped.out;  // level 3 opens with its cutscene
}

TEST_F(WindowedGame, EscapeOnTheMainMenuQuits) {
    UT_NEED_DISPLAY();
    const auto script = dir / "escape.json";
    std::ofstream(script) << R"([{"at": 0.3, "key": {"name": "Escape", "down": true}}])";
    const auto start = std::chrono::steady_clock::now();
    Outcome r = run("--scene MainMenu --seconds 60 --dump-state --script " + script.string());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LT(took, 30.0);
    EXPECT_EQ(r.state()["scene"], "MainMenu");
}

// Each fault: exactly one "undead-trail:" line naming it, a non-zero exit, no crash.
TEST_F(WindowedGame, FaultsAreOneLineAndANonZeroExit) {
    struct Case {
        const char* what;
        std::string env;
        std::string args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY ", "--scene Game --frames 5", "cannot open a window: "},
        {"display that is not there", "env -u WAYLAND_DISPLAY DISPLAY=:87 ", "--frames 5", "cannot open a window: "},
        {"screenshot folder missing", "", "--frames 5 --screenshot " + (dir / "no/such/dir/x.png").string(),
         "--screenshot: cannot write"},
        {"screenshot path is a folder", "", "--frames 5 --screenshot " + dir.string(), "--screenshot: cannot write"},
        {"screenshot without a window", "", "--headless --frames 5 --screenshot " + (dir / "x.png").string(),
         "--screenshot"},
        {"bad window size", "", "--window 0x720 --frames 5", "--window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = run(c.args, c.env);
        EXPECT_NE(r.code, 0);
        EXPECT_LT(r.code, 128) << "ended by a signal";
        ASSERT_EQ(r.errorLines().size(), 1u) << r.err;
        EXPECT_NE(r.errorLines()[0].find(c.says), std::string::npos) << r.errorLines()[0];
    }
}

}  // namespace

namespace {

// The machine's sound card decides which line it is; either way the game says it once and the audio
// libraries' own chatter (ALSA's configuration search, OpenAL's errors) stays off the console.
TEST_F(WindowedGame, SoundCardOrNotTheGameSaysItInOneLine) {
    UT_NEED_DISPLAY();
    Outcome r = run("--scene MainMenu --frames 5", "env -u UT_AUDIO -u ALSOFT_LOGLEVEL ");
    ASSERT_EQ(r.code, 0) << r.err;
    int audioLines = 0;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << line;
        EXPECT_EQ(line.find("AL lib"), std::string::npos) << line;
        EXPECT_EQ(line.find("[ALSOFT]"), std::string::npos) << line;
        if (line.rfind("info: audio: ", 0) == 0) ++audioLines;
    }
    EXPECT_EQ(audioLines, 1) << r.err;
}

}  // namespace
