#pragma once
#include <memory>

#include "engine/ads/ads_sdk.h"
#include "engine/core/component.h"

// A stand-alone banner: loads a banner at `adPosition` when it starts and removes it when it goes.
class AdMobBanner : public engine::Component {
public:
    static inline AdMobBanner* ins = nullptr;

    engine::ads::AdPosition adPosition = engine::ads::AdPosition::Bottom;
    std::shared_ptr<engine::ads::BannerView> _bannerView;

    void created() override { ins = this; }
    // On its first enable rather than at creation, so the position the scene gives it is the one used.
    void started() override { LoadBanner(); }
    void destroyed() override;

    void LoadBanner();
    void CreateBannerView();
    void destroyBanner();
};
