// The session manager: start-up reads, the review invitation, the road motion,
// the card lookup, coins and income, the skybox draw and the restart.
#include <gtest/gtest.h>

#include <cmath>

#include "SessionFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Renderers.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/KeyStore.h"
#include "game/session/GameManager.h"
#include "game/session/UpgradePrices.h"
#include "tests/core/TestScenes.h"

using game::GameManager;

namespace {

// The step handed to every rt.Frame call. Expected distances are computed from
// engine::Time::DeltaTime() instead, the step the engine reports for the frame.
constexpr float kDt = 1.0f / 60;

// Builds three entries of four grades each, enough to tell the first, middle and last entry apart
// in the lookup test. A function that returns a value cannot use ASSERT_TRUE, so a parse failure
// is recorded with its error text and the null pointer is still returned.
std::shared_ptr<game::CardTable> ThreeStageCards() {
    std::string error;
    auto json = nlohmann::json::parse(R"({"cardList": [
        {"Grades": [{"Sprite": {"asset": "g1a"}}, {"Sprite": {"asset": "g1b"}},
                    {"Sprite": {"asset": "g1c"}}, {"Sprite": {"asset": "g1d"}}]},
        {"Grades": [{"Sprite": {"asset": "g2a"}}, {"Sprite": {"asset": "g2b"}},
                    {"Sprite": {"asset": "g2c"}}, {"Sprite": {"asset": "g2d"}}]},
        {"Grades": [{"Sprite": {"asset": "g3a"}}, {"Sprite": {"asset": "g3b"}},
                    {"Sprite": {"asset": "g3c"}}, {"Sprite": {"asset": "g3d"}}]}]})");
    auto t = game::CardTable::FromJson(json, "cards.json", "GameManagerTestCards", nullptr, error);
    EXPECT_TRUE(t) << error;
    return t;
}

// A session manager with its scene objects, built the way a scene file would:
// references set before anything wakes.
class Session : public session_test::SessionFixture {
protected:
    // The invitation on its own canvas; without contents it has nothing to show.
    static engine::GameObject* MakePanel(bool withContents) {
        engine::GameObject* root = engine::GameObject::Create("ReviewCanvas");
        root->AddComponent<engine::Canvas>();
        auto* rect = root->AddComponent<engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        engine::GameObject* invitation = engine::GameObject::Create("ReviewPanel");
        invitation->GetTransform().SetParent(&root->GetTransform(), false);
        auto* r = invitation->AddComponent<engine::RectTransform>();
        // These anchors span 0.8 of the root's width and 0.4 of its height, so the panel has a
        // real area and only the missing Image can make it count as empty.
        r->anchorMin = {0.1f, 0.3f};
        r->anchorMax = {0.9f, 0.7f};
        if (withContents) invitation->AddComponent<engine::Image>();
        // Hidden from the start, so an active panel after a frame means that the manager opened
        // it.
        invitation->SetActive(false);
        return invitation;
    }

    // Saved values must be in the store before this call, because the manager reads them when it
    // is created. No frame is run here, so a test can still swap the panel or the skyboxes before
    // start-up uses them. A second call overwrites the fixture's pointers, so destroy the earlier
    // objects first.
    GameManager* Make() {
        rt.BeginBatch();
        road = engine::GameObject::Create("Road");
        menu = engine::GameObject::Create("MainMenu");
        panel = MakePanel(true);
        gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->Road = &road->GetTransform();
        gm->mainMenu = menu;
        gm->reviewPanel = panel;
        gm->cardTable = cards;
        rt.EndBatch();
        return gm;
    }
    std::shared_ptr<game::CardTable> cards = ThreeStageCards();
    engine::GameObject* road = nullptr;
    engine::GameObject* menu = nullptr;
    engine::GameObject* panel = nullptr;
    GameManager* gm = nullptr;
};

