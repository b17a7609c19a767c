#pragma once
// Files the page hands to the player as downloads, and the page address's
// query parameters (debug switches such as ?profile=1).
#include <functional>
#include <optional>
#include <string>

namespace engine {

// The value of `name` in the page address's query (?name=value), or nothing.
std::optional<std::string> WebUrlParameter(const std::string& name);

// Saves `content` through the browser's download as `fileName`.
void OfferWebDownload(const std::string& fileName, const std::string& mimeType,
                      const std::string& content);

// A small link in the page's top left corner; a tap or click on it runs
// `onClick` (which may offer a download: the tap allows it).
void ShowWebLink(const std::string& id, const std::string& label, std::function<void()> onClick);

}  // namespace engine
