// The bot plays whole stages through the pointer alone, headless, from a
// fresh save; after every stage the session's books must balance.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "apps/GameSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/headless/FrameWatchdog.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "game/bot/BotPlayer.h"
#include "game/collection/CardGrade.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/shop/ChibiSelector.h"
#include "game/ui/UIManager.h"

namespace {

struct Session {
    explicit Session(std::uint64_t seed, engine::SimSettings sim = {})
        : systems(rt, sim, engine::SimScheduler::Mode::Inline) {
        game::PlayerPrefs::SetStore(&store);
        engine::Random::Seed(seed);
        systems.Services().AdvanceWithFrames(rt);
        rt.Scenes().SetThreaded(false);  // scene parses on game time too
    }
    ~Session() { game::PlayerPrefs::SetStore(nullptr); }

    engine::MemoryStore store;
    engine::Runtime rt;
    app::GameSystems systems;
    engine::LogCapture log;
};

// Plays `stages` attempts, checking the count every frame; false if stuck. A
// frame that never returns ends the whole test program with a message.
// `afterFrame`, when given, looks at the scene after each frame.
bool Play(Session& s, game::BotPlayer& bot, int maxFrames, int& lowestCount,
          const std::function<void()>& afterFrame = {}) {
    engine::HeadlessApp app(s.rt, 1080, 1920, 1.0f / 60.0f);
    engine::FrameWatchdog watchdog(60.0, [](double seconds) {
        std::fprintf(stderr, "one frame of the bot has run for %.0f s\n", seconds);
        std::abort();
    });
    engine::Ref<game::ChibiManager> crowd;
    for (int frame = 0; frame < maxFrames && !bot.Done(); ++frame) {
        engine::WatchedFrame watched(&watchdog);
        bot.BeforeFrame();
        app.Step();
        if (!crowd && frame % 30 == 0) crowd = s.rt.FindObjectOfType<game::ChibiManager>();
        if (crowd) lowestCount = std::min(lowestCount, crowd->ChibiCount.Value());
        if (afterFrame) afterFrame();
    }
    return bot.Done();
}

TEST(Bot, ThirtyStagesKeepCountCoinsAndSavedStageInStep) {
    Session s(20240611);
    ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
    game::BotPlayer bot(s.rt, {.stages = 30, .watchAds = false});
    int cleared = 0, lowest = 0;
    std::vector<game::BotStageReport> seen;
    bot.onStage = [&](const game::BotStageReport& r) {
        SCOPED_TRACE(r.Line());
        EXPECT_GE(r.minCount, 0);
        EXPECT_GE(r.atRamp, 0);
        // Coins move only by the menu's purchases and the stage's takings.
        EXPECT_EQ(r.coinsBefore, r.coinsAtMenu - r.purchases);
        EXPECT_GE(r.coinsBefore, 0);
        if (!seen.empty()) {
            EXPECT_EQ(r.coinsAtMenu, seen.back().coinsAfter);
        }
        EXPECT_EQ(r.coinsAfter, r.coinsBefore + r.coinsEarned);
        EXPECT_TRUE(r.coinsEarned == r.coinsTaken || (r.died && r.coinsEarned == 0))
            << "earned " << r.coinsEarned << " of " << r.coinsTaken << " taken";
        // The stage played is the saved one, which moves on only when cleared.
        EXPECT_EQ(r.stage, 1 + cleared);
        cleared += r.cleared;
        EXPECT_EQ(game::PlayerPrefs::GetInt(::KeyStore::StageKey, 1), 1 + cleared);
        seen.push_back(r);
    };
    ASSERT_TRUE(Play(s, bot, 30 * 60 * 240, lowest)) << bot.Reports().size() << " stages played";
    EXPECT_GE(lowest, 0);
    EXPECT_EQ(seen.size(), 30u);
    // Stages were played, not just started: gates met, and some run reached the ramp.
    int gatesMet = 0, reachedRamp = 0;
    for (const auto& r : seen) {
        gatesMet += static_cast<int>(r.afterGate.size());
        reachedRamp += r.atRamp > 0;
    }
    EXPECT_GT(gatesMet, 30);
    EXPECT_GT(reachedRamp, 0);
    RecordProperty("cleared", cleared);
}

// The upgrades it buys are paid from the coins the stages brought in.
TEST(Bot, WatchingAdsTakesTheOffersAndStillBalances) {
    Session s(7);
    game::PlayerPrefs::SetInt(::KeyStore::StageKey, 3);  // the bonus offer's stage
    ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
    game::BotPlayer bot(s.rt, {.stages = 2, .watchAds = true});
    int lowest = 0;
    ASSERT_TRUE(Play(s, bot, 2 * 60 * 240, lowest));
    const game::BotStageReport& first = bot.Reports().front();
    EXPECT_EQ(first.stage, 3);
    // The bonus of 50 units came through the offer's ad button.
    EXPECT_GE(first.startUnits, 50) << first.Line();
    EXPECT_EQ(first.coinsAfter, first.coinsBefore + first.coinsEarned);
    // Stage 3 also brings the rating invitation, which the bot takes.
    EXPECT_TRUE(first.rated);
    EXPECT_TRUE(s.store.GetBool(::KeyStore::IsReviewKey, false));
    EXPECT_NE(first.Json().find("\"rated\":true"), std::string::npos);
}

// The shopping habit: coins that cover a character buy one in the selector
// before any upgrade (the table's last locked one), and with ads the next one
// from the end is unlocked by its ad, once a session.
TEST(Bot, BuysACharacterWhenTheCoinsAllowAndWithAdsUnlocksOneByItsAd) {
    struct Case {
        bool ads;
        int unlockedFromTheEnd;  // the table's last characters the save owns after the menu
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads ? "with ads" : "without ads");
        Session s(11);
        game::PlayerPrefs::SetBool(::KeyStore::StartTutorialDoneKey, true);
        game::PlayerPrefs::SetInt(::KeyStore::CoinKey, 1300);
        ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
        game::BotPlayer bot(s.rt, {.stages = 1, .watchAds = c.ads});
        int lowest = 0;
        ASSERT_TRUE(Play(s, bot, 60 * 240, lowest));
        const game::BotStageReport& r = bot.Reports().front();
        auto* selector = s.rt.FindObjectOfType<game::ChibiSelector>();
        ASSERT_NE(selector, nullptr);
        const auto& table = selector->chibiTable->ChibiDatas();
        std::vector<bool> owned, expected;
        for (size_t i = 1; i < table.size(); ++i) {
            owned.push_back(s.store.HasKey(table[i].Name));
            expected.push_back(i + c.unlockedFromTheEnd >= table.size());
        }
        EXPECT_EQ(owned, expected);
        EXPECT_EQ(s.store.GetInt(::KeyStore::ChibiOpenKey, 0), 1200) << "one bought, at 1000";
        // The last one unlocked is the crowd's character.
        EXPECT_EQ(s.store.GetInt(::KeyStore::SelectedChibiKey, -1),
                  static_cast<int>(table.size()) - c.unlockedFromTheEnd);
        // The price is among the menu's purchases, so the books still balance.
        EXPECT_GE(r.purchases, 1000) << r.Line();
        EXPECT_EQ(r.coinsBefore, r.coinsAtMenu - r.purchases);
        EXPECT_EQ(r.coinsAtMenu, 1300);
    }
}

