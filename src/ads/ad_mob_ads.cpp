/*
 * Runs interstitial, rewarded and banner adverts through the app's advertising SDK. Full-screen
 * adverts go round a cycle: a load drops the held advert and asks for another, the answer is
 * carried to the main thread and stored with its handlers, and closing or failing to open starts
 * the next load. The interstitial cycle starts at creation, the rewarded one only when
 * LoadRewardedAd is called. ShowInterstitial and UserChoseToWatchAd take the banner down before
 * the advert opens.
 */
#include "ads/ad_mob_ads.h"

#include <cmath>
#include <cstdio>

#include "ads/ad_platforms.h"
#include "ads/ad_unit_ids.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace {

using engine::ads::AdError;
using engine::ads::AdsSdk;
using engine::ads::AdValue;
using engine::ads::FullScreenAd;

std::string amountText(double amount) {
    // Whole amounts print without a decimal point: 10.0 gives "10", while 2.5 falls through to %g
    // and gives "2.5". The 1e15 limit keeps the cast inside the range of long long; infinity fails
    // it and NaN fails the floor comparison, so both also go to %g.
    if (std::floor(amount) == amount && std::fabs(amount) < 1e15) return std::to_string(static_cast<long long>(amount));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", amount);
    return buf;
}

// The logging handlers; they only log, so they run on whatever thread the SDK raises the event.
void registerLoggingHandlers(FullScreenAd& ad, const std::string& kind) {
    ad.onAdPaid([kind](const AdValue& v) {
        engine::log::info(kind + " ad paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
    });
    ad.onAdImpressionRecorded([kind] { engine::log::info(kind + " ad recorded an impression."); });
    ad.onAdClicked([kind] { engine::log::info(kind + " ad was clicked."); });
    ad.onAdFullScreenContentOpened([kind] { engine::log::info(kind + " ad full screen content opened."); });
    ad.onAdFullScreenContentClosed([kind] { engine::log::info(kind + " ad full screen content closed."); });
    ad.onAdFullScreenContentFailed([kind](const AdError& e) {
        engine::log::error(kind + " ad failed to open full screen content with error : " + e.message);
    });
}

// The reload handlers: they log where the event arrives, and the reload itself runs on the main thread,
// and only if the controller that loaded the advert still exists.
void registerReloadHandlers(FullScreenAd& ad, const std::string& kind, AdsSdk* sdk, engine::Ref<AdMobAds> self,
                            void (AdMobAds::*reload)()) {
    // The Ref is resolved inside the posted call, not when the event arrives, because the
    // controller may be destroyed between the two.
    auto reloadOnMainThread = [sdk, self, reload] {
        sdk->runOnMainThread([self, reload] {
            if (AdMobAds* controller = self.get()) (controller->*reload)();
        });
    };
    ad.onAdFullScreenContentClosed([kind, reloadOnMainThread] {
        engine::log::info(kind + " Ad full screen content closed.");
        reloadOnMainThread();
    });
    ad.onAdFullScreenContentFailed([kind, reloadOnMainThread](const AdError& e) {
        engine::log::error(kind + " ad failed to open full screen content with error : " + e.message);
        reloadOnMainThread();
    });
}

}  // namespace

void AdMobAds::created() {
    // The newest controller takes over the shared pointer.
    ins = this;
    if (loadingWindow) loadingWindow->setActive(false);
    interstitialAd = nullptr;
    _bannerView = nullptr;
    LoadInterstitialAd();
}

// The scene wires the fields after the component is created.
void AdMobAds::started() {
    if (loadingWindow) loadingWindow->setActive(false);
}

void AdMobAds::destroyed() {
    // The SDK object is told to go before the pointer is dropped, since other holders of the
    // shared pointer could keep it alive.
    if (interstitialAd) interstitialAd->destroy();
    interstitialAd = nullptr;
    if (_bannerView) _bannerView->destroy();
    _bannerView = nullptr;
    if (rewardedAd) rewardedAd->destroy();
    rewardedAd = nullptr;
    // Cleared only if it still points here, so a controller destroyed after its successor was
    // created doesn't wipe the successor's entry.
    if (ins == this) ins = nullptr;
}

bool AdMobAds::advertPlatform() const { return isAdvertPlatform(app().platform().id()); }

void AdMobAds::LoadInterstitialAd() {
    if (!advertPlatform()) return;
    // On a reload this is the advert that was just closed or failed to open. From here until the
    // answer is stored, isInterstitialLoaded() is false.
    if (interstitialAd) interstitialAd->destroy();
    interstitialAd = nullptr;
    engine::log::info("Loading the interstitial ad.");
    AdsSdk* sdk = &app().ads();
    engine::Ref<AdMobAds> self(this);
    sdk->loadInterstitial(app().settings().get(ad_unit_ids::Interstitial), engine::ads::AdRequest{},
                          [sdk, self](std::shared_ptr<engine::ads::InterstitialAd> ad, std::optional<AdError> error) {
                              // The SDK may answer on another thread, so the fields are touched
                              // only inside this posted call.
                              sdk->runOnMainThread([self, ad, error] {
                                  AdMobAds* controller = self.get();
                                  if (!controller) {
                                      if (ad) ad->destroy();  // nobody is left to show it
                                      return;
                                  }
                                  controller->OnInterstitialLoaded(ad, error);
                              });
                          });
}

