#pragma once
// The user-consent service: refreshes what it knows about the user's consent
// and shows its own form when the law asks for one. Callbacks may arrive on
// any thread.
#include <functional>
#include <optional>
#include <string>

namespace engine {

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

struct FormError {
    int code = 0;
    std::string message;
    std::string ToString() const { return "Error " + std::to_string(code) + ": " + message; }
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class ConsentSdk {
public:
    using Callback = std::function<void(std::optional<FormError> error)>;

    virtual ~ConsentSdk() = default;

    virtual void Update(const ConsentRequestParameters& params, Callback onUpdated) = 0;
    // Shows the form only when the last refresh found it required; calls back
    // when the form is dismissed or when none was needed.
    virtual void LoadAndShowConsentFormIfRequired(Callback onDismissed) = 0;
    virtual ConsentStatus Status() const = 0;
    // Where consent rules apply to this player, the game must offer a way back
    // to the form (a "Privacy options" entry); known after a refresh.
    virtual bool PrivacyOptionsRequired() const { return false; }
    // Shows the form again, whatever was answered before; calls back when it
    // is dismissed (at once with an error where no form applies).
    virtual void ShowPrivacyOptionsForm(Callback onDismissed) {
        if (onDismissed) onDismissed(FormError{5, "No privacy options apply here."});
    }
};

}  // namespace engine
