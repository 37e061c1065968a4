// Adverts at the level end of the shipped "Game" scene on an advert platform: the interstitial over the
// level end window and the rewarded offer that banks the level's loot once more.
#include <gtest/gtest.h>

#include "ads/ad_mob_ads.h"
#include "ads/ads_fixture.h"
#include "ads/rewarded_loot_offer.h"
#include "content/game_content.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"
#include "scenes/scenes.h"
#include "zombies/zombie_ai.h"

using ads_testing::AdsApp;
using GC = GameController;

namespace {

class LevelEndAdvertsTest : public ::testing::Test, public AdsApp {
protected:
    // Read from the shipped content folder, so the tests play the real level 3 and its windows.
    content::GameContent gameContent;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(content::loadGameContent(UT_CONTENT_DIR, gameContent, error)) << error;
    }
    // Level 3 of the shipped game, started, with `loot` picked up; it ends `failed` or completed.
    void playLevelThree(std::vector<std::pair<std::string, std::string>> settings, int loot, bool failed = false) {
        open(engine::PlatformId::Android, std::move(settings));
        // Both are stored before the scene loads, so that the level starts from them. The sums
        // checked later build on this 1000: with 120 of loot, 1120 once banked and 1240 once
        // banked again.
        app->prefs().setInt(prefs_keys::CurrentLevel, 3);
        app->prefs().setInt(prefs_keys::Money, 1000);
        scenes::registerScenes(*app, gameContent);
        app->scenes().loadNow("Game");
        // One frame lets the scene's objects start; the controller then waits in START_UP for the
        // button.
        app->frame(1.0f / 60.0f);
        ASSERT_EQ(GC::ins->gameState, GC::START_UP);
        press("LevelProgressWindow/StartButton");
        runFor(1.2);
        // Assigned outright, so the sum to bank is this number whatever the run so far picked up.
        GC::ins->lootedMoney = loot;
        if (failed) {
            GC::ins->OnLevelFailedAnimation();
        } else {
            // Ends only because OnZombieKilled takes the zombie out of the list. The list owns it,
            // so the front is fetched anew each pass and z is not touched after the call.
            while (!GC::ins->zombies.empty()) {
                Zombie_AI* z = GC::ins->zombies.front().get();
                z->bDead = true;
                GC::ins->OnZombieKilled(z);
            }
            GC::ins->checkLevelEnd();
        }
        // Long enough for the level end window to open and, on a completed level, for the
        // interstitial to come up over it.
        runFor(2.1);
    }
    // Unlike press(), which clicks the button itself, this sends a touch at the button's centre,
    // so whatever lies on top there receives it. Down and up go in separate frames, as a finger's
    // would.
    void tapOn(const std::string& path) {
        const engine::Rect r = find(path)->getComponent<engine::RectTransform>()->screenRect({1280.0f, 720.0f});
        app->input().queueTouch(1, engine::TouchPhase::Began, r.center());
        app->frame(1.0f / 60.0f);
        app->input().queueTouch(1, engine::TouchPhase::Ended, r.center());
        app->frame(1.0f / 60.0f);
    }
    // Opens the file a second time, so it reads what has reached the disk and not what the app
    // holds in memory; -1 means no money was saved.
    int savedMoney() { return engine::Prefs((dir / "prefs.db").string()).getInt(prefs_keys::Money, -1); }
};

TEST_F(LevelEndAdvertsTest, InterstitialCoversTheLevelEndWindowUntilClosed) {
    playLevelThree({}, 120);
    ASSERT_EQ(GC::ins->gameState, GC::LEVEL_COMPLETED);
    EXPECT_TRUE(log.contains("Showing interstitial ad."));
    EXPECT_TRUE(shown("LevelEndWindow"));
    ASSERT_TRUE(shown("InterstitialAd"));
    // A tap on NEXT LEVEL under the advert reaches nothing, and the buttons a player can reach are the
    // advert's own.
    runFor(2.0);
    std::vector<std::string> reachable;
    for (engine::Button* b : engine::UiSystem::of(*app->activeScene())->shownButtons())
        reachable.push_back(b->gameObject().path());
    // Compared as a whole list, so one button of the window beneath slipping through would fail
    // it.
    EXPECT_EQ(reachable, (std::vector<std::string>{"InterstitialAd/VisitButton", "InterstitialAd/CloseButton"}));
    // The same tap moves on to level 4 at the end of this test, so here it is the advert that
    // stops it and not a missed point.
    tapOn("LevelEndWindow/NextLevelButton");
    EXPECT_EQ(GC::ins->gameState, GC::LEVEL_COMPLETED);
    EXPECT_FALSE(app->scenes().loadPending());
    tapOn("InterstitialAd/CloseButton");
    EXPECT_FALSE(shown("InterstitialAd"));
    runFor(0.1);
    // The first load served the advert just closed; closing it starts the second, for the next
    // level end.
    EXPECT_EQ(log.count("Loading the interstitial ad."), 2);
    tapOn("LevelEndWindow/NextLevelButton");
    runFor(0.1);
    EXPECT_EQ(GC::ins->currentLevel, 4);
}