TEST_F(Session, FirstLaunchStartsAtStageOneWithNothingSaved) {
    Make();
    EXPECT_EQ(gm->Stage, 1);
    EXPECT_EQ(gm->Coin, 0);
    EXPECT_EQ(gm->IncomeUpgradeCount, 0);
    EXPECT_EQ(gm->Speed, 0);
    EXPECT_FALSE(gm->State || gm->Finish || gm->isConnected);
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    ASSERT_EQ(gm->TeamSizeUpgradeCost.size(), 27u);
    ASSERT_EQ(gm->incomeUpgradeCost.size(), 27u);
    EXPECT_EQ(gm->TeamSizeUpgradeCost[0], 3);
    EXPECT_EQ(gm->incomeUpgradeCost[6], 390);
    EXPECT_EQ(gm->TeamSizeUpgradeCost[26], 20780);
    // The two price lists are compared only from index 7 on, where they must agree. The last valid
    // index is 26, so 27 and -1 both give no price below.
    for (size_t i = 7; i < 27; ++i) EXPECT_EQ(gm->TeamSizeUpgradeCost[i], gm->incomeUpgradeCost[i]);
    EXPECT_EQ(game::UpgradePrices::PriceAt(gm->incomeUpgradeCost, 27), std::nullopt);
    EXPECT_EQ(game::UpgradePrices::PriceAt(gm->incomeUpgradeCost, -1), std::nullopt);
    EXPECT_EQ(game::UpgradePrices::PriceAt(gm->TeamSizeUpgradeCost, 1), 10);
    // Start-up work happens in this first frame, so the store is checked only after it.
    rt.Frame(kDt);
    EXPECT_TRUE(store.Entries().empty());  // stage 1: nothing is written at start
}

TEST_F(Session, SavedValuesAreReadAtCreation) {
    store.SetInt(KeyStore::StageKey, 5);
    store.SetInt(KeyStore::CoinKey, 120);
    store.SetInt(KeyStore::IncomeUpgradeKey, 3);
    Make();
    EXPECT_EQ(gm->Stage, 5);
    EXPECT_EQ(gm->Coin, 120);
    EXPECT_EQ(gm->IncomeUpgradeCount, 3);
}

TEST_F(Session, ReviewInvitationOnStagesThreeAndSevenOnly) {
    struct Case {
        int stage;
        const char* preset;  // a key saved as bool beforehand, or null
        bool presetValue;
        bool shown;
    };
    // A true "isReview" blocks both stages, while a true "3isReview" blocks stage 3 but not stage
    // 7. A key saved as false counts as not yet shown, so {3, "3isReview", false} still opens the
    // panel.
    const Case cases[] = {
        {3, nullptr, false, true},    {7, nullptr, false, true},     {1, nullptr, false, false},
        {4, nullptr, false, false},   {8, nullptr, false, false},    {3, "isReview", true, false},
        {7, "isReview", true, false}, {3, "isReview", false, true},  {3, "3isReview", true, false},
        {7, "3isReview", true, true}, {3, "3isReview", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) +
                     (c.preset ? std::string(" with ") + c.preset : ""));
        // Each case gets an empty store of its own, so a key written by one row cannot block the
        // next. It dies at the end of the iteration, which is why the fixture's store is put back
        // after the loop.
        engine::MemoryStore save;
        game::PlayerPrefs::SetStore(&save);
        save.SetInt(KeyStore::StageKey, c.stage);
        if (c.preset) save.SetBool(c.preset, c.presetValue);
        Make();
        rt.Frame(kDt);
        EXPECT_EQ(panel->ActiveSelf(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(save.GetBool(KeyStore::StageReviewKey(c.stage)));
        } else if (!c.preset) {
            // Checked only without a preset, since the preset may be this very key.
            EXPECT_FALSE(save.HasKey(KeyStore::StageReviewKey(c.stage)));
        }
        // The panel is a child of its canvas, so the root is what has to go. The frame that
        // follows completes the destruction before Make builds the next set.
        for (auto* go :
             {road, menu, &panel->GetTransform().Root().GetGameObject(), &gm->GetGameObject()})
            engine::Destroy(go);
        rt.Frame(kDt);
    }
    game::PlayerPrefs::SetStore(&store);
}

