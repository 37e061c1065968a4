#include "ads/ad_mob_ads_initializer.h"

#include "engine/core/app.h"
#include "engine/prefs/prefs.h"
#include "game_flow/prefs_keys.h"

void AdMobAdsInitializer::started() {
    // 999 makes the first level end from level 3 on after every launch request an interstitial.
    app().prefs().setInt(prefs_keys::AdsCounter, 999);
    app().prefs().save();
    // Desktop platforms have no advertising SDK to wait for; the phone platforms' SDK start-up comes with the
    // SDK stand-in, and until then they go on at once as well.
    app().scenes().load("MainMenu");
}
