/*
 * Streams 16-bit PCM to a WAV file whose length is not known in advance. Open writes a header with
 * zero sizes, Write appends samples and counts frames, and Close seeks back to put the real sizes
 * in. An error after the file has opened is remembered in failed_, stops further writing and comes
 * out as the result of Close, so callers need to check that one.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 255;
    p[1] = (v >> 8) & 255;
    p[2] = (v >> 16) & 255;
    p[3] = (v >> 24) & 255;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = v & 255;
    p[1] = (v >> 8) & 255;
}

// Fills exactly 44 bytes. The size at offset 4 leaves out the first 8 bytes, hence 36 plus the
// data. One second of 44100 Hz stereo has 176400 data bytes, so it stores 176436 there, 176400
// bytes per second and 4 bytes per frame.
void Header(std::uint8_t* h, int channels, int rate, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<std::uint16_t>(channels));
    Put32(h + 24, static_cast<std::uint32_t>(rate));
    Put32(h + 28, static_cast<std::uint32_t>(rate * channels * 2));
    Put16(h + 32, static_cast<std::uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

}  // namespace

// Finishes a file left open, but any error is lost here; call Close to learn of it.
WavWriter::~WavWriter() {
    std::string ignored;
    if (file_) Close(ignored);
}

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, std::string& error) {
    if (file_) {
        error = "a WAV file is already open";
        return false;
    }
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        error = "a WAV file needs 1 or 2 channels and a sample rate";
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + path;
        return false;
    }
    path_ = path;
    channels_ = channels;
    sampleRate_ = sampleRate;
    frames_ = 0;
    failed_ = false;
    std::uint8_t h[44];
    Header(h, channels, sampleRate, 0);
    // A failure here does not make Open return false; it waits in failed_ for Close.
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    return true;
}

void WavWriter::Write(const std::int16_t* samples, std::size_t frames) {
    if (!file_ || failed_ || frames == 0) return;
    // Little-endian on disk whatever the machine.
    std::uint8_t buffer[4096];
    const std::size_t count = frames * static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < count) {
        // The buffer holds 2048 samples, so 5000 samples go out as 2048, 2048 and 904.
        const std::size_t n = std::min<std::size_t>(count - done, sizeof buffer / 2);
        for (std::size_t i = 0; i < n; ++i)
            Put16(buffer + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        if (std::fwrite(buffer, 2, n, file_) != n) {
            failed_ = true;
            return;
        }
        done += n;
    }
    // Counted only when the whole call succeeded.
    frames_ += frames;
}

bool WavWriter::Close(std::string& error) {
    if (!file_) {
        error = "no WAV file is open";
        return false;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames_) * channels_ * 2;
    // The size at offset 4 is 36 more than the data and must also fit 32 bits. Failing here skips
    // the header rewrite, so the truncated size in h never reaches the file.
    if (bytes > 0xFFFFFFFFull - 36) failed_ = true;  // past what a WAV header can say
    std::uint8_t h[44];
    Header(h, channels_, sampleRate_, static_cast<std::uint32_t>(bytes));
    if (!failed_ &&
        (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h))
        failed_ = true;
    // Closed even after a failure, and its result counts because buffered data may be written only
    // now. The null pointer then allows another Open.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) {
        error = "writing " + path_ + " failed (disk full?)";
        return false;
    }
    return true;
}

// Write reports nothing itself, so Close gives the result for the samples too. A sound with no
// channels or rate is refused before a file is made.
bool WriteWavFile(const std::string& path, const SoundData& sound, std::string& error) {
    WavWriter w;
    if (!w.Open(path, sound.channels, sound.sampleRate, error)) return false;
    w.Write(sound.samples.data(), sound.Frames());
    return w.Close(error);
}

}  // namespace engine
