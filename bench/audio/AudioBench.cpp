// The mixer's cost for one 60 fps frame (735 stereo frames at 44.1 kHz) on
// the loopback device: with 32 sounds playing, and with a burst of 200 plays
// asked in the frame. Time per iteration is time per game frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace {

using namespace engine;

SoundData Tone(double hz, double seconds) {
    SoundData s;
    s.channels = 1;
    s.sampleRate = 44100;
    s.samples.resize(static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < s.samples.size(); ++i)
        s.samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * i / 44100.0));
    return s;
}

void BM_MixFrame(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    AudioSystem audio({AudioOutput::Loopback, sources, 44100});
    if (audio.Output() != AudioOutput::Loopback) {
        state.SkipWithError("no loopback device");
        return;
    }
    SoundData music;
    music.channels = 2;
    music.sampleRate = 44100;
    music.samples.assign(44100 * 2 * 4, 0);
    for (size_t i = 0; i < music.samples.size(); ++i)
        music.samples[i] = static_cast<std::int16_t>(4000 * std::sin(i * 0.01));
    audio.PlayMusic(audio.Add("music", music), 0);
    // Each voice at its own pitch and pan, so the resampler and panner both work.
    SoundId tone = audio.Add("tone", Tone(440, 30));
    auto fill = [&] {
        for (int i = audio.Playing(); i < sources; ++i)
            audio.Play(
                tone,
                {.volume = 0.5f, .pitch = 0.8f + 0.03f * i, .pan = -1.0f + 2.0f * i / sources});
    };
    long frames = 0, full = 0;
    for (auto _ : state) {
        // Sounds that ended are started again, so every frame mixes them all.
        fill();
        audio.Update(1.0f / 60);
        ++frames;
        full += audio.Playing() == sources;
    }
    state.counters["playing_share"] = frames ? static_cast<double>(full) / frames : 0;
}
BENCHMARK(BM_MixFrame)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_BurstFrame(benchmark::State& state) {
    AudioSystem audio({AudioOutput::Loopback, 24, 44100});
    if (audio.Output() != AudioOutput::Loopback) {
        state.SkipWithError("no loopback device");
        return;
    }
    SoundId tone = audio.Add("tone", Tone(660, 0.2));
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) audio.Play(tone, {.volume = ((n++ * 37) % 100) / 100.0f});
        audio.Update(1.0f / 60);
    }
    state.counters["playing"] = audio.Playing();
}
BENCHMARK(BM_BurstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
