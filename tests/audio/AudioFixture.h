#pragma once
// A loopback mixer whose output lands in memory, and small tone fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundData.h"

namespace audio_test {

using namespace engine;

constexpr int kRate = 44100;
constexpr float kFrame = 1.0f / 60.0f;

// A one-channel sine of `hz`, `seconds` long, at `amplitude` of full scale.
inline SoundData Tone(double hz, double seconds, double amplitude = 0.5, int channels = 1) {
    SoundData s;
    s.channels = channels;
    s.sampleRate = kRate;
    const size_t frames = static_cast<size_t>(seconds * kRate);
    s.samples.resize(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples[i * channels + c] = static_cast<std::int16_t>(
                std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / kRate)));
    return s;
}

// Mixed stereo output, kept.
struct Capture {
    std::vector<std::int16_t> stereo;
    size_t Frames() const { return stereo.size() / 2; }
    void Clear() { stereo.clear(); }
    // RMS of one channel (0 left, 1 right, -1 both) over frames [from, to).
    double Rms(size_t from, size_t to, int channel = -1) const {
        to = std::min(to, Frames());
        double sum = 0;
        size_t n = 0;
        for (size_t i = from; i < to; ++i)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c) {
                    const double v = stereo[2 * i + c] / 32768.0;
                    sum += v * v;
                    ++n;
                }
        return n ? std::sqrt(sum / n) : 0;
    }
    double Rms() const { return Rms(0, Frames()); }
    // Strength of one frequency over frames [from, to) of the left channel.
    double Band(double hz, size_t from, size_t to) const {
        to = std::min(to, Frames());
        double re = 0, im = 0;
        for (size_t i = from; i < to; ++i) {
            const double v = stereo[2 * i] / 32768.0;
            re += v * std::cos(2 * M_PI * hz * i / kRate);
            im += v * std::sin(2 * M_PI * hz * i / kRate);
        }
        return to > from ? 2 * std::sqrt(re * re + im * im) / (to - from) : 0;
    }
};

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    void Open(int sources = 8) {
        audio.reset();
        audio = std::make_unique<AudioSystem>(AudioOptions{AudioOutput::Loopback, sources, kRate});
        ASSERT_EQ(audio->Output(), AudioOutput::Loopback)
            << "OpenAL Soft's loopback device is needed";
        audio->SetSink([this](const std::int16_t* s, int frames) {
            capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
        });
    }
    // Mixes `seconds` of output, a frame at a time.
    void Run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) audio->Update(kFrame);
    }
    static size_t At(double seconds) { return static_cast<size_t>(seconds * kRate); }

    std::unique_ptr<AudioSystem> audio;
    Capture capture;
};

}  // namespace audio_test
