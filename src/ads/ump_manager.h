#pragma once
#include <memory>
#include <optional>

#include "engine/ads/consent_sdk.h"
#include "engine/core/component.h"

// Asks the consent SDK, once per creation and on mobile platforms only, whether consent for personalised
// adverts must be collected, and shows the consent form when it must. The SDK's answers reach it on the
// main thread through a Ref.
class UmpManager : public engine::Component {
public:
    std::shared_ptr<engine::ads::ConsentForm> _consentForm;

    void started() override;
    void OnConsentInfoUpdated(std::optional<engine::ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<engine::ads::ConsentForm> form, std::optional<engine::ads::FormError> error);
    void OnShowForm(std::optional<engine::ads::FormError> error);
    bool isWindows() const;
};
