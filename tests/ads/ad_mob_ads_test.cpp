// The advert controller, the banner and the start-up against the desktop stand-in, on the stepped clock.
#include <gtest/gtest.h>

#include "ads/ad_mob_ads.h"
#include "ads/ad_mob_ads_initializer.h"
#include "ads/ad_mob_banner.h"
#include "ads/ump_manager.h"
#include "ads/ads_fixture.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game_flow/prefs_keys.h"

using ads_testing::AdsApp;
using engine::PlatformId;

namespace {

class AdMobAdsTest : public ::testing::Test, public AdsApp {
protected:
    // Opens a fresh app with the given settings, builds a scene holding only the controller and
    // steps one frame. The returned reference is to the controller of that scene, so a later call
    // or scene change makes it stale.
    AdMobAds& controllerScene(PlatformId platform, std::vector<std::pair<std::string, std::string>> settings = {}) {
        open(platform, std::move(settings));
        scene("Game", [](engine::Scene& s) { s.createObject("AdMobAds").addComponent<AdMobAds>(); });
        app->frame(1.0f / 60.0f);
        return *AdMobAds::ins;
    }
    // Waits out the countdown and presses the close button of the advert on screen.
    void watchAndClose(const std::string& root) {
        // The advert counts down from 2, so 2.1 s is just past the moment the close button
        // appears. A failed ASSERT leaves only this helper; callers need ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        runFor(2.1);
        ASSERT_TRUE(shown(root + "/CloseButton"));
        press(root + "/CloseButton");
    }
};

// Runs the same start-up scene on six platforms. Three must reach the menu within one frame with
// no advert or consent call; the others must wait for the SDK's answer first.
TEST_F(AdMobAdsTest, DesktopStartGoesStraightToTheMainMenuWithoutTheSdk) {
    struct Case {
        PlatformId platform;
        bool initializes;
    };
    const Case cases[] = {{PlatformId::Linux, false},  {PlatformId::Windows, false}, {PlatformId::WindowsEditor, false},
                          {PlatformId::Android, true}, {PlatformId::IPhone, true},   {PlatformId::MacOS, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::platformName(c.platform)));
        log.clear();
        open(c.platform);
        // Starts from a known 0, so the 999 checked below can only have been written by the
        // start-up.
        app->prefs().setInt(prefs_keys::AdsCounter, 0);
        app->scenes().registerScene("MainMenu", [](engine::Scene&) {});
        scene("Startup", [](engine::Scene& s) {
            s.createObject("AdMobAdsInitializer").addComponent<AdMobAdsInitializer>();
            s.createObject("UmpManager").addComponent<UmpManager>();
        });
        app->frame(1.0f / 60.0f);
        // Reads through a second Prefs opened on the file, which shows the value was saved and not
        // just held in memory. The -1 default tells a missing key from a stored one.
        EXPECT_EQ(engine::Prefs((dir / "prefs.db").string()).getInt(prefs_keys::AdsCounter, -1), 999);
        if (!c.initializes) {
            EXPECT_EQ(app->activeScene()->name(), "MainMenu");
            EXPECT_EQ(ads().calls(), 0);
            EXPECT_EQ(consent().calls(), 0);
            EXPECT_FALSE(log.contains("Initialization complete."));
            continue;
        }
        // The splash stays while the SDK starts; its answer comes from the worker, the scene change on the
        // main thread.
        auto* initializer = app->activeScene()->findComponent<AdMobAdsInitializer>();
        ASSERT_TRUE(initializer);
        EXPECT_EQ(app->activeScene()->name(), "Startup");
        // The two waits, 0.45 s and then 0.1 s, bracket the SDK's answer: not there after the
        // first, there after the second. The initializer is read only before the scene change,
        // since it belongs to the Startup scene.
        runFor(0.45);
        EXPECT_FALSE(initializer->initialized);
        EXPECT_EQ(app->activeScene()->name(), "Startup");
        runFor(0.1);
        EXPECT_TRUE(log.contains("Initialization complete."));
        EXPECT_EQ(app->activeScene()->name(), "MainMenu");
        EXPECT_TRUE(ads().initialized());
    }
}

