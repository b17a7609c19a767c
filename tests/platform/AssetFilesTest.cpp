// The asset files as the posix backend reads them (the desktop's and the
// browser's): whole files by their path under a root, folders listed at any
// depth, and the same failures the readers report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/system/AssetFiles.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own under the system's temporary directory and removes it
// afterwards. Tests put files there with Write and then hand root_ to the engine's functions, so
// no test depends on what another left behind.
class AssetFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gtest builds a new fixture object for each test, so the counter is static to keep
        // counting across them. The process id keeps runs at the same time apart; the counter does
        // so for tests within one process.
        static int counter = 0;
        root_ = (fs::temp_directory_path() / ("stampede-assetfiles-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(counter++)))
                    .string();
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // Gives back the rights the permission test takes from locked.bin. In the other tests that
        // file does not exist; passing ec keeps this an ignored error instead of an exception.
        fs::permissions(root_ + "/locked.bin", fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    void Write(const std::string& relative, const std::string& bytes) {
        const fs::path path = fs::path(root_) / relative;
        // An ofstream does not create folders, and without them the open would fail without a word
        // and leave no file.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string root_;
};

// Every byte value, a NUL early on, CR LF pairs and a run longer than one read.
std::string BinaryBytes() {
    std::string bytes;
    // The factor 7 is odd, so each round goes through all 256 byte values once, in an order
    // shifted by the round. 300 rounds make 76,800 bytes, and the insertion below brings it to
    // 76,806.
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 7 + round) & 0xff);
    // The length 6 is needed: built from the pointer alone, the string would end at its leading
    // NUL and be empty.
    bytes.insert(3, std::string("\0\r\n\r\n\x1a", 6));
    return bytes;
}

TEST_F(AssetFilesTest, ReadsFilesWholeAndByteForByte) {
    const struct {
        const char* relative;
        std::string bytes;
    } cases[] = {
        {"tables/Empty.json", ""},
        {"scenes/Entry.json", "{\"objects\": []}\n"},
        {"sprites/cards/Card.png", BinaryBytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        Write(c.relative, c.bytes);
        // Stale content shows whether the read replaces the string; for Empty.json it must end up
        // empty.
        std::string read = "left over";
        ASSERT_EQ(engine::ReadAssetFile(root_, c.relative, read), engine::AssetFileStatus::Read);
        EXPECT_EQ(read.size(), c.bytes.size());
        EXPECT_TRUE(read == c.bytes);
        EXPECT_TRUE(engine::IsAssetFile(root_, c.relative));
    }
    // An empty root reads the path as it is; a root with a trailing slash joins once.
    std::string read;
    ASSERT_EQ(engine::ReadAssetFile("", root_ + "/scenes/Entry.json", read),
              engine::AssetFileStatus::Read);
    EXPECT_EQ(read, "{\"objects\": []}\n");
    ASSERT_EQ(engine::ReadAssetFile(root_ + "/", "scenes/Entry.json", read),
              engine::AssetFileStatus::Read);
    EXPECT_EQ(read, "{\"objects\": []}\n");
}

TEST_F(AssetFilesTest, AMissingFileOrAFolderCannotBeOpened) {
    Write("scenes/Entry.json", "{}");
    // In turn: no such file, no such folder, a folder instead of a file, and the root folder
    // itself.
    for (const char* relative : {"scenes/Missing.json", "nowhere/Entry.json", "scenes", ""}) {
        SCOPED_TRACE(relative);
        std::string read = "left over";
        EXPECT_EQ(engine::ReadAssetFile(root_, relative, read),
                  engine::AssetFileStatus::CannotOpen);
        EXPECT_TRUE(read.empty());
        EXPECT_FALSE(engine::IsAssetFile(root_, relative));
    }
    std::string read;
    EXPECT_EQ(engine::ReadAssetFile(root_ + "/gone", "scenes/Entry.json", read),
              engine::AssetFileStatus::CannotOpen);
}

TEST_F(AssetFilesTest, AFileWithoutReadPermissionCannotBeOpened) {
    Write("locked.bin", "secret");
    fs::permissions(root_ + "/locked.bin", fs::perms::none);
    // A user such as root can open the file whatever its permission bits, and then there is no
    // failure to test.
    if (std::ifstream(root_ + "/locked.bin")) GTEST_SKIP() << "running with rights over every file";
    std::string read;
    EXPECT_EQ(engine::ReadAssetFile(root_, "locked.bin", read),
              engine::AssetFileStatus::CannotOpen);
    EXPECT_TRUE(read.empty());
}

TEST_F(AssetFilesTest, ListsFilesAtAnyDepthInPathOrder) {
    for (const char* relative : {"sprites/b.png", "sprites/a-b/x.png", "sprites/a/x.png",
                                 "sprites/a/deeper/y.png", "sprites/.hidden", "tables/T.json"})
        Write(relative, "x");
    fs::create_directories(root_ + "/sprites/empty");
    // Segment by segment ("a" before "a-b"), as std::filesystem::path orders them.
    const std::vector<std::string> sprites = {"sprites/.hidden", "sprites/a/deeper/y.png",
                                              "sprites/a/x.png", "sprites/a-b/x.png",
                                              "sprites/b.png"};
    EXPECT_EQ(engine::ListAssetFiles(root_, "sprites"), sprites);
    EXPECT_EQ(engine::ListAssetFiles(root_, "sprites/"), sprites);
    std::vector<std::string> all = sprites;
    all.push_back("tables/T.json");
    // An empty folder name lists from the root down. Everything under sprites sorts before tables,
    // so appending keeps the expected order.
    EXPECT_EQ(engine::ListAssetFiles(root_, ""), all);
    EXPECT_TRUE(engine::ListAssetFiles(root_, "sprites/empty").empty());
    EXPECT_TRUE(engine::ListAssetFiles(root_, "missing").empty());
    EXPECT_TRUE(engine::ListAssetFiles(root_, "tables/T.json").empty());
}

TEST(AssetFilePath, JoinsRootAndRelativeWithOneSlash) {
    const struct {
        const char *root, *relative, *path;
    } cases[] = {
        {"assets", "scenes/Entry.json", "assets/scenes/Entry.json"},
        {"/a/", "x.png", "/a/x.png"},
        {"", "fonts/F.ttf", "fonts/F.ttf"},
        {"assets", "", "assets"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::AssetFilePath(c.root, c.relative), c.path)
            << c.root << " + " << c.relative;
}

}  // namespace
