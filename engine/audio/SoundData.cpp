/*
 * Turns WAV or Ogg Vorbis bytes into interleaved 16-bit samples, and measures the length and
 * loudness of sounds. The whole-sound calls run on the incremental decoder: DecodeSound opens a
 * SoundDecoder, steps it to the end and takes the result. Open picks the format; WAV is finished
 * there, while Ogg leaves a live stb_vorbis handle that Step drains into the same SoundData. That
 * handle reads straight from the input bytes, so they must stay in place until the stream ends.
 * After a failure the decoder holds no samples, and Step keeps answering Failed until something is
 * opened again.
 */
#include "engine/audio/SoundData.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/data/Resources.h"

namespace engine {

namespace {

// Sounds longer than this are refused: a broken header must not make us
// reserve gigabytes.
constexpr std::size_t kMaxFrames = 44100u * 600u;

// Builds the value byte by byte, so neither the machine's byte order nor the pointer's alignment
// matters: 44 AC 00 00 in hex gives 44100. The top byte is widened to unsigned first, because
// shifting 0x80 or more by 24 would not fit an int.
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Walks the chunks first and judges the format afterwards, so the order of the format and data
// chunks does not matter and unknown chunks are skipped. The caller has already matched "RIFF";
// the size in that header is not consulted. If a chunk kind repeats, the last one counts.
bool DecodeWav(const std::uint8_t* b, std::size_t size, SoundData& out, std::string& error) {
    if (size < 12 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file";
        return false;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    bool haveFmt = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataBytes = 0;
    std::size_t at = 12;
    while (at + 8 <= size) {
        const std::uint8_t* chunk = b + at;
        const std::size_t length = Le32(chunk + 4);
        const std::size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because the loop has made sure that body is
        // at most size; body + length could wrap where size_t is 32 bits.
        if (length > size - body) {
            error = "a chunk runs past the end of the file (cut short?)";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) {
                error = "the format chunk is too short";
                return false;
            }
            format = Le16(b + body);
            channels = Le16(b + body + 2);
            // A rate above INT_MAX turns negative here and is then refused by the 8000 Hz lower
            // limit.
            rate = static_cast<int>(Le32(b + body + 4));
            bits = Le16(b + body + 14);
            // The extensible header names its real encoding in a sub-format.
            if (format == 0xFFFE && length >= 26) format = Le16(b + body + 24);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = b + body;
            dataBytes = length;
        }
        at = body + length + (length & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt || !data) {
        error = haveFmt ? "no data chunk" : "no format chunk";
        return false;
    }
    if (format != 1 || (bits != 16 && bits != 8)) {
        error = "only 8- or 16-bit PCM WAV is read (format " + std::to_string(format) + ", " +
                std::to_string(bits) + " bits)";
        return false;
    }
    if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000) {
        error = "unplayable layout: " + std::to_string(channels) + " channels at " +
                std::to_string(rate) + " Hz";
        return false;
    }
    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    // The divisions round down to whole frames, dropping stray bytes at the end. With 11 bytes of
    // 16-bit stereo, 11 / 2 = 5 samples, 5 / 2 = 2 frames, so 4 samples are kept.
    const std::size_t count = dataBytes / bytesPerSample / channels * channels;
    if (count == 0 || count / channels > kMaxFrames) {
        error = count == 0 ? "the sound is empty" : "the sound is too long";
        return false;
    }
    out.channels = channels;
    out.sampleRate = rate;
    out.samples.resize(count);
    // 16-bit samples are copied as they are. 8-bit ones are unsigned around 128 and get scaled up:
    // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (std::size_t i = 0; i < count; ++i) {
        if (bits == 16)
            out.samples[i] = static_cast<std::int16_t>(Le16(data + 2 * i));
        else
            out.samples[i] = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) << 8);
    }
    return true;
}

}  // namespace

bool DecodeSound(const std::uint8_t* bytes, std::size_t size, SoundData& out, std::string& error) {
    // Cleared first, so a caller that gets false never sees samples left from an earlier sound.
    out = SoundData{};
    SoundDecoder decoder;
    if (!decoder.Open(bytes, size, error)) return false;
    // With no frame limit in practice, Step runs until the stream ends or the length limit refuses
    // it. For WAV it answers Done at once, as Open did the work.
    if (decoder.Step(std::numeric_limits<std::size_t>::max(), error) !=
        SoundDecoder::Progress::Done)
        return false;
    out = decoder.Take();
    return true;
}

namespace {

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::string read;
    switch (Resources::ReadFile(path, read)) {
        case AssetFileStatus::Read:
            break;
        case AssetFileStatus::CannotOpen:
            error = "cannot open " + path;
            return false;
        case AssetFileStatus::CannotRead:
            error = "cannot read " + path;
            return false;
    }
    // 256 MiB, checked before the second copy into the byte vector is made. The limit is on the
    // file's size; the decoded length has its own limit.
    if (read.size() > 256u * 1024u * 1024u) {
        error = path + ": the file is too large";
        return false;
    }
    bytes.assign(read.begin(), read.end());
    return true;
}

}  // namespace

