/*
 * Ties the level end window to the shared advert controller. Opening the window registers a reward
 * listener and asks for an advert, each frame matches the button to what is ready, and a click
 * shows the advert. The reward comes back through the listener to grant(), which pays out.
 */
#include "ads/rewarded_loot_offer.h"

#include "ads/ad_mob_ads.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game_flow/game_controller.h"
#include "game_flow/prefs_keys.h"

bool RewardedLootOffer::offerable() const {
    return controller && !granted_ && controller->gameState == GameController::LEVEL_COMPLETED &&
           controller->lootedMoney > 0;
}

void RewardedLootOffer::enabled() {
    if (offerButton) offerButton->setActive(false);
    if (!offerable() || !AdMobAds::ins) return;
    AdMobAds& ads = *AdMobAds::ins;
    // Registered once per component; a second listener would call grant() twice for each reward.
    if (!listening_) {
        engine::Ref<RewardedLootOffer> self(this);
        ads.addRewardListener([self](const std::string& type, int id) {
            if (RewardedLootOffer* offer = self.get()) offer->grant(type, id);
        });
        listening_ = true;
    }
    if (!requested_ && !ads.isRewardedAdLoaded()) {
        ads.LoadRewardedAd();
        requested_ = true;
    }
}

void RewardedLootOffer::frameTick(float) {
    if (!offerButton) return;
    const bool show = offerable() && AdMobAds::ins && AdMobAds::ins->isRewardedAdLoaded();
    // Touches the button only when its state has to change.
    if (offerButton->activeSelf() != show) offerButton->setActive(show);
}

void RewardedLootOffer::watch() {
    if (!offerable() || !AdMobAds::ins) return;
    AdMobAds::ins->UserChoseToWatchAd(kRewardType, controller->currentLevel);
}

void RewardedLootOffer::grant(const std::string& type, int) {
    // Rewards of other types reach this listener too. Checking offerable() again stops a second
    // payout.
    if (type != kRewardType || !offerable()) return;
    granted_ = true;
    engine::Prefs& prefs = app().prefs();
    // Adds to the stored balance: 500 in prefs with 120 looted saves 620.
    const int money = prefs.getInt(prefs_keys::Money, 0) + controller->lootedMoney;
    prefs.setInt(prefs_keys::Money, money);
    prefs.save();
    controller->money = money;
    if (controller->moneyText) controller->moneyText->setText(app().culture().formatN0(money));
    if (offerButton) offerButton->setActive(false);
    engine::log::info("Rewarded advert: the level's loot of " + std::to_string(controller->lootedMoney) +
                      " is banked again.");
}
