/*
 * Turns the ads JSON into an AdsConfig that the ads manager reads its unit ids from. Shared loads
 * the file once through LoadFile, which hands the text to Parse, and Parse has ReadSet check each
 * of the two id sets. An unreadable file or the first bad entry ends in a logged error and
 * Fallback, so callers get a usable object and never a half-read one.
 */
#include "game/services/AdsConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace game {

const std::string& AdUnitIds::Of(engine::AdKind kind) const {
    switch (kind) {
        case engine::AdKind::Banner:
            return banner;
        case engine::AdKind::Interstitial:
            return interstitial;
        case engine::AdKind::Rewarded:
            return rewarded;
        case engine::AdKind::RewardedInterstitial:
            return rewardedInterstitial;
        case engine::AdKind::AppOpen:
            return appOpen;
    }
    // Reached only by a value outside the cases above; it gets the banner id.
    return banner;
}

namespace {

// Stops at the first bad entry and may leave out partly filled, which is why Parse passes it a
// local object. A missing banner id in the test set gives "/test/banner: expected a non-empty
// string".
bool ReadSet(const nlohmann::json& root, const char* name, AdUnitIds& out, std::string& error) {
    auto set = root.find(name);
    if (set == root.end() || !set->is_object()) {
        error = std::string("/") + name + ": expected an object of unit ids";
        return false;
    }
    struct Slot {
        const char* key;
        std::string* field;
    };
    const Slot slots[] = {{"banner", &out.banner},
                          {"interstitial", &out.interstitial},
                          {"rewarded", &out.rewarded},
                          {"rewardedInterstitial", &out.rewardedInterstitial},
                          {"appOpen", &out.appOpen}};
    for (const Slot& s : slots) {
        auto v = set->find(s.key);
        if (v == set->end() || !v->is_string() || v->get<std::string>().empty()) {
            error = std::string("/") + name + "/" + s.key + ": expected a non-empty string";
            return false;
        }
        *s.field = v->get<std::string>();
    }
    return true;
}

}  // namespace

bool AdsConfig::Parse(const std::string& text, AdsConfig& out, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, tested next.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return false;
    }
    AdsConfig c;
    if (!ReadSet(root, "test", c.test, error) || !ReadSet(root, "production", c.production, error))
        return false;
    // The keyword is optional: a missing key leaves it empty, but a key of another type rejects
    // the whole file.
    if (auto k = root.find("rewardedInterstitialKeyword"); k != root.end()) {
        if (!k->is_string()) {
            error = "/rewardedInterstitialKeyword: expected a string";
            return false;
        }
        c.rewardedInterstitialKeyword = k->get<std::string>();
    }
    // Assigned only after every check has passed, so a failed parse leaves the caller's object as
    // it was.
    out = std::move(c);
    return true;
}

AdsConfig AdsConfig::Fallback() {
    AdsConfig c;
    c.test = {"sim-sample/banner", "sim-sample/interstitial", "sim-sample/rewarded",
              "sim-sample/rewarded-interstitial", "sim-sample/app-open"};
    return c;
}

AdsConfig AdsConfig::LoadFile(const std::string& path) {
    std::string text;
    if (engine::Resources::ReadFile(path, text) != engine::AssetFileStatus::Read) {
        engine::Log::Error("Ads config " + path +
                           " could not be read; no production ad unit ids are set.");
        return Fallback();
    }
    AdsConfig c;
    std::string error;
    if (!Parse(text, c, error)) {
        engine::Log::Error("Ads config " + path + ": " + error +
                           "; no production ad unit ids are set.");
        return Fallback();
    }
    return c;
}

const AdsConfig& AdsConfig::Shared() {
    // A function-local static: the first call reads the file, and later edits to it have no effect
    // until the process restarts.
    static const AdsConfig config = LoadFile(engine::Resources::Root() + "/config/ads.json");
    return config;
}

}  // namespace game
