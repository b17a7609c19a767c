#pragma once
// The consent flow: on its first frame it asks the consent service to refresh
// and, where the service says a form is required, to show it; then, in the same
// frame and without waiting for consent, it runs the first-start app-open step.
//
// The first-start step shows the app-open ad as soon as it is loaded while the
// loading overlay still holds the game scene back; it gives up once a scene
// other than its own has loaded (the overlay let the game start), or after
// kFirstStartWait seconds of real time where there is no overlay at all.
//
// The consent answers arrive on the service's thread; they only set the ads
// manager's isGDPRShowing (atomic, reached through the manager's callback
// link), log, and request the form.
//
// The settings screen's privacy options open the form again through
// ShowPrivacyOptionsForm: the mark is set from its opening, so a pause the
// form causes brings no app-open ad on its close. At the close (an error too)
// the mark is cleared unless the app is still in the background; then the
// coming return to the foreground is the form's and clears it.
#include <optional>

#include "engine/core/Component.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/sdk/ConsentSdk.h"
#include "game/services/AdsManager.h"

namespace game {

class GDPR : public engine::Component {
public:
    STAMPEDE_COMPONENT(GDPR)

    void Start() override;
    void OnDestroy() override;

    static constexpr float kFirstStartWait = 8.0f;

    // The privacy options form, over the installed consent service; nothing
    // where there is none.
    static void ShowPrivacyOptionsForm();

private:
    // The first-start app-open step: true once it is settled (shown or given up).
    bool ShowAppOpenAd(bool giveUp);
    engine::Routine AwaitFirstStartAd();
    // The refresh's answer, on the consent service's thread. consent is null
    // when the service is gone by then: the mark is still set, no form is asked.
    static void OnConsentInfoUpdated(const std::shared_ptr<engine::ConsentSdk>& consent,
                                     const AdsManager::Link& ads,
                                     std::optional<engine::FormError> error);

    int sceneLoaded_ = 0;
    bool otherSceneLoaded_ = false;
};

}  // namespace game
