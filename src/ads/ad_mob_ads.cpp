#include "ads/ad_mob_ads.h"

#include "engine/core/app.h"
#include "engine/core/log.h"

namespace {
bool isAdvertPlatform(engine::PlatformId id) {
    using engine::PlatformId;
    return id == PlatformId::Android || id == PlatformId::IPhone || id == PlatformId::MacOS ||
           id == PlatformId::WindowsEditor;
}
}  // namespace

void AdMobAds::created() { ins = this; }

void AdMobAds::ShowInterstitial() {
    ++interstitialRequests_;
    // Desktop players have no adverts: nothing is shown and nothing logged.
    if (!isAdvertPlatform(app().platform().id())) return;
    // No interstitial is ever loaded until the advertising SDK stand-in exists.
    engine::log::error("Interstitial ad is not ready yet.");
}
