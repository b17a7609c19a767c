#pragma once
// Desktop reachability: the device's network interfaces
// (engine::ReadInterfaceReachability), read again at most once per `interval`
// seconds of real time and passed to Platform::SetInternetReachability.
#include "engine/platform/Platform.h"

namespace app {

class ReachabilityPoller {
public:
    explicit ReachabilityPoller(double interval = 1.0) : interval_(interval) {}
    void Poll();

private:
    double interval_;
    double last_ = -1e9;
};

}  // namespace app
