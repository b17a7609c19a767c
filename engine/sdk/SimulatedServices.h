#pragma once
// One scheduler and the four simulated services on it, plus the headless URL
// opener: what desktop, web and tests install.
//
//   auto sim = SimulatedServices::Make(settings, SimScheduler::Mode::Manual);
//   SdkServices::Install(sim.Services());
//   ...; sim.scheduler->Advance(0.5);   // deliver what is due
#include <memory>
#include <string>

#include "engine/sdk/HeadlessUrlOpener.h"
#include "engine/sdk/SdkServices.h"
#include "engine/sdk/SimAdsSdk.h"
#include "engine/sdk/SimAnalyticsSdk.h"
#include "engine/sdk/SimConsentSdk.h"
#include "engine/sdk/SimReviewService.h"
#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

namespace engine {

struct SimulatedServices {
    std::shared_ptr<SimScheduler> scheduler;
    std::shared_ptr<SimAdsSdk> ads;
    std::shared_ptr<SimConsentSdk> consent;
    std::shared_ptr<SimReviewService> review;
    std::shared_ptr<SimAnalyticsSdk> analytics;
    std::shared_ptr<HeadlessUrlOpener> urlOpener;

    // consentStoragePath: where the consent answer is kept ("" = memory only).
    static SimulatedServices Make(const SimSettings& settings, SimScheduler::Mode mode,
                                  std::string consentStoragePath = "");
    SdkServices Services() const;
    // Inline mode: advances the scheduler by each frame's real time, at the
    // end of the frame. Returns the hook id.
    int AdvanceWithFrames(Runtime& runtime) const;
};

}  // namespace engine
