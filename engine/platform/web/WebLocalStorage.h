#pragma once
// The page's localStorage as the browser save's string storage (Emscripten only).
#include <memory>
#include <string>

#include "engine/save/BrowserStore.h"

namespace engine {

// Nothing, with `error` set, where the browser has no localStorage or refuses
// access (storage disabled, a sandboxed frame).
std::unique_ptr<StringStorage> OpenWebLocalStorage(std::string& error);

}  // namespace engine
