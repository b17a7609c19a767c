#include "game/services/InternetConnectionChecker.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "game/session/GameManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(InternetConnectionChecker)

void InternetConnectionChecker::Fields(engine::FieldVisitor& v) {
    v.Field("connectionAlert", connectionAlert);
}

void InternetConnectionChecker::CheckNetConnection() {
    using R = engine::NetworkReachability;
    bool online;
    switch (engine::Platform::InternetReachability()) {
        case R::NotReachable:
            online = false;
            break;
        case R::ReachableViaCarrierDataNetwork:
        case R::ReachableViaLocalAreaNetwork:
            online = true;
            break;
        default:
            return;  // a value the platform should never report: leave things be
    }
    // Written every frame, not on change: whatever touched them since is overruled.
    if (engine::GameObject* alert = connectionAlert.Get()) alert->SetActive(!online);
    engine::Time::SetTimeScale(online ? 1.0f : 0.0f);
    GameManager::Instance()->isConnected = online;
}

}  // namespace game
