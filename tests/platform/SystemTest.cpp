// The system calls behind the platform's small interfaces, on the machine the
// tests run on (also under emulation, where /proc and locks are the emulator's).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/platform/system/FileLock.h"
#include "engine/platform/system/Folders.h"

namespace fs = std::filesystem;
using engine::FileLock;

namespace {

class LockFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "file-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(LockFolder, OneHolderAtATimeUntilItLetsGo) {
    const std::string path = PathOf("save.db.lock");
    FileLock::Result first = FileLock::Acquire(path);
    ASSERT_EQ(first.status, FileLock::Status::Held) << first.error;
    ASSERT_TRUE(first.lock);
    EXPECT_TRUE(fs::exists(path));

    // A second open of the same file is refused at once, even in this process.
    FileLock::Result second = FileLock::Acquire(path);
    EXPECT_EQ(second.status, FileLock::Status::Busy);
    EXPECT_FALSE(second.lock);
    // Other files are not affected.
    EXPECT_EQ(FileLock::Acquire(PathOf("other.lock")).status, FileLock::Status::Held);

    first.lock.reset();
    FileLock::Result third = FileLock::Acquire(path);
    EXPECT_EQ(third.status, FileLock::Status::Held) << third.error;
}

TEST_F(LockFolder, AnUnopenablePathFailsAndSaysWhere) {
    const std::string path = PathOf("no-such-folder/save.db.lock");
    FileLock::Result r = FileLock::Acquire(path);
    EXPECT_EQ(r.status, FileLock::Status::Failed);
    EXPECT_FALSE(r.lock);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_FALSE(fs::exists(PathOf("no-such-folder")));
}

TEST(Folders, TheExecutablePathIsThisTestProgram) {
    const std::string exe = engine::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::path(exe).is_absolute()) << exe;
    EXPECT_EQ(fs::path(exe).filename(), "test_platform") << exe;
    EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
}

}  // namespace