TEST_F(Session, ReviewInvitationShowsOncePerStageAcrossReloads) {
    store.SetInt(KeyStore::StageKey, 3);
    Make();
    rt.Frame(kDt);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(store.GetBool("3isReview"), true);
    // Only the scene objects go; the store keeps "3isReview", and that alone must stop the second
    // manager from inviting again.
    for (auto* go :
         {road, menu, &panel->GetTransform().Root().GetGameObject(), &gm->GetGameObject()})
        engine::Destroy(go);
    rt.Frame(kDt);
    Make();  // the next attempt at the same stage
    rt.Frame(kDt);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(Session, APanelThatShowsNothingDoesNotSpendTheStagesInvitation) {
    store.SetInt(KeyStore::StageKey, 3);
    Make();
    // Replaces the filled panel before the first frame, when the manager decides on the
    // invitation. As no key is written, stage 3 could still invite later.
    gm->reviewPanel = MakePanel(false);
    rt.Frame(kDt);
    EXPECT_FALSE(store.HasKey("3isReview"));
    EXPECT_FALSE(gm->reviewPanel->ActiveSelf());
    EXPECT_EQ(log.Count("GameManager: the reviewPanel shows nothing; the review invitation "
                        "of stage 3 is not shown"),
              1);
}

TEST_F(Session, WithoutAPanelTheInvitationIsNotRecordedAsShown) {
    store.SetInt(KeyStore::StageKey, 7);
    Make();
    gm->reviewPanel = nullptr;
    rt.Frame(kDt);
    EXPECT_FALSE(store.HasKey("7isReview"));
    EXPECT_EQ(log.Count("GameManager: no reviewPanel is set in the scene; the review invitation "
                        "of stage 7 is not shown"),
              1);
}

// One row per frame: what the flags are, and how far the road should move.
TEST_F(Session, RoadMovesOnlyWhileRunningAndOnline) {
    Make();
    // Lets start-up finish first, so that it cannot disturb the flags set by hand below. Make adds
    // no connectivity checker, so isConnected keeps the value each row gives it.
    rt.Frame(kDt);
    struct Step {
        bool state, connected;
        float speed;
        bool moves;
    };
    const Step steps[] = {
        {false, true, 8, false},                           // menu: speed alone does not move it
        {true, true, 8, true},   {true, false, 8, false},  // offline: still
        {true, true, 8, true},                             // back online at the same speed
        {true, true, 3, true},   {false, false, 15, false},
    };
    for (const Step& s : steps) {
        gm->State = s.state;
        gm->isConnected = s.connected;
        gm->Speed = s.speed;
        // The rows share one road, so each measures its own frame's travel rather than the total.
        // At a step of 1/60, speed 8 gives about -0.133 and speed 3 gives -0.05.
        float before = road->GetTransform().Position().z;
        rt.Frame(kDt);
        float moved = road->GetTransform().Position().z - before;
        EXPECT_NEAR(moved, s.moves ? -s.speed * engine::Time::DeltaTime() : 0.0f, 1e-5f)
            << "state " << s.state << " connected " << s.connected << " speed " << s.speed;
        EXPECT_EQ(road->GetTransform().Position().x, 0.0f);
    }
}

TEST_F(Session, ATurnedRoadSlidesAlongItsOwnAxis) {
    Make();
    road->GetTransform().SetLocalEulerAngles({0, 90, 0});  // its forward is world +x
    rt.Frame(kDt);
    gm->GameStart();
    // GameStart supplies the running state and speed 8; the connection has to be set separately or
    // the road would stay still.
    gm->isConnected = true;
    rt.Frame(kDt);
    engine::Vector3 p = road->GetTransform().Position();
    EXPECT_NEAR(p.x, -8 * engine::Time::DeltaTime(), 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
}

TEST_F(Session, GameStartRunsAtEightAndHidesTheMenuFinishViewAtFifteen) {
    Make();
    rt.Frame(kDt);
    gm->GameStart();
    EXPECT_TRUE(gm->State);
    EXPECT_EQ(gm->Speed, 8);
    EXPECT_FALSE(menu->ActiveSelf());
    gm->FinishView();
    EXPECT_EQ(gm->Speed, 15);
}

TEST_F(Session, CardLookupIsClampedIntoTheTable) {
    Make();
    auto list = cards->CardList();
    EXPECT_EQ(gm->GetCardDataCount(), 3);
    struct Case {
        int index;
        int entry;
    };
    // Addresses are compared, so the lookup must return the table's own entry and not a copy.
    // Index 3 falls back to entry 2, and -100 to entry 0.
    for (Case c : {Case{-1, 0}, Case{-100, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2},
                   Case{1000000, 2}})
        EXPECT_EQ(&gm->GetCardData(c.index), &list[static_cast<size_t>(c.entry)]) << c.index;
}

TEST_F(Session, CoinsAndIncomeAreSavedAtOnce) {
    store.SetInt(KeyStore::CoinKey, 10);
    store.SetInt(KeyStore::IncomeUpgradeKey, 26);
    Make();
    gm->TempCoin = 7;
    gm->GetCoin();
    // Banking adds TempCoin without clearing it: 10 + 7 + 7 = 24.
    gm->GetCoin();  // twice in one run banks twice
    EXPECT_EQ(gm->Coin, 24);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey), 24);
    EXPECT_EQ(gm->TempCoin, 7);
    // The count goes from 26 to 28 although the price list ends at index 26, so code that looks up
    // the next price must expect none.
    gm->UpgradeIncome();
    gm->UpgradeIncome();  // past the end of the price table: still counts
    EXPECT_EQ(gm->IncomeUpgradeCount, 28);
    EXPECT_EQ(store.GetInt(KeyStore::IncomeUpgradeKey), 28);
}

