// The real binary killed with SIGKILL at random moments of level ends, over and over on the same store:
// every store it leaves must hold either the state before the level end or the state after all of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/test_app.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The keys a level's end writes, read with their defaults.
struct LevelEndState {
    int currentLevel, startOverLevel, money, levelsPlayed, adsCounter;
    bool operator==(const LevelEndState&) const = default;
};

LevelEndState readState(const fs::path& store) {
    engine::Prefs prefs(store.string());
    return {prefs.getInt("CurrentLevel", 1), prefs.getInt("StartOverLevel", 3), prefs.getInt("Money", 0),
            prefs.getInt("LevelsPlayed", 0), prefs.getInt("AdsCounter", 0)};
}

// Completing level 1 or 2 of the content below: the next level, the start-over counter, the banked loot
// (none: nothing is killed) and one more level played. No advert before level 3.
LevelEndState afterLevelEnd(const LevelEndState& s) {
    return {s.currentLevel + 1, 4, s.money, s.levelsPlayed + 1, s.adsCounter};
}

// The shipped content with as many levels as it ships (the shop's levels stay reachable), each ending at
// once: a LevelEndTrigger around the spawn point.
fs::path makeShortLevels() {
    const fs::path dir = testing_support::freshTempDir("kill-content");
    for (const auto& entry : fs::directory_iterator(UT_CONTENT_DIR))
        if (entry.is_directory() && entry.path().filename() != "levels")
            fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
        else if (entry.is_regular_file())
            fs::copy_file(entry.path(), dir / entry.path().filename());
    fs::create_directories(dir / "levels");
    for (const auto& shipped : fs::directory_iterator(fs::path(UT_CONTENT_DIR) / "levels"))
        std::ofstream(dir / "levels" / shipped.path().filename())
            << R"({"spawnPoint": {"position": [0, 0, 0]},
                  "triggers": [{"tag": "LevelEndTrigger", "position": [0, 0, 3], "size": [8, 8, 8]}]})";
    return dir;
}

struct Child {
    pid_t pid = -1;
    int err = -1;  // read end of its stderr
};

Child startGame(const fs::path& content, const fs::path& store) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    std::vector<std::string> args = {UT_GAME_BINARY, "--headless", "--scene", "Game", "--content", content.string(),
                                     "--prefs", store.string(), "--dt", "0.05", "--seconds", "30",
                                     "--until-level-end"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, fds[1], 2);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &files, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    close(fds[1]);
    child.err = fds[0];
    return child;
}

enum class Moment { AtTheCommit, JustBefore, Anywhere };

// Runs the game on `store` and kills it: right after it logs the level's end (the moment the level end
// is committed), in the last 60 ms before that moment as the previous run saw it (`logAfter`, where the
// separate writes of a level end would fall), or at a random moment of its whole run. True when the kill
// came before it exited; `logAfter` learns when the line came.
bool runAndKill(const fs::path& content, const fs::path& store, Moment moment, std::mt19937& rng,
                std::chrono::microseconds& logAfter) {
    Child child = startGame(content, store);
    if (child.pid < 0) {
        ADD_FAILURE() << "cannot start " << UT_GAME_BINARY;
        return false;
    }
    const auto start = Clock::now();
    auto killAt = start + std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1'500'000)(rng));
    if (moment == Moment::JustBefore)
        killAt = start + logAfter - std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60'000)(rng));
    const auto jitter = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng));
    std::string seen;
    bool killed = false;
    for (;;) {
        int timeoutMs = 200;
        if (moment != Moment::AtTheCommit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now()).count();
            timeoutMs = static_cast<int>(std::max<long long>(0, left));
        }
        pollfd p{child.err, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready == 0 && moment != Moment::AtTheCommit) {
            killed = kill(child.pid, SIGKILL) == 0;
            break;
        }
        if (ready < 0) break;
        char buffer[4096];
        const ssize_t n = read(child.err, buffer, sizeof buffer);
        if (n <= 0) break;  // it exited
        seen.append(buffer, static_cast<std::size_t>(n));
        if (moment == Moment::AtTheCommit && seen.find("Level Completed") != std::string::npos) {
            logAfter = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            std::this_thread::sleep_for(jitter);
            killed = kill(child.pid, SIGKILL) == 0;
            break;
        }
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.err);
    const bool diedByKill = killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!diedByKill) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    }
    return diedByKill;
}

TEST(LevelEndUnderKill, EveryStoreHoldsTheStateBeforeOrAfterTheWholeLevelEnd) {
    engine::log::setConsole(false);
    const fs::path content = makeShortLevels();
    constexpr int kWorkers = 8;
    constexpr int kCyclesEach = 25;  // 200 kills in all
    std::atomic<int> before{0}, after{0}, broken{0}, kills{0};
    std::mutex reportMutex;
    std::vector<std::string> reports;

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 rng(1234u + static_cast<unsigned>(w));
            const fs::path dir = testing_support::freshTempDir("kill-" + std::to_string(w));
            const fs::path store = dir / "prefs.db";
            LevelEndState state = readState(store);
            std::chrono::microseconds logAfter{0};
            for (int cycle = 0; cycle < kCyclesEach; ++cycle) {
                const Moment moment = cycle % 5 == 4                        ? Moment::Anywhere
                                      : cycle % 2 == 1 && logAfter.count() > 0 ? Moment::JustBefore
                                                                              : Moment::AtTheCommit;
                if (runAndKill(content, store, moment, rng, logAfter)) ++kills;
                const LevelEndState found = readState(store);
                if (found == state) {
                    ++before;
                } else if (found == afterLevelEnd(state)) {
                    ++after;
                    state = found;
                } else {
                    ++broken;
                    std::lock_guard<std::mutex> lock(reportMutex);
                    reports.push_back("worker " + std::to_string(w) + " cycle " + std::to_string(cycle) +
                                      ": CurrentLevel " + std::to_string(found.currentLevel) + ", LevelsPlayed " +
                                      std::to_string(found.levelsPlayed) + ", StartOverLevel " +
                                      std::to_string(found.startOverLevel) + " after CurrentLevel " +
                                      std::to_string(state.currentLevel) + ", LevelsPlayed " +
                                      std::to_string(state.levelsPlayed));
                    state = found;
                }
                // Level 3 waits for its start button; begin again from level 1 with a new store.
                if (state.currentLevel >= 3) {
                    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(store.string() + suffix);
                    state = readState(store);
                }
            }
            fs::remove_all(dir);
        });
    }
    for (auto& t : workers) t.join();
    fs::remove_all(content);
    engine::log::setConsole(true);

    for (const auto& r : reports) ADD_FAILURE() << r;
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(before + after + broken, kWorkers * kCyclesEach);
    // The kills really hit level ends: some before the commit landed, some after it.
    EXPECT_GT(before.load(), 0);
    EXPECT_GT(after.load(), 0);
    EXPECT_GE(kills.load(), kWorkers * kCyclesEach / 2) << "most runs must die by the kill, not exit";
    std::printf("level ends under kill: %d kills, %d stores as before, %d as after\n", kills.load(), before.load(),
                after.load());
}

}  // namespace
