#pragma once
// Decoded sound: 16-bit samples, one or two channels interleaved. Files come
// in as Ogg Vorbis or PCM WAV, told apart by their first bytes, not the name.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Decodes one sound a piece at a time, so that a long one can be spread over
// frames. WAV is read whole by Open (it is only a copy); Ogg Vorbis comes out
// in Step. The result and its errors are the same as DecodeSound's.
class SoundDecoder {
public:
    enum class Progress { More, Done, Failed };

    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(SoundDecoder&&) noexcept;
    SoundDecoder& operator=(SoundDecoder&&) noexcept;

    // `bytes` must outlive the decoder; OpenFile keeps its own copy.
    bool Open(const std::uint8_t* bytes, std::size_t size, std::string& error);
    bool OpenFile(const std::string& path, std::string& error);
    // Decodes at least `frames` more (whole blocks) unless the stream ends first.
    Progress Step(std::size_t frames, std::string& error);
    bool Finished() const;
    // The layout, known once open; the length is the stream's own claim until
    // the decode is done.
    int Channels() const;
    int SampleRate() const;
    double DeclaredSeconds() const;
    // The decoded sound, once Step said Done.
    SoundData Take();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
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
