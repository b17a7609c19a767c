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
};

}  // namespace engine
