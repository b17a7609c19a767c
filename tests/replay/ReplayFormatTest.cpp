// The recording file: what goes in comes out bit for bit, and a damaged or
// foreign file is refused with a reason instead of playing something else.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "apps/Replay.h"
#include "engine/sdk/SimSettings.h"

namespace {

using app::Recording;

// A valid recording that uses each kind of input and values that are easy to lose in text. Other
// tests change it by index (inputs 0, 1, 3 and 8), so moving an entry changes what they break.
Recording Sample() {
    Recording r;
    r.fingerprint = "assets-0123456789abcdef";
    // The largest 64-bit value, 2^64 - 1: reading it as a signed number or through a double would
    // change it.
    r.seed = 18446744073709551615ull;
    r.startSave = {{"coin", 250}, {"fillAmount", 0.1f}, {"key with space", true}};
    r.sim.ads.fillRate = 0.1;  // no short binary form: it must come back all the same
    r.sim.ads.latency = 2.5;
    // Above 2147483647, so a signed 32-bit read would not hold it.
    r.sim.ads.seed = 4000000000u;
    r.sim.ads.autoClose = false;
    r.sim.consent.answer = engine::SimConsentSettings::Answer::Decline;
    r.sim.review.outcome = engine::SimReviewSettings::Outcome::ThrowOnRequest;
    using engine::NetworkReachability;
    // Frames never go down, but several inputs may share one, and their order counts: the pause on
    // frame 3 is set and then lifted. The -0.0f would equal 0 under ==, so only a comparison of
    // bits notices a lost sign.
    r.inputs = {
        {0, app::DeltaChange{1.0f / 60.0f}},
        {0, app::ScreenChange{540, 960, {0, 34, 540, 882}}},
        {0, app::NetworkChange{NetworkReachability::ReachableViaLocalAreaNetwork}},
        {3, engine::PointerState{true, true, false, {540.25f, 960.0f}}},
        {3, app::PauseChange{true}},
        {3, app::PauseChange{false}},
        {4, engine::PointerState{false, true, false, {-0.0f, 1e-30f}}},
        {4, app::DeltaChange{0.25f}},
        {5, app::UnitsGiven{700}},
        {6, app::NetworkChange{NetworkReachability::NotReachable}},
        {9, engine::PointerState{false, false, true, {600.0f, 960.0f}}},
    };
    // Ten frames are 0 to 9, so the last input, on frame 9, just fits.
    r.frames = 10;
    r.endSave = {{"coin", 300}, {"fillAmount", 0.35f}, {"level", 2}};
    return r;
}

// Every kind of input, compared bit for bit where it holds floats.
bool SameInput(const app::RecordedInput& a, const app::RecordedInput& b) {
    // Comparing the variant index first means the std::get calls on b below cannot throw.
    if (a.frame != b.frame || a.what.index() != b.what.index()) return false;
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    if (auto* p = std::get_if<engine::PointerState>(&a.what)) {
        const auto& q = std::get<engine::PointerState>(b.what);
        return p->down == q.down && p->held == q.held && p->up == q.up &&
               bits(p->position.x) == bits(q.position.x) &&
               bits(p->position.y) == bits(q.position.y);
    }
    if (auto* d = std::get_if<app::DeltaChange>(&a.what))
        return bits(d->seconds) == bits(std::get<app::DeltaChange>(b.what).seconds);
    if (auto* s = std::get_if<app::ScreenChange>(&a.what))
        return *s == std::get<app::ScreenChange>(b.what);
    if (auto* n = std::get_if<app::NetworkChange>(&a.what))
        return n->reachability == std::get<app::NetworkChange>(b.what).reachability;
    if (auto* z = std::get_if<app::PauseChange>(&a.what))
        return z->paused == std::get<app::PauseChange>(b.what).paused;
    // Reached when none of the other five kinds matched. A new kind of input needs its own branch
    // above, or std::get throws here.
    return std::get<app::UnitsGiven>(a.what).units == std::get<app::UnitsGiven>(b.what).units;
}

TEST(ReplayFormat, ARecordingReadsBackExactly) {
    const Recording r = Sample();
    std::string error;
    auto back = app::ReadRecording(app::WriteRecording(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->fingerprint, r.fingerprint);
    EXPECT_EQ(back->seed, r.seed);
    // Both sides pass through the same formatter, which could hide a digit lost in it, so the fill
    // rate is also compared as a number below.
    EXPECT_EQ(engine::FormatSimSettings(back->sim), engine::FormatSimSettings(r.sim));
    EXPECT_EQ(back->sim.ads.fillRate, 0.1);
    EXPECT_EQ(back->frames, r.frames);
    ASSERT_EQ(back->inputs.size(), r.inputs.size());
    for (size_t i = 0; i < r.inputs.size(); ++i)
        EXPECT_TRUE(SameInput(back->inputs[i], r.inputs[i])) << "input " << i;
    EXPECT_EQ(app::SaveDifference(r.startSave, back->startSave), "");
    EXPECT_EQ(app::SaveDifference(r.endSave, back->endSave), "");
}

TEST(ReplayFormat, DamagedOrForeignFilesAreRefusedWithAReason) {
    const std::string good = app::WriteRecording(Sample());
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    std::string flipped = good;
    // Flips the lowest bit of the seed's first character. A decimal digit stays a digit this way
    // ('1' becomes '0'), so the checksum has to catch it.
    flipped[good.find("seed ") + 5] ^= 1;
    const Case cases[] = {
        {"empty", "", "not a stampede recording"},
        {"another format", "stampede-replay 1\n" + good.substr(good.find('\n') + 1),
         "not a stampede recording"},
        {"a later format", "stampede-replay 20\n" + good.substr(good.find('\n') + 1),
         "not a stampede recording"},
        {"cut short", good.substr(0, good.size() / 2), "damaged or cut short"},
        {"one bit changed", flipped, "damaged or cut short"},
        {"no checksum", good.substr(0, good.rfind("check ")), "damaged or cut short"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(app::ReadRecording(c.text, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // Well-formed files whose inputs make no sense are refused too.
    struct Bad {
        const char* name;
        // Breaks one thing in a fresh sample; the lambdas capture nothing, so they convert to this
        // plain pointer.
        void (*change)(Recording&);
    };
    // Indexes refer to Sample. Moving input 3 to frame 5 puts it before input 4 on frame 3, and
    // cutting frames to 9 leaves the last input on frame 9, outside 0 to 8.
    const Bad bad[] = {
        {"a zero delta", [](Recording& r) { r.inputs[0].what = app::DeltaChange{0.0f}; }},
        {"a delta of NaN", [](Recording& r) { r.inputs[0].what = app::DeltaChange{NAN}; }},
        {"an empty screen",
         [](Recording& r) {
             r.inputs[1].what = app::ScreenChange{0, 960, {}};
         }},
        {"no units", [](Recording& r) { r.inputs[8].what = app::UnitsGiven{0}; }},
        {"a fill rate above 1", [](Recording& r) { r.sim.ads.fillRate = 2; }},
        {"a latency of NaN", [](Recording& r) { r.sim.ads.latency = NAN; }},
        {"inputs out of order", [](Recording& r) { r.inputs[3].frame = 5; }},
        {"an input after the last frame", [](Recording& r) { r.frames = 9; }},
    };
    for (const Bad& c : bad) {
        Recording r = Sample();
        c.change(r);
        std::string error;
        // WriteRecording writes the bad value with a matching checksum, so the refusal comes from
        // the check of the value itself, whose reason says what was expected.
        EXPECT_FALSE(app::ReadRecording(app::WriteRecording(r), error)) << c.name;
        EXPECT_NE(error.find("expected"), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(app::LoadRecording("/nonexistent/run.replay", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(ReplayFormat, SaveDifferenceNamesTheFirstKeyThatDiffers) {
    const std::vector<engine::SaveEntry> want = {{"a", 1}, {"b", 2.5f}};
    EXPECT_EQ(app::SaveDifference(want, want), "");
    // Three ways to differ: another value, a missing key and another type. In the last one b is
    // equal, so a has to be the key named.
    EXPECT_NE(app::SaveDifference(want, {{"a", 1}, {"b", 2.0f}}).find("b is float"),
              std::string::npos);
    EXPECT_NE(app::SaveDifference(want, {{"a", 1}}).find("lacks the key b"), std::string::npos);
    EXPECT_NE(app::SaveDifference(want, {{"a", true}, {"b", 2.5f}}).find("a is bool"),
              std::string::npos);
}

// The format before the ad settings (a bench recording made in it, kept
// here as it was) still reads, with the default settings its runs had, and
// writes out anew.
TEST(ReplayFormat, AFileWithoutAdSettingsReadsWithTheDefaults) {
    std::string error;
    auto old = app::LoadRecording(
        std::string(STAMPEDE_TEST_REPLAY_DATA) + "/before-ad-settings.rec", error);
    ASSERT_TRUE(old) << error;
    EXPECT_EQ(engine::FormatSimSettings(old->sim), engine::FormatSimSettings({}));
    const std::string text = app::WriteRecording(*old);
    EXPECT_NE(text.find("\nads fill=1,"), std::string::npos);
    auto again = app::ReadRecording(text, error);
    ASSERT_TRUE(again) << error;
    // Writing, reading and writing again must give the same text, so nothing is lost or changed
    // after the first conversion.
    EXPECT_EQ(app::WriteRecording(*again), text);
}

}  // namespace
