#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ads_sdk.h"
#include "engine/core/component.h"

namespace engine {
class GameObject;
}

// The advert controller of "Game": keeps an interstitial ready and replaces it after each showing, shows it
// on request, and offers rewarded and banner adverts to controls. SDK answers that touch this component
// reach it on the main thread through a Ref, so an answer after a scene change reaches nothing.
class AdMobAds : public engine::Component {
public:
    static inline AdMobAds* ins = nullptr;

    engine::Ref<engine::GameObject> loadingWindow;
    std::shared_ptr<engine::ads::InterstitialAd> interstitialAd;
    std::shared_ptr<engine::ads::RewardedAd> rewardedAd;
    std::string rewardType;
    int rewardId = 0;
    std::shared_ptr<engine::ads::BannerView> _bannerView;

    void created() override;
    void started() override;
    void destroyed() override;

    void ShowInterstitial();
    bool isInterstitialLoaded() const;
    void LoadInterstitialAd();
    void LoadRewardedAd();
    void UserChoseToWatchAd(const std::string& type, int id);
    void ShowRewardedAd();
    bool isRewardedAdLoaded() const;
    void CreateBannerView();
    void LoadBanner();
    void destroyBanner();

    // What a watched rewarded advert grants is up to the control that offered it: it hears the recorded
    // reward type and id here, on the main thread, after the reward line is logged.
    using RewardListener = std::function<void(const std::string& type, int id)>;
    void addRewardListener(RewardListener fn) { rewardListeners_.push_back(std::move(fn)); }

    // Level-end requests, shown or not (the game controller's advert frequency is tested by it).
    int interstitialRequests() const { return interstitialRequests_; }

private:
    bool advertPlatform() const;
    void OnInterstitialLoaded(std::shared_ptr<engine::ads::InterstitialAd> ad, std::optional<engine::ads::AdError> error);
    void OnRewardedLoaded(std::shared_ptr<engine::ads::RewardedAd> ad, std::optional<engine::ads::AdError> error);
    void OnRewardEarned();

    std::vector<RewardListener> rewardListeners_;
    int interstitialRequests_ = 0;
};
