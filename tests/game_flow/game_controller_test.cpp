// The game controller driven through the real "Game" scene, with small levels built from JSON here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_mob_ads.h"
#include "content/game_content.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/terrain.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/level.h"
#include "game_flow/prefs_keys.h"
#include "player/first_person_controller.h"
#include "scenes/scenes.h"
#include "support/test_app.h"
#include "weapons/weapon_controller.h"
#include "world/forest_generator.h"
#include "zombies/zombie_ai.h"

namespace keys = prefs_keys;
using GC = GameController;

namespace {

// A level of `zombies` walkers with the given steps (one target per step, 40 m apart).
std::string levelJson(int zombies, std::vector<int> steps = {}, bool cutscene = false, bool night = false) {
    // Optional parts are left out of the text when unused, so a plain level has no step keys at
    // all. With steps {2, 4} it gets "stepKills": [2, 4] and targets at z = 40 and z = 80; the
    // zombies stand one metre apart from z = 20 on.
    std::string j = "{\"spawnPoint\": {\"position\": [0, 0, 0]}, \"isNight\": " + std::string(night ? "true" : "false");
    if (!steps.empty()) {
        j += ", \"stepKills\": [";
        for (size_t i = 0; i < steps.size(); ++i) j += (i ? ", " : "") + std::to_string(steps[i]);
        j += "], \"stepTargets\": [";
        for (size_t i = 0; i < steps.size(); ++i)
            j += std::string(i ? ", " : "") + "{\"position\": [0, 0, " + std::to_string(40 * (i + 1)) + "]}";
        j += "]";
    }
    if (cutscene) j += ", \"cutscene\": {\"image\": \"cutscene_01\"}";
    j += ", \"zombies\": {\"list\": [";
    for (int i = 0; i < zombies; ++i)
        j += std::string(i ? ", " : "") + "{\"type\": \"walker\", \"position\": [0, 0, " + std::to_string(20 + i) + "]}";
    j += "]}, \"flashLight\": true}";
    return j;
}

// The defaults describe a plain day level of four zombies, so a test names only what differs: {6,
// {2, 4}} is six zombies with steps at two and four kills.
struct LevelShape {
    int zombies = 4;
    std::vector<int> steps;
    bool cutscene = false;
    bool night = false;
};

class GameControllerTest : public ::testing::Test {
protected:
    std::filesystem::path dir = testing_support::freshTempDir("gc");
    content::GameContent gameContent;
    std::unique_ptr<engine::App> app;