TEST_F(LevelEndAdvertsTest, RewardedAdvertBanksTheLevelsLootOnceMore) {
    playLevelThree({}, 120);
    EXPECT_EQ(savedMoney(), 1120);
    ASSERT_TRUE(shown("InterstitialAd"));
    EXPECT_TRUE(log.contains("Loading the rewarded ad"));
    // Outlasts both the 1 second load of the rewarded advert and the 2 seconds the interstitial
    // runs.
    runFor(2.0);
    press("InterstitialAd/CloseButton");
    runFor(0.1);
    ASSERT_TRUE(shown("LevelEndWindow/RewardedAdButton"));
    // Its own row, held either way, even beside the rate button of later levels.
    find("LevelEndWindow/RateButton")->setActive(true);
    // One landscape and one portrait screen. The rectangles are worked out for the size passed in,
    // so the app need not be resized.
    for (engine::Vec2 screen : {engine::Vec2{1280.0f, 720.0f}, engine::Vec2{720.0f, 1280.0f}}) {
        engine::GameObject* offer = find("LevelEndWindow/RewardedAdButton");
        const engine::Rect a = offer->getComponent<engine::RectTransform>()->screenRect(screen);
        EXPECT_TRUE(a.x >= 0.0f && a.xMax() <= screen.x) << screen.x;
        for (engine::Text* t : find("LevelEndWindow")->getComponentsInChildren<engine::Text>()) {
            // The offer's own caption lies inside it and would count as an overlap; an empty text
            // covers nothing.
            if (t->gameObject().isDescendantOf(*offer) || t->plainText().empty()) continue;
            const engine::Rect b = t->gameObject().getComponent<engine::RectTransform>()->screenRect(screen);
            // Two rectangles overlap when they do so on both axes. The comparisons are strict, so
            // touching edges pass: spans 100 to 300 and 300 to 400 share an edge and no area.
            EXPECT_FALSE(a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax())
                << screen.x << "x" << screen.y << " " << t->gameObject().path();
        }
    }
    find("LevelEndWindow/RateButton")->setActive(false);
    press("LevelEndWindow/RewardedAdButton");
    EXPECT_EQ(AdMobAds::ins->rewardType, RewardedLootOffer::kRewardType);
    // The reward is tied to the level just played, which is level 3.
    EXPECT_EQ(AdMobAds::ins->rewardId, 3);
    runFor(1.0);
    ASSERT_TRUE(shown("RewardedAd"));
    EXPECT_EQ(savedMoney(), 1120);  // not before it has been watched through
    // 2.2 seconds since the press in all, past the 2 seconds the advert runs.
    runFor(1.2);
    // Banked at once, before the advert is closed.
    EXPECT_EQ(savedMoney(), 1240);
    EXPECT_EQ(find("LevelEndWindow/MoneyText")->getComponent<engine::Text>()->text(), "1,240");
    press("RewardedAd/CloseButton");
    runFor(2.0);
    EXPECT_FALSE(shown("LevelEndWindow/RewardedAdButton"));  // once per level end, though a new one loaded
    // Rules out the other reason for a hidden button, that no advert was ready.
    EXPECT_TRUE(AdMobAds::ins->isRewardedAdLoaded());
    EXPECT_EQ(savedMoney(), 1240);
}

// Each case takes away one thing the offer needs: a usable unit, a completed level, or loot.
// rewardedLoads is how often a load is even tried: once for the bad unit, which is then refused,
// and not at all where there would be nothing to offer.
TEST_F(LevelEndAdvertsTest, NoOfferWithoutARewardedAdvertOrWithoutLoot) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        int loot;
        bool failed;
        int rewardedLoads;
    };
    const Case cases[] = {
        {"placeholder unit", {{"RewardedAdUnitId", "unused"}}, 120, false, 1},
        {"failed level", {}, 120, true, 0},
        {"no loot", {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture spans the whole loop, so without this the counts would include the case
        // before.
        log.clear();
        playLevelThree(c.settings, c.loot, c.failed);
        runFor(1.5);  // past the load delay
        EXPECT_TRUE(shown("LevelEndWindow"));
        EXPECT_FALSE(shown("LevelEndWindow/RewardedAdButton"));
        EXPECT_EQ(log.count("Loading the rewarded ad"), c.rewardedLoads);
        // Equal to the loads: the bad unit's one attempt fails, and the other cases have no
        // attempt to fail.
        EXPECT_EQ(log.count("Rewarded ad failed to load an ad with error : Ad unit doesn't match format."),
                  c.rewardedLoads);
    }
}

}  // namespace
