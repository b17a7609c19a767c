// Which panel is on top, on the real scene: a panel that opens over another
// must be drawn after it and take the presses on its own controls, wherever
// the scene file lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "game/core/KeyStore.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "game/shop/Collection.h"
#include "game/shop/Slot.h"
#include "game/shop/Slot_CardData.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/RunHud.h"
#include "game/ui/SettingsMenu.h"
#include "tests/shop/ShopFixture.h"

namespace {

class PanelOrder : public shop_test::ShopScene {
protected:
    // Positions of the object's shown subtree in this frame's draw order.
    std::pair<int, int> DrawnSpan(engine::GameObject& go) {
        std::vector<engine::UiVisit> visits;
        engine::EventSystem::DrawOrder(visits);
        int first = -1, last = -1;
        for (int i = 0; i < static_cast<int>(visits.size()); ++i) {
            if (!IsWithin(*visits[static_cast<size_t>(i)].object, go)) continue;
            if (first < 0) first = i;
            last = i;
        }
        return {first, last};
    }
    // Every part of `upper` is drawn after every part of `lower`.
    void ExpectDrawnAbove(engine::GameObject& upper, engine::GameObject& lower) {
        auto [upFirst, upLast] = DrawnSpan(upper);
        auto [lowFirst, lowLast] = DrawnSpan(lower);
        ASSERT_GE(upFirst, 0) << upper.Name() << " is not drawn";
        ASSERT_GE(lowFirst, 0) << lower.Name() << " is not drawn";
        EXPECT_GT(upFirst, lowLast) << upper.Name() << " is drawn under " << lower.Name();
    }
    // What a press at the screen's centre lands on.
    engine::GameObject* HitAtCentre() {
        engine::Graphic* g = engine::EventSystem::Current()->Raycast({540, 960});
        return g ? &g->GetGameObject() : nullptr;
    }
};

TEST_F(PanelOrder, AnOwnedCardOpensAboveTheBookAndItsCloseClosesOnlyTheViewer) {
    store.SetBool("card_01_low", true);
    Load();
    Click("CollectionButton");
    app.Step();
    engine::GameObject* book = Find("CollectionBook");
    ASSERT_TRUE(book && book->ActiveInHierarchy());
    game::Slot* cell = book->GetComponent<game::Collection>()->slots[0]->slots[0].Get();
    ASSERT_FALSE(cell->Locked->ActiveSelf()) << "the card should be owned";

    Click(cell->SlotButton.Get());
    app.Step();
    engine::GameObject* viewer = ui->illustrationPanel.Get();
    ASSERT_TRUE(viewer->ActiveInHierarchy());
    ExpectDrawnAbove(*viewer, *book);
    EXPECT_TRUE(IsWithin(*HitAtCentre(), *viewer)) << "the book takes presses over the viewer";

    Click(ui->illustrationClose.Get());  // fails if the book's back button takes it
    app.Step();
    EXPECT_FALSE(viewer->ActiveSelf());
    EXPECT_TRUE(book->ActiveSelf()) << "the press went through to the book's back button";
}

TEST_F(PanelOrder, NotEnoughCoinIsDrawnAboveTheSelectorsSlots) {
    store.SetInt(KeyStore::CoinKey, 999);
    Load();
    Click(ui->ChibiSelectorButton.Get());
    ASSERT_TRUE(app.RunUntil([&] { return ui->chibiSelectPanel->ActiveSelf(); }, 600));
    game::ChibiSelector* selector = rt.FindObjectOfType<game::ChibiSelector>();
    Click(selector->content->GetChild(1)
              ->GetGameObject()
              .GetComponent<game::ChibiSlot>()
              ->button.Get());
    Click(selector->OpenButton.Get());
    Seconds(0.6f);  // grown to full size
    engine::Text* notice = ui->notifyMessage.Get();
    ASSERT_EQ(notice->text, "Not enough coin");
    ASSERT_GT(notice->GetTransform().LocalScale().x, 0.9f);
    ExpectDrawnAbove(notice->GetGameObject(), *ui->chibiSelectPanel);
}

// A run paused through its control: the pause panel covers the HUD's coin
// counter and the run's own overlay, and the settings it opens cover it.
TEST_F(PanelOrder, ThePauseCoversTheRunAndTheSettingsItOpensCoverThePause) {
    Load();
    Click("GameCanvas/SafeArea/MainMenu/StartButton");
    app.Step();
    auto* pause = rt.FindObjectOfType<game::PauseMenu>();
    ASSERT_NE(pause, nullptr);
    game::RunHud* runHud = game::RunHud::Current();
    ASSERT_NE(runHud, nullptr);
    ASSERT_TRUE(engine::EventSystem::Shows(*runHud->progressBar.Get()))
        << "the run shows its progress";
    Click(pause->pauseButton.Get());
    app.Step();
    engine::GameObject* pausePanel = MenuPanel<game::PauseMenu>();
    ASSERT_TRUE(pause->IsPaused() && pausePanel->ActiveInHierarchy());
    ExpectDrawnAbove(*pausePanel, *Find("GameCanvas/SafeArea/HUD/CoinBox"));
    EXPECT_TRUE(IsWithin(*HitAtCentre(), *pausePanel));
    // That canvas draws above all of the game's, the pause panel too.
    EXPECT_FALSE(engine::EventSystem::Shows(*runHud->progressBar.Get())) << "over the pause panel";

    Click(pause->settingsButton.Get());
    app.Step();
    engine::GameObject* settingsPanel = MenuPanel<game::SettingsMenu>();
    ASSERT_TRUE(settingsPanel->ActiveInHierarchy());
    ExpectDrawnAbove(*settingsPanel, *pausePanel);
    EXPECT_TRUE(IsWithin(*HitAtCentre(), *settingsPanel));

    Click(rt.FindObjectOfType<game::SettingsMenu>()->closeButton.Get());
    Click(pause->resumeButton.Get());
    app.Step();
    EXPECT_FALSE(pausePanel->ActiveSelf());
    EXPECT_TRUE(engine::EventSystem::Shows(*runHud->progressBar.Get())) << "back with the run";
}

// Every panel at once, bottom to top, as the game opens them over each other;
// then the same with the canvas's panels listed in the reverse order.
TEST_F(PanelOrder, PanelsStackByTheirRoleWhateverTheirPlaceInTheSceneFile) {
    Load();
    std::vector<engine::GameObject*> stack = {ui->completedPanel.Get(),
                                              ui->bonusChibiPanel.Get(),
                                              ui->premiumPanel.Get(),
                                              ui->chibiSelectPanel.Get(),
                                              Find("CollectionBook"),
                                              MenuPanel<game::PauseMenu>(),
                                              MenuPanel<game::SettingsMenu>(),
                                              ui->illustrationPanel.Get(),
                                              &ui->notifyMessage->GetGameObject(),
                                              Find("ConnectionAlert")};
    for (engine::GameObject* go : stack) ASSERT_NE(go, nullptr);
    engine::Transform* safeArea = ui->completedPanel->GetTransform().Parent();

    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "listed in reverse" : "as shipped");
        if (reversed) {
            const int n = static_cast<int>(safeArea->ChildCount());
            for (int i = 0; i < n; ++i)
                safeArea->GetChild(static_cast<size_t>(n - 1))->SetSiblingIndex(i);
        }
        for (engine::GameObject* go : stack) go->SetActive(true);
        ui->notifyMessage->GetTransform().SetLocalScale({1, 1, 1});
        engine::Platform::SetInternetReachability(engine::NetworkReachability::NotReachable);
        app.Step();
        for (size_t i = 1; i < stack.size(); ++i) {
            SCOPED_TRACE(stack[i]->Name());
            ExpectDrawnAbove(*stack[i], *stack[i - 1]);
        }
        // Top down, each panel takes the press until it is closed (the notice
        // is a label and takes none).
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_TRUE(IsWithin(*HitAtCentre(), *stack.back())) << "the offline alert";
        for (size_t i = stack.size() - 1; i-- > 0;) {
            stack[i + 1]->SetActive(false);
            app.Step();
            if (stack[i] == &ui->notifyMessage->GetGameObject()) continue;
            engine::GameObject* hit = HitAtCentre();
            ASSERT_NE(hit, nullptr) << stack[i]->Name();
            EXPECT_TRUE(IsWithin(*hit, *stack[i])) << hit->Name() << " over " << stack[i]->Name();
        }
        stack.front()->SetActive(false);
    }
}

}  // namespace
