#pragma once
// The simulated analytics bootstrap: the dependency check completes on the
// scheduler's thread with the configured status (0 by default).
#include <memory>
#include <mutex>

#include "engine/sdk/AnalyticsSdk.h"
#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

namespace engine {

class SimAnalyticsSdk : public AnalyticsSdk {
public:
    SimAnalyticsSdk(std::shared_ptr<SimScheduler> scheduler, SimAnalyticsSettings settings = {});

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) override;
    std::shared_ptr<AnalyticsApp> DefaultInstance() const override;

    void SetSettings(const SimAnalyticsSettings& settings);

private:
    std::shared_ptr<SimScheduler> scheduler_;
    struct State {
        std::weak_ptr<SimScheduler> scheduler;  // weak: tasks hold this state
        mutable std::mutex mutex;
        SimAnalyticsSettings settings;
        std::shared_ptr<AnalyticsApp> app;
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine
