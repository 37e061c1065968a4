#pragma once
// The advertising SDK stand-in of desktop builds. It answers like the network service it replaces: every
// load comes back on the service's worker thread after the configured delay, some loads find no advert,
// and a unit identifier that is not a well-formed one (the placeholders) never loads. A shown advert runs
// for its configured time before it can be closed. Its behaviour is read from the settings at each call:
//
//   AdsInitDelaySeconds   delay of initialize()'s completion                       (1)
//   AdsLoadDelaySeconds   delay of a load's answer                                 (1.5)
//   AdsFillRate           share of loads of a good unit that return an advert      (0.85)
//   AdsNoFillErrorText    error of a load that found no advert                     ("No fill.")
//   AdsBadUnitErrorText   error of a load of a placeholder or malformed unit       ("Ad unit doesn't match format.")
//   AdsShowFailRate       share of showings that fail                              (0)
//   AdsShowErrorText      error of a failed showing                                ("The ad could not be shown.")
//   AdsAdvertSeconds      how long an advert runs before its close button appears  (5)
//   AdsPaidMicros, AdsPaidCurrency          revenue reported per impression        (2500, "USD")
//   RewardedAdRewardType, RewardedAdRewardAmount   what a watched rewarded advert reports ("Reward", 1)
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/ads/ads_sdk.h"
#include "engine/core/random.h"

namespace engine {
class MainThreadQueue;
class Settings;
}  // namespace engine

namespace engine::ads {

class AdPresenter;
class ServiceWorker;

// The parts of the app a stand-in advert needs; they outlive every advert the game holds.
struct StandInContext {
    ServiceWorker* worker = nullptr;
    MainThreadQueue* mainThread = nullptr;
    AdPresenter* presenter = nullptr;
    const Settings* settings = nullptr;
    std::atomic<int>* calls = nullptr;
};

class DesktopAdsSdk : public AdsSdk {
public:
    DesktopAdsSdk(ServiceWorker& worker, MainThreadQueue& mainThread, AdPresenter& presenter,
                  const Settings& settings, uint64_t seed);

    void initialize(std::function<void()> onComplete) override;
    void runOnMainThread(std::function<void()> action) override;
    void loadInterstitial(const std::string& unitId, const AdRequest& request,
                          LoadCallback<InterstitialAd> callback) override;
    void loadRewarded(const std::string& unitId, const AdRequest& request, LoadCallback<RewardedAd> callback) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;

    // Every call the game has made, adverts' and banners' own included.
    int calls() const { return calls_.load(); }
    bool initialized() const { return initialized_.load(); }
    // A unit identifier the stand-in serves: "ca-app-pub-" 16 digits "/" 10 digits.
    static bool servesUnit(const std::string& unitId);

    // Main thread: decides now (so runs repeat for a seed) whether a load of `unitId` brings an advert.
    std::optional<AdError> drawLoadOutcome(const std::string& unitId);
    std::optional<AdError> drawShowOutcome();
    double loadDelay() const;

private:
    template <class Ad>
    void load(const std::string& unitId, LoadCallback<Ad> callback);

    StandInContext context_;
    std::atomic<int> calls_{0};
    std::atomic<bool> initialized_{false};
    Random random_;
    int responses_ = 0;
};

}  // namespace engine::ads