    ~GameControllerTest() override {
        // The app has its prefs file open in this folder, so it goes before the folder does. The
        // error_code overload keeps a failed removal from throwing out of a destructor.
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void setLevels(const std::vector<LevelShape>& shapes) {
        // Replaces the whole list, so shapes[0] becomes level 1 and a test can call this again
        // between rounds. Call it before start, which hands the content to the scenes.
        gameContent.levels.clear();
        for (size_t i = 0; i < shapes.size(); ++i) {
            content::LevelData data;
            std::string error;
            const LevelShape& s = shapes[i];
            // A fatal assertion in a helper leaves only the helper, not the test that called it,
            // so the list would stay short after a parse error.
            ASSERT_TRUE(content::parseLevelText(levelJson(s.zombies, s.steps, s.cutscene, s.night),
                                                "level_" + std::to_string(i + 1) + ".json", data, error))
                << error;
            gameContent.levels.push_back(std::move(data));
        }
    }

    // Saved progress written before the scene starts, as a previous run would have left it.
    void start(int storedLevel, engine::PlatformId platform = engine::PlatformId::Linux,
               std::vector<std::pair<std::string, int>> saved = {}) {
        // Five plain levels are the default, used only while the list is empty; levels set by the
        // test or by an earlier start are kept.
        if (gameContent.levels.empty()) setLevels(std::vector<LevelShape>(5));
        app = std::make_unique<engine::App>(engine::AppConfig{(dir / "prefs.db").string(), 1, platform});
        app->settings().set("AndroidStoreLink", "https://play.example/undead");
        app->settings().set("AppleStoreLink", "https://apple.example/undead");
        // Prefs have to be in place before the scene loads, because the controller picks its level
        // from them at start-up. The saved pairs are written after this one, so a pair with the
        // same key would win.
        app->prefs().setInt(keys::CurrentLevel, storedLevel);
        for (auto& [k, v] : saved) app->prefs().setInt(k, v);
        scenes::registerScenes(*app, gameContent);
        app->scenes().loadNow("Game");
        // Lets the scene run one frame, so tests look at a controller that has already started.
        frames(1);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(1.0f / 60.0f);
    }
    void runFor(double seconds) {
        // Works from the game clock rather than a frame count. The small slack below stops
        // rounding in the summed time from adding one frame too many.
        double end = app->time().time + seconds;
        while (app->time().time + 1e-9 < end) app->frame(1.0f / 60.0f);
    }

    // Looks the controller up on each call, because a scene reload puts a new one in its place.
    // Don't keep the reference across a reload, and don't call this in a scene without a
    // controller.
    GC& gc() { return *GC::ins; }
    engine::GameObject* find(const std::string& path) { return app->activeScene()->findPath(path); }
    // True only if the object and its parents are active. A path that finds nothing counts as not
    // shown, so windows that don't exist and windows that are closed look the same here.
    bool shown(const std::string& path) {
        engine::GameObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // The object and its Text must exist; there is no check before they are used.
    std::string text(const std::string& path) { return find(path)->getComponent<engine::Text>()->text(); }
    // Goes through the button itself, so a click that the button refuses fails the test.
    void press(const std::string& path) { ASSERT_TRUE(find(path)->getComponent<engine::Button>()->click()) << path; }
    int pref(std::string_view key, int def = -1) { return app->prefs().getInt(key, def); }

    void killOne() {
        ASSERT_FALSE(gc().zombies.empty());
        // Takes the first zombie in the list, marks it dead and reports it to the controller
        // directly, so no weapon or damage is involved. The flag is set first so that the
        // controller is told of a zombie that is already dead.
        Zombie_AI* z = gc().zombies.front().get();
        z->bDead = true;
        gc().OnZombieKilled(z);
    }
    // Ends only because OnZombieKilled takes the reported zombie off the controller's list;
    // without that the loop would never finish.
    void killAll() {
        while (!gc().zombies.empty()) killOne();
    }
    // Reads the saved file again, so a value is only seen if it was committed.
    int savedOnDisk(std::string_view key) {
        // Opens a second Prefs on the same file while the app still has its own. A key that was
        // never saved reads as -1.
        engine::Prefs reopened((dir / "prefs.db").string());
        return reopened.getInt(key, -1);
    }
};

TEST_F(GameControllerTest, StartUpDependsOnLevelAndCutscene) {
    struct Case {
        int level;
        bool cutscene;
        int state;
        bool progressShown, tutorialShown, cutsceneShown, walking;
    };
    // Levels 1 and 2 go straight into play, or into the cutscene if they have one. From level 3 on
    // the progress window comes first and holds the cutscene back, as the level 5 row shows. The
    // ride walks only when play begins without a cutscene.
    const Case cases[] = {
        {1, false, GC::RUNNING, false, true, false, true},
        {2, false, GC::RUNNING, false, true, false, true},
        {2, true, GC::CUTSCENE, false, true, true, false},
        {3, false, GC::START_UP, true, false, false, false},
        {5, true, GC::START_UP, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.cutscene ? " with cutscene" : ""));
        std::vector<LevelShape> shapes(5);
        // Level numbers start at 1 and the list at 0.
        shapes[c.level - 1].cutscene = c.cutscene;
        setLevels(shapes);
        start(c.level);
        EXPECT_EQ(gc().gameState, c.state);
        EXPECT_EQ(gc().currentLevel, c.level);
        EXPECT_EQ(shown("LevelProgressWindow"), c.progressShown);
        EXPECT_EQ(shown("HUD/Tutorial"), c.tutorialShown);
        EXPECT_EQ(shown("CutsceneWindow/CutscenePanel"), c.cutsceneShown);
        EXPECT_EQ(gc().player->bWalking, c.walking);
        EXPECT_FALSE(shown("LevelEndWindow"));
        EXPECT_FALSE(shown("WeaponWindow"));
        // The single zero is enough here because the cases stay below level 10.
        EXPECT_EQ(gc().getLevel()->gameObject().name(), "Level_0" + std::to_string(c.level));
        // Closes this round's app before the next one replaces the levels and opens the same prefs
        // file.
        app.reset();
    }
}

TEST_F(GameControllerTest, ControlsLeaveStartUpAndCutscene) {
    std::vector<LevelShape> shapes(5);
    // Index 2 is level 3, the first level that opens with the progress window, so both waiting
    // states are passed through in one run.
    shapes[2].cutscene = true;
    setLevels(shapes);
    start(3);
    ASSERT_EQ(gc().gameState, GC::START_UP);
    press("LevelProgressWindow/StartButton");
    EXPECT_EQ(gc().gameState, GC::CUTSCENE);
    EXPECT_TRUE(shown("CutsceneWindow/CutscenePanel"));
    EXPECT_EQ(gc().cutsceneImage->pictureName(), "cutscene_01");
    // The weapon controller must not be told that the game has started while the cutscene is still
    // up; leaving it brings the count to exactly one.
    EXPECT_EQ(gc().player->weaponController->gameStarts(), 0);

    press("CutsceneWindow/CutscenePanel/ContinueButton");
    EXPECT_EQ(gc().gameState, GC::RUNNING);
    EXPECT_FALSE(shown("CutsceneWindow/CutscenePanel"));
    EXPECT_EQ(gc().player->weaponController->gameStarts(), 1);
    // After a cutscene the ride moves by steps only.
    EXPECT_FALSE(gc().player->bWalking);
    // The loading picture covers the first second of play, with the progress window behind it.
    EXPECT_TRUE(shown("LoadingWindow/LoadingImage"));
    // The two waits bracket the one-second mark: at 0.9 s both windows are still up, and at 1.1 s
    // both are gone.
    runFor(0.9);
    EXPECT_TRUE(shown("LevelProgressWindow"));
    runFor(0.2);
    EXPECT_FALSE(shown("LoadingWindow/LoadingImage"));
    EXPECT_FALSE(shown("LevelProgressWindow"));
}

TEST_F(GameControllerTest, LevelLoadPlacesPlayerCountsZombiesAndLights) {
    std::vector<LevelShape> shapes(5);
    shapes[0].night = true;
    shapes[0].zombies = 3;
    setLevels(shapes);
    start(1);
    EXPECT_EQ(gc().totalZombies, 3);
    EXPECT_EQ(gc().getZombieCount(), 3);
    EXPECT_EQ(gc().zombiesKilled, 0);
    // Loading a level is enough to unlock it. This reads the running app's value, and the check of
    // the file further down shows that it was also committed without waiting for the level to end.
    EXPECT_EQ(pref(keys::levelUnlocked(1)), 1);
    // The player rides on this level's ground, and its zombies and the forest stand on it.
    ASSERT_NE(gc().getLevel()->getTerrain(), nullptr);
    // The cast brings the player's ground to the component base type, so the two pointers can be
    // compared as the same object.
    EXPECT_EQ(static_cast<engine::Component*>(gc().player->terrain.get()), gc().getLevel()->getTerrain());
    for (const auto& z : gc().zombies) EXPECT_EQ(z->terrain.get(), gc().getLevel()->getTerrain());
    ASSERT_TRUE(gc().forestGenerator);
    EXPECT_EQ(gc().forestGenerator->terrain.get(), gc().getLevel()->getTerrain());
    EXPECT_EQ(savedOnDisk(keys::levelUnlocked(1)), 1);
    auto& lighting = engine::RenderSettings::of(*app->activeScene());
    // All three lighting checks follow from the night flag: a night sky, a dim ambient colour, and
    // the level's own directional light switched off.
    EXPECT_TRUE(lighting.nightSky);
    EXPECT_FLOAT_EQ(lighting.ambientColor.x, 0.2f);
    EXPECT_FALSE(shown("Level_01/Directional Light"));
    // The flashlight rides with the player, just behind it.
    engine::GameObject* flash = find("Player/FlashLight");
    ASSERT_NE(flash, nullptr);
    // A negative multiple of the forward direction lies behind the player, here by 0.7 units. The
    // comparison allows for float rounding by measuring the distance between the two points.
    engine::Vec3 expected = gc().player->transform().forward() * -0.7f;
    EXPECT_LT(glm::length(flash->transform().localPosition() - expected), 1e-5f);
    EXPECT_NEAR(gc().player->transform().eulerAngles().x, 20.0f, 1e-3f);
}

TEST_F(GameControllerTest, LevelLoadTakesThePlacedZombiesThatAreActiveInTheirOrder) {
    struct Case {
        const char* what;
        std::string zombies;  // the level's "zombies" object
        std::vector<std::string> expected;
    };
    // These levels are written by hand because levelJson has no way to mark a zombie or the whole
    // group as inactive.
    const std::string z = R"({"type": "walker", "position": [0, 0, 20]})";
    const std::string off = R"({"type": "walker", "position": [1, 0, 25], "active": false})";
    // Names come from the place in the JSON list, not from the place among the active ones: with
    // the second and fourth zombies inactive, the others are still Zombie_0 and Zombie_2.
    const Case cases[] = {
        {"all active", "{\"list\": [" + z + ", " + z + ", " + z + "]}", {"Zombie_0", "Zombie_1", "Zombie_2"}},
        {"an inactive one is left out", "{\"list\": [" + z + ", " + off + ", " + z + ", " + off + "]}",
         {"Zombie_0", "Zombie_2"}},
        {"an inactive group holds none", "{\"active\": false, \"list\": [" + z + ", " + z + "]}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content::LevelData data;
        std::string error;
        ASSERT_TRUE(content::parseLevelText(R"({"spawnPoint": {"position": [0, 0, 0]}, "zombies": )" + c.zombies +
                                                R"(, "triggers": [{"tag": "LevelEndTrigger", "position": [0, 0, 90]}]})",
                                            "level_1.json", data, error))
            << error;
        // Overwrites the levels of the round before. As the list is not empty, start leaves it
        // alone and does not add its plain levels.
        gameContent.levels.assign(5, data);
        start(1);
        std::vector<std::string> names;
        for (const auto& ref : gc().zombies) names.push_back(ref->gameObject().name());
        EXPECT_EQ(names, c.expected);
        // The total counts the active zombies only, so the second case gives 2 although four are
        // listed.
        EXPECT_EQ(gc().totalZombies, static_cast<int>(c.expected.size()));
        app.reset();
    }
}

TEST_F(GameControllerTest, StepsStartOneSecondAfterTheirKillAndCountKillsInBetween) {
    std::vector<LevelShape> shapes(5);
    // Six zombies with steps at two and four kills leave two more to kill after the last step, so
    // finishing the steps and finishing the level can be told apart.
    shapes[0] = {6, {2, 4}};
    setLevels(shapes);
    start(1);
    Level* level = gc().getLevel();
    // Both targets are noted before any kill, to compare with whatever the player is later sent
    // to.
    engine::GameObject* firstTarget = level->stepTargets[0].get();
    engine::GameObject* secondTarget = level->stepTargets[1].get();

    killOne();
    killOne();  // reaches the first step's count
    EXPECT_FALSE(gc().player->processingStep);
    // Half way into the delay. The third kill below must neither restart the wait nor be lost, and
    // the next 0.6 s bring the time since the second kill to 1.1 s, just past the one-second mark.
    runFor(0.5);
    killOne();  // inside the delay: counted, starts nothing, completes nothing
    EXPECT_EQ(gc().zombiesKilled, 3);
    EXPECT_EQ(gc().gameState, GC::RUNNING);
    EXPECT_EQ(gc().player->stepTarget.get(), nullptr);
    runFor(0.6);
    EXPECT_TRUE(gc().player->processingStep);
    EXPECT_EQ(gc().player->stepTarget.get(), firstTarget);
    // The index moves on as soon as the step begins, not when the player gets there.
    EXPECT_EQ(level->currentStep, 1);

    // Ends the first step by hand, so the second one does not depend on the ride covering the 40 m
    // to its target.
    gc().player->processingStep = false;
    killOne();  // 4: the second step
    runFor(1.1);
    EXPECT_EQ(gc().player->stepTarget.get(), secondTarget);
    // Two steps have the indexes 0 and 1, so after the second one there is nothing further to move
    // to.
    EXPECT_EQ(level->currentStep, 1);  // clamped at the last step

    // The fifth kill is past both steps and short of the total, so nothing may change.
    killOne();
    EXPECT_EQ(gc().gameState, GC::RUNNING);
    killOne();  // 6 of 6
    EXPECT_EQ(gc().gameState, GC::LEVEL_COMPLETED_ANIMATION);
    EXPECT_FALSE(gc().player->bWalking);
    // The completion animation lasts two seconds: it still runs after 1.9 s and has given way to
    // the final state by 2.1 s.
    runFor(1.9);
    EXPECT_EQ(gc().gameState, GC::LEVEL_COMPLETED_ANIMATION);
    runFor(0.2);
    EXPECT_EQ(gc().gameState, GC::LEVEL_COMPLETED);
}

TEST_F(GameControllerTest, CompletionBanksLootAndAdvancesTheLevel) {
    start(1, engine::PlatformId::Linux, {{std::string(keys::Money), 1200}});
    // Set after the start, as loot belongs to the running level. It is added in full on
    // completion: 1200 + 345 = 1545.
    gc().lootedMoney = 345;
    engine::LogCapture log;
    killAll();
    runFor(2.1);
    ASSERT_EQ(gc().gameState, GC::LEVEL_COMPLETED);
    // These are read from the file, so they prove that the level end commits its results and does
    // not leave them in memory until the app closes.
    EXPECT_EQ(savedOnDisk(keys::Money), 1545);
    EXPECT_EQ(savedOnDisk(keys::CurrentLevel), 2);
    EXPECT_EQ(savedOnDisk(keys::StartOverLevel), 4);
    EXPECT_EQ(savedOnDisk(keys::LevelsPlayed), 1);
    EXPECT_EQ(text("LevelEndWindow/Title"), "LEVEL COMPLETED");
    // Amounts are shown with a comma between thousands, while the stored number is plain.
    EXPECT_EQ(text("LevelEndWindow/MoneyText"), "1,545");
    EXPECT_EQ(text("LevelEndWindow/LootBar/LootedMoneyText"), "345");
    EXPECT_TRUE(shown("LevelEndWindow/LootBar"));
    EXPECT_TRUE(shown("LevelEndWindow/NextLevelButton"));
    EXPECT_FALSE(shown("LevelEndWindow/RestartButton"));
    EXPECT_TRUE(log.contains("Level Completed"));

    // Next level reloads the scene, which now plays level 2.
    press("LevelEndWindow/NextLevelButton");
    // The reload happens while frames run, so the new controller can only be asked after them.
    // Level 2 has no cutscene here and starts in play.
    frames(2);
    EXPECT_EQ(gc().currentLevel, 2);
    EXPECT_EQ(gc().gameState, GC::RUNNING);
}

TEST_F(GameControllerTest, FailureKeepsAQuarterOfLootAboveTen) {
    struct Case {
        int looted;
        int moneyAfter;
        bool lootBar;
        std::string lootText;
    };
    // The quarter is rounded down and paid only above ten. Loot of 10 pays nothing; 11 / 4 = 2.75
    // pays 2, giving 502; 4003 / 4 = 1000.75 pays 1000, giving 1500.
    const Case cases[] = {{10, 500, false, ""}, {11, 502, true, "2 (25%)"}, {4003, 1500, true, "1,000 (25%)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("looted " + std::to_string(c.looted));
        start(4, engine::PlatformId::Linux, {{std::string(keys::Money), 500}});
        // Level 4 waits at the progress window, so play has to be started before it can be failed.
        press("LevelProgressWindow/StartButton");
        gc().lootedMoney = c.looted;
        // Fails the level by calling the controller directly, without hurting the player.
        gc().OnLevelFailedAnimation();
        EXPECT_EQ(gc().gameState, GC::LEVEL_FAILED_ANIMATION);
        runFor(2.1);
        EXPECT_EQ(gc().gameState, GC::LEVEL_FAILED);
        EXPECT_EQ(savedOnDisk(keys::Money), c.moneyAfter);
        EXPECT_EQ(savedOnDisk(keys::CurrentLevel), 4);  // failure does not advance
        EXPECT_EQ(shown("LevelEndWindow/LootBar"), c.lootBar);
        // With ten or less the bar is hidden, and its text is then of no interest.
        if (c.lootBar) {
            EXPECT_EQ(text("LevelEndWindow/LootBar/LootedMoneyText"), c.lootText);
        }
        EXPECT_EQ(text("LevelEndWindow/Title"), "LEVEL FAILED");
        EXPECT_TRUE(shown("LevelEndWindow/RestartButton"));
        EXPECT_FALSE(shown("LevelEndWindow/NextLevelButton"));
        app.reset();
        // Empties the folder so that no prefs pass to the next case. The app must be gone by now,
        // and the folder must exist again before the next start opens its file there.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

TEST_F(GameControllerTest, StoredLevelPastTheLastTemplatePlaysTheLastOne) {
    start(6);
    EXPECT_EQ(gc().currentLevel, 5);
    EXPECT_EQ(gc().getLevel()->gameObject().name(), "Level_05");
    press("LevelProgressWindow/StartButton");
    killAll();
    runFor(2.1);
    // The stored number stops at one past the last level: with five levels, finishing from a
    // stored 6 leaves 6, not 7.
    EXPECT_EQ(savedOnDisk(keys::CurrentLevel), 6);
}

TEST_F(GameControllerTest, CompletingTheLastLevelSaysTheCampaignIsCompleteAndSavesAsBefore) {
    struct Case {
        int storedLevel;
        bool fail;
        std::string campaign;  // empty: the line is not shown
    };
    // Five templates; 7 plays before this one.
    const Case cases[] = {{4, false, ""},
                          {5, false, "CAMPAIGN COMPLETE: 5 LEVELS IN 8 PLAYS"},
                          {6, false, "CAMPAIGN COMPLETE: 5 LEVELS IN 8 PLAYS"},
                          {5, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored level " + std::to_string(c.storedLevel) + (c.fail ? ", failed" : ""));
        // Seven earlier plays are stored, so this one makes the 8 that the campaign line shows and
        // the file must hold.
        start(c.storedLevel, engine::PlatformId::Linux, {{std::string(keys::Money), 900}, {std::string(keys::LevelsPlayed), 7}});
        press("LevelProgressWindow/StartButton");
        gc().lootedMoney = 100;
        if (c.fail)
            gc().OnLevelFailedAnimation();
        else
            killAll();
        runFor(2.1);
        ASSERT_EQ(gc().gameState, c.fail ? GC::LEVEL_FAILED : GC::LEVEL_COMPLETED);
        // The line needs a completed last level: finishing level 4 and failing level 5 both leave
        // it hidden.
        EXPECT_EQ(shown("LevelEndWindow/CampaignText"), !c.campaign.empty());
        if (!c.campaign.empty()) {
            EXPECT_EQ(text("LevelEndWindow/CampaignText"), c.campaign);
        }
        // What is saved is what any level end saves.
        EXPECT_EQ(text("LevelEndWindow/Title"), c.fail ? "LEVEL FAILED" : "LEVEL COMPLETED");
        // Success moves on by one up to 6, so a stored 4 becomes 5, and both 5 and 6 end at 6.
        // Failure leaves the number as it was.
        EXPECT_EQ(savedOnDisk(keys::CurrentLevel), c.fail ? c.storedLevel : std::min(c.storedLevel + 1, 6));
        // Completion adds all of the loot, 900 + 100 = 1000; failure adds a quarter, 900 + 25 =
        // 925.
        EXPECT_EQ(savedOnDisk(keys::Money), c.fail ? 925 : 1000);
        // A failed level counts as a play too.
        EXPECT_EQ(savedOnDisk(keys::LevelsPlayed), 8);
        if (!c.fail) {
            // NEXT LEVEL after the last one plays the last one again.
            press("LevelEndWindow/NextLevelButton");
            frames(2);
            // The level played is held at 5 even when the stored number is 6.
            EXPECT_EQ(gc().currentLevel, std::min(c.storedLevel + 1, 5));
            EXPECT_FALSE(shown("LevelEndWindow/CampaignText"));
        }
        app.reset();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

TEST_F(GameControllerTest, StoredLevelZeroOrLessPlaysLevelOne) {
    // The lower end is clamped like the upper one: any stored number below 1 has to give a level
    // that exists.
    start(-3);
    EXPECT_EQ(gc().currentLevel, 1);
    EXPECT_EQ(gc().getLevel()->gameObject().name(), "Level_01");
}

TEST_F(GameControllerTest, InterstitialFromLevelThreeOn) {
    struct Case {
        int level;
        bool fail;
        int counterAfter;  // -1: never written
        int requests;
    };
    // The counter starts at 999, so a reset to 0 and an untouched value cannot be confused. Level
    // 2 leaves it alone and asks for no ad; from level 3 on, both completion and failure reset it
    // and ask for one.
    const Case cases[] = {{2, false, 999, 0}, {3, false, 0, 1}, {3, true, 0, 1}, {4, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.fail ? " failed" : " completed"));
        start(c.level, engine::PlatformId::Linux, {{std::string(keys::AdsCounter), 999}});
        // Level 2 is already in play and has no progress window to leave; levels 3 and 4 do.
        if (gc().gameState == GC::START_UP) press("LevelProgressWindow/StartButton");
        if (c.fail)
            gc().OnLevelFailedAnimation();
        else
            killAll();
        runFor(2.1);
        EXPECT_EQ(savedOnDisk(keys::AdsCounter), c.counterAfter);
        // Expecting 1 in each later round also means that requests do not add up from one app to
        // the next.
        EXPECT_EQ(AdMobAds::ins->interstitialRequests(), c.requests);
        app.reset();
    }
}

TEST_F(GameControllerTest, RateButtonFromLevelTenUntilRated) {
    // Twelve levels let 9, 10 and 11 be played as themselves; with the usual five they would all
    // be clamped to the last one.
    setLevels(std::vector<LevelShape>(12));
    struct Case {
        int level;
        int rated;
        bool fail;
        bool shownAfter;
    };
    // Each row after the second changes one condition that hides the button: already rated at
    // level 11, and a failed level 10. Level 9 is the last level below the limit.
    const Case cases[] = {{9, 0, false, false}, {10, 0, false, true}, {11, 1, false, false}, {10, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // The folder is not emptied between these rounds, so the rated flag is written each time,
        // also when it is 0.
        start(c.level, engine::PlatformId::Linux, {{std::string(keys::UserRatedGame), c.rated}});
        press("LevelProgressWindow/StartButton");
        if (c.fail)
            gc().OnLevelFailedAnimation();
        else
            killAll();
        runFor(2.1);
        EXPECT_EQ(shown("LevelEndWindow/RateButton"), c.shownAfter);
        app.reset();
    }
}

TEST_F(GameControllerTest, RatingOpensTheStoreOfThePlatformOnce) {
    setLevels(std::vector<LevelShape>(12));
    struct Case {
        engine::PlatformId platform;
        std::vector<std::string> opened;
    };
    // The two Apple platforms share one link. Linux has no store to open, yet the press still
    // hides the button and saves the game as rated.
    const Case cases[] = {{engine::PlatformId::Android, {"https://play.example/undead"}},
                          {engine::PlatformId::IPhone, {"https://apple.example/undead"}},
                          {engine::PlatformId::MacOS, {"https://apple.example/undead"}},
                          {engine::PlatformId::Linux, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::platformName(c.platform)));
        start(10, c.platform);
        press("LevelProgressWindow/StartButton");
        killAll();
        runFor(2.1);
        press("LevelEndWindow/RateButton");
        EXPECT_EQ(app->platform().openedUrls(), c.opened);
        EXPECT_FALSE(shown("LevelEndWindow/RateButton"));
        EXPECT_EQ(savedOnDisk(keys::UserRatedGame), 1);
        app.reset();
        // Needed between rounds: the rated flag just saved would otherwise keep the button hidden
        // in the next one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

TEST_F(GameControllerTest, LevelEndEventsInTheWrongStateAreIgnored) {
    start(1, engine::PlatformId::Linux, {{std::string(keys::Money), 100}});
    // Failure under way: a level-end trigger's completion changes nothing.
    gc().OnLevelFailedAnimation();
    // Completion is accepted only from play, so once the failure animation has begun it must not
    // turn the result into a win or move the stored level on.
    gc().OnLevelCompletedAnimation();
    EXPECT_EQ(gc().gameState, GC::LEVEL_FAILED_ANIMATION);
    runFor(2.1);
    EXPECT_EQ(gc().gameState, GC::LEVEL_FAILED);
    EXPECT_EQ(savedOnDisk(keys::CurrentLevel), 1);
    EXPECT_EQ(savedOnDisk(keys::LevelsPlayed), 1);

    // Kills after the window opened are counted but reopen nothing.
    killAll();
    // Longer than the two-second end animation, so a completion wrongly started by the last kill
    // would have shown itself by now.
    runFor(2.5);
    EXPECT_EQ(gc().gameState, GC::LEVEL_FAILED);
    EXPECT_EQ(text("LevelEndWindow/Title"), "LEVEL FAILED");
    EXPECT_EQ(savedOnDisk(keys::LevelsPlayed), 1);
    // No loot was set, so the failure pays nothing and the money must stay exactly as stored.
    EXPECT_EQ(savedOnDisk(keys::Money), 100);
    EXPECT_EQ(savedOnDisk(keys::CurrentLevel), 1);
}

TEST_F(GameControllerTest, MainMenuAndRestartLeaveThroughTheSceneManager) {
    start(1);
    gc().OnLevelFailedAnimation();
    runFor(2.1);
    // Kept only to compare addresses. The reload does away with this controller, so the pointer
    // must not be followed afterwards.
    GC* before = &gc();
    press("LevelEndWindow/RestartButton");
    // The loading picture is up at once, before any frame has run and thus before the scene is
    // replaced.
    EXPECT_TRUE(shown("LoadingWindow/LoadingImage"));
    frames(2);
    ASSERT_NE(GC::ins, nullptr);
    EXPECT_NE(GC::ins, before);
    EXPECT_EQ(gc().currentLevel, 1);
    EXPECT_EQ(gc().gameState, GC::RUNNING);

    gc().loadMainMenu();
    frames(1);
    EXPECT_EQ(app->activeScene()->name(), "MainMenu");
    // The pointer must be cleared when the game scene goes, so that code in the menu does not
    // reach a controller that no longer exists.
    EXPECT_EQ(GC::ins, nullptr);
}

TEST(PrefsKeysTest, CompositeKeysKeepTheirExactText) {
    // Saved values are found by this exact text, so a changed spelling would cut players off from
    // the progress they already have stored.
    EXPECT_EQ(keys::levelUnlocked(1), "LevelUnlocked_1");
    EXPECT_EQ(keys::categoryUnlocked("Rifles"), "CategoryUnlocked_Rifles");
    EXPECT_EQ(keys::weaponUpgrade(12), "WeaponUpgrade_12");
    EXPECT_EQ(keys::itemOwned("Knife", 12), "ItemOwned_Knife_12");
    EXPECT_EQ(keys::itemEquipped("Knife", 0), "ItemEquipped_Knife_0");
    EXPECT_EQ(keys::defaultItemChanged("Pistols"), "DefaultItemChanged_Pistols");
    // This key is the job's name as given, with no prefix, unlike the others.
    EXPECT_EQ(keys::upkeepJob("Train 1"), "Train 1");
}

}  // namespace
