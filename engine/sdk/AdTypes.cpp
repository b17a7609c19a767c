/*
 * Spells ad kinds, errors and response details as text.
 */
#include "engine/sdk/AdTypes.h"

namespace engine {

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::RewardedInterstitial:
            return "rewardedInterstitial";
        case AdKind::AppOpen:
            return "appOpen";
    }
    // Reached only by a number cast to the enum; with no default label, a compiler can warn when a
    // new kind lacks its case.
    return "unknown";
}

std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}

std::string ResponseInfo::ToString() const {
    return "{ ResponseId: " + responseId + ", Adapter: " + adapter + ", AdUnit: " + unitId + " }";
}

}  // namespace engine
