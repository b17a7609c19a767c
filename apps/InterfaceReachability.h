#pragma once
// Desktop reachability: a network interface that is up, is not loopback and
// has an address counts as a local network; none means not reachable. No
// packet is sent: like a phone's own report, it says a network is there.
#include "engine/platform/Platform.h"

namespace app {

engine::NetworkReachability ReadInterfaceReachability();

// Re-reads at most once per `interval` seconds of real time and passes the
// result to Platform::SetInternetReachability.
class ReachabilityPoller {
public:
    explicit ReachabilityPoller(double interval = 1.0) : interval_(interval) {}
    void Poll();

private:
    double interval_;
    double last_ = -1e9;
};

}  // namespace app
