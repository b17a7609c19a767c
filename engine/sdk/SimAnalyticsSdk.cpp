/*
 * Simulates an analytics dependency check and hands out the app that a passing check creates. The
 * check runs as a scheduler task, and it shares one mutex-guarded State with the getter and the
 * settings.
 */
#include "engine/sdk/SimAnalyticsSdk.h"

namespace engine {

namespace {
void PostTo(const std::weak_ptr<SimScheduler>& weak, double delay, std::function<void()> task) {
    if (auto sched = weak.lock()) sched->Post(delay, std::move(task));
}
}  // namespace

SimAnalyticsSdk::SimAnalyticsSdk(std::shared_ptr<SimScheduler> scheduler,
                                 SimAnalyticsSettings settings)
    : scheduler_(std::move(scheduler)), state_(std::make_shared<State>()) {
    state_->scheduler = scheduler_;
    state_->settings = settings;
}

void SimAnalyticsSdk::CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) {
    auto s = state_;
    double latency;
    {
        std::lock_guard lock(s->mutex);
        latency = s->settings.latency;
    }
    PostTo(s->scheduler, latency, [s, cb = std::move(onDone)] {
        DependencyStatus status;
        {
            std::lock_guard lock(s->mutex);
            // The status is read at delivery but the latency at the call, so a SetSettings in
            // between still changes the result. The app is made once and stays even if a later
            // check fails.
            status = static_cast<DependencyStatus>(s->settings.status);
            if (status == DependencyStatus::Available && !s->app)
                s->app = std::make_shared<AnalyticsApp>(AnalyticsApp{"[DEFAULT]"});
        }
        // The mutex is released by now, so cb may call DefaultInstance.
        if (cb) cb(status);
    });
}

std::shared_ptr<AnalyticsApp> SimAnalyticsSdk::DefaultInstance() const {
    std::lock_guard lock(state_->mutex);
    return state_->app;
}

void SimAnalyticsSdk::SetSettings(const SimAnalyticsSettings& settings) {
    std::lock_guard lock(state_->mutex);
    state_->settings = settings;
}

}  // namespace engine
