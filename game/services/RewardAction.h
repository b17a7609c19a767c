#pragma once
// Rewarded-ad offers whose reward reaches its owner only while it lives. The
// ads manager outlives scene loads, so a reward earned for an object of the
// previous scene must find it gone and do nothing.
#include <utility>

#include "engine/core/Object.h"
#include "game/services/AdsBridge.h"

namespace game {

// Registers `reward(owner)` as the one pending reward action, then plays a ready ad.
template <class T, class F>
void OfferRewardTo(T& owner, F reward) {
    engine::Ref<T> ref(&owner);
    ads::OfferRewardedAd([ref, reward = std::move(reward)]() mutable {
        if (T* live = ref.Get()) reward(*live);
    });
}

}  // namespace game
