/*
 * Simulates a two-step review flow: a client requests a ReviewInfo, then launches it. The service
 * and its clients share one State with the settings and the counters, so a client still works on
 * the same counts after the service object is gone, though its callbacks need a live scheduler.
 * Results arrive through the scheduler, while the two throwing outcomes throw straight from the
 * call.
 */
#include "engine/sdk/SimReviewService.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
void PostTo(const std::weak_ptr<SimScheduler>& weak, double delay, std::function<void()> task) {
    if (auto sched = weak.lock()) sched->Post(delay, std::move(task));
}
}  // namespace

// Declared public in the class so that SimReviewClient, which is not a member, can hold it.
struct SimReviewService::State {
    std::weak_ptr<SimScheduler> scheduler;  // weak: tasks hold this state
    mutable std::mutex mutex;
    SimReviewSettings settings;
    int clients = 0;
    int requests = 0;
    int launches = 0;
};

namespace {

using Outcome = SimReviewSettings::Outcome;

class SimReviewClient : public ReviewClient {
public:
    explicit SimReviewClient(std::shared_ptr<SimReviewService::State> s) : s_(std::move(s)) {}

    void RequestReviewFlow(RequestCallback onDone) override {
        Outcome outcome;
        double latency;
        int n;
        {
            std::lock_guard lock(s_->mutex);
            // The outcome is captured at the request, so a later SetSettings does not alter a flow
            // already under way. The count goes up before the throw below, so requests that throw
            // are counted too.
            outcome = s_->settings.outcome;
            latency = s_->settings.latency;
            n = ++s_->requests;
        }
        if (outcome == Outcome::ThrowOnRequest)
            throw std::runtime_error("Simulated review service: the flow request could not start.");
        PostTo(s_->scheduler, latency, [outcome, n, cb = std::move(onDone)] {
            if (!cb) return;
            // Outcomes not named here end in success, even ThrowOnCreate if the client was made
            // before that was set. Numbering runs across all clients: the third request gets
            // "sim-review-3".
            if (outcome == Outcome::ErrorCode)
                cb(ReviewErrorCode::ErrorRequestingFlow, std::nullopt);
            else if (outcome == Outcome::NoInfo)
                cb(ReviewErrorCode::NoError, std::nullopt);
            else
                cb(ReviewErrorCode::NoError, ReviewInfo{"sim-review-" + std::to_string(n)});
        });
    }

    // Reports NoError whatever the outcome setting is; the token is only logged, not checked.
    void LaunchReviewFlow(const ReviewInfo& info, LaunchCallback onDone) override {
        double latency;
        {
            std::lock_guard lock(s_->mutex);
            ++s_->launches;
            latency = s_->settings.latency;
        }
        Log::Info("Simulated review card shown for " + info.token + ".");
        PostTo(s_->scheduler, latency, [cb = std::move(onDone)] {
            if (cb) cb(ReviewErrorCode::NoError);
        });
    }

private:
    std::shared_ptr<SimReviewService::State> s_;
};

}  // namespace

SimReviewService::SimReviewService(std::shared_ptr<SimScheduler> scheduler,
                                   SimReviewSettings settings)
    : scheduler_(std::move(scheduler)), state_(std::make_shared<State>()) {
    state_->scheduler = scheduler_;
    state_->settings = settings;
}

std::shared_ptr<ReviewClient> SimReviewService::CreateClient() {
    {
        std::lock_guard lock(state_->mutex);
        // Throws before the increment, so a refused client is not counted.
        if (state_->settings.outcome == Outcome::ThrowOnCreate)
            throw std::runtime_error("Simulated review service: no review client on this device.");
        ++state_->clients;
    }
    return std::make_shared<SimReviewClient>(state_);
}

void SimReviewService::SetSettings(const SimReviewSettings& settings) {
    std::lock_guard lock(state_->mutex);
    state_->settings = settings;
}

int SimReviewService::ClientsCreated() const {
    std::lock_guard lock(state_->mutex);
    return state_->clients;
}
int SimReviewService::FlowsRequested() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}
int SimReviewService::FlowsLaunched() const {
    std::lock_guard lock(state_->mutex);
    return state_->launches;
}

}  // namespace engine