TEST_F(AdMobAdsTest, DesktopControllerNeverTalksToTheSdk) {
    AdMobAds& ads = controllerScene(PlatformId::Linux);
    log.clear();  // the store's opening line
    ads.ShowInterstitial();
    ads.LoadRewardedAd();
    ads.UserChoseToWatchAd("x", 1);
    ads.LoadBanner();
    // Adverts load within 1.1 s in the other tests, so 3 s would also bring out a late answer.
    runFor(3.0);
    EXPECT_EQ(this->ads().calls(), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(ads.isInterstitialLoaded());
}

// This scene has no initializer, and the controller asks for an interstitial by itself when it
// starts. The last check shows that loading and showing work without the SDK having been
// initialized.
TEST_F(AdMobAdsTest, WindowsEditorShowsAdvertsWithoutInitializing) {
    AdMobAds& ads = controllerScene(PlatformId::WindowsEditor);
    EXPECT_TRUE(log.contains("Loading the interstitial ad."));
    runFor(1.1);
    ASSERT_TRUE(ads.isInterstitialLoaded());
    EXPECT_TRUE(log.containsPart("Interstitial ad loaded with response : DesktopAdsStandIn response"));
    ads.ShowInterstitial();
    EXPECT_TRUE(log.contains("Showing interstitial ad."));
    // The advert comes up on screen with the next frame, so one is stepped before looking for it.
    app->frame(1.0f / 60.0f);
    EXPECT_TRUE(app->adPresenter().busy());
    EXPECT_TRUE(shown("InterstitialAd"));
    EXPECT_FALSE(this->ads().initialized());
}

// Follows one interstitial through its whole life: refused while loading, shown, clicked, closed
// and replaced by a new load.
TEST_F(AdMobAdsTest, LevelEndsWhileLoadingThenShownClosedAndReloaded) {
    AdMobAds& ads = controllerScene(PlatformId::Android);
    ads.ShowInterstitial();  // still loading
    EXPECT_EQ(log.count("Interstitial ad is not ready yet."), 1);
    runFor(1.1);
    ASSERT_TRUE(ads.isInterstitialLoaded());
    ads.ShowInterstitial();
    // Still 1: the count comes from the early call above, so this second call was not refused.
    EXPECT_EQ(log.count("Interstitial ad is not ready yet."), 1);
    EXPECT_TRUE(log.contains("Showing interstitial ad."));
    EXPECT_FALSE(ads.isInterstitialLoaded());  // a shown advert cannot be shown again
    runFor(0.1);
    EXPECT_TRUE(log.contains("Interstitial ad full screen content opened."));
    EXPECT_TRUE(log.contains("Interstitial ad recorded an impression."));
    EXPECT_TRUE(log.contains("Interstitial ad paid 2500 USD."));
    // The countdown first, then the close button.
    EXPECT_FALSE(shown("InterstitialAd/CloseButton"));
    EXPECT_EQ(find("InterstitialAd/Countdown")->getComponent<engine::Text>()->text(), "Close in 2");
    press("InterstitialAd/VisitButton");
    runFor(0.05);
    EXPECT_TRUE(log.contains("Interstitial ad was clicked."));
    ASSERT_NO_FATAL_FAILURE(watchAndClose("InterstitialAd"));
    runFor(0.05);
    EXPECT_FALSE(app->adPresenter().busy());
    // The logging handler's line, the reload handler's, then the new load.
    const int logged = indexOf("Interstitial ad full screen content closed.");
    // The two lines differ only in the capital of "Ad": the lower-case one is the logging
    // handler's, the other the reload handler's. The order check therefore depends on exact case.
    const int reload = indexOf("Interstitial Ad full screen content closed.");
    ASSERT_GE(logged, 0);
    EXPECT_GT(reload, logged);
    EXPECT_EQ(log.count("Loading the interstitial ad."), 2);
    runFor(1.1);
    EXPECT_TRUE(ads.isInterstitialLoaded());
    // The number in the response tells the adverts apart: response 2 proves that a new one was
    // loaded after closing, not that the first was kept.
    EXPECT_EQ(log.count("Interstitial ad loaded with response : DesktopAdsStandIn response 2 for " +
                        std::string(ads_testing::kGoodUnit)),
              1);
}

// The two kinds of failure are handled differently: a load that fails is left alone, while a
// showing that fails starts a new load.
TEST_F(AdMobAdsTest, FailedLoadIsNotRetriedButAFailedShowingReloads) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        const char* error;
    };
    const Case loads[] = {
        {"no fill", {{"AdsFillRate", "0"}, {"AdsNoFillErrorText", "Nothing today."}}, "Nothing today."},
        {"placeholder unit", {{"InterstitialAdUnitId", "unused"}}, "Ad unit doesn't match format."},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.name);
        // The log carries over from one case to the next, so without this the counts below would
        // include earlier loads.
        log.clear();
        AdMobAds& ads = controllerScene(PlatformId::IPhone, c.settings);
        // Ten seconds is many times the load delay, so a retry would show up as a second loading
        // line.
        runFor(10.0);
        EXPECT_TRUE(log.contains("interstitial ad failed to load an ad with error : " + std::string(c.error)));
        EXPECT_EQ(log.count("Loading the interstitial ad."), 1);
        EXPECT_FALSE(ads.isInterstitialLoaded());
    }

    log.clear();
    // A show fail rate of 1 makes the showing fail after the load has succeeded, which leads to
    // the reload path.
    AdMobAds& ads = controllerScene(PlatformId::Android, {{"AdsShowFailRate", "1"}, {"AdsShowErrorText", "Busy."}});
    runFor(1.1);
    ads.ShowInterstitial();
    runFor(0.05);
    EXPECT_FALSE(app->adPresenter().busy());
    // Logged by the logging handler, then by the reload handler, which loads again.
    EXPECT_EQ(log.count("Interstitial ad failed to open full screen content with error : Busy."), 2);
    EXPECT_EQ(log.count("Loading the interstitial ad."), 2);
    runFor(1.1);
    EXPECT_TRUE(ads.isInterstitialLoaded());
}

