// The real game: a bot stage recorded and played back gives the same report
// line and the same save; a recording that no longer fits is refused; a
// short profiled run writes trace events with every stage of a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "apps/Replay.h"

namespace {

namespace fs = std::filesystem;

// Each test runs the game as a separate process through Run and passes recordings, saves and
// traces between runs as files in its own temporary folder, which P names. Nothing but those files
// and the captured output carries over from one run to the next.
class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("stampede-replay-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The seed in the folder name is 0 unless gtest shuffles, so a later run of the same test
        // gets the same path. A leftover a.db would already hold values, and the game refuses to
        // replay over such a save.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game with `args`; its stdout and exit status.
    int Run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
        // Both names are fixed, so each run overwrites the output of the one before; a caller that
        // needs the text has to take it through `out` or `err`.
        const fs::path o = dir / "out.txt", e = dir / "err.txt";
        const std::string cmd = std::string("STAMPEDE_ASSETS='") + STAMPEDE_TEST_ASSETS + "' '" +
                                STAMPEDE_EXE + "' " + args + " >'" + o.string() + "' 2>'" +
                                e.string() + "'";
        const int status = std::system(cmd.c_str());
        if (out) *out = Read(o);
        if (err) *err = Read(e);
        // A process ended by a signal has no exit code. It gives -1, which matches neither the 0
        // nor the 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string P(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(ReplayRun, ARecordedBotStageReplaysToTheSameLineAndSave) {
    std::string recorded, replayed, err;
    ASSERT_EQ(Run("--headless --bot --json --seed 11 --save " + P("a.db") + " --record " +
                      P("run.replay"),
                  &recorded, &err),
              0)
        << err;
    // Shows that the bot did finish an attempt and report it; without this, two empty outputs
    // would pass the comparison below.
    ASSERT_NE(recorded.find("\"attempt\":1"), std::string::npos) << recorded;
    // No --seed is passed here, so the run has to get 11 from the recording. The save is a new
    // file because a replay refuses one that holds values.
    ASSERT_EQ(Run("--headless --bot --json --replay " + P("run.replay") + " --save " + P("b.db"),
                  &replayed, &err),
              0)
        << err;
    EXPECT_EQ(replayed, recorded);
    std::string saveA, saveB;
    ASSERT_EQ(Run("save list --save " + P("a.db"), &saveA), 0);
    ASSERT_EQ(Run("save list --save " + P("b.db"), &saveB), 0);
    EXPECT_EQ(saveB, saveA);
    // Two empty listings would also be equal, so the match above counts only if something was
    // saved.
    EXPECT_FALSE(saveA.empty());

    // Without the bot the recording alone drives the run, to the same save.
    ASSERT_EQ(Run("--headless --replay " + P("run.replay") + " --save " + P("c.db"), nullptr, &err),
              0)
        << err;
    std::string saveC;
    ASSERT_EQ(Run("save list --save " + P("c.db"), &saveC), 0);
    EXPECT_EQ(saveC, saveA);
}

TEST_F(ReplayRun, ARecordingThatNoLongerFitsIsRefused) {
    std::string err;
    ASSERT_EQ(Run("--headless --bot --seed 4 --save " + P("a.db") + " --record " + P("run.replay")),
              0);
    std::string error;
    // The recording is read in this process so that single fields can be altered and written back
    // as a well-formed file; the refusals then come from the content, not from a parse error.
    auto rec = app::LoadRecording(P("run.replay"), error);
    ASSERT_TRUE(rec) << error;
    struct Case {
        const char* name;
        void (*change)(app::Recording&);
        const char* reason;
    };
    const Case cases[] = {
        {"other game data", [](app::Recording& r) { r.fingerprint = "assets-0000000000000000"; },
         "recorded with other game data"},
        {"another outcome",
         [](app::Recording& r) {
             // The inputs stay as they were, so the run itself plays normally; only the expected
             // end save gains a key that the run does not write, and the comparison at the end
             // fails.
             r.endSave.push_back({"zzzNotAKey", 1});
         },
         "went another way"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so one change cannot hide behind the one before it.
        app::Recording changed = *rec;
        c.change(changed);
        ASSERT_TRUE(app::SaveRecording(P("changed.replay"), changed, error)) << error;
        // A replay that got as far as playing may have left values in b.db, and the next case
        // would then be refused for that instead of its own reason. Removing a file that does not
        // exist is no error.
        fs::remove(P("b.db"));
        EXPECT_EQ(Run("--headless --replay " + P("changed.replay") + " --save " + P("b.db"),
                      nullptr, &err),
                  1)
            << c.name;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    }
    // The player's progress is never played over: a save with values is refused.
    EXPECT_EQ(Run("--headless --replay " + P("run.replay") + " --save " + P("a.db"), nullptr, &err),
              1);
    EXPECT_NE(err.find("already holds values"), std::string::npos) << err;
}

TEST_F(ReplayRun, AProfiledRunWritesTraceEventsWithEveryStage) {
    std::string err;
    ASSERT_EQ(Run("--headless --frames 90 --save " + P("a.db") + " --profile " + P("trace.json"),
                  nullptr, &err),
              0)
        << err;
    nlohmann::json trace = nlohmann::json::parse(Read(P("trace.json")));
    ASSERT_TRUE(trace.contains("traceEvents"));
    std::set<std::string> names;
    int frames = 0;
    for (const auto& e : trace["traceEvents"]) {
        ASSERT_TRUE(e.contains("name") && e.contains("ph") && e.contains("pid") &&
                    e.contains("tid"));
        // Metadata events only name things such as processes and threads and have no duration, so
        // they must be skipped before `ts` and `dur` are read.
        if (e["ph"] == "M") continue;
        ASSERT_EQ(e["ph"], "X");
        ASSERT_TRUE(e["ts"].is_number() && e["dur"].is_number());
        EXPECT_GE(e["dur"].get<double>(), 0.0);
        names.insert(e["name"].get<std::string>());
        // The comparison adds 1 for a whole-frame event and 0 for a stage inside it, so --frames
        // 90 must give exactly 90.
        frames += e["name"] == "frame";
    }
    EXPECT_EQ(frames, 90);
    // Only presence is checked, not how often a stage occurs. The run is headless, yet "GPU
    // submit" and "swap" have to appear too.
    for (const char* stage : {"input", "routines and scripts", "physics", "tweens", "UI",
                              "draw list", "GPU submit", "swap"})
        EXPECT_TRUE(names.count(stage)) << "no \"" << stage << "\" events";
}

}  // namespace
