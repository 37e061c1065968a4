#pragma once
#include "engine/core/component.h"

// First scene: resets the interstitial counter, starts the advertising SDK, then opens the main menu.
class AdMobAdsInitializer : public engine::Component {
public:
    bool initialized = false;
    void started() override;
};
