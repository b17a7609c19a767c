/*
 * Turns the store config's JSON text into one checked page address. Shared() loads it through
 * LoadFile, which hands the file's text to Parse; a failure in either leaves the address empty,
 * which StoreReview takes as no page.
 */
#include "game/services/StoreConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/sdk/UrlOpener.h"

namespace game {

bool StoreConfig::Parse(const std::string& text, StoreConfig& out, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, so that is
    // tested before any lookup.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return false;
    }
    auto a = root.find("storePageAddress");
    if (a == root.end() || !a->is_string() ||
        !engine::UrlOpener::IsOpenable(a->get<std::string>())) {
        error = "/storePageAddress: expected an http(s) address";
        return false;
    }
    out.storePageAddress = a->get<std::string>();
    return true;
}

StoreConfig StoreConfig::LoadFile(const std::string& path) {
    std::string text;
    StoreConfig c;
    // Preset for a failed read, where && skips Parse.
    std::string error = "could not be read";
    if (engine::Resources::ReadFile(path, text) == engine::AssetFileStatus::Read &&
        Parse(text, c, error))
        return c;
    engine::Log::Error("Store config " + path + ": " + error + "; the store page cannot open.");
    return StoreConfig{};
}

const StoreConfig& StoreConfig::Shared() {
    // A failed load is kept too: no later call retries it.
    static const StoreConfig config = LoadFile(engine::Resources::Root() + "/config/store.json");
    return config;
}

}  // namespace game
