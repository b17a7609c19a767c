// The recordings bench_frame plays still fit this build: a change to the game
// data that breaks them fails here, naming the script that remakes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/Replay.h"
#include "apps/ReplaySession.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace {

namespace fs = std::filesystem;

TEST(CommittedRecordings, EachReplaysToItsSaveOnThisBuild) {
    engine::Log::SetEcho(false);
    engine::Resources::SetRoot(STAMPEDE_TEST_ASSETS);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(STAMPEDE_TEST_RECORDINGS))
        if (e.path().extension() == ".rec") files.push_back(e.path());
    // Directory iteration has no set order; sorting makes the runs and their output repeatable.
    std::sort(files.begin(), files.end());
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE(files.empty()) << "no recordings in " << STAMPEDE_TEST_RECORDINGS;
    const std::string remake =
        std::string("; remake them with ") + app::kMakeRecordingsScript + " and commit them";
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        std::string error;
        std::optional<app::Recording> r = app::LoadRecordingForThisBuild(p.string(), error);
        ASSERT_TRUE(r) << error << remake;
        app::ReplaySession session(*r);
        // Start sets the session up, Step is called until Done, and only then does Difference
        // compare with the recorded end save; an empty string means they match.
        ASSERT_TRUE(session.Start(error)) << error;
        while (!session.Done()) session.Step();
        EXPECT_EQ(session.Difference(), "") << remake;
        // The executable's own replay agrees.
        const std::string cmd = std::string("STAMPEDE_ASSETS='") + STAMPEDE_TEST_ASSETS + "' '" +
                                STAMPEDE_EXE + "' --headless --mute --replay '" + p.string() +
                                "' >/dev/null 2>&1";
        // A separate process plays the file with the same assets, passed through the environment.
        // Its output is thrown away, so the exit code alone decides.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << remake;
    }
}

}  // namespace
