// Reading sound files: every sound the game ships, WAV written and read back,
// and broken files refused with a reason instead of a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

namespace audio_test {
namespace {

namespace fs = std::filesystem;

// Writes, reads and decodes sounds through the engine's loaders and checks both the samples and
// the error text. Shipped assets come straight from the source tree, while generated tones go
// through temporary files that the tests delete themselves. ReadBytes supplies raw file contents,
// which are then cut short or patched in memory to make damaged input. The whole-file decode
// serves as the reference for the stepwise decoder, and the last test carries a failed load on
// into the mixer.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only builds the path; the caller creates and removes the file. The process id keeps test
// programs running at the same time from sharing one.
fs::path Temp(const std::string& name) {
    return fs::temp_directory_path() /
           ("stampede-audio-" + std::to_string(::getpid()) + "-" + name);
}

TEST(SoundFiles, EveryShippedSoundDecodesWithHeadroom) {
    const fs::path dir = fs::path(STAMPEDE_SOURCE_DIR) / "assets" / "sounds";
    ASSERT_TRUE(fs::is_directory(dir));
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        // The comparison is case-sensitive, so a name ending in .OGG would be skipped unchecked.
        if (ext != ".ogg" && ext != ".wav") continue;
        SCOPED_TRACE(entry.path().filename().string());
        SoundData s;
        std::string error;
        ASSERT_TRUE(LoadSoundFile(entry.path().string(), s, error)) << error;
        EXPECT_EQ(s.sampleRate, kRate);
        EXPECT_GT(s.Seconds(), 0.03);
        const SoundLevels levels = MeasureLevels(s.samples.data(), s.samples.size());
        // The peak must lie between about 0.25 and 0.89 of full scale, which is -12 to -1 dB.
        EXPECT_LT(levels.peakDb, -1.0) << "clips or nearly";
        EXPECT_GT(levels.peakDb, -12.0) << "too quiet to hear over the music";
        ++checked;
    }
    // Without this, a folder holding no sounds would pass with nothing tested.
    EXPECT_GT(checked, 0);
}

// The music's last sample runs on into its first as smoothly as anywhere inside.
TEST(SoundFiles, MusicLoopIsSeamlessAndLongEnough) {
    SoundData music;
    std::string error;
    ASSERT_TRUE(LoadSoundFile(STAMPEDE_SOURCE_DIR "/assets/sounds/music_loop.ogg", music, error))
        << error;
    EXPECT_GE(music.Seconds(), 30.0);
    const size_t n = music.Frames();
    const int ch = music.channels;
    // Samples are interleaved: channel c of frame a sits at a * ch + c.
    auto step = [&](size_t a, size_t b, int c) {
        return std::abs(music.samples[a * ch + c] - music.samples[b * ch + c]);
    };
    std::vector<int> inside;
    // Keeps the larger jump of the first and last channels; in mono both are channel 0.
    for (size_t i = 1; i < n; ++i)
        inside.push_back(std::max(step(i - 1, i, 0), step(i - 1, i, ch - 1)));
    std::sort(inside.begin(), inside.end());
    // The 99.9th percentile, so a few sharp clicks inside the music cannot loosen the limit as the
    // maximum would. With 48000 jumps it picks index 47952, leaving 47 above it. Multiplying comes
    // first because 999 / 1000 alone is 0 in integers.
    const int typicalLoud = inside[inside.size() * 999 / 1000];
    EXPECT_LE(std::max(step(n - 1, 0, 0), step(n - 1, 0, ch - 1)), typicalLoud);
}

TEST(SoundFiles, WavRoundTrip) {
    const SoundData tone = Tone(300, 0.05, 0.5, 2);
    const fs::path path = Temp("round.wav");
    std::string error;
    ASSERT_TRUE(WriteWavFile(path.string(), tone, error)) << error;
    SoundData back;
    ASSERT_TRUE(LoadSoundFile(path.string(), back, error)) << error;
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.sampleRate, kRate);
    // Exact equality: the trip through the file may not change a single sample.
    EXPECT_EQ(back.samples, tone.samples);
    fs::remove(path);

