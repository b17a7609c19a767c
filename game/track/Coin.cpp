/*
 * A unit's touch does the counting at once and leaves the rest to a tween: the pick-up feedback,
 * the sound and the coin's shrink-and-rise run after `TempCoin` has already gone up.
 */
#include "game/track/Coin.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/feedback/Feedback.h"
#include "game/session/GameManager.h"

namespace game {

void Coin::OnTriggerEnter(engine::Component& other) {
    if (!other.GetGameObject().CompareTag("Chibi")) return;
    ++GameManager::Instance()->TempCoin;
    feedback::CoinPicked(GetTransform().Position());
    SoundDirector::PlayCoin();
    engine::Transform& t = GetTransform();
    // The callback fires half a second later, when the coin may already be destroyed, so it goes
    // through a Ref and checks it.
    engine::Ref<engine::GameObject> self(&GetGameObject());
    engine::Sequence s = engine::tween::NewSequence();
    s.Append(engine::tween::LocalScale(t, 0.0f, kPickDuration).SetEase(engine::Ease::InBack))
        .Join(engine::tween::MoveY(t, t.Position().y + kRise, kPickDuration)
                  .SetEase(engine::Ease::OutCubic));
    s.SetTarget(&t).OnComplete([self] {
        if (engine::GameObject* go = self.Get()) go->SetActive(false);
    });
}

STAMPEDE_REGISTER_COMPONENT(Coin)

}  // namespace game
