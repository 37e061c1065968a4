/*
 * Plays an advertising SDK on the desktop, with outcomes drawn from a seeded random source and
 * delays, texts and rates taken from settings. A load decides its result at once and delivers it
 * later through the service worker. Showing an advert hands it to the presenter, whose callbacks
 * go back through the worker to the game's handlers. Adverts and banners share the SDK's context
 * and call counter and hold a plain pointer to the SDK, so it must outlive them.
 */
#include "engine/ads/desktop_ads.h"

#include <regex>
#include <type_traits>

#include "engine/ads/ad_presenter.h"
#include "engine/ads/service_worker.h"
#include "engine/ads/stand_in_settings.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/settings.h"

namespace engine::ads {

namespace {

// One interstitial or rewarded advert. Its events are raised on the worker thread, like the real SDK's.
template <class Base>
class StandInAd : public Base, public std::enable_shared_from_this<StandInAd<Base>> {
public:
    StandInAd(StandInContext context, DesktopAdsSdk* sdk, std::string response, bool rewarded)
        : context_(context), sdk_(sdk), response_(std::move(response)), rewarded_(rewarded) {}

    // An advert can be shown once. A show that fails leaves shown_ as it was, so an advert refused
    // because another was up may be tried again.
    bool canShowAd() const override { return !destroyed_ && !shown_; }
    std::string responseInfo() const override { return response_; }
    void destroy() override {
        ++*context_.calls;
        // Only the first call goes on. The flag is set before the dismissal is posted, so event
        // jobs that start later see it and stay silent.
        if (destroyed_.exchange(true)) return;
        if (presented_ != 0) {
            AdPresenter* presenter = context_.presenter;
            // The job carries the presenter and the id, not the advert, which may be freed before
            // the job runs.
            const int id = presented_;
            context_.mainThread->post([presenter, id] { presenter->dismiss(id); });
        }
    }

    // Main thread.
    void showWith(std::function<void(const Reward&)> onReward) {
        ++*context_.calls;
        if (destroyed_) return;
        // The queued jobs and presenter callbacks hold this reference, so the advert lives until
        // they are done with it. It needs a shared_ptr owner, which load() provides.
        auto self = this->shared_from_this();
        std::optional<AdError> failure;
        // The random draw comes last, so a show refused for the first two reasons uses up no
        // random number. The failure is raised from the worker and not inside show().
        if (shown_) failure = AdError{"The ad has already been shown."};
        else if (context_.presenter->busy()) failure = AdError{"Another full screen ad is already showing."};
        else failure = sdk_->drawShowOutcome();
        if (failure) {
            context_.worker->schedule(0.0, [self, error = *failure] {
                if (!self->destroyed_) self->raiseFailed(error);
            });
            return;
        }
        shown_ = true;
        const Settings& s = *context_.settings;
        // The value is in millionths: the default 2500 is 0.0025 of the currency unit.
        const AdValue paid{static_cast<int64_t>(settingNumber(s, "AdsPaidMicros", 2500.0, 0.0, 1e12)),
                           settingText(s, "AdsPaidCurrency", "USD")};
        const Reward reward{settingText(s, "RewardedAdRewardType", "Reward"),
                            settingNumber(s, "RewardedAdRewardAmount", 1.0, 0.0, 1e9)};
        ServiceWorker* worker = context_.worker;
        AdPresenter::FullScreen advert;
        advert.name = rewarded_ ? "RewardedAd" : "InterstitialAd";
        advert.headline = rewarded_ ? "Watch to the end for your reward" : "Undead Trail Outfitters: saddles for the apocalypse";
        advert.seconds = settingNumber(s, "AdsAdvertSeconds", 5.0, 0.0, 600.0);
        advert.rewarded = rewarded_;
        advert.onClicked = [self, worker] {
            worker->schedule(0.0, [self] {
                if (!self->destroyed_) self->raiseClicked();
            });
        };
        // Interstitials pass nullptr and get no onWatched. The reward is queued when the countdown
        // ends, without waiting for the player to close the advert.
        if (rewarded_ && onReward) {
            advert.onWatched = [self, worker, reward, onReward] {
                worker->schedule(0.0, [self, reward, onReward] {
                    if (!self->destroyed_) onReward(reward);
                });
            };
        }
        advert.onClosed = [self, worker] {
            // The presenter has removed the item by now, so a later destroy() has nothing to
            // dismiss.
            self->presented_ = 0;
            worker->schedule(0.0, [self] {
                if (!self->destroyed_) self->raiseClosed();
            });
        };
        presented_ = context_.presenter->presentFullScreen(std::move(advert));
        worker->schedule(0.0, [self, paid] {
            if (self->destroyed_) return;
            self->raiseOpened();
            self->raiseImpression();
            self->raisePaid(paid);
        });
    }

private:
    StandInContext context_;
    DesktopAdsSdk* sdk_;
    std::string response_;
    bool rewarded_;
    std::atomic<bool> destroyed_{false};
    bool shown_ = false;  // main thread
    int presented_ = 0;   // main thread: the presenter's id while on screen
};

class StandInInterstitial : public StandInAd<InterstitialAd> {
public:
    using StandInAd::StandInAd;
    void show() override { showWith(nullptr); }
};

class StandInRewarded : public StandInAd<RewardedAd> {
public:
    using StandInAd::StandInAd;
    void show(std::function<void(const Reward&)> onReward) override { showWith(std::move(onReward)); }
};

class StandInBanner : public BannerView, public std::enable_shared_from_this<StandInBanner> {
public:
    StandInBanner(StandInContext context, DesktopAdsSdk* sdk, std::string unitId, AdSize size, AdPosition position)
        : context_(context), sdk_(sdk), unitId_(std::move(unitId)), size_(size), position_(position) {}

