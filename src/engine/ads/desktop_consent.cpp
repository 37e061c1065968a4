/*
 * Plays the consent service's part in three steps: asking for the player's status, loading a form,
 * and showing it as a dialog whose answer goes into a JSON record. Each step reads its settings
 * when called and answers through the ServiceWorker, so the callbacks run on the worker thread.
 * The status and the form flag are shared between threads under mutex_; a successful update() sets
 * both, and the player's answer sets the status. A record found by a later update() makes the
 * status Obtained.
 */
#include "engine/ads/desktop_consent.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/ads/ad_presenter.h"
#include "engine/ads/service_worker.h"
#include "engine/ads/stand_in_settings.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/settings.h"

namespace engine::ads {

namespace {

// Holds plain pointers, so the SDK and the queue must outlive every form handed out.
class StandInForm : public ConsentForm {
public:
    StandInForm(DesktopConsentSdk* sdk, MainThreadQueue* mainThread) : sdk_(sdk), mainThread_(mainThread) {}
    // The dialog is put up on the main thread, whichever thread asks.
    void show(std::function<void(std::optional<FormError>)> onDone) override {
        // Copies the pointer out so that the posted job does not capture this; the form may be
        // gone before the queue reaches the job.
        DesktopConsentSdk* sdk = sdk_;
        mainThread_->post([sdk, onDone = std::move(onDone)] { sdk->showForm(onDone); });
    }

private:
    DesktopConsentSdk* sdk_;
    MainThreadQueue* mainThread_;
};

}  // namespace

DesktopConsentSdk::DesktopConsentSdk(ServiceWorker& worker, MainThreadQueue& mainThread, AdPresenter& presenter,
                                     const Settings& settings, std::string recordPath)
    : worker_(&worker), mainThread_(&mainThread), presenter_(&presenter), settings_(&settings),
      recordPath_(std::move(recordPath)) {}

DesktopConsentSdk::Plan DesktopConsentSdk::plan() const {
    Plan p;
    p.delay = settingNumber(*settings_, "ConsentDelaySeconds", 0.8, 0.0, 600.0);
    p.failAt = settingText(*settings_, "ConsentFailAt", "");
    if (!p.failAt.empty() && p.failAt != "update" && p.failAt != "load" && p.failAt != "show") {
        log::error("settings: ConsentFailAt = \"" + p.failAt + "\" is not update, load or show; no step fails");
        p.failAt.clear();
    }
    p.errorText = settingText(*settings_, "ConsentErrorText", "Consent service unreachable.");
    return p;
}

std::string DesktopConsentSdk::recordedAnswer() const {
    std::error_code ec;
    if (!std::filesystem::exists(recordPath_, ec)) return {};
    std::ifstream in(recordPath_);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.contains("consent") && j["consent"].is_string()) {
        const std::string answer = j["consent"].get<std::string>();
        if (answer == "granted" || answer == "denied") return answer;
    }
    log::error("consent record " + recordPath_ + " cannot be read; the player is asked again");
    return {};
}

void DesktopConsentSdk::update(const ConsentRequestParameters& parameters,
                               std::function<void(std::optional<FormError>)> onDone) {
    ++calls_;
    const Plan p = plan();
    // The service's view of the player is fixed when it is asked.
    const bool required = settingFlag(*settings_, "ConsentRequired", true) && !parameters.tagForUnderAgeOfConsent;
    const bool available = settingFlag(*settings_, "ConsentFormAvailable", true);
    worker_->schedule(p.delay, [this, p, required, available, onDone = std::move(onDone)] {
        // A failed update returns before touching status_ and formAvailable_, so the values of an
        // earlier update stay in force.
        if (p.failAt == "update") {
            if (onDone) onDone(FormError{1, p.errorText});
            return;
        }
        // Read when the job runs rather than when update() is called, so an answer written during
        // the delay still counts.
        const bool answered = !recordedAnswer().empty();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            status_ = answered ? ConsentStatus::Obtained : required ? ConsentStatus::Required : ConsentStatus::NotRequired;
            formAvailable_ = available;
        }
        // Called after the lock is released: the callback may ask consentStatus() or
        // isConsentFormAvailable(), which take the same non-recursive mutex and would deadlock.
        if (onDone) onDone(std::nullopt);
    });
}

bool DesktopConsentSdk::isConsentFormAvailable() const {
    ++calls_;
    std::lock_guard<std::mutex> lock(mutex_);
    return formAvailable_;
}

ConsentStatus DesktopConsentSdk::consentStatus() const {
    ++calls_;
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void DesktopConsentSdk::loadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onDone) {
    ++calls_;
    const Plan p = plan();
    MainThreadQueue* mainThread = mainThread_;
    worker_->schedule(p.delay, [this, p, mainThread, onDone = std::move(onDone)] {
        if (!onDone) return;
        if (p.failAt == "load") onDone(nullptr, FormError{2, p.errorText});
        else onDone(std::make_shared<StandInForm>(this, mainThread), std::nullopt);
    });
}

void DesktopConsentSdk::showForm(std::function<void(std::optional<FormError>)> onDone) {
    ++calls_;
    const Plan p = plan();
    if (p.failAt == "show") {
        worker_->schedule(p.delay, [p, onDone] {
            if (onDone) onDone(FormError{3, p.errorText});
        });
        return;
    }
    AdPresenter::Dialog dialog;
    dialog.name = "ConsentForm";
    dialog.title = "Your privacy";
    dialog.message =
        "Undead Trail and its advertising partners would like to use data from this device to show you adverts "
        "that suit you. You can play either way.";
    dialog.choices = {{"ConsentButton", "CONSENT"}, {"DoNotConsentButton", "DO NOT CONSENT"}};
    // Choice 0 is the first entry of choices, so the order of that list decides what is recorded:
    // CONSENT gives granted, and every other index gives denied.
    dialog.onChoice = [this, onDone](int choice) {
        const std::string answer = choice == 0 ? "granted" : "denied";
        std::error_code ec;
        const auto dir = std::filesystem::path(recordPath_).parent_path();
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        std::ofstream out(recordPath_, std::ios::trunc);
        out << nlohmann::json{{"consent", answer}}.dump() << "\n";
        out.close();
        if (!out) log::error("consent record " + recordPath_ + " could not be written");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set even when the write failed, so the answer holds in memory until the next
            // update() reads the record again.
            status_ = ConsentStatus::Obtained;
        }
        // The zero delay hands the callback to the worker, so it arrives on the same thread as the
        // other steps' answers instead of inside the dialog's handler.
        worker_->schedule(0.0, [onDone] {
            if (onDone) onDone(std::nullopt);
        });
    };
    presenter_->presentDialog(std::move(dialog));
}

}  // namespace engine::ads
