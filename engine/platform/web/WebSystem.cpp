// The browser has no files of its own, no program path and no interfaces to
// list: the page's assets come by address, the save lives in the browser's
// storage, and connectivity is the browser's online flag (WebApp).
#include "engine/platform/NetworkInterfaces.h"
#include "engine/platform/system/Folders.h"

namespace engine {

std::string UserDataFolder() {
    return {};
}

std::string ExecutablePath() {
    return {};
}

NetworkReachability ReadInterfaceReachability() {
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace engine
