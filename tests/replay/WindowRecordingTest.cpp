// What a window's run gives a recording: frames of varying length, a resize,
// focus lost and back between frames, the network dropping. The test plays
// that part itself on the headless game, records it as the window does, and
// checks the file replays to the same save both in the executable and in
// this process (the frame benchmark's way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/Replay.h"
#include "apps/ReplaySession.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/platform/Platform.h"
#include "game/bot/BotPlayer.h"

namespace {

namespace fs = std::filesystem;

TEST(InputRecorder, NotesChangesAndOnlyThePausesSentBetweenFrames) {
    engine::Runtime rt;
    rt.SetScreen(540, 960);
    app::InputRecorder rec(rt);
    rec.BeforeFrame(0.016f);  // frame 0: everything is new
    rec.AfterFrame();
    engine::Platform::SendPause(rt, true);  // focus lost while no frame runs
    rt.Pointer() = {true, true, false, {10, 20}};
    rec.BeforeFrame(0.016f);                 // frame 1: the pause and the press
    engine::Platform::SendPause(rt, false);  // the game's own, inside the frame
    rt.Pointer().down = false;               // the runtime clears the one-frame flag
    rec.AfterFrame();
    rt.SetScreen(600, 1000);
    rec.BeforeFrame(0.033f);  // frame 2: held where the runtime left it; resized, slower
    rec.AfterFrame();

    std::vector<std::string> seen;
    for (const app::RecordedInput& in : rec.Inputs())
        seen.push_back(std::to_string(in.frame) + ":" + std::to_string(in.what.index()));
    // Kinds by index: pointer 0, delta 1, screen 2, network 3, pause 4.
    const std::vector<std::string> want = {"0:1", "0:2", "0:3", "1:4", "1:0", "2:1", "2:2"};
    EXPECT_EQ(seen, want);
    EXPECT_TRUE(std::get<app::PauseChange>(rec.Inputs()[3].what).paused);
    EXPECT_EQ(rec.Frames(), 3u);
}

TEST(WindowRecording, ReplaysHeadlessToTheSameSave) {
    engine::Log::SetEcho(false);
    engine::Resources::SetRoot(STAMPEDE_TEST_ASSETS);
    const fs::path dir =
        fs::temp_directory_path() / ("stampede-window-recording-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "window.rec").string();

    app::Recording recording;
    recording.fingerprint = app::ReplayFingerprint();
    recording.seed = 5;
    {
        app::HeadlessGame game({}, recording.seed);
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
        engine::Runtime& rt = game.GetRuntime();
        rt.SetScreen(540, 960, {0, 34, 540, 882});  // as the window's first layout does
        game::BotPlayer bot(rt, game::BotOptions{});
        app::InputRecorder recorder(rt);
        uint32_t lcg = 12345;
        for (int frame = 0; frame < 60 * 60 && !bot.Done(); ++frame) {
            // Between frames, as the window's event loop would.
            if (frame == 200) engine::Platform::SendPause(rt, true);
            if (frame == 203) engine::Platform::SendPause(rt, false);
            if (frame == 700) rt.SetScreen(600, 1000);
            if (frame == 900)
                engine::Platform::SetInternetReachability(
                    engine::NetworkReachability::NotReachable);
            if (frame == 1000)
                engine::Platform::SetInternetReachability(
                    engine::NetworkReachability::ReachableViaLocalAreaNetwork);
            bot.BeforeFrame();
            lcg = lcg * 1664525u + 1013904223u;
            // 8 to 40 ms, and one stall the window cuts to a quarter second.
            const float delta =
                frame == 1200 ? 0.25f : 0.008f + float(lcg >> 8) / 16777216.0f * 0.032f;
            recorder.BeforeFrame(delta);
            game.App().Step(delta);
            recorder.AfterFrame();
        }
        EXPECT_GT(bot.Reports().size(), 0u) << "the bot never finished its stage";
        recording.inputs = std::move(recorder.Inputs());
        recording.frames = recorder.Frames();
        recording.endSave = game.Store().Entries();
    }
    ASSERT_FALSE(recording.endSave.empty());
    std::string error;
    ASSERT_TRUE(app::SaveRecording(file, recording, error)) << error;

    // The executable, on this machine's network, plays it to the same save.
    const std::string cmd = std::string("STAMPEDE_ASSETS='") + STAMPEDE_TEST_ASSETS + "' '" +
                            STAMPEDE_EXE + "' --headless --mute --replay '" + file + "' 2>'" +
                            (dir / "err.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "err.txt");

    // So does this process, as the frame benchmark plays it.
    std::optional<app::Recording> loaded = app::LoadRecordingForThisBuild(file, error);
    ASSERT_TRUE(loaded) << error;
    app::ReplaySession session(*loaded);
    ASSERT_TRUE(session.Start(error)) << error;
    while (!session.Done()) session.Step();
    EXPECT_EQ(session.Difference(), "");
    fs::remove_all(dir);
}

}  // namespace
