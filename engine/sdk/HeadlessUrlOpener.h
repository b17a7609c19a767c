#pragma once
// The opener for runs without a desktop: writes a log line and remembers the
// address, which is what tests look at.
#include <mutex>
#include <string>
#include <vector>

#include "engine/sdk/UrlOpener.h"

namespace engine {

class HeadlessUrlOpener : public UrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
    std::vector<std::string> Opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

}  // namespace engine