struct SoundDecoder::Impl {
    // The file's bytes when OpenFile read them. Bytes passed straight to Open are not copied here
    // and stay the caller's.
    std::vector<std::uint8_t> owned;
    // Non-null only while an Ogg stream is open and unfinished. Step tells "nothing is open" from
    // "finished" by looking at done before this pointer.
    stb_vorbis* vorbis = nullptr;
    SoundData data;
    // Frames the Ogg stream claims to have, 0 when it does not say. It sizes the reserve and the
    // reported length, but never decides when decoding stops.
    unsigned declared = 0;
    bool done = false;
    bool failed = false;

    ~Impl() {
        if (vorbis) stb_vorbis_close(vorbis);
    }

    // Puts the decoder in its failed state: partial samples dropped, handle closed and nulled so
    // the destructor does not close it twice. It returns false so that callers can return it
    // directly. The reason is taken by value because Open passes the same string as both
    // arguments.
    bool Fail(std::string& error, std::string reason) {
        error = std::move(reason);
        failed = true;
        data = SoundData{};
        if (vorbis) stb_vorbis_close(vorbis);
        vorbis = nullptr;
        return false;
    }

    bool OpenOgg(const std::uint8_t* b, std::size_t size, std::string& error) {
        // stb_vorbis takes the length as an int, so a larger size would be changed by the cast
        // below.
        if (size > static_cast<std::size_t>(INT_MAX)) return Fail(error, "the file is too large");
        int stbError = 0;
        vorbis = stb_vorbis_open_memory(b, static_cast<int>(size), &stbError, nullptr);
        if (!vorbis)
            return Fail(error, "not a readable Ogg Vorbis stream (decoder error " +
                                   std::to_string(stbError) + ")");
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 ||
            info.sample_rate > 192000)
            return Fail(error, "unplayable layout: " + std::to_string(info.channels) +
                                   " channels at " + std::to_string(info.sample_rate) + " Hz");
        data.channels = info.channels;
        data.sampleRate = static_cast<int>(info.sample_rate);
        // The stream's own length where it says; the decode is the judge.
        declared = stb_vorbis_stream_length_in_samples(vorbis);
        // Reserving ahead saves regrowing the vector during Step: 3 seconds of stereo at 44100 Hz
        // claim 132300 frames, so 264600 samples. A claim of zero or beyond the limit reserves
        // nothing and is not an error here.
        if (declared > 0 && declared <= kMaxFrames)
            data.samples.reserve(static_cast<std::size_t>(declared) * info.channels);
        return true;
    }
};

SoundDecoder::SoundDecoder() : impl_(std::make_unique<Impl>()) {}
SoundDecoder::~SoundDecoder() = default;
// Moving takes the Impl away and leaves the source with a null pointer, so a moved-from decoder
// may only be destroyed or assigned to.
SoundDecoder::SoundDecoder(SoundDecoder&&) noexcept = default;
SoundDecoder& SoundDecoder::operator=(SoundDecoder&&) noexcept = default;

// Starts again from a fresh Impl, which closes any stream still open and clears the flags of the
// last sound. Moving a vector keeps its buffer where it is, so `bytes` stays valid when it points
// into the owned copy.
bool SoundDecoder::Open(const std::uint8_t* bytes, std::size_t size, std::string& error) {
    std::vector<std::uint8_t> owned = std::move(impl_->owned);
    impl_ = std::make_unique<Impl>();
    impl_->owned = std::move(owned);  // OpenFile's copy, when that is what `bytes` points into
    Impl& d = *impl_;
    if (!bytes || size < 4) return d.Fail(error, "the file is empty");
    if (std::memcmp(bytes, "RIFF", 4) == 0) {
        if (!DecodeWav(bytes, size, d.data, error)) return d.Fail(error, error);
        d.done = true;
        return true;
    }
    if (std::memcmp(bytes, "OggS", 4) == 0) return d.OpenOgg(bytes, size, error);
    return d.Fail(error, "neither Ogg Vorbis nor WAV");
}

bool SoundDecoder::OpenFile(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, error)) {
        impl_ = std::make_unique<Impl>();
        // Marks the fresh decoder as failed, so a later Step says Failed without replacing the
        // error given here.
        impl_->failed = true;
        return false;
    }
    impl_->owned = std::move(bytes);
    if (Open(impl_->owned.data(), impl_->owned.size(), error)) return true;
    error = path + ": " + error;
    return false;
}

