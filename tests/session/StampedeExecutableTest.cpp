// The `stampede` executable end to end: exit codes, the save commands and a
// headless run on a fresh save that records the stage 3 review invitation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/save/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program through the shell and checks its exit code, its output and the save file
// it leaves. Run() starts one process, waits for it and returns a Result with the code and both
// output streams. Separate runs in a test share nothing but the save path, so what one process
// writes the next must find on disk. Each test has a directory of its own, removed at the end.
struct Result {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests apart when several test processes run at
        // once.
        dir = fs::temp_directory_path() /
              ("stampede-exe-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        save = (dir / "s.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Arguments are the test's own words: quoted plainly, never from outside.
    Result Run(const std::string& args) {
        // The program path and the output files are quoted, but `args` is not, so that the shell
        // splits it into separate words.
        std::string cmd = std::string("'") + STAMPEDE_EXE + "' " + args + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        Result r;
        // std::system() returns a wait status, not the exit code: on Linux an exit with 2 arrives
        // as 512. A program ended by a signal gives -1, which matches none of the expected codes.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(dir / "out");
        r.err = Slurp(dir / "err");
        return r;
    }

    fs::path dir;
    std::string save;
};

TEST_F(Executable, FreshSaveAtStageThreeRecordsTheReviewInvitation) {
    ASSERT_EQ(Run("save set stage int 3 --save " + save).code, 0);
    Result play = Run("--headless --frames 600 --save " + save);
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_EQ(play.err.find("[error]"), std::string::npos) << play.err;

    Result get = Run("save get 3isReview --save " + save);
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "bool true\n");
    // Opening the file directly checks what is on disk without relying on the program's own "save
    // get". It works because the earlier processes have ended and released the save.
    auto opened = engine::SqliteStore::Open(save);
    ASSERT_TRUE(opened.store) << opened.message;
    EXPECT_TRUE(opened.store->GetBool("3isReview"));
    EXPECT_EQ(opened.store->GetInt("stage"), 3);
}

TEST_F(Executable, InvalidOptionsGiveOneLineAndExitTwo) {
    // The save option is added after each of these, so a bare "--frames" is followed by the word
    // "--save" and not by the end of the line.
    for (const char* args : {"--frames", "--frames x --headless", "--headless", "--nope",
                             "save frob", "save set stage int three", "save set stage integer 3"}) {
        Result r = Run(std::string(args) + " --save " + save);
        EXPECT_EQ(r.code, 2) << args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    Result help = Run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST_F(Executable, ASaveInUseByAnotherCopyExitsThree) {
    // `held` lives until the end of the test, so the save is still open during both runs below.
    auto held = engine::SqliteStore::Open(save);
    ASSERT_TRUE(held.store) << held.message;
    Result play = Run("--headless --frames 5 --save " + save);
    EXPECT_EQ(play.code, 3) << play.err;
    EXPECT_NE(play.err.find("in use"), std::string::npos) << play.err;
    EXPECT_EQ(Run("save list --save " + save).code, 3);
}

TEST_F(Executable, ADamagedSaveIsMovedAsideAndTheGameStarts) {
    {
        // The inner block closes the stream, so the bytes are on disk before the program starts.
        std::ofstream junk(save, std::ios::binary);
        junk << "this is not a database at all, just some bytes to trip the reader";
    }
    Result play = Run("--headless --frames 10 --offline --save " + save);
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_NE(play.err.find("moved"), std::string::npos) << play.err;
    int files = 0;
    // rfind with position 0 is a starts-with test: it counts "s.db" and longer names that begin
    // with it, but not "out" or "err".
    for (auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().rfind("s.db", 0) == 0;
    EXPECT_GE(files, 2);  // the fresh save and the damaged one beside it
}

}  // namespace
