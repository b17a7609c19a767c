#include "game/services/GDPR.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/sdk/SdkServices.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(GDPR)

void GDPR::Start() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) engine::Log::Error("GDPR: there is no AdsManager; the consent mark cannot be set.");
    std::shared_ptr<engine::ConsentSdk> consent = engine::SdkServices::Current().consent;
    if (consent) {
        engine::ConsentRequestParameters params;
        params.tagForUnderAgeOfConsent = false;
        AdsManager::Link link = ads ? ads->MakeLink() : AdsManager::Link{};
        // Weak: the pending answer sits in the service's own queue, which the
        // service owns; a strong capture would keep the service, its queue and
        // everything queued alive for ever when the answer never comes.
        std::weak_ptr<engine::ConsentSdk> weak = consent;
        consent->Update(params, [weak, link](std::optional<engine::FormError> error) {
            OnConsentInfoUpdated(weak.lock(), link, std::move(error));
        });
    } else {
        engine::Log::Error("GDPR: no consent service is installed.");
    }
    if (!ShowAppOpenAd(false)) {
        // Loads were only requested this frame: wait for the ad while the game
        // scene is still held behind the loading overlay.
        engine::Scene* active = engine::Runtime::Current().Scenes().ActiveScene();
        const std::string own = active ? active->Name() : "";
        sceneLoaded_ = engine::Runtime::Current().Scenes().SubscribeSceneLoaded(
            [this, own](engine::Scene& scene, engine::LoadSceneMode) {
                if (scene.Name() != own) otherSceneLoaded_ = true;
            });
        StartRoutine(AwaitFirstStartAd());
    }
}

void GDPR::OnDestroy() {
    if (sceneLoaded_ && engine::Runtime::Exists())
        engine::Runtime::Current().Scenes().UnsubscribeSceneLoaded(sceneLoaded_);
    sceneLoaded_ = 0;
}

engine::Routine GDPR::AwaitFirstStartAd() {
    float waited = 0;
    while (true) {
        co_await engine::NextFrame();
        waited += engine::Time::UnscaledDeltaTime();
        if (ShowAppOpenAd(otherSceneLoaded_ || waited > kFirstStartWait)) break;
    }
    OnDestroy();
}

bool GDPR::ShowAppOpenAd(bool giveUp) {
    AdsManager* ads = AdsManager::Instance();
    if (!ads || !ads->isNewStart) return true;
    if (ads->IsAppOpenAdLoaded()) {
        ads->isNewStart = false;
        ads->ShowAppOpenAd();
        return true;
    }
    if (!giveUp) return false;
    // From here on app-open ads come only with returns to the foreground.
    ads->isNewStart = false;
    return true;
}

void GDPR::OnConsentInfoUpdated(const std::shared_ptr<engine::ConsentSdk>& consent,
                                const AdsManager::Link& ads,
                                std::optional<engine::FormError> error) {
    // Every answer counts, an error too: the next return to the foreground is
    // the consent form's, not an app-open ad's.
    ads.With([](AdsManager& m) { m.isGDPRShowing = true; });
    if (error) {
        engine::Log::Error(error->ToString());
        return;
    }
    if (!consent) return;  // the service was replaced or torn down meanwhile
    consent->LoadAndShowConsentFormIfRequired([](std::optional<engine::FormError> formError) {
        if (formError) engine::Log::Error(formError->ToString());
    });
}

void GDPR::ShowPrivacyOptionsForm() {
    std::shared_ptr<engine::ConsentSdk> consent = engine::SdkServices::Current().consent;
    if (!consent) return;
    AdsManager* ads = AdsManager::Instance();
    if (!ads) engine::Log::Error("GDPR: there is no AdsManager; the consent mark cannot be set.");
    AdsManager::Link link = ads ? ads->MakeLink() : AdsManager::Link{};
    if (ads) ads->isGDPRShowing = true;
    // A second press while the form is up is refused at once; that answer
    // must not clear the mark of the form still showing.
    static std::atomic<int> open{0};
    ++open;
    // The answer may come on the service's thread; nothing here waits on it.
    consent->ShowPrivacyOptionsForm([link](std::optional<engine::FormError> error) {
        if (error) engine::Log::Info("Privacy options: " + error->ToString());
        // Still in the background: the form paused the app, and its return to
        // the foreground, still to come, takes the mark.
        if (--open > 0 || engine::Platform::Paused()) return;
        link.With([](AdsManager& m) { m.isGDPRShowing = false; });
    });
}

}  // namespace game
