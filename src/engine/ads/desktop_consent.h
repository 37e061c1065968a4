#pragma once
// The consent SDK stand-in of desktop builds. Answers come back on the service's worker thread after a
// delay; the player's answer is kept in a file of its own beside the preference store (never in the
// game's preferences), so a later launch finds consent obtained and shows nothing. Settings, read at each
// call:
//
//   ConsentDelaySeconds    delay of every answer                                   (0.8)
//   ConsentRequired        whether the player's region needs consent               (true)
//   ConsentFormAvailable   whether the service has a form to show                  (true)
//   ConsentFailAt          "update", "load" or "show": that step answers an error  ("", none)
//   ConsentErrorText       the error's message                                     ("Consent service unreachable.")
#include <atomic>
#include <mutex>
#include <string>

#include "engine/ads/consent_sdk.h"

namespace engine {
class MainThreadQueue;
class Settings;
}  // namespace engine

namespace engine::ads {

class AdPresenter;
class ServiceWorker;

class DesktopConsentSdk : public ConsentSdk {
public:
    DesktopConsentSdk(ServiceWorker& worker, MainThreadQueue& mainThread, AdPresenter& presenter,
                      const Settings& settings, std::string recordPath);

    void update(const ConsentRequestParameters& parameters,
                std::function<void(std::optional<FormError>)> onDone) override;
    bool isConsentFormAvailable() const override;
    void loadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onDone) override;
    ConsentStatus consentStatus() const override;

    int calls() const { return calls_.load(); }
    const std::string& recordPath() const { return recordPath_; }
    // "granted" or "denied" from the record file; empty when there is none (or it cannot be read).
    std::string recordedAnswer() const;

    // Main thread: shows the dialog and, once answered, writes the record and calls `onDone` from the worker.
    void showForm(std::function<void(std::optional<FormError>)> onDone);

private:
    struct Plan {
        double delay = 0.8;
        std::string failAt;
        std::string errorText;
    };
    Plan plan() const;

    ServiceWorker* worker_;
    MainThreadQueue* mainThread_;
    AdPresenter* presenter_;
    const Settings* settings_;
    std::string recordPath_;
    mutable std::atomic<int> calls_{0};
    mutable std::mutex mutex_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    bool formAvailable_ = false;
};

}  // namespace engine::ads
