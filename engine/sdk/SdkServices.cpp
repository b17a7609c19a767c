/*
 * Keeps one set of outside services per Runtime and builds the simulated set. Current returns the
 * installed set or passes a simulated one to Install. Make creates the simulated services around
 * one shared scheduler, and Services hands the same objects out as a plain set.
 */
#include "engine/sdk/SdkServices.h"

#include "engine/core/Runtime.h"
#include "engine/sdk/SimulatedServices.h"

namespace engine {

SdkServices& SdkServices::Current() {
    Runtime& rt = Runtime::Current();
    if (auto* s = rt.GetService<SdkServices>()) return *s;
    // The temporary SimulatedServices dies at the end of this statement. The scheduler lives on
    // because the ads service in the installed set holds a strong pointer to it.
    return Install(SimulatedServices::Make({}, SimScheduler::Mode::Threaded).Services());
}

namespace {

// Code that looks the analytics service up by its own type (the session
// manager) finds the installed one through this.
class AnalyticsForward : public AnalyticsSdk {
public:
    explicit AnalyticsForward(std::shared_ptr<AnalyticsSdk> target) : target_(std::move(target)) {}
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) override {
        target_->CheckAndFixDependencies(std::move(onDone));
    }
    std::shared_ptr<AnalyticsApp> DefaultInstance() const override {
        return target_->DefaultInstance();
    }

private:
    std::shared_ptr<AnalyticsSdk> target_;
};

}  // namespace

SdkServices& SdkServices::Install(SdkServices services) {
    Runtime& rt = Runtime::Current();
    // Must come before the set is moved from below, since it copies the analytics pointer.
    if (services.analytics)
        rt.SetService<AnalyticsSdk>(std::make_unique<AnalyticsForward>(services.analytics));
    // An existing set is overwritten in place, so references returned earlier by Current stay
    // valid and see the new services.
    if (auto* s = rt.GetService<SdkServices>()) {
        *s = std::move(services);
        return *s;
    }
    return rt.SetService(std::make_unique<SdkServices>(std::move(services)));
}

SimulatedServices SimulatedServices::Make(const SimSettings& settings, SimScheduler::Mode mode,
                                          std::string consentStoragePath) {
    SimulatedServices s;
    s.scheduler = std::make_shared<SimScheduler>(mode);
    s.ads = std::make_shared<SimAdsSdk>(s.scheduler, settings.ads);
    s.consent = std::make_shared<SimConsentSdk>(s.scheduler, settings.consent,
                                                std::move(consentStoragePath));
    s.review = std::make_shared<SimReviewService>(s.scheduler, settings.review);
    s.analytics = std::make_shared<SimAnalyticsSdk>(s.scheduler, settings.analytics);
    s.urlOpener = std::make_shared<HeadlessUrlOpener>();
    return s;
}

SdkServices SimulatedServices::Services() const {
    return SdkServices{ads, consent, review, analytics, urlOpener};
}

int SimulatedServices::AdvanceWithFrames(Runtime& runtime) const {
    // The hook holds the scheduler weakly, so it does not keep it alive; once the scheduler is
    // gone the hook does nothing.
    std::weak_ptr<SimScheduler> weak = scheduler;
    return runtime.AddHook(Phase::FrameEnd, [weak, &runtime] {
        if (auto s = weak.lock()) s->Advance(runtime.TimeData().unscaledDeltaTime);
    });
}

}  // namespace engine
