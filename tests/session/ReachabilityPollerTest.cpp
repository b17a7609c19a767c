// The desktop reachability reader and its once-a-second poller.
#include <gtest/gtest.h>

#include "apps/InterfaceReachability.h"
#include "engine/platform/NetworkInterfaces.h"

using engine::NetworkReachability;
using engine::Platform;

namespace {

TEST(ReachabilityPoller, ReadsOnceThenWaitsForItsInterval) {
    NetworkReachability read = engine::ReadInterfaceReachability();
    EXPECT_TRUE(read == NetworkReachability::NotReachable ||
                read == NetworkReachability::ReachableViaLocalAreaNetwork);

    app::ReachabilityPoller poller(3600);
    poller.Poll();
    EXPECT_EQ(Platform::InternetReachability(), read);
    // Something else reports a change; the poller does not overrule it before its time.
    Platform::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    poller.Poll();
    EXPECT_EQ(Platform::InternetReachability(),
              NetworkReachability::ReachableViaCarrierDataNetwork);

    app::ReachabilityPoller eager(0);
    eager.Poll();
    EXPECT_EQ(Platform::InternetReachability(), read);
    Platform::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
}

}  // namespace
