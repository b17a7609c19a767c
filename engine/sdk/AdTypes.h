#pragma once
// Plain values the advertising service hands to the game.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// "banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen".
const char* AdKindName(AdKind kind);

struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "sim.ads";
    // The form that goes into log lines.
    std::string ToString() const;
};

// One ad request; a fresh one per load.
struct AdRequest {
    std::vector<std::string> keywords;
};

// What the network says about the ad it served.
struct ResponseInfo {
    std::string responseId;
    std::string adapter;
    std::string unitId;
    std::string ToString() const;
};

// Revenue reported for one impression, in millionths of the currency unit.
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// What a rewarded kind grants; the game ignores both values.
struct Reward {
    std::string type;
    double amount = 0;
};

enum class BannerPosition { Bottom, Top };

struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
};

}  // namespace engine