// Nothing loads a rewarded advert at start-up, so the first request finds none and must leave no
// trace: no log line, no SDK call, no stored reward type.
TEST_F(AdMobAdsTest, RewardedAdvertOnlyOnceLoadedAndItsRewardReachesTheListener) {
    AdMobAds& ads = controllerScene(PlatformId::Android, {{"RewardedAdRewardType", "Coins"}, {"RewardedAdRewardAmount", "40"}});
    runFor(1.1);
    log.clear();
    // The interstitial asked for at start-up has already been counted, so the check compares with
    // this number instead of 0.
    const int calls = this->ads().calls();
    ads.UserChoseToWatchAd("LevelLoot", 3);  // nothing loaded yet
    runFor(0.5);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(this->ads().calls(), calls);
    EXPECT_TRUE(ads.rewardType.empty());
    EXPECT_FALSE(app->adPresenter().busy());

    std::vector<std::pair<std::string, int>> heard;
    // The listener is given the type and id passed to UserChoseToWatchAd, here LevelLoot and 3.
    // The SDK's own reward, Coins and 40, appears only in the log.
    ads.addRewardListener([&heard](const std::string& type, int id) { heard.emplace_back(type, id); });
    ads.LoadRewardedAd();
    EXPECT_TRUE(log.contains("Loading the rewarded ad"));
    runFor(1.1);
    ASSERT_TRUE(ads.isRewardedAdLoaded());
    ads.LoadBanner();
    runFor(1.1);
    ASSERT_TRUE(shown("BannerAd/Banner"));
    ads.UserChoseToWatchAd("LevelLoot", 3);
    EXPECT_EQ(ads.rewardType, "LevelLoot");
    EXPECT_EQ(ads.rewardId, 3);
    EXPECT_FALSE(ads._bannerView);  // a full-screen advert takes the banner down
    runFor(1.0);
    EXPECT_TRUE(shown("RewardedAd"));
    EXPECT_FALSE(shown("BannerAd"));
    EXPECT_TRUE(heard.empty());  // not before the advert has run its time
    // Brings the time on screen from 1.0 s to 2.1 s, past the 2 s at which the reward is due.
    runFor(1.1);
    EXPECT_TRUE(log.contains("Rewarded ad rewarded the user. Type: Coins, amount: 40."));
    // An assertion, not an expectation, because heard[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(std::string("LevelLoot"), 3));
    press("RewardedAd/CloseButton");
    runFor(0.05);
    EXPECT_GT(indexOf("Rewarded Ad full screen content closed."), indexOf("Rewarded ad full screen content closed."));
    // The second load comes from closing the advert; the test asked for just one.
    EXPECT_EQ(log.count("Loading the rewarded ad"), 2);
    EXPECT_FALSE(shown("BannerAd"));  // nothing brings the banner back
}

