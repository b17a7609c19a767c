/*
 * Passes an address to SDL_OpenURL only after IsOpenable accepts it, and logs the outcome.
 */
#include "engine/platform/sdl/SdlUrlOpener.h"

#include <SDL.h>

#include <string>

#include "engine/core/Log.h"

namespace engine {

bool SdlUrlOpener::OpenUrl(std::string_view url) {
    if (!IsOpenable(url)) {
        Log::Error("Refused to open a web address that is not a plain http(s) address");
        return false;
    }
#if SDL_VERSION_ATLEAST(2, 0, 14)
    // A string_view need not end in a null character, but SDL takes a C string, hence the copy.
    std::string copy(url);
    if (SDL_OpenURL(copy.c_str()) != 0) {
        Log::Error(std::string("Cannot open the web address: ") + SDL_GetError());
        return false;
    }
    Log::Info("Opened " + copy);
    return true;
#else
    Log::Error("This SDL cannot open web addresses");
    return false;
#endif
}

}  // namespace engine
