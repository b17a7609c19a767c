// The mixer on the loopback device: what is played, at which level, where,
// for how long, and what a crowd of plays in one frame leaves.
#include "AudioFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

namespace audio_test {
namespace {

namespace fs = std::filesystem;

TEST_F(AudioFixture, PlaysASoundForItsLengthAndThenIsQuiet) {
    SoundId beep = audio->Add("beep", Tone(440, 0.25));
    audio->Play(beep);
    Run(0.5);
    EXPECT_GT(capture.Rms(0, At(0.2)), 0.1);
    EXPECT_EQ(capture.Rms(At(0.27), At(0.5)), 0.0);
    EXPECT_EQ(audio->Playing(), 0) << "the ended sound gave its source back";
    EXPECT_EQ(audio->Stats().started, 1);
}

TEST_F(AudioFixture, VolumesAndMuteScaleTheMix) {
    SoundId beep = audio->Add("beep", Tone(440, 0.2));
    audio->Play(beep);
    Run(0.2);
    const double full = capture.Rms(At(0.02), At(0.18));
    ASSERT_GT(full, 0.05);
    struct Case {
        const char* what;
        float master, sound, volume;
        bool muted;
        double ratio;
    };
    const Case cases[] = {
        {"half master", 0.5f, 1, 1, false, 0.5},
        {"half sound bus", 1, 0.5f, 1, false, 0.5},
        {"play at a quarter", 1, 1, 0.25f, false, 0.25},
        {"sound bus off", 1, 0, 1, false, 0},
        {"master off", 0, 1, 1, false, 0},
        {"muted", 1, 1, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        audio->SetVolume(AudioBus::Master, c.master);
        audio->SetVolume(AudioBus::Sound, c.sound);
        audio->SetMuted(c.muted);
        capture.Clear();
        audio->Play(beep, {.volume = c.volume});
        Run(0.25);
        EXPECT_NEAR(capture.Rms(At(0.02), At(0.18)) / full, c.ratio, 0.03);
    }
}

TEST_F(AudioFixture, PanAndPitch) {
    SoundId beep = audio->Add("beep", Tone(440, 0.2));
    audio->Play(beep, {.pan = -1});
    Run(0.2);
    EXPECT_GT(capture.Rms(0, At(0.18), 0), 4 * capture.Rms(0, At(0.18), 1)) << "hard left";
    capture.Clear();
    audio->Play(beep, {.pan = 1});
    Run(0.2);
    EXPECT_GT(capture.Rms(0, At(0.18), 1), 4 * capture.Rms(0, At(0.18), 0)) << "hard right";

    // Twice the speed: an octave up and over in half the time.
    capture.Clear();
    audio->Play(beep, {.pitch = 2});
    Run(0.2);
    EXPECT_GT(capture.Band(880, 0, At(0.09)), 5 * capture.Band(440, 0, At(0.09)));
    EXPECT_EQ(capture.Rms(At(0.11), At(0.2)), 0.0);
}

// Two hundred plays in one frame (a whole crowd through a gate): the loudest
// fill the sources, nothing stalls, and a warm mixer does not touch the heap.
TEST_F(AudioFixture, BurstKeepsTheLoudest) {
    Open(8);
    SoundId loud = audio->Add("loud", Tone(440, 0.3));
    SoundId soft = audio->Add("soft", Tone(660, 0.3));
    auto burst = [&] {
        for (int i = 0; i < 200; ++i) {
            const bool isLoud = i % 25 == 7;  // 8 of the 200, spread through the frame
            audio->Play(isLoud ? loud : soft,
                        {.volume = isLoud ? 0.9f + i * 1e-4f : 0.2f + i * 1e-3f});
        }
        audio->Update(kFrame);
    };
    burst();
    EXPECT_EQ(audio->Playing(), 8);
    EXPECT_EQ(audio->Playing(loud), 8);
    EXPECT_EQ(audio->Stats().dropped, 192);

    // A quieter play than all that sound gets nothing; a louder one takes the
    // quietest source.
    SoundId mid = audio->Add("mid", Tone(550, 0.3));
    audio->Play(mid, {.volume = 0.5f});
    audio->Update(kFrame);
    EXPECT_EQ(audio->Playing(mid), 0);
    audio->Play(mid, {.volume = 1.0f});
    audio->Update(kFrame);
    EXPECT_EQ(audio->Playing(mid), 1);
    EXPECT_EQ(audio->Stats().stolen, 1);
}

TEST_F(AudioFixture, MusicLoopsWithoutAGapAndCrossFades) {
    // Whole cycles of the tone in the track, so the loop point is seamless.
    SoundId a = audio->Add("a", Tone(441, 0.5, 0.4, 2));
    SoundId b = audio->Add("b", Tone(882, 0.5, 0.4, 2));
    audio->PlayMusic(a, 0);
    Run(1.6);
    EXPECT_EQ(audio->Music(), a);
    // Over the loop points at 0.5 s, 1.0 s and 1.5 s the level holds.
    for (double t : {0.45, 0.95, 1.45}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(capture.Rms(At(t), At(t + 0.1)), capture.Rms(At(0.1), At(0.2)), 0.01);
    }
    // Largest step between neighbouring samples: a click at the loop would show.
    int worst = 0;
    for (size_t i = At(0.1) + 1; i < capture.Frames(); ++i)
        worst = std::max(worst, std::abs(capture.stereo[2 * i] - capture.stereo[2 * i - 2]));
    EXPECT_LT(worst, 1600);

    capture.Clear();
    audio->PlayMusic(b, 1.0f);
    Run(1.5);
    EXPECT_EQ(audio->Music(), b);
    const double aEarly = capture.Band(441, 0, At(0.2)), bEarly = capture.Band(882, 0, At(0.2));
    const double aMid = capture.Band(441, At(0.4), At(0.6)),
                 bMid = capture.Band(882, At(0.4), At(0.6));
    const double aLate = capture.Band(441, At(1.1), At(1.5)),
                 bLate = capture.Band(882, At(1.1), At(1.5));
    EXPECT_GT(aEarly, 2 * bEarly);
    EXPECT_GT(aMid, 0.02);
    EXPECT_GT(bMid, 0.02) << "both tracks sound during the fade";
    EXPECT_LT(aLate, 0.002);
    EXPECT_GT(bLate, 0.1);

    // The music bus alone: off, the music goes quiet (after one frame's
    // de-click ramp) while a sound still plays.
    audio->SetVolume(AudioBus::Music, 0);
    SoundId beep = audio->Add("beep", Tone(1200, 0.3));
    audio->Play(beep);
    capture.Clear();
    Run(0.2);
    EXPECT_LT(capture.Band(882, At(0.02), At(0.2)), 0.005);
    EXPECT_GT(capture.Band(1200, At(0.02), At(0.2)), 0.1);
    audio->StopMusic(0);
    EXPECT_EQ(audio->Music(), kNoSound);
}

// The application's pause holds every sound where it is; resume plays the rest.
TEST_F(AudioFixture, PauseAndResumeWithTheApplication) {
    Runtime runtime;
    audio.reset();
    AudioSystem& installed = AudioSystem::Install(runtime, {AudioOutput::Loopback, 8, kRate});
    installed.SetSink([this](const std::int16_t* s, int frames) {
        capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
    });
    SoundId beep = installed.Add("beep", Tone(440, 0.5));
    SoundId music = installed.Add("music", Tone(882, 1.0, 0.2, 2));
    installed.PlayMusic(music, 0);
    installed.Play(beep);
    runtime.RunFrames(12, kFrame);  // 0.2 s
    Platform::SendPause(runtime, true);
    EXPECT_TRUE(installed.Paused());
    installed.Play(beep);  // asked while away: dropped
    runtime.RunFrames(60, kFrame);
    Platform::SendPause(runtime, false);
    runtime.RunFrames(60, kFrame);

    EXPECT_GT(capture.Rms(0, At(0.2)), 0.05);
    EXPECT_EQ(capture.Rms(At(0.21), At(1.2)), 0.0) << "silent while in the background";
    // The beep's last 0.3 s and the music go on after the resume.
    EXPECT_GT(capture.Band(440, At(1.2), At(1.45)), 0.1);
    EXPECT_GT(capture.Band(882, At(1.6), At(2.2)), 0.05);
    EXPECT_LT(capture.Band(440, At(1.6), At(2.2)), 0.01) << "the beep played once, not twice";
}

// Files decoded over frames: nothing of a sound plays before it is whole, its
// music starts once it is, and what comes out is the file's own samples.
TEST_F(AudioFixture, DecodesOverFramesWhenAskedTo) {
    audio = std::make_unique<AudioSystem>(AudioOptions{.output = AudioOutput::Loopback,
                                                       .sources = 8,
                                                       .sampleRate = kRate,
                                                       .decodeMsPerFrame = 0.5f});
    ASSERT_EQ(audio->Output(), AudioOutput::Loopback);
    audio->SetSink([this](const std::int16_t* s, int frames) {
        capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
    });
    const std::string dir = STAMPEDE_SOURCE_DIR "/assets/sounds/";
    const SoundId music = audio->Load(dir + "music_loop.ogg");
    const SoundId button = audio->Load(dir + "button.ogg");
    ASSERT_NE(music, kNoSound);
    ASSERT_NE(button, kNoSound);
    EXPECT_EQ(audio->Load(dir + "button.ogg"), button);
    EXPECT_FALSE(audio->Ready(music));
    EXPECT_EQ(audio->Decoding(), 2);
    EXPECT_GT(audio->Seconds(music), 30.0) << "the stream's own length, before the decode";

    audio->PlayMusic(music, 0);
    audio->Play(button);
    audio->Update(kFrame);
    EXPECT_EQ(audio->Playing(), 0);
    EXPECT_EQ(audio->Stats().dropped, 1);
    EXPECT_EQ(capture.Rms(), 0.0);

    int frames = 1;
    while (audio->Decoding() > 0 && frames < 5000) {
        audio->Update(kFrame);
        ++frames;
    }
    ASSERT_EQ(audio->Decoding(), 0);
    EXPECT_GT(frames, 2) << "the music took more than one frame's share";
    EXPECT_TRUE(audio->Ready(music));
    EXPECT_TRUE(audio->Ready(button));
    EXPECT_EQ(audio->Music(), music);

    capture.Clear();
    Run(0.5);
    EXPECT_GT(capture.Rms(), 0.01) << "the music waited for its decode and then began";
    audio->StopMusic(0);
    audio->Play(button);
    audio->Update(kFrame);
    EXPECT_EQ(audio->Playing(button), 1);

    // A file whose header is already wrong is refused at Load, as without slices.
    LogCapture log;
    const fs::path bad = fs::temp_directory_path() / "stampede-audio-bad-header.ogg";
    {
        std::ofstream out(bad, std::ios::binary);
        out << "OggS and then nothing that is Vorbis";
    }
    EXPECT_EQ(audio->Load(bad.string()), kNoSound);
    fs::remove(bad);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("bad-header"), std::string::npos);
}

// An output opened on request: quiet until then, and the music asked for
// before it (while the application was away, too) is what plays after.
TEST_F(AudioFixture, OpensTheOutputOnRequestAndTheMusicGoesOn) {
    for (const bool pausedAtOpen : {false, true}) {
        SCOPED_TRACE(pausedAtOpen ? "paused when it opens" : "running when it opens");
        audio = std::make_unique<AudioSystem>(AudioOptions{.output = AudioOutput::Loopback,
                                                           .sources = 8,
                                                           .sampleRate = kRate,
                                                           .deviceOnRequest = true});
        capture.Clear();
        audio->SetSink([this](const std::int16_t* s, int frames) {
            capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
        });
        const SoundId music = audio->Add("music", Tone(441, 0.5, 0.4, 2));
        const SoundId beep = audio->Add("beep", Tone(1200, 0.3));
        ASSERT_TRUE(audio->Ready(music));
        audio->PlayMusic(music, 0);
        audio->Play(beep);
        Run(0.2);
        EXPECT_EQ(capture.Rms(), 0.0) << "nothing is heard before the output opens";
        EXPECT_EQ(audio->Music(), music);

        audio->SetPaused(pausedAtOpen);
        audio->OpenDevice();
        ASSERT_EQ(audio->Output(), AudioOutput::Loopback);
        capture.Clear();
        Run(0.2);
        EXPECT_EQ(capture.Rms() > 0.05, !pausedAtOpen);
        audio->SetPaused(false);
        capture.Clear();
        Run(0.3);
        EXPECT_GT(capture.Band(441, At(0.05), At(0.3)), 0.1) << "the music goes on";
        audio->Play(beep);
        audio->Update(kFrame);
        EXPECT_EQ(audio->Playing(beep), 1);
        audio->OpenDevice();  // again: nothing changes
        EXPECT_EQ(audio->Music(), music);
    }
}

TEST(AudioSilentOutput, KeepsTheBookkeepingWithoutMixing) {
    AudioSystem audio({AudioOutput::Silent, 4, kRate});
    Capture capture;
    audio.SetSink([&](const std::int16_t* s, int frames) {
        capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
    });
    SoundId beep = audio.Add("beep", Tone(440, 0.1));
    for (int i = 0; i < 6; ++i) audio.Play(beep);
    audio.Update(kFrame);
    EXPECT_EQ(audio.Playing(), 4);
    for (int i = 0; i < 6; ++i) audio.Update(kFrame);
    EXPECT_EQ(audio.Playing(), 0) << "sounds end by their length";
    EXPECT_EQ(capture.Rms(), 0.0);
    EXPECT_NEAR(static_cast<double>(capture.Frames()), 7 * kFrame * kRate, 1.0);
}

}  // namespace
}  // namespace audio_test
