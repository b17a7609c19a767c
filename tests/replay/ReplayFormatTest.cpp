// The recording file: what goes in comes out bit for bit, and a damaged or
// foreign file is refused with a reason instead of playing something else.
#include <gtest/gtest.h>

#include <string>

#include "apps/Replay.h"

namespace {

using app::Recording;

Recording Sample() {
    Recording r;
    r.fingerprint = "assets-0123456789abcdef";
    r.seed = 18446744073709551615ull;
    r.delta = 1.0f / 60.0f;
    r.startSave = {{"coin", 250}, {"fillAmount", 0.1f}, {"key with space", true}};
    r.events = {{3, {true, true, false, {540.25f, 960.0f}}},
                {4, {false, true, false, {-0.0f, 1e-30f}}},
                {9, {false, false, true, {600.0f, 960.0f}}}};
    r.frames = 10;
    r.endSave = {{"coin", 300}, {"fillAmount", 0.35f}, {"level", 2}};
    return r;
}

TEST(ReplayFormat, ARecordingReadsBackExactly) {
    const Recording r = Sample();
    std::string error;
    auto back = app::ReadRecording(app::WriteRecording(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->fingerprint, r.fingerprint);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->delta, r.delta);
    EXPECT_EQ(back->frames, r.frames);
    ASSERT_EQ(back->events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(back->events[i].frame, r.events[i].frame);
        EXPECT_EQ(back->events[i].state.held, r.events[i].state.held);
        EXPECT_EQ(back->events[i].state.up, r.events[i].state.up);
        EXPECT_EQ(std::signbit(back->events[i].state.position.x),
                  std::signbit(r.events[i].state.position.x));
        EXPECT_EQ(back->events[i].state.position.y, r.events[i].state.position.y);
    }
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
    flipped[good.find("seed ") + 5] ^= 1;
    const Case cases[] = {
        {"empty", "", "not a stampede recording"},
        {"another format", "stampede-replay 2\n" + good.substr(good.find('\n') + 1),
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
    std::string error;
    EXPECT_FALSE(app::LoadRecording("/nonexistent/run.replay", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(ReplayFormat, SaveDifferenceNamesTheFirstKeyThatDiffers) {
    const std::vector<engine::SaveEntry> want = {{"a", 1}, {"b", 2.5f}};
    EXPECT_EQ(app::SaveDifference(want, want), "");
    EXPECT_NE(app::SaveDifference(want, {{"a", 1}, {"b", 2.0f}}).find("b is float"),
              std::string::npos);
    EXPECT_NE(app::SaveDifference(want, {{"a", 1}}).find("lacks the key b"), std::string::npos);
    EXPECT_NE(app::SaveDifference(want, {{"a", true}, {"b", 2.5f}}).find("a is bool"),
              std::string::npos);
}

TEST(ReplayFormat, ThePointerRecorderNotesOnlyChanges) {
    app::PointerRecorder rec;
    engine::PointerState idle, press{true, true, false, {10, 20}};
    rec.BeforeFrame(idle);  // frame 0: nothing new
    rec.AfterFrame(idle);
    rec.BeforeFrame(press);  // frame 1: pressed
    press.down = false;      // the runtime clears the one-frame flag
    rec.AfterFrame(press);
    rec.BeforeFrame(press);  // frame 2: still held where the runtime left it
    rec.AfterFrame(press);
    ASSERT_EQ(rec.Events().size(), 1u);
    EXPECT_EQ(rec.Events()[0].frame, 1u);
    EXPECT_TRUE(rec.Events()[0].state.down);
    EXPECT_EQ(rec.Frames(), 3u);
}

}  // namespace
