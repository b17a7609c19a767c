/*
 * Reads the network state on a timer, so that a frame loop can call Poll every frame.
 */
#include "apps/InterfaceReachability.h"

#include <chrono>

#include "engine/platform/NetworkInterfaces.h"

namespace app {

void ReachabilityPoller::Poll() {
    double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // last_ starts at -1e9, so the first call reads even when the clock is near zero.
    if (now - last_ < interval_) return;
    last_ = now;
    engine::Platform::SetInternetReachability(engine::ReadInterfaceReachability());
}

}  // namespace app
