// Recordings played back: in a window under a virtual display (a headless
// recording and a window's own, each in a window of another shape), and
// headless with the ad settings they were made with.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/Replay.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace {

namespace fs = std::filesystem;

class ReplayRuns : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Resources::SetRoot(STAMPEDE_TEST_ASSETS);
        dir_ = fs::temp_directory_path() /
               ("stampede-window-replay-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    std::string At(const std::string& name) const { return (dir_ / name).string(); }

    // The executable with `args`, stderr kept in `log`; its exit code.
    int Stampede(const std::string& args, const std::string& log, bool window = false) const {
        // A window brings the display's libraries (D-Bus, the GL driver), whose
        // allocations at exit are theirs to free: the leak check stays headless.
        const char* noLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
        // A run given no --save keeps its save in the case's own folder, never
        // in the home folder's (which another test may hold at the same time).
        const std::string cmd =
            std::string("STAMPEDE_ASSETS='") + STAMPEDE_TEST_ASSETS + "' XDG_DATA_HOME='" +
            dir_.string() + "' " +
            (window
                 ? std::string(noLeakCheck) + "timeout 300 xvfb-run -a -s '-screen 0 800x800x24' "
                 : std::string()) +
            "'" + STAMPEDE_EXE + "' " + args + " >/dev/null 2>'" + At(log) + "'";
        int status = std::system(cmd.c_str());
        // xvfb-run's own clean-up can fail on a loaded machine (its exit 5,
        // which the game never uses) after the game itself ended well: the
        // run is the harness's fault, so it goes once more.
        if (window && WIFEXITED(status) && WEXITSTATUS(status) == 5 &&
            Text(log).find("xvfb-run: error:") != std::string::npos)
            status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Text(const std::string& name) const {
        std::ifstream f(At(name));
        std::stringstream all;
        all << f.rdbuf();
        return all.str();
    }
    // Every value of a save file, as `stampede save list` prints them.
    std::string SaveList(const std::string& save) const {
        const std::string cmd = std::string("STAMPEDE_ASSETS='") + STAMPEDE_TEST_ASSETS + "' '" +
                                STAMPEDE_EXE + "' save list --save '" + At(save) + "' >'" +
                                At(save + ".txt") + "' 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return Text(save + ".txt");
    }
    static bool CanOpenWindows() {
#if defined(STAMPEDE_TEST_WINDOW)
        return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
#else
        return false;
#endif
    }

    fs::path dir_;
};

TEST_F(ReplayRuns, PlayInAWindowOfAnotherShapeToTheRecordedSave) {
    if (!CanOpenWindows()) GTEST_SKIP() << "no window build or no xvfb-run";
    struct Case {
        const char* name;
        std::string record;  // the run recorded, into <name>.db and <name>.rec
        bool window;         // recorded in the window (services on game time, varying frames)
        const char* key;     // one the recorded run surely wrote
    };
    // The headless stage goes to the ramp on a fresh save, watching ads that
    // half the time do not fill. The window's run is its first frames, as
    // many seconds of game time as this machine draws them in.
    const Case cases[] = {
        {"headless",
         "--headless --bot --stages 1 --seed 5 --watch-ads --ads fill=0.5,latency=1.5,seed=9",
         false, "startTutorialDone"},
        {"window",
         "--bot --frames 1500 --window 360x640 --safe-area 44,34,0,0 --ads latency=0.2,watch=1",
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        ASSERT_EQ(Stampede(c.record + " --mute --save '" + At(name + ".db") + "' --record '" +
                               At(name + ".rec") + "'",
                           name + "-record.txt", c.window),
                  0)
            << Text(name + "-record.txt");
        // Wider than the recording's shape: the picture is fitted with bars.
        const int code = Stampede("--replay '" + At(name + ".rec") + "' --window 400x500 --mute " +
                                      "--save '" + At(name + "-replayed.db") + "'",
                                  name + "-replay.txt", true);
        EXPECT_EQ(code, 0) << Text(name + "-replay.txt");
        const std::string recorded = SaveList(name + ".db");
        if (c.key) {
            EXPECT_NE(recorded.find(c.key), std::string::npos) << recorded;
        }
        EXPECT_EQ(SaveList(name + "-replayed.db"), recorded);
    }
}

TEST_F(ReplayRuns, TheWindowRefusesWhatHeadlessRefuses) {
    if (!CanOpenWindows()) GTEST_SKIP() << "no window build or no xvfb-run";
    ASSERT_EQ(Stampede("--headless --frames 30 --seed 2 --record '" + At("short.rec") + "'",
                       "record.txt"),
              0)
        << Text("record.txt");
    std::string error;
    std::optional<app::Recording> r = app::LoadRecording(At("short.rec"), error);
    ASSERT_TRUE(r) << error;
    app::Recording otherEnd = *r, otherData = *r;
    otherEnd.endSave.push_back({"zzNeverWritten", 1});
    otherData.fingerprint = "assets-0000000000000000";
    ASSERT_TRUE(app::SaveRecording(At("other-end.rec"), otherEnd, error)) << error;
    ASSERT_TRUE(app::SaveRecording(At("other-data.rec"), otherData, error)) << error;
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"other-end.rec", "the replay went another way than the recording"},
        {"other-data.rec", "was recorded with other game data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Stampede("--replay '" + At(c.file) + "' --mute", "err.txt", true), 1);
        EXPECT_NE(Text("err.txt").find(c.says), std::string::npos) << Text("err.txt");
    }
    // The recording as it was plays through.
    EXPECT_EQ(Stampede("--replay '" + At("short.rec") + "' --mute", "err.txt", true), 0)
        << Text("err.txt");
}

// A run whose rewarded ads half the time find no fill replays only with the
// settings it was made with, which the file brings along.
TEST_F(ReplayRuns, TheAdSettingsComeWithTheRecording) {
    const std::string save = At("team.db");
    for (const char* value :
         {"tesmSize int 28", "startTutorialDone bool true", "dragTutorialDone bool true"})
        ASSERT_EQ(Stampede(std::string("save set ") + value + " --save '" + save + "'", "set.txt"),
                  0);
    ASSERT_EQ(Stampede("--headless --bot --stages 1 --seed 5 --watch-ads --mute --ads "
                       "fill=0.5,latency=1.5,seed=9 --save '" +
                           save + "' --record '" + At("ads.rec") + "'",
                       "record.txt"),
              0)
        << Text("record.txt");
    EXPECT_EQ(Stampede("--headless --mute --replay '" + At("ads.rec") + "'", "err.txt"), 0)
        << Text("err.txt");

    // The same inputs under the default settings end elsewhere.
    std::string error;
    std::optional<app::Recording> r = app::LoadRecording(At("ads.rec"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->sim.ads.fillRate, 0.5);
    r->sim = {};
    ASSERT_TRUE(app::SaveRecording(At("defaults.rec"), *r, error)) << error;
    EXPECT_EQ(Stampede("--headless --mute --replay '" + At("defaults.rec") + "'", "err.txt"), 1);
    EXPECT_NE(Text("err.txt").find("went another way"), std::string::npos) << Text("err.txt");

    // Settings of its own on the command line would only fight the file's.
    EXPECT_EQ(Stampede("--headless --replay '" + At("ads.rec") + "' --ads fill=1", "err.txt"), 2);
    EXPECT_NE(Text("err.txt").find("brings its own ad settings"), std::string::npos)
        << Text("err.txt");
}

// With "seed=0" the draws would be fresh on every run; a recording takes a
// seed of its own so that its replay draws the same.
TEST_F(ReplayRuns, ARecordingFixesTheAdsSeed) {
    ASSERT_EQ(
        Stampede("--headless --frames 5 --seed 11 --ads fill=0.5 --record '" + At("s.rec") + "'",
                 "record.txt"),
        0);
    std::string error;
    std::optional<app::Recording> r = app::LoadRecording(At("s.rec"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_NE(r->sim.ads.seed, 0u);
    EXPECT_EQ(r->sim.ads.fillRate, 0.5);
}

}  // namespace