TEST_F(AdMobAdsTest, BannersShowAtTheirPositionUntilDestroyed) {
    AdMobAds& ads = controllerScene(PlatformId::Android);
    ads.LoadBanner();
    EXPECT_LT(indexOf("Creating banner view"), indexOf("Loading banner ad."));
    auto& banner = app->activeScene()->createObject("Banner").addComponent<AdMobBanner>();
    banner.adPosition = engine::ads::AdPosition::TopRight;
    runFor(1.2);
    std::vector<engine::GameObject*> banners;
    // The parent test leaves out the root object created above, which is also named Banner but
    // only carries the AdMobBanner.
    for (auto* rt : app->activeScene()->findComponents<engine::RectTransform>())
        if (rt->gameObject().name() == "Banner" && rt->gameObject().parent()) banners.push_back(&rt->gameObject());
    ASSERT_EQ(banners.size(), 2u);
    const engine::Vec2 screen{1280.0f, 720.0f};
    // The order in which the two banners are found is not relied on, so the checks below take the
    // smallest and largest edges of both.
    const engine::Rect a = banners[0]->getComponent<engine::RectTransform>()->screenRect(screen);
    const engine::Rect b = banners[1]->getComponent<engine::RectTransform>()->screenRect(screen);
    // One at the bottom-left corner, the other at the top-right one.
    EXPECT_NEAR(std::min(a.x, b.x), 0.0f, 1.0f);
    EXPECT_NEAR(std::max(a.x + a.width, b.x + b.width), 1280.0f, 1.0f);
    EXPECT_NEAR(std::min(a.y, b.y), 0.0f, 1.0f);
    EXPECT_NEAR(std::max(a.y + a.height, b.y + b.height), 720.0f, 1.0f);
    // Takes the banners down in both ways: the controller's by its own call, the component's by
    // destroying its object.
    ads.destroyBanner();
    app->activeScene()->destroy(banner.gameObject());
    runFor(0.1);
    EXPECT_FALSE(find("BannerAd"));
}

// Leaves three requests open across scene changes: the SDK start, the consent request and the
// interstitial load. Their late answers must not change scenes, open a form or reach a controller
// that is gone.
TEST_F(AdMobAdsTest, AnswersAfterASceneChangeReachNothing) {
    // A delay of 1 s keeps the SDK start unanswered while the scenes change twice within two
    // frames.
    open(PlatformId::Android, {{"AdsInitDelaySeconds", "1"}});
    app->scenes().registerScene("MainMenu", [](engine::Scene&) {});
    app->scenes().registerScene("Other", [](engine::Scene&) {});
    app->scenes().registerScene("Game", [](engine::Scene& s) { s.createObject("AdMobAds").addComponent<AdMobAds>(); });
    scene("Startup", [](engine::Scene& s) {
        s.createObject("AdMobAdsInitializer").addComponent<AdMobAdsInitializer>();
        s.createObject("UmpManager").addComponent<UmpManager>();
    });
    app->frame(1.0f / 60.0f);
    app->scenes().loadNow("Game");
    app->frame(1.0f / 60.0f);
    ASSERT_TRUE(log.contains("Loading the interstitial ad."));
    app->scenes().loadNow("Other");
    runFor(3.0);
    // The SDK answered all three, and nothing of the scenes that asked was touched.
    EXPECT_TRUE(log.contains("Initialization complete."));
    // MainMenu is registered, so a late scene change by the initializer would succeed and be
    // noticed here.
    EXPECT_EQ(app->activeScene()->name(), "Other");
    EXPECT_FALSE(log.containsPart("Interstitial ad loaded"));
    EXPECT_FALSE(find("ConsentForm"));
    // An empty queue shows that the answers were delivered and dropped, not that they are still
    // waiting.
    EXPECT_EQ(app->mainThread().pending(), 0u);
}

