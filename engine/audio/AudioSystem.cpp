/*
 * Plays short sounds and looping music through OpenAL, on a device or into a loopback mixer, or
 * only keeps the books on them when the output is silent. Play fills a queue, and Update then
 * decodes waiting files, frees ended voices, starts the queued sounds, steps the music fades and,
 * unless the output is a device, passes samples to the sink. A SoundId is an index into one
 * growing list, so sounds are never removed or reordered. When a device or its sources can't be
 * had, the system falls back to silent output and the same calls go on working.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

#if !defined(__EMSCRIPTEN__)
#include <AL/alext.h>
// The loopback needs the extension header included above. Without this macro OpenLoopback reports
// failure and the output becomes silent.
#define STAMPEDE_AL_LOOPBACK 1
#endif

namespace engine {

namespace {

// Two slots let one track fade out while the next fades in.
constexpr int kMusicSlots = 2;
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;
// Mixed in pieces of this many frames: a long frame never needs a big buffer.
constexpr int kMixChunk = 2048;

// A NaN would pass through std::clamp unchanged, so non-finite values are turned into 0 first.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

const char* AudioOutputName(AudioOutput output) {
    switch (output) {
        case AudioOutput::Device:
            return "device";
        case AudioOutput::Loopback:
            return "loopback";
        case AudioOutput::Silent:
            return "silent";
    }
    return "silent";
}

// Holds all the state and the OpenAL work behind the public class. A null context means no AL
// calls are made: voices then run on a clock of their own.
struct AudioSystem::Impl {
    struct Sound {
        std::string key;
        ALuint buffer = 0;
        // Comes from the file's header at first when decoding is spread over frames, and is
        // replaced by the decoded length once that ends.
        double seconds = 0;
        int channels = 1;
        bool ready = true;  // decoded (and uploaded, once there is a device)
        SoundData waiting;  // decoded before the device opened, for it
    };
    // Keeps the sound's id, not a pointer, because the sound list may move its entries as it
    // grows.
    struct PendingDecode {
        SoundId id = kNoSound;
        SoundDecoder decoder;
    };
    struct Voice {
        ALuint source = 0;
        SoundId sound = kNoSound;
        // The volume asked for, without the bus volume, so SetVolume can work out the gain again
        // and Commit can compare loudness.
        float volume = 0;
        double remaining = 0;  // silent output: seconds left
        bool busy = false;
        bool held = false;  // paused by the application, to resume
    };
    struct Request {
        SoundId sound = kNoSound;
        PlayParams params;
    };
    // One track and its fade. A slot stays `playing` while it fades out, and StepMusic frees it
    // when the level reaches 0.
    struct MusicSlot {
        ALuint source = 0;
        SoundId sound = kNoSound;
        float level = 0, target = 0, rate = 0;  // fade position, goal, per second
        bool playing = false;
        bool held = false;
        bool bound = false;  // the sound's buffer is on the source
    };

    AudioOutput output = AudioOutput::Silent;
    int rate = 44100;
    int sourceCount = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
#if defined(STAMPEDE_AL_LOOPBACK)
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
    std::vector<Sound> sounds;
    std::unordered_map<std::string, SoundId> byKey;
    std::deque<PendingDecode> decoding;
    float decodeMs = 0;
    bool deviceLater = false;  // a device to open on request, with no context yet
    // Only the first sourceCount entries of the voices and of the queue are used.
    std::array<Voice, kMaxSources> voices{};
    std::array<Request, kMaxSources> queue{};
    int queued = 0;
    std::array<MusicSlot, kMusicSlots> music{};
    // The slot of the track asked for last, or -1 for none. A slot that is fading out after
    // StopMusic is no longer current.
    int current = -1;
    // Indexed by AudioBus: entry 0 goes to the listener, 1 scales sounds and 2 scales music, so
    // the enum's values must keep to that order.
    float volumes[3] = {1, 1, 1};
    bool muted = false;
    bool paused = false;
    Sink sink;
    // Interleaved stereo, two samples for each frame of a mix piece.
    std::vector<std::int16_t> scratch;
    std::vector<float> mixed;  // the loopback's float output, before rounding
    // Running totals since the start; Mix compares them to find how many frames are due.
    double mixedTime = 0;
    long long mixedFrames = 0;
    AudioStats stats;
    int pauseSubscription = 0;

    bool UsesAl() const {
        return context != nullptr;
    }

    // The current context is shared by the whole process, so it is checked before AL work in case
    // something else has changed it.
    void MakeCurrent() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // A false return can leave the device open without a context; the caller must then call Close.
    bool OpenDevice() {
        device = alcOpenDevice(nullptr);
        if (!device) {
            Log::Error("audio: no sound device could be opened; the game runs silent");
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context) {
            Log::Error("audio: the sound device refused a context; the game runs silent");
            return false;
        }
        return true;
    }

    bool OpenLoopback() {
#if defined(STAMPEDE_AL_LOOPBACK)
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Error("audio: this OpenAL has no loopback device; sound is not mixed");
            return false;
        }
        // Extension functions are not linked in but looked up by name at run time, so either may
        // come back null.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !renderSamples) {
            Log::Error("audio: the loopback functions are missing; sound is not mixed");
            return false;
        }
        device = openLoopback(nullptr);
        if (!device) {
            Log::Error("audio: the loopback device could not be opened; sound is not mixed");
            return false;
        }
        // Name and value pairs, ended by 0. Format and channels must match what Mix reads: two
        // floats per frame. HRTF is turned off so that panning stays a plain left and right
        // balance.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                rate,
                                ALC_HRTF_SOFT,
                                ALC_FALSE,
                                0};
        context = alcCreateContext(device, attrs);
        if (!context) {
            Log::Error("audio: the loopback device refused float stereo at " +
                       std::to_string(rate) + " Hz; sound is not mixed");
            return false;
        }
        return true;
#else
        Log::Error("audio: this build has no loopback device; sound is not mixed");
        return false;
#endif
    }

    // Hands the samples to the device; false (logged) when it refuses them.
    bool Upload(Sound& s, const std::string& name, const SoundData& sound) {
        // With the device still to open, a copy of the samples is kept and the sound counts as
        // ready; OpenDevice uploads it later.
        if (deviceLater) {
            s.waiting = sound;
            return true;
        }
        if (!UsesAl()) return true;
        MakeCurrent();
        // Clears any older error, so the check below speaks only for this upload.
        alGetError();
        alGenBuffers(1, &s.buffer);
        // Size in bytes, not frames: 1000 stereo frames are 1000 * 2 * 2 = 4000 bytes.
        const size_t bytes =
            sound.Frames() * static_cast<size_t>(sound.channels) * sizeof(std::int16_t);
        alBufferData(s.buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     sound.samples.data(), static_cast<ALsizei>(bytes), sound.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            if (s.buffer) alDeleteBuffers(1, &s.buffer);
            s.buffer = 0;
            Log::Error("audio: the device refused the samples of " + name +
                       "; that sound stays silent");
            return false;
        }
        return true;
    }

    // Starts a music slot's source once its sound can be heard.
    void BindMusic(MusicSlot& m) {
        m.bound = false;
        if (m.sound < 0 || !sounds[static_cast<size_t>(m.sound)].ready) return;
        m.bound = true;
        if (!UsesAl()) return;
        alSourcei(m.source, AL_BUFFER,
                  static_cast<ALint>(sounds[static_cast<size_t>(m.sound)].buffer));
        alSourcef(m.source, AL_GAIN, MusicGain(m));
        // While paused the source is only prepared. The slot's `held` flag, set by the callers,
        // makes SetPaused(false) start it.
        if (!paused) alSourcePlay(m.source);
    }

    // Decodes queued files for about decodeMs, a few thousand frames at a time.
    void DecodeSome() {
        if (decoding.empty()) return;
        using Clock = std::chrono::steady_clock;
        const auto until =
            Clock::now() + std::chrono::microseconds(static_cast<long long>(decodeMs * 1000.0f));
        constexpr std::size_t kSliceFrames = 4096;
        do {
            PendingDecode& p = decoding.front();
            Sound& s = sounds[static_cast<size_t>(p.id)];
            std::string error;
            const SoundDecoder::Progress progress = p.decoder.Step(kSliceFrames, error);
            // In a do-while this jumps to the condition, so the clock is checked between slices
            // and the unfinished file stays at the front.
            if (progress == SoundDecoder::Progress::More) continue;
            if (progress == SoundDecoder::Progress::Failed) {
                // `ready` stays false after a failure, so Play goes on dropping this sound.
                Log::Error("audio: " + s.key + ": " + error + "; that sound stays silent");
            } else {
                const SoundData data = p.decoder.Take();
                s.seconds = data.Seconds();
                s.ready = Upload(s, s.key, data);
            }
            decoding.pop_front();
        } while (!decoding.empty() && Clock::now() < until);
    }

    // Sources go before buffers, since AL won't delete a buffer that is still attached to a
    // source. Then the context goes, and the device last. Pointers and handles are reset, so a
    // second call, such as the destructor's after a failed open, does nothing.
    void Close() {
        if (context) {
            MakeCurrent();
            for (Voice& v : voices)
                if (v.source) alDeleteSources(1, &v.source);
            for (MusicSlot& m : music)
                if (m.source) alDeleteSources(1, &m.source);
            for (Sound& s : sounds)
                if (s.buffer) alDeleteBuffers(1, &s.buffer);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        if (device) alcCloseDevice(device);
        device = nullptr;
        for (Voice& v : voices) v.source = 0;
        for (MusicSlot& m : music) m.source = 0;
        for (Sound& s : sounds) s.buffer = 0;
    }

    // Makes the voices' sources and the two for music under one error check. After a failure some
    // may exist already; the caller's Close deletes them.
    bool MakeSources() {
        MakeCurrent();
        alGetError();
        // Positions are used only for panning, so distance must not change the gain.
        alDistanceModel(AL_NONE);
        for (int i = 0; i < sourceCount; ++i) alGenSources(1, &voices[i].source);
        for (MusicSlot& m : music) alGenSources(1, &m.source);
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("audio: the device gave fewer than " +
                       std::to_string(sourceCount + kMusicSlots) +
                       " sources; the game runs silent");
            return false;
        }
        // Positions are taken relative to the listener, which keeps the pan independent of where
        // the listener is.
        auto relative = [](ALuint s) {
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0, 0, 0);
        };
        for (int i = 0; i < sourceCount; ++i) relative(voices[i].source);
        for (MusicSlot& m : music) {
            relative(m.source);
            alSourcei(m.source, AL_LOOPING, AL_TRUE);
        }
        return true;
    }

    void Open(const AudioOptions& options) {
        rate = options.sampleRate > 0 ? options.sampleRate : 44100;
        // At least one source, and never more than the voice and queue arrays can hold.
        sourceCount = std::clamp(options.sources, 1, kMaxSources);
        decodeMs = std::isfinite(options.decodeMsPerFrame)
                       ? std::max(0.0f, options.decodeMsPerFrame)
                       : 0.0f;
        scratch.assign(static_cast<size_t>(kMixChunk) * 2, 0);
        mixed.assign(static_cast<size_t>(kMixChunk) * 2, 0.0f);
        output = options.output;
        bool ok = true;
        // With the device put off, `output` already names the wanted kind but there is no context.
        // Voices run by time until OpenDevice is called.
        deviceLater = output != AudioOutput::Silent && options.deviceOnRequest;
        if (deviceLater) return;
        if (output == AudioOutput::Device) ok = OpenDevice();
        if (output == AudioOutput::Loopback) ok = OpenLoopback();
        if (ok && output != AudioOutput::Silent) {
            MakeCurrent();
            ok = MakeSources();
        }
        // Releases whatever was opened before the failure and carries on with silent output, so
        // callers need no error path.
        if (!ok) {
            Close();
            output = AudioOutput::Silent;
        }
        ApplyListener();
    }

    // Muting only sets the listener's gain to 0. The stored volumes stay, so unmuting brings them
    // back, and playing music keeps its place.
    void ApplyListener() {
        if (!UsesAl()) return;
        MakeCurrent();
        alListenerf(AL_GAIN, muted ? 0.0f : volumes[0]);
    }

    // The master volume is left out because the listener already applies it to everything.
    float SoundGain(float volume) const {
        return volume * volumes[1];
    }
    float MusicGain(const MusicSlot& m) const {
        return m.level * volumes[2];
    }

    // Covers sound effects only; music goes on even when this is false.
    bool Audible() const {
        return !muted && volumes[0] > 0 && volumes[1] > 0;
    }

    // Frees the voices whose sound has ended.
    void Refresh(float seconds) {
        for (int i = 0; i < sourceCount; ++i) {
            Voice& v = voices[i];
            if (!v.busy) continue;
            if (UsesAl()) {
                // A paused source is neither stopped nor initial, so a voice held by SetPaused
                // stays busy and isn't given away.
                ALint state = AL_STOPPED;
                alGetSourcei(v.source, AL_SOURCE_STATE, &state);
                if (state == AL_STOPPED || state == AL_INITIAL) v.busy = false;
            } else if (!paused) {
                // Without AL nothing reports the end, so the time left is counted down, and only
                // while not paused.
                v.remaining -= seconds;
                if (v.remaining <= 0) v.busy = false;
            }
            if (!v.busy) v.sound = kNoSound;
        }
    }

    void Start(Voice& v, const Request& r) {
        const Sound& s = sounds[static_cast<size_t>(r.sound)];
        const float volume = Clamp01(r.params.volume);
        float pitch = std::isfinite(r.params.pitch) ? r.params.pitch : 1.0f;
        pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
        const float pan =
            std::isfinite(r.params.pan) ? std::clamp(r.params.pan, -1.0f, 1.0f) : 0.0f;
        if (UsesAl()) {
            // A stolen voice may still be sounding, and its buffer can be changed only once it has
            // stopped.
            if (v.busy) alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(s.buffer));
            alSourcef(v.source, AL_GAIN, SoundGain(volume));
            alSourcef(v.source, AL_PITCH, pitch);
            // A quarter turn either side; straight ahead for no pan.
            const float a = pan * 1.5707963f;
            // A point one unit from the listener, who faces -z: pan 1 gives about (1, 0, 0), to
            // the right, and pan 0.5 about (0.71, 0, -0.71).
            alSource3f(v.source, AL_POSITION, std::sin(a), 0.0f, -std::cos(a));
            alSourcePlay(v.source);
        }
        v.busy = true;
        v.held = false;
        v.sound = r.sound;
        v.volume = volume;
        // Pitch changes the length too: a 2 s sound at pitch 2 lasts 1 s.
        v.remaining = s.seconds / pitch;
        ++stats.started;
    }

    // Gives the queued sounds to voices: a free one first, otherwise the quietest busy one if the
    // new sound is louder.
    void Commit() {
        // Loudest first; equal ones keep the order they were asked in.
        for (int i = 1; i < queued; ++i) {
            Request r = queue[i];
            int j = i - 1;
            // An insertion sort; the strict comparison never moves a request past one of equal
            // volume.
            while (j >= 0 && queue[j].params.volume < r.params.volume) {
                queue[j + 1] = queue[j];
                --j;
            }
            queue[j + 1] = r;
        }
        for (int q = 0; q < queued; ++q) {
            const Request& r = queue[q];
            Voice* pick = nullptr;
            for (int i = 0; i < sourceCount && !pick; ++i)
                if (!voices[i].busy) pick = &voices[i];
            if (!pick) {
                Voice* quietest = nullptr;
                for (int i = 0; i < sourceCount; ++i)
                    if (!quietest || voices[i].volume < quietest->volume) quietest = &voices[i];
                // With voices at 0.3 and 0.8, a request at 0.5 takes the first, but one at 0.3 is
                // dropped. As requests come loudest first, none can steal a voice started earlier
                // in this same loop.
                if (quietest && quietest->volume < r.params.volume) {
                    pick = quietest;
                    ++stats.stolen;
                }
            }
            if (!pick) {
                ++stats.dropped;
                continue;
            }
            Start(*pick, r);
        }
        queued = 0;
    }

    // Moves each playing slot's level toward its target and frees slots that have faded out.
    // Nothing moves while paused, so a fade resumes where it was.
    void StepMusic(float seconds) {
        for (MusicSlot& m : music) {
            if (!m.playing || paused) continue;
            if (!m.bound) BindMusic(m);  // its sound has been decoding
            if (m.level != m.target) {
                // With a 2 s fade-in the rate is 0.5, so a 0.1 s update adds 0.05. The min and max
                // below stop the level at the target instead of overshooting.
                const float step = m.rate * seconds;
                m.level = m.level < m.target ? std::min(m.target, m.level + step)
                                             : std::max(m.target, m.level - step);
            }
            // Both must be 0: a track that is just starting its fade-in also has level 0, but its
            // target is 1.
            if (m.level <= 0 && m.target <= 0) {
                if (UsesAl()) alSourceStop(m.source);
                m.playing = false;
                m.sound = kNoSound;
                continue;
            }
            if (UsesAl()) alSourcef(m.source, AL_GAIN, MusicGain(m));
        }
    }

    // The rate comes from the present level, so a track only partly faded in still takes the full
    // time: 0.4 over 2 s falls by 0.2 per second. The small minimum keeps the rate above 0, and
    // 1e9 stands for an immediate stop.
    void FadeOut(MusicSlot& m, float seconds) {
        m.target = 0;
        m.rate = seconds > 0 ? std::max(m.level, 1e-3f) / seconds : 1e9f;
    }

    // Rounds the running total, not each update, so fractions of a frame aren't lost. Sixteen
    // updates of 1/64 s at 44100 Hz give 11025 frames, where rounding each to 689 would give
    // 11024.
    void Mix(float seconds) {
        mixedTime += seconds;
        const long long due = std::llround(mixedTime * rate);
        long long left = due - mixedFrames;
        while (left > 0) {
            // 5000 frames due go out as pieces of 2048, 2048 and 904.
            const int n = static_cast<int>(std::min<long long>(left, kMixChunk));
#if defined(STAMPEDE_AL_LOOPBACK)
            // A loopback that is still to be opened has no render function yet, so it gives
            // silence of the right length.
            if (output == AudioOutput::Loopback && renderSamples) {
                // Float out and our own rounding: 16-bit output from the device
                // would be dithered, and silence would not be silent.
                renderSamples(device, mixed.data(), n);
                for (int i = 0; i < 2 * n; ++i) {
                    const float v = std::clamp(mixed[i], -1.0f, 1.0f) * 32767.0f;
                    scratch[i] = static_cast<std::int16_t>(std::lround(v));
                }
            } else
#endif
                std::fill(scratch.begin(), scratch.begin() + 2 * n, std::int16_t{0});
            // The buffer is filled again for the next piece, so a sink must use or copy the
            // samples before it returns.
            if (sink) sink(scratch.data(), n);
            left -= n;
            mixedFrames += n;
        }
    }
};

AudioSystem::AudioSystem(const AudioOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->Open(options);
    Log::Info(std::string("audio: ") + AudioOutputName(impl_->output) + " output, " +
              std::to_string(impl_->sourceCount) + " sources");
}

AudioSystem::~AudioSystem() {
    // The pause callback holds a bare pointer to this object, so it has to be removed before
    // anything is torn down.
    if (impl_->pauseSubscription) Platform::UnsubscribePause(impl_->pauseSubscription);
    impl_->Close();
}

AudioOutput AudioSystem::Output() const {
    return impl_->output;
}
int AudioSystem::SampleRate() const {
    return impl_->rate;
}
int AudioSystem::Sources() const {
    return impl_->sourceCount;
}

void AudioSystem::OpenDevice() {
    Impl& d = *impl_;
    if (!d.deviceLater) return;
    // Must be cleared before the uploads below, or Upload would set the samples aside again.
    d.deviceLater = false;
    const bool opened = d.output == AudioOutput::Device ? d.OpenDevice() : d.OpenLoopback();
    if (!opened || !d.MakeSources()) {
        d.Close();
        d.output = AudioOutput::Silent;
        return;
    }
    // Volume and mute may have been set while there was no context to apply them to.
    d.ApplyListener();
    for (Impl::Sound& s : d.sounds) {
        // Sounds still being decoded have nothing waiting; DecodeSome uploads them when they
        // finish.
        if (s.waiting.Frames() == 0) continue;
        s.ready = d.Upload(s, s.key, s.waiting);
        s.waiting = SoundData{};
    }
    // What the silent bookkeeping had playing is let go; the music goes on.
    for (int i = 0; i < d.sourceCount; ++i) {
        d.voices[i].busy = false;
        d.voices[i].sound = kNoSound;
    }
    for (Impl::MusicSlot& m : d.music)
        if (m.playing) {
            // If paused, the track is bound but not started, and this flag lets the resume start
            // it.
            m.held = d.paused;
            d.BindMusic(m);
        }
    Log::Info(std::string("audio: ") + AudioOutputName(d.output) + " output opened, " +
              std::to_string(d.sourceCount) + " sources");
}

// Returns the known id for a path already loaded. Otherwise the file is only probed, decoded whole
// or queued for decoding, depending on the output and decodeMs. A failed file isn't recorded, so a
// later call tries it again.
SoundId AudioSystem::Load(const std::string& path) {
    if (SoundId known = Find(path); known != kNoSound) return known;
    std::string error;
    if (!impl_->UsesAl() && !impl_->deviceLater) {
        // Nothing is mixed: the length is all the bookkeeping needs.
        SoundInfo info;
        if (!ProbeSoundFile(path, info, error)) {
            Log::Error("audio: " + error + "; that sound stays silent");
            return kNoSound;
        }
        Impl::Sound s;
        s.key = path;
        s.channels = info.channels;
        s.seconds = info.sampleRate > 0 ? static_cast<double>(info.frames) / info.sampleRate : 0;
        const SoundId id = static_cast<SoundId>(impl_->sounds.size());
        impl_->sounds.push_back(std::move(s));
        impl_->byKey.emplace(path, id);
        return id;
    }
    // No time per frame is granted for decoding, so the whole file is decoded here.
    if (impl_->decodeMs <= 0) {
        SoundData data;
        if (!LoadSoundFile(path, data, error)) {
            Log::Error("audio: " + error + "; that sound stays silent");
            return kNoSound;
        }
        return Add(path, data);
    }
    // Only the header now; Update decodes the rest.
    SoundDecoder decoder;
    if (!decoder.OpenFile(path, error)) {
        Log::Error("audio: " + error + "; that sound stays silent");
        return kNoSound;
    }
    // A decoder that is finished after opening has all its samples, so there is nothing to queue.
    if (decoder.Finished()) return Add(path, decoder.Take());
    Impl::Sound s;
    s.key = path;
    s.channels = decoder.Channels();
    s.seconds = decoder.DeclaredSeconds();
    s.ready = false;
    // The id is the index that the entry takes in the push_back below, so nothing may be added in
    // between.
    const SoundId id = static_cast<SoundId>(impl_->sounds.size());
    impl_->sounds.push_back(std::move(s));
    impl_->byKey.emplace(path, id);
    impl_->decoding.push_back({id, std::move(decoder)});
    return id;
}

// True at once for sounds loaded under silent output, where nothing is decoded.
bool AudioSystem::Ready(SoundId id) const {
    return id >= 0 && static_cast<size_t>(id) < impl_->sounds.size() &&
           impl_->sounds[static_cast<size_t>(id)].ready;
}

int AudioSystem::Decoding() const {
    return static_cast<int>(impl_->decoding.size());
}

// A name already in use returns its old id, and the new samples are ignored.
SoundId AudioSystem::Add(const std::string& name, const SoundData& sound) {
    Impl& d = *impl_;
    if (SoundId known = Find(name); known != kNoSound) return known;
    if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate <= 0 || sound.Frames() == 0) {
        Log::Error("audio: " + name + " has no playable samples; that sound stays silent");
        return kNoSound;
    }
    Impl::Sound s;
    s.key = name;
    s.seconds = sound.Seconds();
    s.channels = sound.channels;
    // Uploaded before it joins the list, so refused samples leave neither an id nor a name behind.
    if (!d.Upload(s, name, sound)) return kNoSound;
    const SoundId id = static_cast<SoundId>(d.sounds.size());
    d.sounds.push_back(std::move(s));
    d.byKey.emplace(name, id);
    return id;
}

SoundId AudioSystem::Find(const std::string& nameOrPath) const {
    auto it = impl_->byKey.find(nameOrPath);
    return it == impl_->byKey.end() ? kNoSound : it->second;
}

double AudioSystem::Seconds(SoundId id) const {
    if (id < 0 || static_cast<size_t>(id) >= impl_->sounds.size()) return 0;
    return impl_->sounds[static_cast<size_t>(id)].seconds;
}

// Only queues the request; the sound starts in the next Update, where all the requests can be
// weighed together. Unknown ids are ignored without being counted, while sounds that can't be
// heard or aren't ready count as dropped.
void AudioSystem::Play(SoundId id, const PlayParams& params) {
    Impl& d = *impl_;
    if (id < 0 || static_cast<size_t>(id) >= d.sounds.size()) return;
    const float volume = Clamp01(params.volume);
    if (d.paused || !d.Audible() || volume <= 0 || !d.sounds[static_cast<size_t>(id)].ready) {
        ++d.stats.dropped;
        return;
    }
    Impl::Request r{id, params};
    // The clamped volume is stored so that later comparisons work on 0 to 1 and never meet a NaN.
    r.params.volume = volume;
    if (d.queued < d.sourceCount) {
        d.queue[d.queued++] = r;
        return;
    }
    // More asked this frame than there are sources: the quietest ask loses.
    int quietest = 0;
    for (int i = 1; i < d.queued; ++i)
        if (d.queue[i].params.volume < d.queue[quietest].params.volume) quietest = i;
    // One of the two loses either way, so the count rises whether or not the new request gets in.
    // On a tie the earlier one stays.
    ++d.stats.dropped;
    if (d.queue[quietest].params.volume < volume) d.queue[quietest] = r;
}

// Starts a looping track, cross-fading from the current one. Asking for the current track again
// changes nothing, and an unknown id stops the music.
void AudioSystem::PlayMusic(SoundId id, float fadeSeconds) {
    Impl& d = *impl_;
    if (id < 0 || static_cast<size_t>(id) >= d.sounds.size()) {
        StopMusic(fadeSeconds);
        return;
    }
    if (!std::isfinite(fadeSeconds) || fadeSeconds < 0) fadeSeconds = 0;
    if (d.current >= 0 && d.music[d.current].sound == id) return;  // already the track
    d.MakeCurrent();
    int next = 0;
    if (d.current >= 0) {
        d.FadeOut(d.music[d.current], fadeSeconds);
        // The other slot takes the new track, cutting short any older one still fading out there.
        next = 1 - d.current;
    } else if (d.music[0].playing) {
        next = 1;  // slot 0 is still fading out an earlier track
    }
    Impl::MusicSlot& m = d.music[next];
    if (m.playing && d.UsesAl()) alSourceStop(m.source);
    m.sound = id;
    // Without a fade the track starts at its full level; otherwise StepMusic raises it from 0.
    m.level = fadeSeconds > 0 ? 0.0f : 1.0f;
    m.target = 1.0f;
    m.rate = fadeSeconds > 0 ? 1.0f / fadeSeconds : 1e9f;
    m.playing = true;
    m.held = d.paused;
    d.BindMusic(m);
    d.current = next;
}

// The track goes on sounding until StepMusic ends its fade, but Music() reports none from here on.
void AudioSystem::StopMusic(float fadeSeconds) {
    Impl& d = *impl_;
    if (d.current < 0) return;
    if (!std::isfinite(fadeSeconds) || fadeSeconds < 0) fadeSeconds = 0;
    d.FadeOut(d.music[d.current], fadeSeconds);
    d.current = -1;
}

SoundId AudioSystem::Music() const {
    return impl_->current >= 0 ? impl_->music[impl_->current].sound : kNoSound;
}

// The value is stored even without a context, since Play checks it and OpenDevice applies it
// later. With one, sources that are already playing change at once.
void AudioSystem::SetVolume(AudioBus bus, float volume) {
    Impl& d = *impl_;
    d.volumes[static_cast<int>(bus)] = Clamp01(volume);
    if (!d.UsesAl()) return;
    d.MakeCurrent();
    switch (bus) {
        case AudioBus::Master:
            d.ApplyListener();
            break;
        case AudioBus::Sound:
            for (int i = 0; i < d.sourceCount; ++i)
                if (d.voices[i].busy)
                    alSourcef(d.voices[i].source, AL_GAIN, d.SoundGain(d.voices[i].volume));
            break;
        case AudioBus::Music:
            for (Impl::MusicSlot& m : d.music)
                if (m.playing) alSourcef(m.source, AL_GAIN, d.MusicGain(m));
            break;
    }
}

float AudioSystem::Volume(AudioBus bus) const {
    return impl_->volumes[static_cast<int>(bus)];
}

void AudioSystem::SetMuted(bool muted) {
    impl_->muted = muted;
    impl_->ApplyListener();
}
bool AudioSystem::Muted() const {
    return impl_->muted;
}

// Setting the same state again returns early, which leaves the held flags alone. Sounds queued but
// not yet started are discarded.
void AudioSystem::SetPaused(bool paused) {
    Impl& d = *impl_;
    if (d.paused == paused) return;
    d.paused = paused;
    d.queued = 0;
    if (!d.UsesAl()) return;
    d.MakeCurrent();
    auto hold = [&](ALuint source, bool& held) {
        if (paused) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Only sources that are really playing are paused and marked, so a resume doesn't
            // restart a sound that had already ended.
            if (state == AL_PLAYING) {
                alSourcePause(source);
                held = true;
            }
        } else if (held) {
            alSourcePlay(source);
            held = false;
        }
    };
    for (int i = 0; i < d.sourceCount; ++i)
        if (d.voices[i].busy) hold(d.voices[i].source, d.voices[i].held);
    for (Impl::MusicSlot& m : d.music)
        if (m.playing) hold(m.source, m.held);
}
bool AudioSystem::Paused() const {
    return impl_->paused;
}

// The order matters: decoding first lets music that has just become ready start in this same
// update, Refresh frees voices before Commit hands them out, and Mix comes last so the new sounds
// and gains are in its samples.
void AudioSystem::Update(float seconds) {
    Impl& d = *impl_;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    d.MakeCurrent();
    d.DecodeSome();
    d.Refresh(seconds);
    if (d.paused) d.queued = 0;
    d.Commit();
    d.StepMusic(seconds);
    // A device pulls its own samples; the other outputs move on only by the time passed in here.
    if (d.output != AudioOutput::Device) d.Mix(seconds);
}

void AudioSystem::SetSink(Sink sink) {
    impl_->sink = std::move(sink);
}

// Counts sound voices only, not music or requests still in the queue.
int AudioSystem::Playing() const {
    int n = 0;
    for (int i = 0; i < impl_->sourceCount; ++i) n += impl_->voices[i].busy ? 1 : 0;
    return n;
}

int AudioSystem::Playing(SoundId id) const {
    int n = 0;
    for (int i = 0; i < impl_->sourceCount; ++i)
        n += impl_->voices[i].busy && impl_->voices[i].sound == id ? 1 : 0;
    return n;
}

const AudioStats& AudioSystem::Stats() const {
    return impl_->stats;
}

// Registers one system per runtime. If there is one already, it is returned and `options` has no
// effect.
AudioSystem& AudioSystem::Install(Runtime& runtime, const AudioOptions& options) {
    if (AudioSystem* existing = runtime.GetService<AudioSystem>()) return *existing;
    AudioSystem& audio = runtime.SetService(std::make_unique<AudioSystem>(options));
    // Looks the service up on each call, so the hook does nothing once it has been removed.
    // Unscaled time keeps fades and voice lengths in real seconds when game time is slowed.
    runtime.AddHook(Phase::FrameEnd, [&runtime] {
        if (AudioSystem* a = runtime.GetService<AudioSystem>())
            a->Update(runtime.TimeData().unscaledDeltaTime);
    });
    AudioSystem* self = &audio;
    audio.impl_->pauseSubscription =
        Platform::SubscribePause([self](bool paused) { self->SetPaused(paused); });
    // The application may be paused already, before the subscription could report it.
    if (Platform::Paused()) audio.SetPaused(true);
    return audio;
}

AudioSystem* AudioSystem::Of(Runtime& runtime) {
    return runtime.GetService<AudioSystem>();
}

}  // namespace engine
