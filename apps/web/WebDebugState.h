#pragma once
// What the page's `Module.stampedeState()` returns: a read-only look at the
// game for the browser test (menu or run, an app-open ad, coins, stage, the
// crowd's place on the page, where the buttons are). Reads only; never creates objects.
#include <string>

#include "engine/core/Runtime.h"
#include "engine/platform/web/WebApp.h"

namespace app_web {

std::string DebugState(engine::Runtime& runtime, const engine::WebApp& app);

}  // namespace app_web
