#pragma once
// The consent SDK as the game reaches it. Callbacks may arrive on another thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::ads {

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

struct FormError {
    int errorCode = 0;
    std::string message;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form; `onDone` gets an error, or none once the player has answered.
    virtual void show(std::function<void(std::optional<FormError>)> onDone) = 0;
};

class ConsentSdk {
public:
    virtual ~ConsentSdk() = default;
    virtual void update(const ConsentRequestParameters& parameters,
                        std::function<void(std::optional<FormError>)> onDone) = 0;
    // Known after an update.
    virtual bool isConsentFormAvailable() const = 0;
    virtual void loadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onDone) = 0;
    virtual ConsentStatus consentStatus() const = 0;
};

}  // namespace engine::ads
