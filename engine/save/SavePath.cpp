/*
 * Builds the default save path from the environment, falling back to the user's home folder. It
 * only composes text; folders are created when the store is opened.
 */
#include "engine/save/SavePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace engine {

namespace {
constexpr std::string_view kFolder = "chibi-stampede";
constexpr std::string_view kFile = "save.db";

std::string HomeFolder() {
    // An empty HOME counts as unset, and the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}
}  // namespace

std::string DefaultSavePath() {
    std::string base;
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home = HomeFolder();
        // Without this, an empty home would yield a path under "/.local/share".
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    return base + "/" + std::string(kFolder) + "/" + std::string(kFile);
}

}  // namespace engine
