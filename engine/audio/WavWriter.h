#pragma once
// Writes 16-bit PCM WAV as it comes; the header's sizes are filled in at Close.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/audio/SoundData.h"

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False with a reason when the file cannot be made.
    bool Open(const std::string& path, int channels, int sampleRate, std::string& error);
    // `frames` frames of interleaved samples. A failed write is kept for Close.
    void Write(const std::int16_t* samples, std::size_t frames);
    // Finishes the header; false with a reason when anything failed.
    bool Close(std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    std::size_t FramesWritten() const { return frames_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::size_t frames_ = 0;
    bool failed_ = false;
};

bool WriteWavFile(const std::string& path, const SoundData& sound, std::string& error);

}  // namespace engine