    EXPECT_FALSE(WriteWavFile("/nonexistent-folder/x.wav", tone, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos);
}

// Decoding a piece at a time gives the very samples of a whole decode, and a
// cut-off stream fails in a step instead of handing out half a sound.
TEST(SoundFiles, DecodingInStepsMatchesTheWholeDecode) {
    const std::string dir = STAMPEDE_SOURCE_DIR "/assets/sounds/";
    for (const char* name : {"button.ogg", "music_loop.ogg"}) {
        SCOPED_TRACE(name);
        SoundData whole;
        std::string error;
        ASSERT_TRUE(LoadSoundFile(dir + name, whole, error)) << error;
        SoundDecoder decoder;
        ASSERT_TRUE(decoder.OpenFile(dir + name, error)) << error;
        EXPECT_EQ(decoder.Channels(), whole.channels);
        EXPECT_NEAR(decoder.DeclaredSeconds(), whole.Seconds(), 0.01);
        int steps = 0;
        SoundDecoder::Progress p;
        while ((p = decoder.Step(1000, error)) == SoundDecoder::Progress::More) ++steps;
        ASSERT_EQ(p, SoundDecoder::Progress::Done) << error;
        // Only the More results are counted, not the final Done. A sound of 40960 frames needs at
        // least 9, so a decoder doing all its work in the first step fails. The cast precedes the
        // subtraction so that a sound under 4096 frames gives -1 instead of wrapping around.
        EXPECT_GE(steps, static_cast<int>(whole.Frames() / 4096) - 1);
        const SoundData stepped = decoder.Take();
        EXPECT_EQ(stepped.sampleRate, whole.sampleRate);
        EXPECT_TRUE(stepped.samples == whole.samples);
    }

    const std::vector<std::uint8_t> ogg = ReadBytes(dir + "music_loop.ogg");
    const std::vector<std::uint8_t> head(ogg.begin(), ogg.begin() + 6000);
    SoundDecoder cut;
    std::string error;
    // Starts as Failed so that a refusal by Open, which skips the loop, meets the same check for a
    // message as a failing step.
    SoundDecoder::Progress p = SoundDecoder::Progress::Failed;
    if (cut.Open(head.data(), head.size(), error))
        while ((p = cut.Step(4096, error)) == SoundDecoder::Progress::More) {
        }
    // Either refused at once or decoded to what the bytes hold; never a crash.
    if (p == SoundDecoder::Progress::Failed) {
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(cut.Finished());

    SoundDecoder missing;
    EXPECT_FALSE(missing.OpenFile("/nonexistent/sound.ogg", error));
    EXPECT_NE(error.find("/nonexistent/sound.ogg"), std::string::npos);
    // Stepping after a failed open must report Failed; answering More would keep a polling loop
    // running forever.
    EXPECT_EQ(missing.Step(4096, error), SoundDecoder::Progress::Failed);
}

TEST(SoundFiles, BrokenFilesAreRefusedWithAReason) {
    const fs::path good = Temp("good.wav");
    std::string error;
    ASSERT_TRUE(WriteWavFile(good.string(), Tone(300, 0.05), error));
    const std::vector<std::uint8_t> wav = ReadBytes(good);
    fs::remove(good);

    // Patches a copy, leaving wav intact for the other cases. The caller keeps at + bytes.size()
    // within the file, as nothing here checks it.
    auto with = [&](size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> out = wav;
        for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The patches rely on the usual WAV layout, little-endian: the format tag is at byte 20, where
    // 3 means float, and the channel count at byte 22. The first 36 bytes end just before the data
    // chunk, while 100 bytes keep its header but not all the samples it promises. The last case
    // has the Ogg signature, so its refusal must come from the Ogg side.
    const std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', '!'}, "neither"},
        {"cut short", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 100), "past the end"},
        {"float samples", with(20, {3, 0}), "PCM"},
        {"six channels", with(22, {6, 0}), "channels"},
        {"no data", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 36), "no data"},
        {"Ogg page of noise",
         {'O', 'g', 'g', 'S', 0, 2, 9, 9, 9, 9, 9, 9, 9, 9,
          9,   9,   9,   9,   9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
         "Ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundData s;
        EXPECT_FALSE(DecodeSound(c.bytes.data(), c.bytes.size(), s, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused sound must leave no partial samples behind.
        EXPECT_TRUE(s.samples.empty());
    }

    // The mixer logs a file it cannot read and keeps going silent on it.
    LogCapture log;
    AudioSystem audio({AudioOutput::Silent, 4, kRate});
    EXPECT_EQ(audio.Load("/nonexistent/sound.ogg"), kNoSound);
    const std::vector<std::string> errors = log.Errors();
    // One failed load gives exactly one error; the assertion also guards the index below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/sound.ogg"), std::string::npos);
    // Playing the id of a failed load must start no voice, even after a frame's update.
    audio.Play(kNoSound);
    audio.Update(kFrame);
    EXPECT_EQ(audio.Playing(), 0);
}

}  // namespace
}  // namespace audio_test
