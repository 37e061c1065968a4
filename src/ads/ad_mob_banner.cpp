/*
 * Creates one banner through the SDK on the first load and reuses it for later loads, until
 * destroyBanner drops it.
 */
#include "ads/ad_mob_banner.h"

#include "ads/ad_unit_ids.h"
#include "engine/core/app.h"
#include "engine/core/log.h"

void AdMobBanner::destroyed() {
    destroyBanner();
    // A newer banner component may have taken over the pointer; its entry must stay.
    if (ins == this) ins = nullptr;
}

void AdMobBanner::LoadBanner() {
    if (!_bannerView) CreateBannerView();
    engine::log::info("Loading banner ad.");
    _bannerView->loadAd(engine::ads::AdRequest{});
}

void AdMobBanner::CreateBannerView() {
    engine::log::info("Creating banner view");
    // Replaces any held view, so adPosition takes effect only when a view is created.
    destroyBanner();
    _bannerView = app().ads().createBanner(app().settings().get(ad_unit_ids::Banner), engine::ads::AdSize::banner(),
                                           adPosition);
}

void AdMobBanner::destroyBanner() {
    if (_bannerView) _bannerView->destroy();
    _bannerView = nullptr;
}
