#pragma once
// Opens a web address in the system's handler. Safe on any thread. Never goes
// through a shell: the desktop backend hands the address to SDL as data.
#include <string>
#include <string_view>

namespace engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False (and logged) when the address is refused or the system failed.
    virtual bool OpenUrl(std::string_view url) = 0;

    // http or https, no spaces or control characters: what a store page is.
    static bool IsOpenable(std::string_view url);
};

}  // namespace engine
