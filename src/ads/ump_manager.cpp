/*
 * Walks through consent as a chain in which each SDK answer starts the next step: update the
 * consent information, load the form if one is available, then show it if consent is required. An
 * error at any step is logged and ends the chain.
 */
#include "ads/ump_manager.h"

#include "ads/ad_platforms.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace {

// Wraps a handler of this manager so it runs on the main thread, and only while the manager exists.
template <class... Args>
auto onMainThread(UmpManager& manager, void (UmpManager::*handler)(Args...)) {
    engine::MainThreadQueue* mainThread = &manager.app().mainThread();
    engine::Ref<UmpManager> self(manager);
    return [mainThread, self, handler](Args... args) {
        // The arguments are copied into the posted call because it runs after the SDK's callback
        // may have returned.
        mainThread->post([self, handler, args...] {
            if (UmpManager* m = self.get()) (m->*handler)(args...);
        });
    };
}

}  // namespace

// True wherever isMobilePlatform is false, the Windows editor included.
bool UmpManager::isWindows() const { return !isMobilePlatform(app().platform().id()); }

void UmpManager::started() {
    if (isWindows()) {
        // Removes the whole game object, not just this component.
        scene().destroy(gameObject());
        return;
    }
    engine::ads::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    app().consent().update(parameters, onMainThread(*this, &UmpManager::OnConsentInfoUpdated));
}

void UmpManager::OnConsentInfoUpdated(std::optional<engine::ads::FormError> error) {
    if (error) {
        engine::log::error(error->message);
        return;
    }
    if (app().consent().isConsentFormAvailable()) LoadConsentForm();
}

void UmpManager::LoadConsentForm() { app().consent().loadForm(onMainThread(*this, &UmpManager::OnLoadConsentForm)); }

void UmpManager::OnLoadConsentForm(std::shared_ptr<engine::ads::ConsentForm> form,
                                   std::optional<engine::ads::FormError> error) {
    if (error) {
        engine::log::error(error->message);
        return;
    }
    // Held in a field so the form stays alive while it is on screen.
    _consentForm = form;
    if (_consentForm && app().consent().consentStatus() == engine::ads::ConsentStatus::Required)
        _consentForm->show(onMainThread(*this, &UmpManager::OnShowForm));
}

void UmpManager::OnShowForm(std::optional<engine::ads::FormError> error) {
    if (error) engine::log::error(error->message);
}
