#pragma once
// The state of the current stage and run: stage number, coins, income level,
// run flags and road speed. Moves the road towards the crowd while the run is
// on and the device is online, starts the run, switches to the finish view and
// restarts the stage by reloading "Game". Every other part reaches it through
// GameManager::Instance() and shares state through its public fields.
#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/sdk/AnalyticsSdk.h"
#include "game/camera/CameraController.h"
#include "game/collection/CardData.h"
#include "game/collection/CardTable.h"
#include "game/core/Singleton.h"
#include "game/formations/ChibiTweener.h"

namespace game {

class GameManager : public Singleton<GameManager> {
public:
    STAMPEDE_COMPONENT(GameManager)

    GameManager();

    // The analytics app, once the dependency check has succeeded; nothing reads it.
    std::shared_ptr<engine::AnalyticsApp> app;

    // Scene references (set in the scene file, never written by code).
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<CameraController> cameraController;
    engine::Ref<ChibiTweener> chibiTweener;  // the crowd model's running animation
    engine::Ref<engine::GameObject> mainMenu;
    engine::Ref<engine::Transform> Road;
    std::vector<std::shared_ptr<engine::Material>> skyBoxes;
    std::shared_ptr<CardTable> cardTable;
    engine::Ref<engine::GameObject> reviewPanel;

    // Session values.
    int Coin = 0;
    int TempCoin = 0;  // picked up in this run; banked by GetCoin
    int IncomeUpgradeCount = 0;
    int Stage = 1;
    int WallCount = 0;
    float Speed = 0;
    bool State = false;
    bool Finish = false;
    bool isConnected = false;  // written every frame by InternetConnectionChecker

    std::vector<int> TeamSizeUpgradeCost;
    std::vector<int> incomeUpgradeCost;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void GameStart();
    void OpenCanvas();
    void FinishView();
    // Kills every tween, then reloads "Game" at the end of this frame.
    void ReStart();
    void UpgradeIncome();
    void GetCoin();
    int GetCardDataCount() const;
    // The entry at the index clamped into the table.
    CardData& GetCardData(int _index);

    int GetRandomIndexBasedOnProbability() const;
    // The skybox rule for a draw r in [0, 1]: below 0.8 entry 0, below 0.9 entry 1, else 2.
    static int SkyboxIndexForDraw(float r);

    static constexpr float kRunSpeed = 8.0f;
    static constexpr float kFinishSpeed = 15.0f;
    static constexpr const char* kGameScene = "Game";

private:
    // What the analytics check's worker thread hands back. Shared, so a
    // check that completes after this component is gone writes nowhere unsafe.
    struct AnalyticsResult {
        std::atomic<bool> succeeded{false};
    };

    void StartAnalytics();
    void ShowReviewInvitation();
    void ChooseSkybox();
    engine::Routine RestartRoutine();

    std::shared_ptr<AnalyticsResult> analytics_ = std::make_shared<AnalyticsResult>();
};

}  // namespace game
