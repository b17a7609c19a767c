#include "apps/web/WebDebugState.h"

#include <nlohmann/json.hpp>

#include "game/session/GameManager.h"

namespace app_web {

std::string DebugState(engine::Runtime& runtime, const engine::WebApp& app) {
    nlohmann::json out;
    out["frame"] = runtime.TimeData().frameCount;
    auto managers = runtime.FindObjectsOfType<game::GameManager>(false);
    if (!managers.empty()) {
        const game::GameManager& gm = *managers.front();
        out["coins"] = gm.Coin;
        out["stage"] = gm.Stage;
        out["running"] = gm.State;
        out["finish"] = gm.Finish;
    }
    return out.dump();
}

}  // namespace app_web
