/*
 * Start picks the multiplying gate first and only then has the gates draw their values, because
 * InitialSetting depends on `multiply` for both range and caption.
 */
#include "game/track/GateManager.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/track/Gate.h"

namespace game {

void GateManager::Start() {
    if (gateList.empty()) {
        engine::Log::Error("GateManager on '" + GetGameObject().Name() + "' has no gates");
        return;
    }
    const int index = engine::Random::Range(0, static_cast<int>(gateList.size()));
    // If the drawn entry is empty, no gate is marked here.
    if (Gate* chosen = gateList[index].Get()) chosen->multiply = true;
    for (auto& ref : gateList)
        if (Gate* gate = ref.Get()) gate->InitialSetting();
}

void GateManager::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("gateList", gateList);
}

STAMPEDE_REGISTER_COMPONENT(GateManager)

}  // namespace game
