#pragma once
#include "engine/sdk/UrlOpener.h"

namespace engine {

// Opens the address in a new browser tab. Main thread (the page's only thread).
class WebUrlOpener : public UrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
};

}  // namespace engine