TEST(GameManagerSkybox, DrawThresholdsAreStrict) {
    struct Case {
        float r;
        int index;
    };
    // A threshold belongs to the range above it: 0.8 itself gives 1 and 0.9 gives 2.
    // std::nextafter supplies the largest float below each, which must still give the lower index.
    for (Case c : {Case{0, 0}, Case{0.79f, 0}, Case{std::nextafter(0.8f, 0.0f), 0}, Case{0.8f, 1},
                   Case{0.85f, 1}, Case{std::nextafter(0.9f, 0.0f), 1}, Case{0.9f, 2}, Case{1, 2}})
        EXPECT_EQ(GameManager::SkyboxIndexForDraw(c.r), c.index) << c.r;
}

TEST_F(Session, SkyboxIsOneOfTheScenesMaterials) {
    auto previous = std::make_shared<engine::Material>();
    engine::RenderSettings::skybox = previous;
    Make();
    rt.Frame(kDt);  // no skyboxes listed: the scene's own stays
    EXPECT_EQ(engine::RenderSettings::skybox, previous);

    // One entry only: every draw falls back to it rather than reading past the list.
    engine::Random::Seed(1);
    // A single draw could pick index 0 and prove nothing about the fallback. The loop repeats
    // start-up with a fixed seed, so the sequence of draws is the same on each run.
    for (int i = 0; i < 20; ++i) {
        for (auto* go :
             {road, menu, &panel->GetTransform().Root().GetGameObject(), &gm->GetGameObject()})
            engine::Destroy(go);
        rt.Frame(kDt);
        Make();
        auto only = std::make_shared<engine::Material>();
        // Set after Make but before the frame, because the skybox is chosen during that first
        // frame.
        gm->skyBoxes = {only};
        rt.Frame(kDt);
        EXPECT_EQ(engine::RenderSettings::skybox, only);
    }
    // The skybox is a static setting, so it is cleared to keep this material out of later tests.
    engine::RenderSettings::skybox = nullptr;
}

TEST_F(Session, ReStartKillsTweensAndReloadsGameAtTheEndOfTheFrame) {
    auto scenes = std::make_shared<testing_support::FunctionSceneSource>();
    int builds = 0;
    scenes->scenes["Game"] = [&](engine::Scene& scene) {
        ++builds;
        scene.CreateObject("GameManager")->AddComponent<GameManager>();
    };
    rt.Scenes().SetSource(scenes);
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game"));
    rt.Frame(kDt);
    // A Ref turns false once its object is destroyed, which a raw pointer could not show after the
    // reload.
    engine::Ref<GameManager> first = GameManager::Instance();
    first->TempCoin = 9;
    first->State = true;
    // Ten seconds is far longer than the few frames run here, so the tween can become inactive
    // only by being killed.
    auto tween = engine::TweenManager::Default().DelayedCall(10.0f, [] {});
    ASSERT_TRUE(tween.IsActive());

    first->ReStart();
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(first);  // the scene stays until the frame ends
    rt.Frame(kDt);
    EXPECT_FALSE(first);
    // One build comes from LoadSceneNow and one from the restart; a third would mean that the
    // reload ran twice.
    EXPECT_EQ(builds, 2);
    GameManager* next = GameManager::Instance();
    EXPECT_EQ(next->TempCoin, 0);
    EXPECT_FALSE(next->State);
    EXPECT_FALSE(next->GetGameObject().Hidden());
}

}  // namespace
