#include "game/session/GameManager.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Renderers.h"
#include "engine/sdk/SdkServices.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventSystem.h"
#include "game/audio/SoundDirector.h"
#include "game/camera/CameraController.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/core/YieldInstructionCache.h"
#include "game/formations/ChibiTweener.h"
#include "game/session/SavedProgress.h"
#include "game/session/StageEndSave.h"
#include "game/session/UpgradePrices.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(GameManager)

GameManager::GameManager()
    : TeamSizeUpgradeCost(UpgradePrices::TeamSize()), incomeUpgradeCost(UpgradePrices::Income()) {}

// `app` and `analytics_` are not visited: both hold state made while the game runs.
void GameManager::Fields(engine::FieldVisitor& v) {
    v.Field("canvas", canvas);
    v.Field("cameraController", cameraController);
    v.Field("chibiTweener", chibiTweener);
    v.Field("mainMenu", mainMenu);
    v.Field("Road", Road);
    v.Field("skyBoxes", skyBoxes);
    v.Field("cardTable", cardTable);
    v.Field("reviewPanel", reviewPanel);
    v.Field("Coin", Coin);
    v.Field("TempCoin", TempCoin);
    v.Field("IncomeUpgradeCount", IncomeUpgradeCount);
    v.Field("Stage", Stage);
    v.Field("WallCount", WallCount);
    v.Field("Speed", Speed);
    v.Field("State", State);
    v.Field("Finish", Finish);
    v.Field("isConnected", isConnected);
    v.Field("TeamSizeUpgradeCost", TeamSizeUpgradeCost);
    v.Field("incomeUpgradeCost", incomeUpgradeCost);
}

void GameManager::Awake() {
    Stage = SavedProgress::Stage();
    IncomeUpgradeCount = SavedProgress::IncomeLevel(static_cast<int>(incomeUpgradeCost.size()));
    Coin = SavedProgress::Coin();
    // A new attempt: nothing of an earlier grading is still to be saved.
    StageEndSave::Forget();
    engine::Time::SetTargetFrameRate(60);
    SoundDirector::Begin();
    StartAnalytics();
}

void GameManager::StartAnalytics() {
    std::shared_ptr<engine::AnalyticsSdk> sdk = engine::SdkServices::Current().analytics;
    if (!sdk) {
        // The success flag stays false on this path, so Update never asks for an app.
        engine::Log::Info("Analytics not initialised: no analytics service");
        return;
    }
    // Runs on a worker thread: it touches only the shared result and the log.
    sdk->CheckAndFixDependencies([result = analytics_](engine::DependencyStatus status) {
        if (status == engine::DependencyStatus::Available) {
            result->succeeded.store(true);
            engine::Log::Info("Analytics initialised");
        } else {
            engine::Log::Error("Analytics dependency check failed with status " +
                               std::to_string(static_cast<int>(status)));
            engine::Log::Info("Analytics not initialised");
        }
    });
}

void GameManager::Start() {
    ShowReviewInvitation();
    ChooseSkybox();
    if (cardTable)
        cardTable->LoadData();
    else
        engine::Log::Error("GameManager: no cardTable is set in the scene");
}

void GameManager::ShowReviewInvitation() {
    if (Stage != 3 && Stage != 7) return;
    if (PlayerPrefs::GetBool(KeyStore::IsReviewKey, false)) return;
    const std::string key = KeyStore::StageReviewKey(Stage);
    if (PlayerPrefs::GetBool(key, false)) return;
    // Recording the invitation without showing it would lose it for good.
    engine::GameObject* panel = reviewPanel.Get();
    if (!panel) {
        engine::Log::Error(
            "GameManager: no reviewPanel is set in the scene; the review "
            "invitation of stage " +
            std::to_string(Stage) + " is not shown");
        return;
    }
    panel->SetActive(true);
    // The key spends the stage's one chance: only a panel the player can see may take it.
    if (!engine::EventSystem::Shows(*panel)) {
        panel->SetActive(false);
        engine::Log::Error(
            "GameManager: the reviewPanel shows nothing; the review invitation "
            "of stage " +
            std::to_string(Stage) + " is not shown");
        return;
    }
    PlayerPrefs::SetBool(key, true);
}

