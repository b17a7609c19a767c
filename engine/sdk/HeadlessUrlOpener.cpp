#include "engine/sdk/HeadlessUrlOpener.h"

#include "engine/core/Log.h"

namespace engine {

bool HeadlessUrlOpener::OpenUrl(std::string_view url) {
    if (!IsOpenable(url)) {
        // The address is not echoed: it may carry line breaks into the log.
        Log::Error("Refused to open a web address: not a plain http(s) address.");
        return false;
    }
    Log::Info("Opening web address: " + std::string(url));
    std::lock_guard lock(mutex_);
    opened_.emplace_back(url);
    return true;
}

std::vector<std::string> HeadlessUrlOpener::Opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

}  // namespace engine
