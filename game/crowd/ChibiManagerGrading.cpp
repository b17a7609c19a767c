// The stage-end card grading of ChibiManager: the units that reach the ramp
// are spent grade by grade on the stage's card, then the card flies and the
// stage-end panel opens. Also the change of the character the crowd shows.
#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/feedback/Feedback.h"
#include "game/session/GameManager.h"
#include "game/session/StageEndSave.h"

namespace game {

namespace {

std::shared_ptr<engine::Sprite> GradeSprite(const CardData& data, int grade) {
    if (grade < 0 || grade >= static_cast<int>(data.Grades.size())) return nullptr;
    return data.Grades[static_cast<size_t>(grade)].Sprite;
}

// A grade counts as collected under its sprite's name, saved with the stage end.
void Collect(const CardData& data, int grade) {
    if (auto sprite = GradeSprite(data, grade)) StageEndSave::CollectCard(sprite->AssetName());
}

engine::SpriteRenderer* CardRenderer(engine::Transform* card) {
    return card ? card->GetGameObject().GetComponentInChildren<engine::SpriteRenderer>(true)
                : nullptr;
}

}  // namespace

int ChibiManager::GradePrice(int grade) {
    return grade == 2 ? 250 : (grade + 1) * 20;
}

void ChibiManager::StartCardGrading() {
    GameManager* gm = GameManager::Instance();
    CardData& data = gm->GetCardData(gm->Stage - 1);
    if (engine::Slider* slider = gradeSlider.Get()) {
        slider->SetValue(0);
        slider->GetGameObject().SetActive(true);
    }
    if (engine::Transform* c = card.Get()) c->GetGameObject().SetActive(true);
    SoundDirector::PlayCardGrade(0);
    AnimateGradeUp(data, 0);
}

void ChibiManager::AnimateGradeUp(CardData& cardData, int grade) {
    Collect(cardData, grade);
    const int price = GradePrice(grade);
    const float fill = static_cast<float>(ChibiCount.Value()) / static_cast<float>(price);
    const float duration = 1.0f + 0.3f * static_cast<float>(grade);
    CardData* data = &cardData;
    auto done = [this, data, grade, fill, price] {
        CompleteGradeAttempt(*data, grade, fill, price);
    };
    if (engine::Slider* slider = gradeSlider.Get()) {
        engine::tween::SliderValue(*slider, std::min(fill, 1.0f), duration)
            .SetEase(engine::Ease::Linear)
            .OnComplete(done);
    } else {
        engine::tween::DelayedCall(duration, done).SetTarget(this);
    }
}

void ChibiManager::CompleteGradeAttempt(CardData& cardData, int grade, float fill, int price) {
    if (fill < 1.0f) {
        if (grade < 2) {
            GameManager::Instance()->State = false;
            HideFirstChild();
            OnStageNotCleared.Raise();
        } else {
            // The scale tween is only a pause before the offer.
            engine::tween::LocalScale(GetTransform(), 1.0f, 0.5f)
                .OnComplete([self = engine::Ref<ChibiManager>(this)] {
                    if (ChibiManager* live = self.Get()) live->OnGradeOffer.Raise();
                });
        }
        return;
    }
    if (engine::ParticleSystem* fx = upgrade.Get()) fx->Play();
    if (engine::Transform* c = card.Get()) feedback::GradeUp(c->Position());
    ++grade;
    SoundDirector::PlayCardGrade(grade);
    const int left = ChibiCount.Value() - price;
    if (left <= 0) {
        // The grading goes on to the card flight, which clears the stage. The
        // zero-count handler would first open the panel of a stage not
        // cleared, whose continue button could then reload it unadvanced.
        ChibiCount.Unsubscribe(Callback::Bind<&ChibiManager::CountUpdate>(this));
        if (engine::TextMesh* label = CounterTxt.Get()) label->text = std::to_string(left);
    }
    ChibiCount = left;
    if (engine::Text* t = gradeTxt.Get()) t->text = std::to_string(grade + 1);
    if (engine::Slider* slider = gradeSlider.Get()) slider->SetValue(0);
    if (engine::SpriteRenderer* sr = CardRenderer(card.Get()))
        sr->sprite = GradeSprite(cardData, grade);
    if (grade < 3 && ChibiCount.Value() > 0) {
        AnimateGradeUp(cardData, grade);
        return;
    }
    if (engine::Slider* slider = gradeSlider.Get()) slider->GetGameObject().SetActive(false);
    Collect(cardData, grade);
    NextChibiAnimation();
}

void ChibiManager::NextChibiAnimation() {
    // Later count changes no longer end the run.
    ChibiCount.Unsubscribe(Callback::Bind<&ChibiManager::CountUpdate>(this));
    // Set once and never cleared: the flight runs once per stage.
    if (!(nextChibiSequence == engine::Sequence())) return;
    OnCardFlightStarts.Raise();
    GameManager::Instance()->State = false;
    engine::Transform* c = card.Get();
    if (!c) {
        engine::Log::Error("ChibiManager: no card in the scene; the stage ends without its flight");
        nextChibiSequence = engine::tween::NewSequence();
        OnStageCleared.Raise(nullptr);
        return;
    }
    const engine::Vector3 p = c->Position();
    engine::Sequence s = engine::tween::NewSequence();
    nextChibiSequence = s;
    s.Append(engine::tween::LocalScale(*c, {1.2f, 0.8f, 1.0f}, 0.3f));
    s.Append(engine::tween::LocalScale(*c, {1.0f, 1.0f, 1.0f}, 0.3f));
    s.Join(engine::tween::Move(*c, p + engine::Vector3(0, 3, 0), 0.5f));
    s.AppendCallback([this] {
        if (engine::ParticleSystem* fx = landing.Get()) fx->Play();
        if (engine::Transform* flying = card.Get()) feedback::StageClear(flying->Position());
    });
    s.Append(engine::tween::Move(*c, p + engine::Vector3(0, 0, -5), 0.5f)
                 .SetEase(engine::Ease::OutBounce));
    s.OnComplete([c, self = engine::Ref<ChibiManager>(this)] {
        engine::SpriteRenderer* sr = CardRenderer(c);
        if (ChibiManager* live = self.Get()) live->OnStageCleared.Raise(sr ? sr->sprite : nullptr);
    });
    s.SetTarget(c);
}

void ChibiManager::ChangeRunner(std::shared_ptr<engine::Sprite> chibiSprite, bool withAnimation) {
    if (engine::Transform* parent = chibiParent.Get()) {
        for (engine::Transform* unit : parent->Children())
            if (auto* sr =
                    unit->GetGameObject().GetComponentInChildren<engine::SpriteRenderer>(true))
                sr->sprite = chibiSprite;
    }
    // Units made from now on show the new character too.
    if (engine::GameObject* prefab = chibiPrefab.Get())
        if (auto* sr = prefab->GetComponentInChildren<engine::SpriteRenderer>(true))
            sr->sprite = chibiSprite;
    if (withAnimation) ChangeRunnerAnimation();
}

void ChibiManager::ChangeRunnerAnimation() {
    engine::Transform* parent = chibiParent.Get();
    if (!parent) return;
    // Its kill action puts the scale back to where that punch started.
    chibiPunchScale.Kill();
    engine::Sequence s = engine::tween::NewSequence();
    chibiPunchScale = s;
    const engine::Vector3 s0 = parent->LocalScale();
    engine::tween::Pause(parent);
    s.Append(engine::tween::PunchScale(*parent, {0.075f, 0.075f, 0.075f}, 0.4f, 10, 1.0f)
                 .SetEase(engine::Ease::OutBounce));
    // The kill may come from the crowd's own destruction: hold it weakly.
    engine::Ref<engine::Transform> ref(parent);
    s.OnComplete([ref] {
        if (engine::Transform* p = ref.Get()) engine::tween::Play(p);
    });
    s.OnKill([ref, s0] {
        if (engine::Transform* p = ref.Get()) p->SetLocalScale(s0);
    });
}

}  // namespace game