// Each bound belongs to the higher entry: 0.8f gives 1 and 0.9f gives 2. Evenly spread draws
// therefore share out as 80, 10 and 10 percent.
int GameManager::SkyboxIndexForDraw(float r) {
    if (r < 0.8f) return 0;
    if (r < 0.9f) return 1;
    return 2;
}

int GameManager::GetRandomIndexBasedOnProbability() const {
    return SkyboxIndexForDraw(engine::Random::Value());
}

void GameManager::ChooseSkybox() {
    // Has to come before `size() - 1`, which would wrap to a huge unsigned number on an empty
    // list. With two entries, a draw of 0.95 gives min(2, 1) = 1.
    if (skyBoxes.empty()) return;
    // A scene with fewer than three entries uses its last one for the rarer draws.
    size_t index = std::min<size_t>(static_cast<size_t>(GetRandomIndexBasedOnProbability()),
                                    skyBoxes.size() - 1);
    // An unset entry leaves the current skybox in place.
    if (skyBoxes[index]) engine::RenderSettings::skybox = skyBoxes[index];
}

void GameManager::Update() {
    // The handle is taken here, on the main thread, so `app` is never written
    // by the worker while the game may read it.
    if (!app && analytics_->succeeded.load())
        if (auto sdk = engine::SdkServices::Current().analytics) app = sdk->DefaultInstance();
    // Going offline only holds the road still. State and Speed are kept, so the run carries on
    // when the connection returns.
    if (!State || !isConnected) return;
    engine::Transform* road = Road.Get();
    if (!road) return;
    // Along the road's own forward axis, so a turned road still slides along itself.
    engine::Vector3 step(0, 0, engine::Time::DeltaTime() * -Speed);
    // At speed 8 and a frame of 0.02 s the step is 0.16 units back along the local z axis. Scaling
    // by the frame time keeps the pace independent of the frame rate.
    road->SetPosition(road->Position() + road->TransformDirection(step));
}

void GameManager::GameStart() {
    State = true;
    if (ChibiTweener* tweener = chibiTweener.Get()) tweener->StartRunningAnimation();
    if (engine::GameObject* menu = mainMenu.Get()) menu->SetActive(false);
    Speed = kRunSpeed;
}

void GameManager::OpenCanvas() {
    if (engine::GameObject* c = canvas.Get()) c->SetActive(true);
}

void GameManager::FinishView() {
    Speed = kFinishSpeed;
    if (CameraController* camera = cameraController.Get()) camera->SetFinishView();
}

void GameManager::ReStart() {
    // Tweens can hold plain pointers into the scene, as the selector's border pulse does, so they
    // end before the scene is replaced.
    engine::TweenManager::Default().KillAll();
    // No collector to run here: objects are freed as their scene unloads.
    StartRoutine(RestartRoutine());
}

engine::Routine GameManager::RestartRoutine() {
    // Lets the caller of ReStart and the rest of this frame finish before the load is requested.
    co_await YieldInstructionCache::WaitForEndOfFrame;
    engine::Runtime::Current().Scenes().LoadScene(kGameScene);
}

void GameManager::UpgradeIncome() {
    ++IncomeUpgradeCount;
    PlayerPrefs::SetInt(KeyStore::IncomeUpgradeKey, IncomeUpgradeCount);
}

void GameManager::GetCoin() {
    Coin = SavedProgress::AddCoins(Coin, TempCoin);
    PlayerPrefs::SetInt(KeyStore::CoinKey, Coin);
}

// Zero without a table, which Collection turns into zero pages and hidden rows.
int GameManager::GetCardDataCount() const {
    return cardTable ? static_cast<int>(cardTable->CardList().size()) : 0;
}

// With 5 cards, index -1 gives card 0 and index 7 gives card 4. A caller that must notice a
// missing card has to compare with GetCardDataCount first, as Collection::UpdateUI does.
CardData& GameManager::GetCardData(int _index) {
    if (!cardTable || cardTable->CardList().empty()) {
        // Loaded tables are never empty; this only guards a scene without one.
        static CardData empty{std::vector<Card>(kCardGradeCount)};
        engine::Log::Error("GameManager: no card table; GetCardData returns an empty card");
        // Handed out by reference, so the object is static and shared by all calls that end here.
        return empty;
    }
    auto list = cardTable->CardList();
    int last = static_cast<int>(list.size()) - 1;
    return list[static_cast<size_t>(std::clamp(_index, 0, last))];
}

}  // namespace game
