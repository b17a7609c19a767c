// The browser has no files of its own, no program path and no interfaces to
// list: the page's assets come by address, the save lives in the browser's
// storage, and connectivity is the browser's online flag (WebApp).
#include "engine/platform/system/FileLock.h"
#include "engine/platform/system/Folders.h"
#include "engine/platform/NetworkInterfaces.h"

namespace engine {

FileLock::Result FileLock::Acquire(const std::string& path) {
    Result result;
    result.error = "cannot lock " + path + ": the browser has no file locks";
    return result;
}

std::string UserDataFolder() { return {}; }

std::string ExecutablePath() { return {}; }

NetworkReachability ReadInterfaceReachability() {
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace engine
