#pragma once
// Opens web addresses with the desktop's handler through SDL, as data (never a shell).
#include "engine/sdk/UrlOpener.h"

namespace engine {

class SdlUrlOpener : public UrlOpener {
public:
    bool OpenUrl(std::string_view url) override;
};

}  // namespace engine
