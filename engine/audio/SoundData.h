#pragma once
// Decoded sound: 16-bit samples, one or two channels interleaved. Files come
// in as Ogg Vorbis or PCM WAV, told apart by their first bytes, not the name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct SoundData {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // interleaved

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    }
    double Seconds() const {
        return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
    }
};

// False with a one-line reason for anything but a whole, playable sound of
// one or two channels (damaged, cut short, another encoding, empty).
bool DecodeSound(const std::uint8_t* bytes, std::size_t size, SoundData& out, std::string& error);
bool LoadSoundFile(const std::string& path, SoundData& out, std::string& error);
// Only the layout and length, without decoding a whole Ogg stream (where
// nothing will be mixed). `out.samples` stays empty.
struct SoundInfo {
    int channels = 0;
    int sampleRate = 0;
    std::size_t frames = 0;
};
bool ProbeSoundFile(const std::string& path, SoundInfo& out, std::string& error);

// Peak and RMS level of all samples, in dB below full scale (-inf for silence).
struct SoundLevels {
    double peakDb = -1e9;
    double rmsDb = -1e9;
};
SoundLevels MeasureLevels(const std::int16_t* samples, std::size_t count);

}  // namespace engine
