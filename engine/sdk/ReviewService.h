#pragma once
// The store's in-app review service. A client requests a review flow, then
// launches it with the info the request returned. Callbacks may arrive on any
// thread. Creating a client or requesting a flow may throw std::exception.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// 0 means no error.
enum class ReviewErrorCode {
    NoError = 0,
    ServiceUnavailable = 1,
    PlayStoreNotFound = 2,
    ErrorRequestingFlow = 3,
    ErrorLaunchingFlow = 4
};

struct ReviewInfo {
    std::string token;
};

class ReviewClient {
public:
    using RequestCallback =
        std::function<void(ReviewErrorCode error, std::optional<ReviewInfo> info)>;
    using LaunchCallback = std::function<void(ReviewErrorCode error)>;

    virtual ~ReviewClient() = default;
    virtual void RequestReviewFlow(RequestCallback onDone) = 0;
    virtual void LaunchReviewFlow(const ReviewInfo& info, LaunchCallback onDone) = 0;
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    virtual std::shared_ptr<ReviewClient> CreateClient() = 0;
};

}  // namespace engine