void AdMobAds::OnInterstitialLoaded(std::shared_ptr<engine::ads::InterstitialAd> ad, std::optional<AdError> error) {
    // A failed load leaves interstitialAd null and isn't retried here; another call to
    // LoadInterstitialAd is needed.
    if (!ad || error) {
        engine::log::error("interstitial ad failed to load an ad with error : " + (error ? error->message : std::string()));
        return;
    }
    engine::log::info("Interstitial ad loaded with response : " + ad->responseInfo());
    interstitialAd = ad;
    registerLoggingHandlers(*ad, "Interstitial");
    // The handlers belong to this one advert, so each newly loaded advert needs its own set, or
    // the cycle of show and reload would stop after it.
    registerReloadHandlers(*ad, "Interstitial", &app().ads(), engine::Ref<AdMobAds>(this), &AdMobAds::LoadInterstitialAd);
}

bool AdMobAds::isInterstitialLoaded() const { return interstitialAd && interstitialAd->canShowAd(); }

void AdMobAds::ShowInterstitial() {
    // Counted ahead of the platform check, so requests on platforms without adverts count too.
    ++interstitialRequests_;
    // Desktop players have no adverts: nothing is shown and nothing logged.
    if (!advertPlatform()) return;
    // Being loaded isn't enough: the SDK can still say that a held advert can't be shown.
    if (!interstitialAd || !interstitialAd->canShowAd()) {
        engine::log::error("Interstitial ad is not ready yet.");
        return;
    }
    engine::log::info("Showing interstitial ad.");
    // Nothing here brings the banner back once the interstitial closes; LoadBanner has to be
    // called again.
    destroyBanner();
    interstitialAd->show();
}

void AdMobAds::LoadRewardedAd() {
    if (!advertPlatform()) return;
    // Calling this while an advert is ready throws that advert away, so callers check
    // isRewardedAdLoaded() first.
    if (rewardedAd) rewardedAd->destroy();
    rewardedAd = nullptr;
    engine::log::info("Loading the rewarded ad");
    AdsSdk* sdk = &app().ads();
    engine::Ref<AdMobAds> self(this);
    sdk->loadRewarded(app().settings().get(ad_unit_ids::Rewarded), engine::ads::AdRequest{},
                      [sdk, self](std::shared_ptr<engine::ads::RewardedAd> ad, std::optional<AdError> error) {
                          sdk->runOnMainThread([self, ad, error] {
                              AdMobAds* controller = self.get();
                              if (!controller) {
                                  if (ad) ad->destroy();
                                  return;
                              }
                              controller->OnRewardedLoaded(ad, error);
                          });
                      });
}

void AdMobAds::OnRewardedLoaded(std::shared_ptr<engine::ads::RewardedAd> ad, std::optional<AdError> error) {
    // As with interstitials, a failure is logged and rewardedAd stays null until the next load
    // request.
    if (!ad || error) {
        engine::log::error("Rewarded ad failed to load an ad with error : " + (error ? error->message : std::string()));
        return;
    }
    engine::log::info("Rewarded ad loaded with response : " + ad->responseInfo());
    rewardedAd = ad;
    registerLoggingHandlers(*ad, "Rewarded");
    registerReloadHandlers(*ad, "Rewarded", &app().ads(), engine::Ref<AdMobAds>(this), &AdMobAds::LoadRewardedAd);
}

bool AdMobAds::isRewardedAdLoaded() const { return rewardedAd && rewardedAd->canShowAd(); }

void AdMobAds::UserChoseToWatchAd(const std::string& type, int id) {
    // Leaving before anything changes keeps the banner and the recorded reward as they were when
    // no advert is ready.
    if (!rewardedAd || !rewardedAd->canShowAd()) return;
    destroyBanner();
    // Recorded before showing, because OnRewardEarned reads these fields when the reward arrives
    // and the SDK's own reward carries neither.
    rewardType = type;
    rewardId = id;
    ShowRewardedAd();
}

void AdMobAds::ShowRewardedAd() {
    if (!advertPlatform()) return;
    // Checked again because this method can be called directly; the reward then goes out under
    // whatever type and id were recorded last.
    if (!rewardedAd || !rewardedAd->canShowAd()) return;
    AdsSdk* sdk = &app().ads();
    engine::Ref<AdMobAds> self(this);
    rewardedAd->show([sdk, self](const engine::ads::Reward& reward) {
        engine::log::info("Rewarded ad rewarded the user. Type: " + reward.type + ", amount: " + amountText(reward.amount) +
                          ".");
        // Only the log line above runs where the SDK raises the event; the listeners change game
        // state and wait for the main thread.
        sdk->runOnMainThread([self] {
            if (AdMobAds* controller = self.get()) controller->OnRewardEarned();
        });
    });
}

void AdMobAds::OnRewardEarned() {
    // A copy: a listener may add listeners.
    const auto listeners = rewardListeners_;
    // Every listener hears every reward, so each has to check the type for itself.
    for (const auto& fn : listeners) fn(rewardType, rewardId);
}

void AdMobAds::CreateBannerView() {
    if (!advertPlatform()) return;
    engine::log::info("Creating banner view");
    // Removes any earlier banner first, so this controller holds at most one.
    destroyBanner();
    _bannerView = app().ads().createBanner(app().settings().get(ad_unit_ids::Banner), engine::ads::AdSize::banner(),
                                           engine::ads::AdPosition::BottomLeft);
}

void AdMobAds::LoadBanner() {
    if (!advertPlatform()) return;
    if (!_bannerView) CreateBannerView();
    // Guards against createBanner having returned no view.
    if (!_bannerView) return;
    engine::log::info("Loading banner ad.");
    _bannerView->loadAd(engine::ads::AdRequest{});
}

void AdMobAds::destroyBanner() {
    if (_bannerView) _bannerView->destroy();
    _bannerView = nullptr;
}
