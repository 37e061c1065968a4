#pragma once
#include "engine/core/component.h"

// The advert controller of "Game": keeps an interstitial ready and shows it on request.
class AdMobAds : public engine::Component {
public:
    static inline AdMobAds* ins = nullptr;

    void created() override;
    void destroyed() override {
        if (ins == this) ins = nullptr;
    }
    void ShowInterstitial();
    int interstitialRequests() const { return interstitialRequests_; }

private:
    int interstitialRequests_ = 0;
};
