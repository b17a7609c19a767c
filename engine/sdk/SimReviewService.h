#pragma once
// The simulated in-app review service. The outcome setting picks how a
// request ends: a review info, an error code, no info, or a thrown exception.
#include <memory>
#include <mutex>

#include "engine/sdk/ReviewService.h"
#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

namespace engine {

class SimReviewService : public ReviewService {
public:
    SimReviewService(std::shared_ptr<SimScheduler> scheduler, SimReviewSettings settings = {});

    std::shared_ptr<ReviewClient> CreateClient() override;

    void SetSettings(const SimReviewSettings& settings);
    int ClientsCreated() const;
    int FlowsRequested() const;
    int FlowsLaunched() const;

    struct State;

private:
    std::shared_ptr<SimScheduler> scheduler_;
    std::shared_ptr<State> state_;
};

}  // namespace engine
