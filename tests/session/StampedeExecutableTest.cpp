// The `stampede` executable end to end: exit codes, the save commands, a
// headless run on a fresh save that records the stage 3 review invitation,
// and the WAV a headless run writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/audio/SoundData.h"
#include "engine/save/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

// Starts the built program through the shell and judges it from outside: by its exit code, its two
// output streams and the files it leaves. Each test works in a directory of its own, and
// successive runs in a test usually share one save, so a save command can prepare what the next
// run reads. Run overwrites the captured output every time, which is why its text is copied into a
// Result. The exit codes expected here are 0 for success, 1 for a run that failed, 2 for refused
// arguments and 3 for a save that is open elsewhere. The last test also decodes the recorded WAV
// by itself, chunk by chunk, before measuring it.
struct Result {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, so a caller cannot tell a missing file from
// an empty one.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests apart when several test processes run at
        // once.
        dir = fs::temp_directory_path() /
              ("stampede-exe-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, and a process that died never reached TearDown. A stale
        // save left here would spoil the tests that count on a fresh one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        save = (dir / "s.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Arguments are the test's own words: quoted plainly, never from outside.
    Result Run(const std::string& args) {
        // The arguments stay unquoted so that the shell splits them into words; a '' among them
        // reaches the program as an empty argument. The paths added here have their own quotes.
        std::string cmd = std::string("'") + STAMPEDE_EXE + "' " + args + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        Result r;
        // std::system returns a wait status, not an exit code: on Linux an exit with 3 comes back
        // as 768. A status that is no normal exit becomes -1, which no test expects.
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
    // Reads the rows directly as a second witness beside the save command. This has to come after
    // the last Run, because a store held open here would make the program exit 3.
    auto opened = engine::SqliteStore::Open(save);
    ASSERT_TRUE(opened.store) << opened.message;
    EXPECT_TRUE(opened.store->GetBool("3isReview"));
    EXPECT_EQ(opened.store->GetInt("stage"), 3);
}

TEST_F(Executable, InvalidOptionsGiveOneLineAndExitTwo) {
    // Since --save is appended to each of these, the bare --frames is followed by another option
    // instead of a number. The others cover a run without an end, unknown words, a value that does
    // not parse and a type name that does not exist.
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
    // The store stays open until the test returns, so both runs below meet a save that is in use.
    auto held = engine::SqliteStore::Open(save);
    ASSERT_TRUE(held.store) << held.message;
    Result play = Run("--headless --frames 5 --save " + save);
    EXPECT_EQ(play.code, 3) << play.err;
    EXPECT_NE(play.err.find("in use"), std::string::npos) << play.err;
    // A command that only reads is turned away as well.
    EXPECT_EQ(Run("save list --save " + save).code, 3);
}

TEST_F(Executable, ADamagedSaveIsMovedAsideAndTheGameStarts) {
    {
        // The inner scope closes the stream, so the bytes are on disk before the program opens the
        // file.
        std::ofstream junk(save, std::ios::binary);
        junk << "this is not a database at all, just some bytes to trip the reader";
    }
    Result play = Run("--headless --frames 10 --offline --save " + save);
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_NE(play.err.find("moved"), std::string::npos) << play.err;
    int files = 0;
    // Searching backwards from position 0 is a prefix test: it counts s.db and any longer name
    // that begins with it, but not the captured out and err.
    for (auto& e : fs::directory_iterator(dir))
        files += e.path().filename().string().rfind("s.db", 0) == 0;
    EXPECT_GE(files, 2);  // the fresh save and the damaged one beside it
}

TEST_F(Executable, ASecondCopyThroughALinkExitsThree) {
    // Opening the store also puts the file on disk, which the hard link below needs.
    auto held = engine::SqliteStore::Open(save);
    ASSERT_TRUE(held.store) << held.message;
    fs::create_symlink(save, dir / "link.db");
    // A hard link has no target to resolve. Comparing resolved paths would catch the symbolic link
    // but miss this one.
    fs::create_hard_link(save, dir / "hard.db");
    for (const char* other : {"link.db", "hard.db"}) {
        Result play = Run("--headless --frames 5 --save " + (dir / other).string());
        EXPECT_EQ(play.code, 3) << other << ": " << play.err;
        EXPECT_NE(play.err.find("in use"), std::string::npos) << play.err;
    }
}

TEST_F(Executable, ProgressThatCannotBeSavedFailsTheRun) {
    // Another program holds the save's write lock for the whole run.
    ASSERT_EQ(Run("save set stage int 2 --save " + save).code, 0);
    // A plain SQLite connection, not a SqliteStore: a held store would stop the run at the start
    // with exit 3, before there is any progress to save.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, while other connections can still read. The
    // game can therefore load stage 2 and fails only when it writes. The insert relies on the
    // prefs table that the first run created.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('x', 'int', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Result play = Run("--headless --bot --stages 1 --seed 4 --save " + save);
    EXPECT_EQ(play.code, 1) << play.err;
    EXPECT_NE(play.err.find("the last progress could not be saved"), std::string::npos) << play.err;
    // Drops the inserted row and frees the lock, so the second run differs from the first only in
    // being able to write.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same run with the file free exits 0 and its stage end is on the file.
    Result again = Run("--headless --bot --stages 1 --seed 4 --save " + save);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Run("save get coin --save " + save).code, 0);
}

TEST_F(Executable, AnUnusableSceneExitsOneInEveryMode) {
    // The shipped assets with a "Game" scene whose file breaks half-way.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "scenes");
    // Everything but the scenes is linked, and the scenes directory is a real one, so the broken
    // copy never touches the source tree.
    for (const auto& e : fs::directory_iterator(STAMPEDE_SOURCE_DIR "/assets"))
        if (e.path().filename() != "scenes")
            fs::create_directory_symlink(e.path(), assets / e.path().filename());
    fs::copy_file(STAMPEDE_SOURCE_DIR "/assets/scenes/Entry.json", assets / "scenes/Entry.json");
    std::string game = Slurp(STAMPEDE_SOURCE_DIR "/assets/scenes/Game.json");
    const std::string road = "\"Road\": {\"ref\": \"Road\"}";
    const size_t at = game.find(road);
    ASSERT_NE(at, std::string::npos);
    // The text is still valid JSON, so what fails is reading the scene's objects, not parsing the
    // file.
    game.replace(at, road.size(), "\"Road\": 17");  // a number where a reference goes
    // The temporary stream closes at the end of this statement, which flushes the file before the
    // first run.
    std::ofstream(assets / "scenes/Game.json") << game;
    const std::string env = "STAMPEDE_ASSETS='" + assets.string() + "' ";
    // Threaded, the scene parses on a worker while frames go by unpaced: the
    // frame limit is only a bound, the failure ends the run as it comes in
    // (a wide one: under load the worker can lag the loop by seconds).
    for (const char* mode : {"--headless --frames 600", "--headless --threaded --frames 20000000",
                             "--headless --bot --stages 1"}) {
        SCOPED_TRACE(mode);
        // Built by hand because the variable assignment must stand before the program's name,
        // where Run leaves no room for it.
        std::string cmd = env + "'" + STAMPEDE_EXE + "' " + mode + " --save " + save + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string err = Slurp(dir / "err");
        EXPECT_NE(err.find("stampede: the scene \"Game\" cannot be used"), std::string::npos)
            << err;
        EXPECT_NE(err.find((assets / "scenes/Game.json").string()), std::string::npos) << err;
        EXPECT_NE(err.find("objects[0]"), std::string::npos) << err;
    }
}

TEST_F(Executable, SaveSetRefusesWhatTheGameWouldNotRead) {
    for (const char* args :
         {"save set tesmSize float 2", "save set tesmSize int 1000000", "save set coin int -5",
          "save set fillAmount float 1.5", "save set selectedChibi int 99", "save set '' int 5",
          "save set soundOn int 5", "save set musicOn float 0", "save set vibrationOn int 1"}) {
        Result r = Run(std::string(args) + " --save " + save);
        EXPECT_EQ(r.code, 2) << args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    // A refusal comes before the save is created: after all these commands there is still no file.
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(Run("save set tesmSize float 2 --force --save " + save).code, 0);
    // The game reads that row as the default team size, and says so once.
    Result play = Run("--headless --frames 600 --save " + save);
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_NE(play.err.find("\"tesmSize\" holds a float"), std::string::npos) << play.err;
}

// The WAV that --audio-out writes, as a player of the file reads it.
struct Wav {
    int format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    bool riffSizeRight = false;
    // Left and right samples alternate, so one moment of stereo sound takes two entries.
    std::vector<std::int16_t> samples;
};

// Reads a little-endian number from its highest byte down: 44 AC 00 00 becomes AC, then AC44,
// which is 44100. The unsigned cast keeps a byte such as AC from turning negative. The caller
// checks that the bytes exist.
std::uint32_t Le(const std::string& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Walks the chunks up to the first data chunk and ignores what follows it. In the failing returns
// the comma operator stores the reason first and then yields false.
bool ReadWav(const fs::path& p, Wav& out, std::string& why) {
    std::ifstream in(p, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return why = "no RIFF/WAVE header", false;
    // The header's size field leaves out its own first 8 bytes. A mismatch is only recorded, so
    // the samples can still be checked.
    out.riffSizeRight = Le(b, 4, 4) == b.size() - 8;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const size_t size = Le(b, at + 4, 4), body = at + 8;
        if (body + size > b.size()) return why = "chunk " + id + " runs past the file", false;
        // A longer format chunk is accepted and its extra bytes are skipped. One under 16 bytes is
        // passed over, and the data chunk then reports that no format came first.
        if (id == "fmt " && size >= 16) {
            haveFormat = true;
            out.format = static_cast<int>(Le(b, body, 2));
            out.channels = static_cast<int>(Le(b, body + 2, 2));
            out.rate = static_cast<int>(Le(b, body + 4, 4));
            out.byteRate = static_cast<int>(Le(b, body + 8, 4));
            out.blockAlign = static_cast<int>(Le(b, body + 12, 2));
            out.bits = static_cast<int>(Le(b, body + 14, 2));
        } else if (id == "data") {
            if (!haveFormat) return why = "data before fmt", false;
            out.samples.resize(size / 2);
            // Copies the bytes as they are, which gives the right values on a little-endian host.
            std::memcpy(out.samples.data(), b.data() + body, out.samples.size() * 2);
            return true;
        }
        // RIFF pads chunks to an even length: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return why = "no data chunk", false;
}

// A short headless bot run writes what it played: 16-bit stereo at 44.1 kHz,
// exactly as long as the frames run, heard and never near clipping; the
// player's sound and music settings off, or --mute, leave it silent.
TEST_F(Executable, AudioOutWritesTheRunAndTheSettingsOrMuteSilenceIt) {
    constexpr int kFrames = 900;  // 15 s at 60 fps
    struct Case {
        const char* what;
        const char* options;
        bool settingsOff;
        bool heard;
    } cases[] = {
        {"as shipped", "", false, true},
        {"sound and music off in the save", "", true, false},
        {"--mute", " --mute", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A save for each case, so the settings switched off in the second do not silence the
        // third.
        const std::string s = (dir / ("run" + std::to_string(++n) + ".db")).string();
        const fs::path wavPath = dir / "out.wav";
        // The WAV's name is shared; without this a run that wrote nothing would pass on the
        // previous case's file.
        fs::remove(wavPath);
        ASSERT_EQ(Run("save set startTutorialDone bool true --save " + s).code, 0);
        if (c.settingsOff) {
            for (const char* key : {"soundOn", "musicOn"}) {
                ASSERT_EQ(Run(std::string("save set ") + key + " bool false --save " + s).code, 0);
            }
        }
        Result play = Run("--headless --bot --seed 3 --frames " + std::to_string(kFrames) +
                          " --audio-out " + wavPath.string() + " --save " + s + c.options);
        ASSERT_EQ(play.code, 0) << play.err;

        Wav wav;
        std::string why;
        ASSERT_TRUE(ReadWav(wavPath, wav, why)) << why;
        EXPECT_EQ(wav.format, 1) << "PCM";
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.blockAlign, 4);
        EXPECT_EQ(wav.byteRate, 44100 * 4);
        EXPECT_TRUE(wav.riffSizeRight);
        // 900 frames * 44100 / 60 is 661500 moments of sound, times 2 channels is 1323000 samples.
        // One frame is exactly 735 moments, so nothing is rounded.
        EXPECT_EQ(wav.samples.size(), static_cast<size_t>(kFrames) * 44100 / 60 * 2);
        const engine::SoundLevels levels =
            engine::MeasureLevels(wav.samples.data(), wav.samples.size());
        if (c.heard) {
            EXPECT_GT(levels.rmsDb, -50.0) << "well above silence";
            EXPECT_LT(levels.peakDb, -1.0) << "never near clipping";
        } else {
            // Silence means every sample is exactly zero, not merely quiet. An empty file would
            // pass here but fails the length check above.
            const bool silent = std::all_of(wav.samples.begin(), wav.samples.end(),
                                            [](std::int16_t v) { return v == 0; });
            EXPECT_TRUE(silent) << "peak " << levels.peakDb << " dBFS";
        }
    }
}

}  // namespace
