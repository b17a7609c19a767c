// How the menus and full-screen panels sit on a phone with a notch and a
// home bar, on the real scene: every caption as tall as "TEAM SIZE", locked
// characters showing what they cost, and each panel's backdrop reaching the
// whole screen while its controls stay inside the safe area.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/core/KeyStore.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SettingsMenu.h"
#include "tests/shop/ShopFixture.h"

namespace {

// A 9:19.5 phone with the notch and home bar of the screenshots (44 and 34
// points at three pixels a point).
constexpr int kW = 1080, kH = 2340;
const engine::ScreenInsets kInsets{132, 102, 0, 0};

class PanelLayout : public shop_test::ShopScene {
protected:
    PanelLayout() { rt.SetScreen(kW, kH, engine::SafeAreaFromInsets(kW, kH, kInsets)); }

    engine::Canvas& Canvas() { return *ui->GetGameObject().GetComponent<engine::Canvas>(); }
    // The safe area in canvas units.
    engine::Rect SafeRect() {
        const engine::ScreenRect s = engine::Screen::SafeArea();
        return {Canvas().ScreenToCanvas({s.x, s.y}),
                Canvas().ScreenToCanvas({s.x + s.width, s.y + s.height})};
    }
    static bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
        const float e = 0.5f;
        return inner.min.x >= outer.min.x - e && inner.min.y >= outer.min.y - e &&
               inner.max.x <= outer.max.x + e && inner.max.y <= outer.max.y + e;
    }
    // The labels under `root` that really show on screen.
    std::vector<engine::Text*> Captions(engine::GameObject& root) {
        std::vector<engine::Text*> out;
        for (engine::Text* t : root.GetComponentsInChildren<engine::Text>())
            if (engine::EventSystem::Shows(t->GetGameObject())) out.push_back(t);
        return out;
    }
    float TeamSizeCaption() {
        engine::GameObject* title = Find("GameCanvas/SafeArea/MainMenu/TeamSizeRow/Title");
        EXPECT_NE(title, nullptr);
        return title ? title->GetComponent<engine::Text>()->DrawnFontSize() : 0;
    }
    void OpenSelector() {
        Click(ui->ChibiSelectorButton.Get());
        ASSERT_TRUE(app.RunUntil([&] { return ui->chibiSelectPanel->ActiveSelf(); }, 600));
        app.Step();
    }
    game::ChibiSelector& Selector() { return *rt.FindObjectOfType<game::ChibiSelector>(); }
    std::vector<game::ChibiSlot*> Slots() {
        std::vector<game::ChibiSlot*> out;
        engine::Transform* content = Selector().content.Get();
        for (size_t i = 0; i < content->ChildCount(); ++i)
            out.push_back(content->GetChild(i)->GetGameObject().GetComponent<game::ChibiSlot>());
        return out;
    }
};

