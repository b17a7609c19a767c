#include "engine/platform/NetworkInterfaces.h"

#if defined(__linux__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#define STAMPEDE_HAVE_IFADDRS 1
#endif

namespace engine {

NetworkReachability ReadInterfaceReachability() {
#if defined(STAMPEDE_HAVE_IFADDRS)
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        int family = it->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found ? NetworkReachability::ReachableViaLocalAreaNetwork
                 : NetworkReachability::NotReachable;
#else
    // A system that cannot list its interfaces is taken as connected, so the
    // game never blocks itself behind the offline alert by mistake.
    return NetworkReachability::ReachableViaLocalAreaNetwork;
#endif
}

}  // namespace engine
