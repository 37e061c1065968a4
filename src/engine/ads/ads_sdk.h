#pragma once
// The advertising SDK as the game reaches it. Callbacks and advert events may arrive on another thread;
// whatever touches the scene must go through runOnMainThread().
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine::ads {

// The SDK's request: the game asks with an empty one.
struct AdRequest {};

struct AdError {
    std::string message;
};

// Revenue of one impression: a value in millionths of the currency unit.
struct AdValue {
    int64_t value = 0;
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// Banner size in density-independent pixels; the standard banner is 320 x 50.
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize banner() { return {320, 50}; }
};

// An interstitial or rewarded advert. Event handlers run in the order they were added.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual bool canShowAd() const = 0;
    // After destroy() the advert shows nothing and raises no more events.
    virtual void destroy() = 0;
    virtual std::string responseInfo() const = 0;

    void onAdPaid(std::function<void(const AdValue&)> fn);
    void onAdImpressionRecorded(std::function<void()> fn);
    void onAdClicked(std::function<void()> fn);
    void onAdFullScreenContentOpened(std::function<void()> fn);
    void onAdFullScreenContentClosed(std::function<void()> fn);
    void onAdFullScreenContentFailed(std::function<void(const AdError&)> fn);

protected:
    // For the SDK: raise an event on the calling thread.
    void raisePaid(const AdValue& value);
    void raiseImpression();
    void raiseClicked();
    void raiseOpened();
    void raiseClosed();
    void raiseFailed(const AdError& error);

private:
    template <class Fn>
    std::vector<Fn> copy(const std::vector<Fn>& list) const {
        std::lock_guard<std::mutex> lock(handlersMutex_);
        return list;
    }
    mutable std::mutex handlersMutex_;
    std::vector<std::function<void(const AdValue&)>> paid_;
    std::vector<std::function<void()>> impression_, clicked_, opened_, closed_;
    std::vector<std::function<void(const AdError&)>> failed_;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
public:
    // `onReward` runs once the player has watched the advert through.
    virtual void show(std::function<void(const Reward&)> onReward) = 0;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void destroy() = 0;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    virtual void initialize(std::function<void()> onComplete) = 0;
    // Runs `action` on the main thread at the next fixed point of a frame. Any thread.
    virtual void runOnMainThread(std::function<void()> action) = 0;
    virtual void loadInterstitial(const std::string& unitId, const AdRequest& request,
                                  LoadCallback<InterstitialAd> callback) = 0;
    virtual void loadRewarded(const std::string& unitId, const AdRequest& request,
                              LoadCallback<RewardedAd> callback) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) = 0;
};

}  // namespace engine::ads