// With no rewarded ad to be had, pressing an offer's ad control does nothing;
// the bot declines as a player would, and plays on through every offer.
TEST(Bot, WithNoAdToWatchItDeclinesTheOffersAndPlaysOn) {
    engine::SimSettings noAds;
    noAds.ads.fillRate = 0;
    Session s(7, noAds);
    // Stage 3 opens with the bonus offer; a full team reaches the premium one.
    game::PlayerPrefs::SetInt(::KeyStore::StageKey, 3);
    game::PlayerPrefs::SetInt(::KeyStore::TeamSizeKey, 28);
    ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
    game::BotPlayer bot(s.rt, {.stages = 2, .watchAds = true});
    bool bonusOffered = false;
    std::string premiumCard;  // the offered card's key, once the offer shows
    auto shown = [](const engine::Ref<engine::GameObject>& panel) {
        return panel && panel->ActiveInHierarchy();
    };
    int lowest = 0;
    ASSERT_TRUE(Play(s, bot, 2 * 60 * 240, lowest,
                     [&] {
                         // Looked up, never made: Instance() would put a stand-in in the entry
                         // scene.
                         auto* ui = s.rt.FindObjectOfType<game::UIManager>();
                         auto* gm = s.rt.FindObjectOfType<game::GameManager>();
                         if (!ui || !gm) return;
                         bonusOffered = bonusOffered || shown(ui->bonusChibiPanel);
                         if (premiumCard.empty() && shown(ui->premiumPanel))
                             premiumCard = gm->GetCardData(gm->Stage - 1)
                                               .GetCardSprite(game::CardGrade::Premium)
                                               ->AssetName();
                     }))
        << bot.Reports().size() << " stages played";
    const game::BotStageReport& first = bot.Reports().front();
    EXPECT_TRUE(bonusOffered);
    EXPECT_EQ(first.startUnits, 28) << "no bonus without an ad";
    ASSERT_FALSE(premiumCard.empty()) << "no premium offer: " << first.Line();
    // Declined: the stage went on to its end without the premium card.
    EXPECT_TRUE(first.cleared) << first.Line();
    EXPECT_EQ(first.grade, 3) << first.Line();
    EXPECT_FALSE(s.store.HasKey(premiumCard));
}