    // Main thread. A banner that loads replaces what it showed before.
    void loadAd(const AdRequest&) override {
        ++*context_.calls;
        if (destroyed_) return;
        // Drawn now, before the delay. A load that does not fill reports nothing and leaves a
        // banner already on screen in place.
        const bool fills = !sdk_->drawLoadOutcome(unitId_);
        auto self = shared_from_this();
        MainThreadQueue* mainThread = context_.mainThread;
        context_.worker->schedule(sdk_->loadDelay(), [self, fills, mainThread] {
            if (!fills || self->destroyed_) return;
            mainThread->post([self] {
                // Checked again because destroy() may come between the worker's check and this
                // job.
                if (self->destroyed_) return;
                if (self->presented_ != 0) self->context_.presenter->dismiss(self->presented_);
                self->presented_ = self->context_.presenter->presentBanner(self->size_, self->position_, "Advert: Undead Trail Outfitters");
            });
        });
    }
    void destroy() override {
        ++*context_.calls;
        if (destroyed_.exchange(true)) return;
        auto self = shared_from_this();
        // presented_ is read in the job and not here, since it belongs to the main thread.
        context_.mainThread->post([self] {
            if (self->presented_ != 0) self->context_.presenter->dismiss(self->presented_);
            self->presented_ = 0;
        });
    }

private:
    StandInContext context_;
    DesktopAdsSdk* sdk_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    std::atomic<bool> destroyed_{false};
    int presented_ = 0;  // main thread
};

}  // namespace

// Settings are kept by pointer and read at each use, so they must outlive the SDK. The seed
// arithmetic is unsigned and wraps on overflow.
DesktopAdsSdk::DesktopAdsSdk(ServiceWorker& worker, MainThreadQueue& mainThread, AdPresenter& presenter,
                             const Settings& settings, uint64_t seed)
    : context_{&worker, &mainThread, &presenter, &settings, &calls_}, random_(seed * 7919u + 17u) {}

// The whole string must match: the prefix, 16 digits, a slash and 10 digits; extra characters at
// either end fail. The pattern is compiled once, on the first call.
bool DesktopAdsSdk::servesUnit(const std::string& unitId) {
    static const std::regex form("ca-app-pub-[0-9]{16}/[0-9]{10}");
    return std::regex_match(unitId, form);
}

double DesktopAdsSdk::loadDelay() const {
    return settingNumber(*context_.settings, "AdsLoadDelaySeconds", 1.5, 0.0, 600.0);
}

std::optional<AdError> DesktopAdsSdk::drawLoadOutcome(const std::string& unitId) {
    const Settings& s = *context_.settings;
    // A malformed id fails before any number is drawn. With a fill rate of 0.85 a draw of 0.40
    // fills and one of 0.90 gives the no-fill error.
    if (!servesUnit(unitId)) return AdError{settingText(s, "AdsBadUnitErrorText", "Ad unit doesn't match format.")};
    const double fill = settingNumber(s, "AdsFillRate", 0.85, 0.0, 1.0);
    if (random_.value() >= fill) return AdError{settingText(s, "AdsNoFillErrorText", "No fill.")};
    return std::nullopt;
}

std::optional<AdError> DesktopAdsSdk::drawShowOutcome() {
    const Settings& s = *context_.settings;
    const double rate = settingNumber(s, "AdsShowFailRate", 0.0, 0.0, 1.0);
    // At rate 0 nothing is drawn, so the default leaves the random sequence for later loads
    // unchanged.
    if (rate > 0.0 && random_.value() < rate)
        return AdError{settingText(s, "AdsShowErrorText", "The ad could not be shown.")};
    return std::nullopt;
}

void DesktopAdsSdk::initialize(std::function<void()> onComplete) {
    ++calls_;
    const double delay = settingNumber(*context_.settings, "AdsInitDelaySeconds", 1.0, 0.0, 600.0);
    context_.worker->schedule(delay, [this, onComplete = std::move(onComplete)] {
        initialized_ = true;
        if (onComplete) onComplete();
    });
}

void DesktopAdsSdk::runOnMainThread(std::function<void()> action) {
    ++calls_;
    context_.mainThread->post(std::move(action));
}

// The result and the advert are made at the call, and only the callback waits for the delay. It
// gets an advert or an error, never both; only successful loads advance the response number.
template <class Ad>
void DesktopAdsSdk::load(const std::string& unitId, LoadCallback<Ad> callback) {
    ++calls_;
    std::optional<AdError> error = drawLoadOutcome(unitId);
    std::shared_ptr<Ad> ad;
    if (!error) {
        const std::string response = "DesktopAdsStandIn response " + std::to_string(++responses_) + " for " + unitId;
        if constexpr (std::is_same_v<Ad, RewardedAd>)
            ad = std::make_shared<StandInRewarded>(context_, this, response, true);
        else
            ad = std::make_shared<StandInInterstitial>(context_, this, response, false);
    }
    context_.worker->schedule(loadDelay(), [callback = std::move(callback), ad, error] {
        if (callback) callback(ad, error);
    });
}

void DesktopAdsSdk::loadInterstitial(const std::string& unitId, const AdRequest&, LoadCallback<InterstitialAd> callback) {
    load<InterstitialAd>(unitId, std::move(callback));
}

void DesktopAdsSdk::loadRewarded(const std::string& unitId, const AdRequest&, LoadCallback<RewardedAd> callback) {
    load<RewardedAd>(unitId, std::move(callback));
}

// The banner shows nothing until a loadAd() on it fills.
std::shared_ptr<BannerView> DesktopAdsSdk::createBanner(const std::string& unitId, AdSize size, AdPosition position) {
    ++calls_;
    return std::make_shared<StandInBanner>(context_, this, unitId, size, position);
}

}  // namespace engine::ads
