// The game binary run headless, as a player's or a script's command line would run it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "content/shop_data.h"
#include "engine/prefs/prefs.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace {

using testing_support::Outcome;

// The main menu's buttons as it opens.
nlohmann::json menuButtons() {
    // The order matters, since the whole array is compared. A dialog on top would take these
    // buttons out of reach, so a match also shows that none is open.
    return nlohmann::json::array({"MainMenu/PlayButton", "MainMenu/TrainButton", "MainMenu/ShelterButton", "MainMenu/SoundButton"});
}

// Each run is a separate process, so what one run leaves for the next passes through files in the
// test's own folder, chiefly the store.
class AppCli : public ::testing::Test {
protected:
    std::filesystem::path dir = testing_support::freshTempDir("cli");
    // Declared after dir, which it is built from: members are initialised in the order they are
    // declared.
    std::string prefs = (dir / "prefs.db").string();

    ~AppCli() override {
        // The error_code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    Outcome run(const std::string& args) { return testing_support::runGame(args, dir); }
    std::string scenario(const std::string& name) {
        return std::string(UT_TEST_DATA_DIR) + "/scenario/" + name;
    }
    // Names the test's own store on each run, which keeps the player's real one out of it.
    std::string headless(const std::string& rest) { return "--headless --prefs " + prefs + " " + rest; }
};

TEST_F(AppCli, StartupResetsTheAdvertCounterAndOpensTheMainMenu) {
    Outcome r = run(headless("--seconds 2 --dump-state"));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json s = r.state();
    EXPECT_EQ(s["scene"], "MainMenu");
    EXPECT_EQ(s["prefs"]["AdsCounter"], 999);
    EXPECT_EQ(s["buttons"], menuButtons());
    // A level's fields are dumped only while there is a level, and the menu has none.
    EXPECT_FALSE(s.contains("gameState"));
}

// On a phone the splash waits for the advertising SDK, then the main menu asks for consent once: the
// answer is kept beside the store, not in it, and the next launch asks nothing.
TEST_F(AppCli, PhoneStartAsksForConsentOnceAndKeepsTheAnswerBesideTheStore) {
    Outcome r = run(headless("--platform android --seconds 0.5 --dump-state"));
    ASSERT_EQ(r.code, 0) << r.err;
    // Half a second in, the advertising SDK has not reported back, so the splash is still up.
    EXPECT_EQ(r.state()["scene"], "Startup");
    EXPECT_EQ(r.state()["texts"]["SplashWindow/Title"], "UNDEAD TRAIL");
    // The script's press fails the run unless the dialog is shown.
    r = run(headless("--platform android --seconds 4 --dump-state --script " + scenario("consent_refuse.json")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Initialization complete."), std::string::npos);
    EXPECT_EQ(r.state()["buttons"], menuButtons());
    std::ifstream record(dir / "prefs.consent.json");
    // Parsed with exceptions off: a missing or broken record gives a discarded value, which fails
    // the comparison instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(record, nullptr, false), nlohmann::json({{"consent", "denied"}}));
    // The whole object is compared, so an answer written to the store as well would show here.
    EXPECT_EQ(r.state()["prefs"], nlohmann::json({{"AdsCounter", 999}}));
    // The record is found although the platform has changed, since it sits beside the same store.
    // The menu's buttons being in reach shows that no dialog came up.
    r = run(headless("--platform iphone --seconds 4 --dump-state"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.state()["buttons"], menuButtons());
}

// The upkeep on the wall clock: a train chosen, 13 hours on, chosen again stands behind the cost window;
// paying takes 5000 and the train runs.
TEST_F(AppCli, TrainUpkeepFallsDueOnTheWallClockAndIsPaid) {
    // Enough for one payment of 5000, with 1000 left over to check.
    ASSERT_EQ(run("prefs set Money 6000 --prefs " + prefs).code, 0);
    Outcome due = run(headless("--scene MainMenu --now 2027-01-01T08:00:00Z --seconds 3 --dump-state --script " +
                               scenario("train_upkeep_due.json")));
    ASSERT_EQ(due.code, 0) << due.err;
    nlohmann::json s = due.state();
    EXPECT_EQ(s["texts"]["VideoScreen/CostWindow/Text"], "Train has stopped. Tap to pay for maintenance and fuel.");
    EXPECT_EQ(s["texts"]["VideoScreen/CostWindow/CostText"], "5,000$");
    EXPECT_EQ(s["texts"]["VideoScreen/MoneyImage/MoneyText"], "6,000");
    // Stamps hold whole seconds: 08:00:00 plus 13 hours plus 2.5 seconds is 21:00:02.5, kept as
    // 21:00:02.
    EXPECT_EQ(s["prefs"]["Green Steamer"], "2027-01-01T21:00:02Z");  // restarted by the due check, 2.5 s into the run
    EXPECT_NE(due.err.find("Green Steamer: Offline update triggered after 13.00 hours."), std::string::npos);
    // Showing the cost takes nothing; the money goes when the player pays.
    EXPECT_EQ(s["prefs"]["Money"], 6000);

    // Due again 13 hours after that restart (the clock ran on 2.5 s into the first run), and paid.
    Outcome paid = run(headless("--scene MainMenu --now 2027-01-02T10:01:00Z --seconds 2 --dump-state --script " +
                                scenario("train_upkeep_pay.json")));
    // Due at 21:00:02 plus 13 hours, which is 10:00:02 the next day, so this run opens 58 seconds
    // past it.
    ASSERT_EQ(paid.code, 0) << paid.err;
    s = paid.state();
    EXPECT_EQ(s["prefs"]["Money"], 1000);
    EXPECT_EQ(s["prefs"]["Green Steamer"], "2027-01-02T10:01:01Z");  // paid 1.5 s into the run
    EXPECT_FALSE(s["texts"].contains("VideoScreen/CostWindow/Text"));
    // Counted by name and not compared as a list, because the screen may show other buttons beside
    // it.
    EXPECT_EQ(std::count(s["buttons"].begin(), s["buttons"].end(), "VideoScreen/ExitToTrainMenuButton"), 1);
}

TEST_F(AppCli, ScriptedPlayStartsLevelOneAndSavesIt) {
    Outcome r = run(headless("--seconds 3 --dump-state --script " + scenario("play_from_menu.json")));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json s = r.state();
    EXPECT_EQ(s["scene"], "Game");
    EXPECT_EQ(s["gameState"], 4);
    EXPECT_EQ(s["currentLevel"], 1);
    EXPECT_EQ(s["zombiesKilled"], 0);
    EXPECT_GT(s["totalZombies"].get<int>(), 0);
    // Starting the level is enough to store this; it need not be won.
    EXPECT_EQ(s["prefs"]["LevelUnlocked_1"], 1);
    EXPECT_DOUBLE_EQ(s["player"]["pitch"].get<double>(), 20.0);
    // The saved file holds it too, through the prefs command.
    Outcome g = run("prefs get LevelUnlocked_1 --prefs " + prefs);
    EXPECT_EQ(g.code, 0);
    // The bare value and a line end, so a script can use the output as it is.
    EXPECT_EQ(g.out, "1\n");
}

TEST_F(AppCli, LevelThreeWaitsInTheProgressWindowUntilStartIsTapped) {
    // The command creates the store, and the game run then reads its level from it.
    ASSERT_EQ(run("prefs set CurrentLevel 3 --prefs " + prefs).code, 0);
    Outcome waiting = run(headless("--scene Game --frames 5 --dump-state"));
    ASSERT_EQ(waiting.code, 0) << waiting.err;
    EXPECT_EQ(waiting.state()["gameState"], 2);
    EXPECT_EQ(waiting.state()["buttons"][0], "LevelProgressWindow/StartButton");

    // A tap where the start button is drawn goes through the same input a finger would.
    Outcome tapped = run(headless("--scene Game --seconds 1 --dump-state --script " + scenario("tap_start.json")));
    ASSERT_EQ(tapped.code, 0) << tapped.err;
    // The tap has to leave the waiting state for this to change, so the number alone shows that
    // the touch reached the button.
    EXPECT_EQ(tapped.state()["gameState"], 9);  // level 3 opens with its cutscene

    Outcome played = run(headless("--scene Game --seconds 3 --dump-state --script " + scenario("level3_cutscene.json")));
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(played.state()["gameState"], 4);
    // Neither the progress window nor the cutscene has left a button over the level.
    EXPECT_EQ(played.state()["buttons"], nlohmann::json::array());
}

TEST_F(AppCli, RideGoesUpTheRouteAndADragTurnsWithinTheYawWindow) {
    // With a fresh store the Game scene opens on level 1, which starts without a tap.
    Outcome ride = run(headless("--scene Game --seconds 5 --dump-state"));
    ASSERT_EQ(ride.code, 0) << ride.err;
    nlohmann::json p = ride.state()["player"];
    // 1.8 units a second, slowed by the cosine of the 20-degree look down: about 1.7.
    EXPECT_GT(p["position"][2].get<double>(), 7.5);
    // 1.8 times the cosine of 20 degrees is 1.69, and five seconds of that come to about 8.5
    // units; the bounds leave about a unit either way.
    EXPECT_LT(p["position"][2].get<double>(), 9.5);
    EXPECT_LE(std::abs(p["position"][0].get<double>()), 5.0);
    EXPECT_DOUBLE_EQ(p["yaw"].get<double>(), 0.0);

    // A quarter-screen drag asks for 45 degrees; the window stops it at 25.
    Outcome turned = run(headless("--scene Game --seconds 5 --dump-state --script " + scenario("drag_right.json")));
    ASSERT_EQ(turned.code, 0) << turned.err;
    nlohmann::json q = turned.state()["player"];
    // Compared with a margin, since the angle is the result of several steps of rounding.
    EXPECT_NEAR(q["yaw"].get<double>(), 25.0, 1e-3);
    EXPECT_GT(q["position"][0].get<double>(), 1.0);  // the ride follows the view
    // The upper bound matters as much as the lower one: turning must not carry the ride off the
    // road.
    EXPECT_LE(q["position"][0].get<double>(), 5.5);
}

TEST_F(AppCli, LevelOneWithNoInputIsWonAndItsLootBanked) {
    // 120 seconds is meant to outlast the level, so the state read at the end is the settled one,
    // with its window open.
    Outcome r = run(headless("--scene Game --seconds 120 --dump-state"));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json s = r.state();
    EXPECT_EQ(s["gameState"], 6);
    EXPECT_EQ(s["zombiesKilled"], s["totalZombies"]);
    EXPECT_EQ(s["prefs"]["CurrentLevel"], 2);
    EXPECT_GT(s["prefs"]["Money"].get<int>(), 0);
    // The store began empty, so the money saved is this level's loot and nothing else.
    EXPECT_EQ(s["prefs"]["Money"], s["lootedMoney"]);

    // The fight's record adds up with the controller's own counts.
    const nlohmann::json& st = s["stats"];
    // The three causes must split the kills between them: one counted twice, or under none, breaks
    // the sum.
    EXPECT_EQ(st["killsByBullets"].get<int>() + st["killsByContact"].get<int>() + st["killsOther"].get<int>(),
              s["zombiesKilled"].get<int>());
    EXPECT_EQ(st["lootBanked"], s["prefs"]["Money"]);
    // Not an equality: loot can be picked up without being banked.
    EXPECT_GE(st["lootPickedUp"].get<int>(), st["lootBanked"].get<int>());
    // The level starts at 100 health, so a player left with 70 must have 30 damage on record.
    EXPECT_EQ(st["damageTaken"].get<int>(), 100 - s["player"]["health"].get<int>());
    int hits = 0;
    // Summed over whatever parts the record names, so a new body part needs no change here.
    for (const auto& [part, n] : st["hitsByPart"].items()) hits += n.get<int>();
    // A shot counts for at most one hit; the misses make up the difference.
    EXPECT_LE(hits, st["shotsFired"].get<int>());

    // Only what is shown is read out: the end window, not the progress window that never opened.
    const nlohmann::json& texts = s["texts"];
    EXPECT_EQ(texts["LevelEndWindow/Title"], "LEVEL COMPLETED");
    EXPECT_EQ(texts["LevelEndWindow/NextLevelButton/Text"], "NEXT LEVEL");
    EXPECT_FALSE(texts.contains("LevelProgressWindow/Title"));
    // The end window has buttons for both outcomes, and after a win the restart one stays hidden.
    EXPECT_FALSE(texts.contains("LevelEndWindow/RestartButton/Text"));
}

TEST_F(AppCli, AutoplayTapsThroughTheWindowsAimsByDragAndRepeatsForASeed) {
    // Level 3 opens on the progress window, then its cutscene: START and CONTINUE are the player's to tap.
    ASSERT_EQ(run("prefs set CurrentLevel 3 --prefs " + prefs).code, 0);
    // Kept in one string so that the two runs cannot differ in their arguments.
    const std::string args = headless("--scene Game --seconds 8 --seed 5 --autoplay --dump-state");
    Outcome first = run(args);
    ASSERT_EQ(first.code, 0) << first.err;
    nlohmann::json s = first.state();
    EXPECT_EQ(s["gameState"], 4);
    // The windows are gone, and since no script is passed, it was the autoplay that tapped them
    // away.
    EXPECT_EQ(s["buttons"], nlohmann::json::array());
    // It has looked away from the rest pose (20 degrees down, straight ahead) toward what it saw.
    const double pitch = s["player"]["pitch"].get<double>();
    const double yaw = s["player"]["yaw"].get<double>();
    // Yaw runs from 0 to 360, so the turn is measured the short way round: 350 is 10 degrees from
    // straight ahead. More than one degree on either axis is enough.
    EXPECT_TRUE(std::abs(pitch - 20.0) > 1.0 || std::min(yaw, 360.0 - yaw) > 1.0) << s["player"];

    // Same seed, same play; the prefs file is fresh again for the second run.
    std::filesystem::remove(prefs);
    // The first run has written to its store, so the same starting point is built again.
    ASSERT_EQ(run("prefs set CurrentLevel 3 --prefs " + prefs).code, 0);
    Outcome second = run(args);
    ASSERT_EQ(second.code, 0) << second.err;
    // The whole dump is compared, the store included, so anything drawn from outside the seed
    // would show.
    EXPECT_EQ(second.state(), s);
}

TEST_F(AppCli, MoneyAndCountersNearTheIntLimitStopThereAtALevelEnd) {
    // 47 below the largest int, so loot above 47 would overflow a plain sum.
    ASSERT_EQ(run("prefs set Money 2147483600 --prefs " + prefs).code, 0);
    // Already at the limit, where counting one more level would wrap to a negative number.
    ASSERT_EQ(run("prefs set LevelsPlayed 2147483647 --prefs " + prefs).code, 0);
    // The run stops when the level ends; the 120 seconds are just an upper limit.
    Outcome r = run(headless("--scene Game --seconds 120 --until-level-end --dump-state"));
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json s = r.state();
    ASSERT_EQ(s["gameState"], 6) << "level 1 is won without input";
    // Guards the test itself: with 47 or less the sum would fit and the limit would not be put to
    // use.
    ASSERT_GT(s["lootedMoney"].get<int>(), 47);
    EXPECT_EQ(s["prefs"]["Money"], 2147483647);
    EXPECT_EQ(s["prefs"]["LevelsPlayed"], 2147483647);
    EXPECT_EQ(s["prefs"]["CurrentLevel"], 2);
}

TEST_F(AppCli, PrefsCommandSetsListsAndRejectsBadValues) {
    EXPECT_EQ(run("prefs set Money 2500 --prefs " + prefs).code, 0);
    // The inner quotes are for the shell, so that a name or value with a space arrives as one
    // argument.
    EXPECT_EQ(run("prefs set \"Train 1\" \"12/23/2026 10:00:00\" --string --prefs " + prefs).code, 0);
    Outcome list = run("prefs list --prefs " + prefs);
    // Text is listed in quotes and numbers without, so the two kinds can be told apart.
    EXPECT_EQ(list.out, "Money = 2500\nTrain 1 = \"12/23/2026 10:00:00\"\n");
    // A word, an empty value, one above the largest int, an exponent, a leading space, then an
    // empty name with either kind of value. Each is refused whole: 1e3 must not be stored as 1.
    for (const std::string args : {"Money lots", "Money \"\"", "Money 2147483648", "Money 1e3", "Money \" 5\"",
                                   "\"\" 5", "\"\" text --string"}) {
        SCOPED_TRACE(args);
        Outcome bad = run("prefs set " + args + " --prefs " + prefs);
        EXPECT_NE(bad.code, 0);
        EXPECT_EQ(bad.errorLines().size(), 1u) << bad.err;
    }
    // The lowest int is still a value, and its minus sign must not make it look like an option.
    EXPECT_EQ(run("prefs set Low -2147483648 --prefs " + prefs).code, 0);
    // A name that is not there is an error; printing 0 would look like a stored value.
    EXPECT_NE(run("prefs get Nothing --prefs " + prefs).code, 0);
    // Still the first value, so none of the refused ones above was written.
    EXPECT_EQ(run("prefs get Money --prefs " + prefs).out, "2500\n");
    EXPECT_EQ(run("prefs get Low --prefs " + prefs).out, "-2147483648\n");
    // Low was set last and is listed first: the list goes by name and not by age.
    EXPECT_EQ(run("prefs list --prefs " + prefs).out,
              "Low = -2147483648\nMoney = 2500\nTrain 1 = \"12/23/2026 10:00:00\"\n");
}

TEST_F(AppCli, BadInputIsOneLineAndANonZeroExit) {
    // Each of these streams is a temporary that closes at the end of its statement, so the file is
    // complete before the game reads it.
    std::ofstream(dir / "not_json.json") << "[{\"at\": 1, ";
    // This file and the ones below are valid JSON with one bad entry each, so the refusal has to
    // come from checking the events and not from the parser.
    std::ofstream(dir / "bad_event.json") << R"([{"at": 1, "touch": {"phase": "sideways", "x": 1, "y": 2}}])";
    std::ofstream(dir / "far_event.json") << R"([{"at": 1e30, "key": {"name": "Escape", "down": true}}])";
    std::ofstream(dir / "long_drag.json") << R"([{"at": 1, "drag": {"from": [0, 0], "to": [1, 1], "seconds": 1e12}}])";
    std::ofstream(dir / "huge_point.json") << R"([{"at": 1, "drag": {"from": [1e300, 0], "to": [1, 1], "seconds": 1}}])";
    std::ofstream(dir / "clock_back.json") << R"([{"at": 1, "clock": {"advanceHours": -3}}])";
    // A misspelt key must be reported and not skipped, or the script would run with its clock
    // unmoved. The message is expected to give the right spelling.
    std::ofstream(dir / "clock_typo.json") << R"([{"at": 1, "clock": {"advanceHour": 3}}])";
    struct Case {
        std::string args;
        std::string part;  // the message names this
    };
    // Several numbers are picked to catch a careless conversion. 4294968576 is 2 to the 32nd plus
    // 1280 and would wrap to a normal width; 18446744073709551616 is 2 to the 64th, one above the
    // largest seed, and would wrap to 0. 2.5 would be cut to 2 frames, and nan slips through a
    // range check written as two plain comparisons. Other rows are well formed but make no sense,
    // such as 30 February or a length given in both frames and seconds.
    const Case cases[] = {
        {"--bogus", "--bogus"},
        {"--dt 0", "--dt"},
        {"--dt nan", "--dt"},
        {"--dt 2", "--dt"},
        {"--seconds 1e30", "--seconds"},
        {"--seconds nan", "--seconds"},
        {"--seconds -1", "--seconds"},
        {"--seconds inf", "--seconds"},
        {"--frames 99999999999999999999", "--frames"},
        {"--frames -5", "--frames"},
        {"--frames 2.5", "--frames"},
        {"--window 4294968576x720", "--window"},
        {"--window 0x720", "--window"},
        {"--window +1280x720", "--window"},
        {"--seed -1", "--seed"},
        {"--seed 18446744073709551616", "--seed"},
        {"--seed 1e23", "--seed"},
        {"--log " + (dir / "no_folder" / "game.log").string(), "no_folder"},
        {"--script " + (dir / "far_event.json").string(), "far_event.json"},
        {"--script " + (dir / "long_drag.json").string(), "drag.seconds"},
        {"--script " + (dir / "huge_point.json").string(), "drag.from"},
        {"--frames 5 --seconds 2", "--frames"},
        {"--window 12x", "--window"},
        {"--platform amiga", "amiga"},
        {"--scene Shop", "Shop"},
        {"--script " + (dir / "missing.json").string(), "missing.json"},
        {"--script " + (dir / "not_json.json").string(), "not_json.json"},
        {"--script " + (dir / "bad_event.json").string(), "sideways"},
        {"--scene Game --seconds 1 --script " + scenario("press_hidden.json"), "LevelEndWindow/RestartButton"},
        {"--content " + (dir / "nowhere").string(), "nowhere"},
        {"--now 2027-01-01T08:00:00", "--now"},
        {"--now 2027-02-30T08:00:00Z", "2027-02-30"},
        {"--script " + (dir / "clock_back.json").string(), "advanceHours"},
        {"--script " + (dir / "clock_typo.json").string(), "advanceHours"},
        {"--setting AdsFillRate", "--setting"},
        {"--setting =1", "--setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(headless(c.args));
        EXPECT_NE(r.code, 0);
        auto lines = r.errorLines();
        // An assertion and not an expectation, because the next check reads the first line.
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find(c.part), std::string::npos) << lines[0];
        EXPECT_EQ(r.out.find("STATE"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no_folder")) << "--log makes no folders";
    // An empty store path would otherwise mean the player's real store.
    for (const std::string args : {"--headless --frames 1 --prefs \"\"", "prefs list --prefs \"\""}) {
        SCOPED_TRACE(args);
        // Goes straight to run(), since headless() would add a usable --prefs of its own.
        Outcome r = run(args);
        EXPECT_NE(r.code, 0);
        ASSERT_EQ(r.errorLines().size(), 1u) << r.err;
        EXPECT_NE(r.errorLines()[0].find("--prefs"), std::string::npos);
    }
    // The largest seed is still a seed.
    EXPECT_EQ(run(headless("--frames 1 --seed 18446744073709551615")).code, 0);
}

TEST_F(AppCli, CheckContentPassesTheShippedFilesAndNamesABrokenOne) {
    Outcome ok = run("--check-content");
    EXPECT_EQ(ok.code, 0) << ok.err;

    auto content = dir / "content";
    // A small content folder with one good level beside one broken one, so the message has to pick
    // out the right file.
    std::filesystem::create_directories(content / "levels");
    std::filesystem::copy_file(std::string(UT_CONTENT_DIR) + "/settings.json", content / "settings.json");
    std::filesystem::copy_file(std::string(UT_CONTENT_DIR) + "/levels/level_01.json",
                               content / "levels" / "level_01.json");
    // The position has two numbers, and the complaint must name the key it sits under as well as
    // the file.
    std::ofstream(content / "levels" / "level_02.json") << R"({"spawnPoint": {"position": [0, 0]}})";
    Outcome bad = run("--check-content --content " + content.string());
    EXPECT_NE(bad.code, 0);
    ASSERT_EQ(bad.errorLines().size(), 1u) << bad.err;
    EXPECT_NE(bad.errorLines()[0].find("level_02.json"), std::string::npos);
    EXPECT_NE(bad.errorLines()[0].find("spawnPoint"), std::string::npos);
}

TEST_F(AppCli, ShopBuysAndUpgradesTheGunCarriedIntoTheLevel) {
    // A save at level 3 with 5000 to spend, written as the game writes it.
    auto seed = [](const std::string& path) {
        engine::Prefs store(path);
        store.setInt("CurrentLevel", 3);
        store.setInt("Money", 5000);
        // The result is handed back so that a save that fails stops the test here and not as a
        // puzzling price later. The store object is gone before the game opens the file.
        return store.save();
    };
    ASSERT_TRUE(seed(prefs));

    // The shop open over the window between levels: START is out of reach, for taps and scripts alike.
    Outcome blocked = run(headless("--scene Game --seconds 1 --script " + scenario("shop_start_blocked.json")));
    // The script presses START, and a press on a button that cannot be reached ends the run with
    // an error.
    EXPECT_NE(blocked.code, 0);
    EXPECT_NE(blocked.err.find("no shown, pressable button LevelProgressWindow/StartButton"), std::string::npos)
        << blocked.err;

    // The shipped dual pistols, then their first upgrade (a quarter of the price, at least 250): the dialog asks
    // each time.
    content::ShopData shop;
    std::string error;
    // The price is read from the shipped file, so changing it there does not break the sums below
    // while they stay within the checked bounds.
    ASSERT_TRUE(content::loadShop(std::string(UT_CONTENT_DIR) + "/shop.json", shop, error)) << error;
    const auto pair = std::find_if(shop.items.begin(), shop.items.end(),
                                   [](const content::ItemData& i) { return i.itemName == "Dual Pistols"; });
    ASSERT_NE(pair, shop.items.end());
    // The save is at level 3, so an item that needs a later level could not be bought.
    ASSERT_LE(pair->gameLevelNeeded, 3);
    // The price plus one upgrade. At a price of 1200 and a multiplier of 1 that is 1200 and 300,
    // leaving 3500; at 800 the quarter is taken of 1000, so the upgrade costs 250 and 3950 is
    // left.
    const int left = 5000 - pair->itemPrice - pair->upgradeCostMultiplier * (std::max(pair->itemPrice, 1000) / 4);
    // Four digits are needed, because the text built below puts its one comma after the first.
    ASSERT_GE(left, 1000);
    ASSERT_LT(left, 10000);
    // Adding 1000 and dropping the leading 1 keeps the zeros: 3050 gives "3", a comma and "1050"
    // without its first digit, so "3,050".
    const std::string leftText = std::to_string(left / 1000) + "," + std::to_string(1000 + left % 1000).substr(1);
    Outcome bought = run(headless("--scene Game --seconds 2.2 --dump-state --script " + scenario("shop_buy_upgrade.json")));
    ASSERT_EQ(bought.code, 0) << bought.err;
    nlohmann::json s = bought.state();
    EXPECT_EQ(s["prefs"]["Money"], left);
    EXPECT_EQ(s["prefs"]["WeaponIndex"], 1);
    EXPECT_EQ(s["prefs"]["WeaponUpgrade_1"], 1);
    EXPECT_EQ(s["texts"]["WeaponWindow/ItemPanel/Header/Coins/Text"], leftText);
    // 28 is the capacity with the upgrade in place, the same count the gun is drawn with in play
    // below.
    EXPECT_EQ(s["texts"]["WeaponWindow/ItemPanel/Viewport/Items/Dual Pistols/MagCapacityText"], "Mag Capacity: 28(+4)");
    // rfind() from position 0 gives 0 only when the path starts with the prefix, so no button
    // behind the shop is in reach.
    for (const auto& b : s["buttons"]) EXPECT_EQ(b.get<std::string>().rfind("WeaponWindow/", 0), 0u) << b;

    // The same from a fresh save, then into play: the upgraded pair is drawn with its larger magazine.
    const std::string fresh = (dir / "fresh.db").string();
    ASSERT_TRUE(seed(fresh));
    // Written out in full, because headless() would name the first store, where the pair is
    // already bought.
    Outcome played = run("--headless --prefs " + fresh + " --scene Game --seconds 3.6 --dump-state --script " +
                         scenario("shop_then_play.json"));
    ASSERT_EQ(played.code, 0) << played.err;
    s = played.state();
    EXPECT_EQ(s["gameState"], 4);
    EXPECT_EQ(s["weapon"]["index"], 1);
    EXPECT_EQ(s["weapon"]["bullets"], 28);
    // The same amount as in the first run, so going on into the level neither charges again nor
    // gives anything back.
    EXPECT_EQ(s["prefs"]["Money"], left);
}

TEST_F(AppCli, CheckContentRejectsAShopItemWhoseWeaponIsMissing) {
    auto content = dir / "content";
    // The whole shipped content is copied and one file replaced, so the complaint can only be
    // about the shop.
    std::filesystem::copy(UT_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    std::ofstream(content / "shop.json") << R"({"categories": [{"categoryName": "A"}], "items": [
        {"itemName": "Pistol", "itemID": 0, "categoryName": "A", "itemPrice": 0, "gameLevelNeeded": 1, "defaultItem": true},
        {"itemName": "Cannon", "itemID": 9, "categoryName": "A", "itemPrice": 900, "gameLevelNeeded": 2}]})";
    Outcome bad = run("--check-content --content " + content.string());
    EXPECT_NE(bad.code, 0);
    ASSERT_EQ(bad.errorLines().size(), 1u) << bad.err;
    // Items are counted from 0, so items[1] is the second one, the Cannon. The Pistol before it
    // has a weapon and passes.
    EXPECT_NE(bad.errorLines()[0].find("shop.json: items[1].itemID = 9 names no weapon"), std::string::npos)
        << bad.errorLines()[0];
}

}  // namespace
