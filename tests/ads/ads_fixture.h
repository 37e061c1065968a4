/*
 * Gives a test a throwaway app whose adverts and consent dialog run on the desktop
 * implementations, with their delays cut short through settings. open() comes first, because the
 * helpers that drive or query the app dereference it unchecked; scene() then loads a scene and
 * runFor() steps fixed frames, so the delays pass in app time and not in real time. The log
 * capture outlives each app, so lines gather over several open() calls until a test clears them.
 */
#pragma once
// An app acting as a given platform, with the advert stand-ins set to answer quickly and always fill.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ads/ad_presenter.h"
#include "engine/ads/desktop_ads.h"
#include "engine/ads/desktop_consent.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "support/test_app.h"

namespace ads_testing {

// Passes the unit format check, which a word such as "unused" does not.
inline constexpr const char* kGoodUnit = "ca-app-pub-1234567890123456/1234567890";

struct AdsApp {
    std::filesystem::path dir = testing_support::freshTempDir("ads");
    std::unique_ptr<engine::App> app;
    engine::LogCapture log;

    ~AdsApp() {
        // Must go first: the app keeps its store in the folder, and left to member order the log
        // capture would be destroyed before the app.
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // `settings` go over the quick defaults below.
    void open(engine::PlatformId platform, std::vector<std::pair<std::string, std::string>> settings = {},
              uint64_t seed = 1) {
        // Assigning alone would build the new app while the old one still had the same prefs.db.
        app.reset();
        app = std::make_unique<engine::App>(engine::AppConfig{(dir / "prefs.db").string(), seed, platform});
        engine::Settings& s = app->settings();
        s.set("InterstitialAdUnitId", kGoodUnit);
        s.set("RewardedAdUnitId", kGoodUnit);
        s.set("BannerAdUnitId", kGoodUnit);
        s.set("AdsInitDelaySeconds", "0.5");
        s.set("AdsLoadDelaySeconds", "1");
        s.set("AdsFillRate", "1");
        s.set("AdsAdvertSeconds", "2");
        s.set("ConsentDelaySeconds", "0.25");
        // Applied last, so a test's value replaces the default of the same name.
        for (auto& [k, v] : settings) s.set(k, v);
    }
    // Registers and loads a scene built by `build`.
    template <class Build>
    void scene(const std::string& name, Build build) {
        app->scenes().registerScene(name, build);
        app->scenes().loadNow(name);
    }
    void runFor(double seconds) {
        // Counts unscaled time, so a paused game still reaches the end. The slack keeps rounding
        // from adding a frame.
        const double end = app->time().unscaledTime + seconds;
        while (app->time().unscaledTime + 1e-9 < end) app->frame(1.0f / 60.0f);
    }
    engine::ads::DesktopAdsSdk& ads() { return dynamic_cast<engine::ads::DesktopAdsSdk&>(app->ads()); }
    engine::ads::DesktopConsentSdk& consent() { return dynamic_cast<engine::ads::DesktopConsentSdk&>(app->consent()); }
    engine::GameObject* find(const std::string& path) { return app->activeScene()->findPath(path); }
    bool shown(const std::string& path) {
        engine::GameObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    void press(const std::string& path) {
        engine::GameObject* o = find(path);
        ASSERT_TRUE(o) << path;
        ASSERT_TRUE(o->getComponent<engine::Button>()->click()) << path;
    }
    // Where each line stands in the log (-1: absent); the first occurrence.
    int indexOf(const std::string& line) {
        const auto lines = log.lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == line) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace ads_testing
