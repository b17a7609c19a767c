#pragma once
// The rating request: starts the in-app review flow and, when it cannot start
// or yields nothing, opens the store's page of the game instead. "isReview" is
// saved true first, whatever happens next.
//
// The flow's answer comes on the review service's thread; it is handed to the
// main loop (MainThreadDispatcher) before it touches _reviewManager or opens
// the page, so a second LaunchReview cannot race with it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/sdk/ReviewService.h"

namespace game {

class StoreReview : public engine::Component {
public:
    STAMPEDE_COMPONENT(StoreReview)

    // The live StoreReview, or null.
    static StoreReview* Instance();

    void LaunchReview();
    // Opens the store's details page of this application.
    void OpenUrl();

    void Awake() override;
    void OnDestroy() override;

    // The address OpenUrl opens: the configured page address followed by the
    // application identifier (characters outside [A-Za-z0-9._-] percent-encoded).
    static std::string StorePageUrl();

private:
    static void OpenStorePage();
    void OnFlowRequested(engine::ReviewErrorCode error, std::optional<engine::ReviewInfo> info);

    std::shared_ptr<engine::ReviewClient> _reviewManager;
};

}  // namespace game
