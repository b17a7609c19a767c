/*
 * Decides by prefix and byte values whether an address may be opened; the prefix match is
 * case-sensitive.
 */
#include "engine/sdk/UrlOpener.h"

namespace engine {

bool UrlOpener::IsOpenable(std::string_view url) {
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    if (!web) return false;
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would otherwise compare as negative and be
        // refused.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

}  // namespace engine
