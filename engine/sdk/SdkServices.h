#pragma once
// The outside services the game talks to, installed once per Runtime by the
// app (or a test). Game code reaches them through SdkServices::Current().
#include <memory>

#include "engine/sdk/AdsSdk.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "engine/sdk/ConsentSdk.h"
#include "engine/sdk/ReviewService.h"
#include "engine/sdk/UrlOpener.h"

namespace engine {

class Runtime;

struct SdkServices {
    std::shared_ptr<AdsSdk> ads;
    std::shared_ptr<ConsentSdk> consent;
    std::shared_ptr<ReviewService> review;
    std::shared_ptr<AnalyticsSdk> analytics;
    std::shared_ptr<UrlOpener> urlOpener;

    // The current Runtime's set. When none was installed, the simulated set
    // with its own delivery thread and default settings is installed first,
    // so a run without set-up still behaves like a device.
    static SdkServices& Current();
    // Main thread. Replaces the set of the current Runtime.
    static SdkServices& Install(SdkServices services);
};

}  // namespace engine
