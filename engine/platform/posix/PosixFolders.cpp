/*
 * Finds the user's data folder and the running program's path from the environment and the system,
 * with an empty string as the answer when neither yields one.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/system/Folders.h"

namespace engine {

namespace {

std::string HomeFolder() {
    // An empty HOME counts as unset, and the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

std::string UserDataFolder() {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.local/share";
}

std::string ExecutablePath() {
#if defined(__linux__)
    std::error_code ec;
    // The link is read without throwing, and a failure falls through to the empty result.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.string();
#endif
    return {};
}

}  // namespace engine
