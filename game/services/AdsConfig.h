#pragma once
// The advertising unit ids (a test set, which is the simulated network's own
// sample ids, and the production set) and the rewarded-interstitial keyword,
// read from assets/config/ads.json.
#include <string>

#include "engine/sdk/AdTypes.h"

namespace game {

struct AdUnitIds {
    std::string banner, interstitial, rewarded, rewardedInterstitial, appOpen;
    const std::string& Of(engine::AdKind kind) const;
};

struct AdsConfig {
    AdUnitIds test;
    AdUnitIds production;
    std::string rewardedInterstitialKeyword;

    // Parses the file's text; false with a message naming the JSON path on bad content.
    static bool Parse(const std::string& text, AdsConfig& out, std::string& error);
    // Reads a file; on any failure logs the reason and returns the fallback.
    static AdsConfig LoadFile(const std::string& path);
    // The built-in sample ids for tests and no production ids, so a broken
    // file can never serve test ads as if they were real (loads fail, logged).
    static AdsConfig Fallback();
    // assets/config/ads.json, read once per process.
    static const AdsConfig& Shared();
};

}  // namespace game
