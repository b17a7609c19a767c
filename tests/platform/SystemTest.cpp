// The system calls behind the platform's small interfaces, on the machine the
// tests run on (also under emulation, where /proc is the emulator's). The save's
// file lock has its own tests with the store (tests/save).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/system/Folders.h"

namespace fs = std::filesystem;

namespace {

TEST(Folders, TheExecutablePathIsThisTestProgram) {
    const std::string exe = engine::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::path(exe).is_absolute()) << exe;
    EXPECT_EQ(fs::path(exe).filename(), "test_platform") << exe;
    EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
}

}  // namespace