// Works in pieces of up to 4096 frames and tests the target between them, so it can overshoot:
// asking for 5000 frames of a long stream decodes 8192. Calls after the end or after a failure
// change nothing and repeat the answer.
SoundDecoder::Progress SoundDecoder::Step(std::size_t frames, std::string& error) {
    Impl& d = *impl_;
    if (d.failed) return Progress::Failed;
    if (d.done) return Progress::Done;
    if (!d.vorbis) {
        d.Fail(error, "nothing is open");
        return Progress::Failed;
    }
    constexpr int kChunk = 4096;
    std::int16_t buffer[kChunk * 2];
    const int channels = d.data.channels;
    std::size_t decoded = 0;
    while (decoded < frames) {
        // The last argument counts samples over both channels, while the result counts frames.
        // Zero means that the stream has no more to give.
        const int got =
            stb_vorbis_get_samples_short_interleaved(d.vorbis, channels, buffer, kChunk * channels);
        if (got <= 0) {
            if (d.data.samples.empty()) {
                d.Fail(error, "the stream decodes to nothing (damaged?)");
                return Progress::Failed;
            }
            // The handle goes before the bytes it was reading. Setting done matters as much, since
            // the next Step would otherwise find no handle and report a failure.
            stb_vorbis_close(d.vorbis);
            d.vorbis = nullptr;
            d.owned = {};
            d.done = true;
            return Progress::Done;
        }
        d.data.samples.insert(d.data.samples.end(), buffer,
                              buffer + static_cast<std::size_t>(got) * channels);
        // Checked after each piece, so a stream whose claimed length was missing or wrong is still
        // stopped, at most one piece past the limit. The limit is in frames: ten minutes at 44100
        // Hz, less at higher rates.
        if (d.data.Frames() > kMaxFrames) {
            d.Fail(error, "the sound is too long");
            return Progress::Failed;
        }
        decoded += static_cast<std::size_t>(got);
    }
    return Progress::More;
}

bool SoundDecoder::Finished() const {
    return impl_->done || impl_->failed;
}
int SoundDecoder::Channels() const {
    return impl_->data.channels;
}
int SoundDecoder::SampleRate() const {
    return impl_->data.sampleRate;
}
// Gives the stream's claim while decoding and the real length afterwards. Without a claim it is
// the length decoded so far, which grows with each Step.
double SoundDecoder::DeclaredSeconds() const {
    const Impl& d = *impl_;
    if (d.done || d.declared == 0 || d.data.sampleRate <= 0) return d.data.Seconds();
    return static_cast<double>(d.declared) / d.data.sampleRate;
}

// Moves the samples out, so it yields them once. The channel count and sample rate can still be
// asked for afterwards, but the length then reads as zero.
SoundData SoundDecoder::Take() {
    return std::move(impl_->data);
}

bool ProbeSoundFile(const std::string& path, SoundInfo& out, std::string& error) {
    out = SoundInfo{};
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, error)) return false;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0 && bytes.size() <= INT_MAX) {
        int stbError = 0;
        stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()),
                                               &stbError, nullptr);
        if (v) {
            const stb_vorbis_info info = stb_vorbis_get_info(v);
            const unsigned frames = stb_vorbis_stream_length_in_samples(v);
            // The layout was copied out by value and the length is already read, so the handle can
            // close before either is used.
            stb_vorbis_close(v);
            if (frames > 0 && frames <= kMaxFrames && info.channels >= 1 && info.channels <= 2) {
                out = {info.channels, static_cast<int>(info.sample_rate), frames};
                return true;
            }
        }
    }
    // Anything the quick look cannot vouch for is decoded, to judge it fully.
    SoundData whole;
    if (!DecodeSound(bytes.data(), bytes.size(), whole, error)) {
        error = path + ": " + error;
        return false;
    }
    out = {whole.channels, whole.sampleRate, whole.Frames()};
    return true;
}

bool LoadSoundFile(const std::string& path, SoundData& out, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, error)) return false;
    if (!DecodeSound(bytes.data(), bytes.size(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

SoundLevels MeasureLevels(const std::int16_t* samples, std::size_t count) {
    SoundLevels levels;
    if (!samples || count == 0) return levels;
    // An int, because the magnitude of -32768 does not fit in 16 bits.
    int peak = 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = samples[i];
        peak = std::max(peak, s < 0 ? -s : s);
        sum += static_cast<double>(s) * s;
    }
    const double rms = std::sqrt(sum / static_cast<double>(count));
    // Full scale is 32768, so a peak of 16384 gives about -6.02 dB. The logarithm of zero is
    // avoided: silence keeps the very low defaults of SoundLevels.
    if (peak > 0) levels.peakDb = 20.0 * std::log10(peak / 32768.0);
    if (rms > 0) levels.rmsDb = 20.0 * std::log10(rms / 32768.0);
    return levels;
}

}  // namespace engine
