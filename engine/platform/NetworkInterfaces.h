#pragma once
// What the device's network interfaces say: one that is up, is not loopback
// and has an address counts as a local network; none means not reachable. No
// packet is sent: like a phone's own report, it only says a network is there.
#include "engine/platform/Platform.h"

namespace engine {

NetworkReachability ReadInterfaceReachability();

}  // namespace engine
