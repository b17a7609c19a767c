#pragma once
// What the game asks of the device beyond the frame loop: network
// reachability, the application identifier, the pause events.
#include <functional>
#include <string>

#include "engine/core/Input.h"

namespace engine {

// Room the device keeps for itself at each edge (notch, rounded corners,
// system bars), in screen pixels.
struct ScreenInsets {
    float top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const ScreenInsets&) const = default;
};

// The safe rectangle (origin bottom left) of a w x h screen with those insets.
// Negative insets count as 0; insets that leave less than half the screen are
// taken as a mistake and the whole screen is returned.
ScreenRect SafeAreaFromInsets(int width, int height, ScreenInsets insets);

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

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
    // Called inside SendPause, before the scene's objects hear it: systems
    // that run outside the frame loop (the sound device) must stop at once,
    // since a hidden browser tab runs no more frames. Main thread only.
    static int SubscribePause(std::function<void(bool paused)> listener);
    static void UnsubscribePause(int id);
};

}  // namespace engine
