#pragma once
// The game's sound: sounds loaded once, fire-and-forget plays from a fixed
// pool of sources, one looping music track with cross-fades, three volumes
// (master, sound, music), mute, and a pause that follows the application.
//
// Three outputs: the sound device (OpenAL), a loopback device that mixes into
// memory without a sound card (OpenAL Soft's ALC_SOFT_loopback; headless runs,
// WAV capture, tests), and silent, which keeps the same bookkeeping with no
// mixing at all (where neither can be had). Main thread only; one open at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/SoundData.h"

namespace engine {

class Runtime;

using SoundId = int;
constexpr SoundId kNoSound = -1;

enum class AudioOutput { Device, Loopback, Silent };
enum class AudioBus { Master = 0, Sound = 1, Music = 2 };

const char* AudioOutputName(AudioOutput output);

struct PlayParams {
    float volume = 1.0f;  // 0..1, also the play's rank when sources run short
    float pitch = 1.0f;   // playback speed, 0.25..4
    float pan = 0.0f;     // -1 left .. 1 right (one-channel sounds only)
};

struct AudioOptions {
    AudioOutput output = AudioOutput::Device;
    int sources = 24;        // the pool for plays (music has two of its own)
    int sampleRate = 44100;  // of the loopback mix
    // Above 0: Load only opens a file, and the decode runs in Update for about
    // this long a frame, oldest file first (a page must not stall on a long
    // track). Plays of a sound not yet decoded are dropped; its music starts
    // once it is. 0 decodes in Load, as tests and the headless bot rely on.
    float decodeMsPerFrame = 0;
    // The device (or loopback) opens at OpenDevice, not at once: a page may
    // not start its sound before the player's first tap anyway. Until then
    // nothing is heard, plays keep the silent output's bookkeeping, and the
    // decoded sounds wait in memory for the device.
    bool deviceOnRequest = false;
};

struct AudioStats {
    long started = 0;  // plays that got a source
    long dropped = 0;  // plays that lost to louder ones, or came while nothing could be heard
    long stolen = 0;   // playing sounds cut for a louder new one
};

class AudioSystem {
public:
    static constexpr int kMaxSources = 64;

    // Opens the output asked for; one that cannot be had falls back to silent
    // with a logged reason (a machine without a sound card still plays).
    explicit AudioSystem(const AudioOptions& options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioOutput Output() const;
    // Opens the device that deviceOnRequest held back; music that is playing
    // goes on there. Does nothing otherwise, or once done.
    void OpenDevice();
    int SampleRate() const;
    int Sources() const;

    // Decodes and uploads once: the same path again gives the same id. A file
    // that cannot be read is logged and gives kNoSound (plays of it do nothing).
    SoundId Load(const std::string& path);
    // False while a sound loaded with decodeMsPerFrame is still decoding, and
    // for good when that decode failed (logged).
    bool Ready(SoundId id) const;
    // Sounds still to decode.
    int Decoding() const;
    // A sound made in memory, under a name (tests, generated sounds).
    SoundId Add(const std::string& name, const SoundData& sound);
    SoundId Find(const std::string& nameOrPath) const;
    double Seconds(SoundId id) const;

    // Asks for a play at the end of this frame. Of all the plays asked in one
    // frame and those still sounding, the loudest keep the sources.
    void Play(SoundId id, const PlayParams& params = {});
    // Loops `id` as the music, fading from the current track over `fadeSeconds`.
    void PlayMusic(SoundId id, float fadeSeconds = 1.0f);
    void StopMusic(float fadeSeconds = 1.0f);
    SoundId Music() const;

    void SetVolume(AudioBus bus, float volume);  // 0..1
    float Volume(AudioBus bus) const;
    // Silences everything without touching the volumes (`--mute`).
    void SetMuted(bool muted);
    bool Muted() const;
    // The application went to the background: everything holds where it is
    // and goes on at resume; plays asked meanwhile are dropped.
    void SetPaused(bool paused);
    bool Paused() const;

    // Once a frame: starts the plays asked since the last call, moves the
    // music's fades on by `seconds`, and mixes that much loopback output.
    void Update(float seconds);
    // Where the mixed loopback (or silent) output goes: stereo frames. The mix
    // happens without a sink too, so sounds end on time.
    using Sink = std::function<void(const std::int16_t* stereo, int frames)>;
    void SetSink(Sink sink);

    // Sounds holding a source now (music not counted).
    int Playing() const;
    // Of those, the ones playing `id`.
    int Playing(SoundId id) const;
    const AudioStats& Stats() const;

    // Puts an AudioSystem in the runtime as its service, mixed at the end of
    // every frame, paused with the application.
    static AudioSystem& Install(Runtime& runtime, const AudioOptions& options = {});
    static AudioSystem* Of(Runtime& runtime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
