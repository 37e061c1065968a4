/*
 * Asks for the banner once per showing, trying again each frame until an advert controller exists.
 */
#include "ads/banner_while_shown.h"

#include "ads/ad_mob_ads.h"

void BannerWhileShown::frameTick(float) {
    if (asked_ || !AdMobAds::ins) return;
    asked_ = true;
    AdMobAds::ins->LoadBanner();
}

void BannerWhileShown::disabled() {
    if (!asked_) return;
    asked_ = false;
    if (AdMobAds::ins) AdMobAds::ins->destroyBanner();
}
