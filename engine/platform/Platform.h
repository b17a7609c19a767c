#pragma once
// What the game asks of the device beyond the frame loop: network
// reachability, the application identifier, the pause events.
#include <string>

namespace engine {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1,
                                 ReachableViaLocalAreaNetwork = 2 };

class Runtime;

class Platform {
public:
    static NetworkReachability InternetReachability();
    // Backends (and tests) set what the device reports.
    static void SetInternetReachability(NetworkReachability r);
    // Forces NotReachable whatever the device says (`--offline`, F9).
    static void SetForcedOffline(bool offline);
    static bool ForcedOffline();

    static const std::string& ApplicationIdentifier();
    static void SetApplicationIdentifier(std::string id);

    // The application went to the background (true) or came back (false).
    static void SendPause(Runtime& runtime, bool paused);
    static bool Paused();
};

}  // namespace engine