TEST_F(PanelLayout, EveryCaptionOfTheMenusIsAsTallAsTeamSizeAndEachPanelHasItsTitle) {
    struct Case {
        const char* what;
        std::function<void()> open;
        std::function<engine::GameObject*()> root;
        const char* title;  // "" for none
    };
    const Case cases[] = {
        {"main menu", [] {}, [&] { return ui->mainMenu.Get(); }, ""},
        {"character selector, a locked slot picked",
         [&] {
             OpenSelector();
             Click(Slots()[3]->button.Get());
             app.Step();
         },
         [&] { return ui->chibiSelectPanel.Get(); }, "PICK A CHIBI"},
        {"card book",
         [&] {
             Click("CollectionButton");
             app.Step();
         },
         [&] { return Find("CollectionBook"); }, "COLLECTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load();
        const float least = TeamSizeCaption();
        ASSERT_GE(least, 48.0f);
        c.open();
        engine::GameObject* root = c.root();
        ASSERT_TRUE(root && root->ActiveInHierarchy());
        std::vector<engine::Text*> captions = Captions(*root);
        ASSERT_GE(captions.size(), 5u);
        bool titled = *c.title == 0;
        for (engine::Text* t : captions) {
            EXPECT_GE(t->DrawnFontSize(), least - 0.01f)
                << '"' << t->text << "\" (" << t->GetGameObject().Name() << ")";
            titled = titled || t->text == c.title;
        }
        EXPECT_TRUE(titled) << "no title " << c.title;
    }
}

// A locked slot says what it costs: the one price of every character, in
// white while the coins cover it and in the warning colour once they do not.
TEST_F(PanelLayout, LockedSlotsShowThePriceAndWhetherTheCoinsCoverIt) {
    store.SetInt(KeyStore::CoinKey, 1100);
    Load();
    OpenSelector();
    auto expectPrices = [&](const std::string& price, engine::Color colour) {
        for (game::ChibiSlot* s : Slots()) {
            if (!s->IsLocked()) continue;
            ASSERT_TRUE(s->priceText);
            EXPECT_TRUE(engine::EventSystem::Shows(s->priceText->GetGameObject()))
                << s->chibiName->text;
            EXPECT_EQ(s->priceText->text, price) << s->chibiName->text;
            EXPECT_EQ(s->priceText->color, colour) << s->chibiName->text;
        }
    };
    expectPrices("1000", game::ChibiSlot::kAffordable);
    EXPECT_TRUE(engine::EventSystem::Shows(Slots()[0]->chibiName->GetGameObject()));
    EXPECT_FALSE(Slots()[0]->Lock->ActiveInHierarchy()) << "the owned starter shows no price";

    Click(Slots()[1]->button.Get());
    Click(Selector().OpenButton.Get());  // 100 coins left, the price now 1200
    ASSERT_FALSE(Slots()[1]->IsLocked());
    expectPrices("1200", game::ChibiSlot::kShort);
    EXPECT_TRUE(engine::EventSystem::Shows(Slots()[2]->chibiName->GetGameObject()))
        << "a locked character's name is hidden";

    gm->Coin = 5000;  // as a reward elsewhere would leave it
    app.Step();
    expectPrices("1200", game::ChibiSlot::kAffordable);
}

// Each full-screen panel, opened over the menu on phones with a notch (the
// shortest safe area of the shapes, 9:16, and a tall one): its backdrop
// covers the strips outside the safe area (and takes presses there), while
// every control and caption of it stays inside the safe area and every
// control takes a press at its centre (none lies under another).
TEST_F(PanelLayout, PanelBackdropsReachTheWholeScreenAndTheirControlsStayInTheSafeArea) {
    for (int h : {1920, kH}) {
        SCOPED_TRACE(h);
        rt.SetScreen(kW, h, engine::SafeAreaFromInsets(kW, h, kInsets));
        Load();
        const engine::Rect safe = SafeRect();
        const engine::Rect screen = Canvas().CanvasRectangle();
        ASSERT_GT(safe.min.y, screen.min.y + 30);
        ASSERT_LT(safe.max.y, screen.max.y - 30);
        struct Case {
            const char* what;
            engine::GameObject* panel;
        };
        const Case cases[] = {
            {"died", ui->diedPanel.Get()},
            {"stage end", ui->completedPanel.Get()},
            {"bonus offer", ui->bonusChibiPanel.Get()},
            {"premium offer", ui->premiumPanel.Get()},
            {"viewer", ui->illustrationPanel.Get()},
            {"selector", ui->chibiSelectPanel.Get()},
            {"book", Find("CollectionBook")},
            {"settings", MenuPanel<game::SettingsMenu>()},
            {"pause", MenuPanel<game::PauseMenu>()},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(c.panel, nullptr);
            c.panel->SetActive(true);
            app.Step();
            bool covered = false;
            for (engine::Graphic* g : c.panel->GetComponentsInChildren<engine::Graphic>()) {
                if (!engine::EventSystem::Shows(g->GetGameObject())) continue;
                const engine::Rect r =
                    g->GetGameObject().GetComponent<engine::RectTransform>()->ScaledCanvasRect();
                if (Inside(screen, r) && g->color.a > 0.5f) covered = true;
                const bool control = g->GetGameObject().GetComponent<engine::Button>() ||
                                     dynamic_cast<engine::Text*>(g);
                if (control) {
                    EXPECT_TRUE(Inside(r, safe))
                        << g->GetGameObject().Name() << " leaves the safe area";
                }
                if (g->GetGameObject().GetComponent<engine::Button>()) {
                    engine::Graphic* hit = engine::EventSystem::Current()->Raycast(
                        Canvas().CanvasToScreen(r.Center()));
                    EXPECT_TRUE(hit && IsWithin(hit->GetGameObject(), g->GetGameObject()))
                        << (hit ? hit->GetGameObject().Name() : std::string("nothing"))
                        << " covers " << g->GetGameObject().Name();
                }
            }
            EXPECT_TRUE(covered) << "no backdrop covers the whole screen";
            for (float y : {h - 40.0f, 40.0f}) {  // the notch strip, the home-bar strip
                engine::Graphic* hit = engine::EventSystem::Current()->Raycast({kW / 2.0f, y});
                ASSERT_NE(hit, nullptr) << "a press at y " << y << " reaches nothing";
                EXPECT_TRUE(IsWithin(hit->GetGameObject(), *c.panel))
                    << "a press at y " << y << " reaches " << hit->GetGameObject().Name();
            }
            c.panel->SetActive(false);
        }
    }
}

}  // namespace