// A save left with a team of 0: it is read as a team of one, and the bot
// plays its attempts with it, one report each.
TEST(Bot, ASavedTeamOfNoUnitsIsMendedAndTheBotPlaysOn) {
    Session s(3);
    game::PlayerPrefs::SetInt(::KeyStore::TeamSizeKey, 0);
    ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
    game::BotPlayer bot(s.rt, {.stages = 2, .watchAds = false});
    int lowest = 0;
    ASSERT_TRUE(Play(s, bot, 2 * 60 * 240, lowest)) << bot.Reports().size() << " stages played";
    // The save's 0 is mended to a team of one when it is read; the bot plays on.
    ASSERT_EQ(bot.Reports().size(), 2u);
    EXPECT_EQ(bot.Reports().front().startUnits, 1) << bot.Reports().front().Line();
}

// Whatever bounds the crowd reports, the steering search ends within its frame.
TEST(Bot, TheSteeringSearchEndsWhateverTheCrowdsBounds) {
    Session s(4);
    ASSERT_TRUE(s.rt.Scenes().LoadSceneNow("Entry"));
    game::BotPlayer bot(s.rt, {.stages = 1, .watchAds = false});
    engine::HeadlessApp app(s.rt, 1080, 1920, 1.0f / 60.0f);
    engine::FrameWatchdog watchdog(60.0, [](double seconds) {
        std::fprintf(stderr, "the steering search has run for %.0f s\n", seconds);
        std::abort();
    });
    engine::Ref<game::GameManager> gm;
    engine::Ref<game::ChibiManager> crowd;
    struct Bounds {
        float min, max;
    } cases[] = {{FLT_MAX, -FLT_MAX}, {-1e30f, 1e30f}, {NAN, NAN}, {3, -3}};
    int steered = 0;
    for (int frame = 0; frame < 60 * 60 && steered < 4 * 30; ++frame) {
        if (!gm) gm = s.rt.FindObjectOfType<game::GameManager>();
        if (!crowd) crowd = s.rt.FindObjectOfType<game::ChibiManager>();
        if (gm && crowd && gm->State) {
            const Bounds& b = cases[steered++ / 30];
            crowd->minChibiX = b.min;
            crowd->maxChibiX = b.max;
        }
        engine::WatchedFrame watched(&watchdog);
        bot.BeforeFrame();
        app.Step();
    }
    EXPECT_EQ(steered, 4 * 30) << "the run never started";
}

}  // namespace