TEST_F(AdMobAdsTest, InputUnderAFullScreenAdvertDoesNotReachTheGame) {
    open(PlatformId::Android);
    int clicks = 0;
    scene("Game", [&clicks](engine::Scene& s) {
        engine::UiSystem::of(s);
        auto& obj = s.createObject("Under");
        obj.addComponent<engine::Canvas>();
        auto& rt = obj.addComponent<engine::RectTransform>();
        // Anchors from corner to corner with no extra size stretch the button over the whole
        // screen, so a tap anywhere would reach it unless something blocks it.
        rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rt.setSizeDelta({0.0f, 0.0f});
        obj.addComponent<engine::Button>().addClickListener([&clicks] { ++clicks; });
        s.createObject("AdMobAds").addComponent<AdMobAds>();
    });
    // The press and the release go into separate frames, so the UI sees a touch begin and then
    // end.
    auto tap = [this](engine::Vec2 p) {
        app->input().queueTouch(1, engine::TouchPhase::Began, p);
        app->frame(1.0f / 60.0f);
        app->input().queueTouch(1, engine::TouchPhase::Ended, p);
        app->frame(1.0f / 60.0f);
    };
    // Proves that the button works before the advert is shown; otherwise an unchanged count later
    // would mean nothing.
    tap({200.0f, 200.0f});
    EXPECT_EQ(clicks, 1);
    runFor(1.1);
    AdMobAds::ins->ShowInterstitial();
    app->frame(1.0f / 60.0f);
    tap({200.0f, 200.0f});
    app->input().queueKey("Escape", true);
    app->frame(1.0f / 60.0f);
    EXPECT_FALSE(app->input().getKeyDown("Escape"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(app->input().touchCount(), 0);
    runFor(2.1);
    // The close button, tapped where it is drawn.
    const engine::Rect r = find("InterstitialAd/CloseButton")->getComponent<engine::RectTransform>()->screenRect({1280.0f, 720.0f});
    tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    EXPECT_FALSE(app->adPresenter().busy());
    // The tap that closes the advert must not also count as a click on the button beneath it.
    EXPECT_EQ(clicks, 1);
    // With the advert gone, the same tap reaches the game again.
    tap({200.0f, 200.0f});
    EXPECT_EQ(clicks, 2);
}

// Repeats the same load in three fresh apps and compares the frame in which each answer arrives,
// which must not depend on real time.
TEST_F(AdMobAdsTest, HeadlessAnswersArriveOnTheSameFrameEveryRun) {
    std::vector<uint64_t> frames;
    for (int run = 0; run < 3; ++run) {
        controllerScene(PlatformId::Android, {{"AdsLoadDelaySeconds", "0.5"}});
        while (!AdMobAds::ins->isInterstitialLoaded() && app->time().frameCount < 200) app->frame(1.0f / 60.0f);
        frames.push_back(app->time().frameCount);
    }
    // Asked as the scene was built (t = 0); answered and drained in the frame whose clock reaches 0.5 s.
    EXPECT_GE(frames[0], 30u);
    // 0.5 s at 60 frames a second is 30 frames; one more is allowed because the summed steps may
    // fall just short of 0.5.
    EXPECT_LE(frames[0], 31u);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
}

}  // namespace
