#pragma once
// The analytics bootstrap: an asynchronous check of the service's
// dependencies, after which the default app handle can be taken.
#include <functional>
#include <memory>
#include <string>

namespace engine {

// 0 is success; any other value names why the service cannot run.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdating = 5,
    UnavailableUpdaterequired = 6,
    UnavailableOther = 7
};

struct AnalyticsApp {
    std::string name;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    // The callback runs once, on a worker thread.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) = 0;
    // Null until a check has succeeded.
    virtual std::shared_ptr<AnalyticsApp> DefaultInstance() const = 0;
};

}  // namespace engine
