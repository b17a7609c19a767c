#include "engine/platform/web/WebUrlOpener.h"

#include <emscripten.h>

#include <string>

#include "engine/core/Log.h"

namespace engine {

bool WebUrlOpener::OpenUrl(std::string_view url) {
    if (!IsOpenable(url)) {
        Log::Error("Refused to open a web address: not a plain http(s) address.");
        return false;
    }
    const std::string copy(url);
    // The address goes in as a string argument, never as script text. With
    // noopener the store page cannot reach back into the game's page (and the
    // browser reports nothing back, so a blocked pop-up is not seen here).
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer'); }, copy.c_str());
    Log::Info("Opened " + copy);
    return true;
}

}  // namespace engine
