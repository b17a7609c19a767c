/*
 * Reads the system's interface list to choose between two reachability values, with a poller that
 * can be called every frame and skips the read until its interval has passed.
 */
#include "apps/InterfaceReachability.h"

#include <chrono>

#if defined(__linux__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#define STAMPEDE_HAVE_IFADDRS 1
#endif

namespace app {

engine::NetworkReachability ReadInterfaceReachability() {
#if defined(STAMPEDE_HAVE_IFADDRS)
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return engine::NetworkReachability::NotReachable;
    bool found = false;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
        // ifa_addr can be null, so it is tested before sa_family is read below.
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        int family = it->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                 : engine::NetworkReachability::NotReachable;
#else
    return engine::NetworkReachability::ReachableViaLocalAreaNetwork;
#endif
}

void ReachabilityPoller::Poll() {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    // The steady clock ignores changes to the wall clock, and last_ starts at -1e9 so that the
    // first call gets through.
    if (now - last_ < interval_) return;
    last_ = now;
    engine::Platform::SetInternetReachability(ReadInterfaceReachability());
}

}  // namespace app
