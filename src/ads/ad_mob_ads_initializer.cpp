#include "ads/ad_mob_ads_initializer.h"

#include "ads/ad_platforms.h"
#include "engine/ads/ads_sdk.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game_flow/prefs_keys.h"

void AdMobAdsInitializer::started() {
    // 999 makes the first level end from level 3 on after every launch request an interstitial.
    app().prefs().setInt(prefs_keys::AdsCounter, 999);
    app().prefs().save();
    if (!isMobilePlatform(app().platform().id())) {
        app().scenes().load("MainMenu");
        return;
    }
    engine::ads::AdsSdk* sdk = &app().ads();
    engine::SceneManager* scenes = &app().scenes();
    engine::Ref<AdMobAdsInitializer> self(this);
    sdk->initialize([sdk, scenes, self] {
        engine::log::info("Initialization complete.");
        // The flag and the scene change both wait for the main thread, and for this start-up still being there.
        sdk->runOnMainThread([scenes, self] {
            AdMobAdsInitializer* initializer = self.get();
            if (!initializer) return;
            initializer->initialized = true;
            scenes->load("MainMenu");
        });
    });
}
