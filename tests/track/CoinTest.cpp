// Coin groups: how many coins by income level, their spiral and bobbing, and
// what a touching unit takes.
#include <climits>
#include <cmath>

#include "TrackFixture.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "game/track/Coin.h"
#include "game/track/CoinManager.h"

using game::CoinManager;

namespace {

class Coins : public track_test::TrackFixture {
protected:
    // Spread 1 apart unless told, so a unit touches one coin at a time.
    CoinManager* MakeGroup(engine::Vector3 at, float spread = 1.0f) {
        // The template carries a trigger box of 0.45 and a unit's is 0.4 wide. Two of them overlap
        // sideways only when their centres are less than 0.425 apart on each axis.
        engine::GameObject* coin = Template("Coin");
        coin->AddComponent<game::Coin>();
        auto* box = coin->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {0.45f, 0.45f, 0.45f};
        engine::GameObject* go = engine::GameObject::Create("CoinGroup");
        // The group stays inactive while its fields are filled in, so it cannot start before it
        // has a template.
        go->SetActive(false);
        go->GetTransform().SetPosition(at);
        auto* group = go->AddComponent<CoinManager>();
        group->coinPrefab = coin;
        group->DistanceFactor = spread;
        // Despite its name this acts as the angle in radians between one coin and the next, as the
        // spiral case shows.
        group->Radius = 2.4f;
        go->SetActive(true);
        return group;
    }
    // Units differ only in their tag, which decides whether a touch takes a coin.
    engine::GameObject* Unit(const char* tag, engine::Vector3 at) {
        engine::GameObject* u = engine::GameObject::Create("Unit");
        u->SetTag(tag);
        u->GetTransform().SetPosition(at);
        auto* box = u->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {0.4f, 1, 0.4f};
        return u;
    }
};

// Between the limits a level gives three to four coins per level: level 12 draws 36 to 48. At
// level 13 four per level would be 52, so the top is held at 50.
TEST_F(Coins, CountFollowsIncomeLevelWithTheEmptyRangesResolved) {
    struct Case {
        int level, least, most;
    } cases[] = {
        {0, 3, 3},  // empty range (3 above 1): the floor of 3
        {1, 3, 4},    {2, 6, 8},         {12, 36, 48},
        {13, 39, 50}, {16, 48, 50},      {17, 51, 51},  // both bounds 51
        {18, 51, 51},                                   // lower bound 54 above 51: held at 51
        {40, 51, 51}, {INT_MAX, 51, 51}, {-4, 3, 3},    // a corrupt negative level
    };
    for (const Case& c : cases) {
        // 200 draws make it practically certain that both ends appear, even in the widest range,
        // the 13 values of level 12.
        int seenLeast = INT_MAX, seenMost = INT_MIN;
        for (int i = 0; i < 200; ++i) {
            const int n = CoinManager::DrawCoinCount(c.level);
            seenLeast = std::min(seenLeast, n);
            seenMost = std::max(seenMost, n);
        }
        EXPECT_EQ(seenLeast, c.least) << "level " << c.level;
        EXPECT_EQ(seenMost, c.most) << "level " << c.level;
    }
}

TEST_F(Coins, GroupFillsItselfInASpiralAndBobs) {
    Gm().IncomeUpgradeCount = 2;
    CoinManager* group = MakeGroup({1, 0.5f, 40}, 0.25f);
    rt.Frame(0.01f);
    engine::Transform& g = group->GetTransform();
    ASSERT_GE(g.ChildCount(), 6u);
    ASSERT_LE(g.ChildCount(), 8u);
    for (size_t i = 0; i < g.ChildCount(); ++i) {
        // Coin i sits at distance 0.25 * sqrt(i) and angle 2.4 * i. Coin 4, for example, is 0.5
        // from the centre at 9.6 radians, and coin 0 is exactly in the middle.
        const float f = 0.25f * std::sqrt(static_cast<float>(i));
        const engine::Vector3 p = g.GetChild(i)->LocalPosition();
        EXPECT_NEAR(p.x, f * std::cos(2.4f * i), 1e-5f);
        EXPECT_EQ(p.y, 0);
        EXPECT_NEAR(p.z, f * std::sin(2.4f * i), 1e-5f);
    }
    EXPECT_EQ(g.GetChild(0)->LocalPosition(), engine::Vector3(0, 0, 0));
    // The first frame already used 0.01 s, so subtracting it puts the check at one full second,
    // the top of the bob.
    Run(1.0f - 0.01f);
    EXPECT_NEAR(g.LocalPosition().y, 0.6f, 1e-3f);  // up 0.1 in 1 s
    Run(1.0f);
    EXPECT_NEAR(g.LocalPosition().y, 0.5f, 1e-3f);  // and back
}

TEST_F(Coins, UnitsTakeOneEachAndTheCoinRisesShrinksAndGoes) {
    Gm().IncomeUpgradeCount = 1;
    CoinManager* group = MakeGroup({0, 0.5f, 20});
    rt.Frame(0.01f);
    engine::Transform* coin = group->GetTransform().GetChild(0);
    const float y = coin->Position().y;
    const int before = Gm().TempCoin;

    Unit("Chibi", coin->Position());
    // After 0.03 s the coin is already counted, so the credit comes with the touch and not at the
    // end of the animation.
    Run(0.03f);
    EXPECT_EQ(Gm().TempCoin, before + 1);
    Run(0.5f);
    EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
    EXPECT_NEAR(coin->Position().y, y + 2, 0.05f);  // the group bobs a little meanwhile
    EXPECT_NEAR(coin->LocalScale().x, 0, 1e-4f);
}

TEST_F(Coins, EveryUnitInsideTheHalfSecondCountsAndOtherTagsDoNot) {
    Gm().IncomeUpgradeCount = 1;
    CoinManager* group = MakeGroup({0, 0.5f, 20});
    rt.Frame(0.01f);
    engine::Transform* coin = group->GetTransform().GetChild(0);
    const engine::Vector3 at = coin->Position();
    const int before = Gm().TempCoin;

    Unit("Obstacle", at);
    Unit("Untagged", at);
    Run(0.1f);
    EXPECT_EQ(Gm().TempCoin, before);
    EXPECT_TRUE(coin->GetGameObject().ActiveSelf());

    // The three units arrive at 0, 0.06 and 0.12 s, all within the half second in which the coin
    // rises. Each is placed at its current height, since it would soon have left the old one.
    for (int i = 0; i < 3; ++i) {
        Unit("Chibi", coin->Position());  // it is rising meanwhile
        Run(0.06f);
    }
    EXPECT_EQ(Gm().TempCoin, before + 3);
    Run(0.6f);
    EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
}

TEST_F(Coins, GroupWithoutTemplateLogs) {
    engine::GameObject* go = engine::GameObject::Create("CoinGroup");
    // The group is active from the start and has no template, so it must log the problem and
    // create no coins.
    go->AddComponent<CoinManager>();
    rt.Frame(0.01f);
    EXPECT_EQ(go->GetTransform().ChildCount(), 0u);
    EXPECT_TRUE(Logged("has no coinPrefab"));
}

}  // namespace
