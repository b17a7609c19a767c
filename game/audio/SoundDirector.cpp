/*
 * Plays the game's sound effects and music and sends the matching vibration pulses. The static
 * calls reach one director through Current(), which makes it on first need and stores it as a
 * service of the running engine. Effects pass through Play(), which thins out rapid repeats and
 * scales each sound's own level, while pulses go straight to the haptics. The player's switches
 * live in PlayerPrefs, and ApplySettings() copies them to the haptics and the two audio buses, so
 * a switch changed directly in PlayerPrefs has no effect on the buses until that runs.
 */
#include "game/audio/SoundDirector.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "engine/platform/Haptics.h"
#include "engine/ui/Button.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"

namespace game {

namespace {

using engine::HapticPulse;
using engine::Haptics;

// Levels against each other: the music sits under everything, a lost unit
// is a tick, the stage's verdicts stand out.
constexpr float kMusicVolume = 0.5f;

float VolumeOf(Sfx sfx) {
    switch (sfx) {
        case Sfx::UnitLost:
            return 0.45f;
        case Sfx::Coin:
            return 0.5f;
        case Sfx::Fight:
            return 0.5f;
        case Sfx::WallHit:
            return 0.45f;
        case Sfx::Button:
            return 0.6f;
        default:
            return 0.9f;
    }
}

// Unscaled time keeps the repeat limits in real seconds when game time is slowed or paused.
double Now() {
    return engine::Runtime::Exists() ? engine::Time::UnscaledNow() : 0.0;
}

void Pulse(HapticPulse pulse) {
    Haptics::Pulse(pulse);
}

}  // namespace

// Never returns null, since the constructor builds a path from the result; a value without a case
// falls back to the button sound.
const char* SfxFileName(Sfx sfx) {
    switch (sfx) {
        case Sfx::Button:
            return "button";
        case Sfx::GateAdd:
            return "gate_add";
        case Sfx::GateMultiply:
            return "gate_multiply";
        case Sfx::UnitLost:
            return "unit_lost";
        case Sfx::Coin:
            return "coin";
        case Sfx::Fight:
            return "fight";
        case Sfx::WallHit:
            return "wall_hit";
        case Sfx::WallFall:
            return "wall_fall";
        case Sfx::Ramp:
            return "ramp";
        case Sfx::CardLow:
            return "card_low";
        case Sfx::CardMiddle:
            return "card_middle";
        case Sfx::CardHigh:
            return "card_high";
        case Sfx::CardPremium:
            return "card_premium";
        case Sfx::StageCleared:
            return "stage_cleared";
        case Sfx::StageFailed:
            return "stage_failed";
        case Sfx::Purchase:
            return "purchase";
        case Sfx::NotEnoughCoins:
            return "not_enough_coins";
        case Sfx::CharacterUnlocked:
            return "character_unlocked";
        case Sfx::Count:
            break;
    }
    return "button";
}

// Shortest gap in seconds between two plays of the same effect. Zero means no limit while the
// clock runs forward.
double SoundDirector::MinInterval(Sfx sfx) {
    switch (sfx) {
        case Sfx::UnitLost:
            return 0.09;
        case Sfx::Coin:
            return 0.08;
        case Sfx::Fight:
            return 0.1;
        case Sfx::WallHit:
            return 0.08;
        default:
            return 0.0;
    }
}

// Slot i of ids_ belongs to the effect whose enum value is i, and Play() relies on that same
// numbering.
SoundDirector::SoundDirector(engine::AudioSystem& audio) : audio_(audio) {
    const std::string dir = engine::Resources::Root() + "/sounds/";
    for (size_t i = 0; i < ids_.size(); ++i)
        ids_[i] = audio_.Load(dir + SfxFileName(static_cast<Sfx>(i)) + ".ogg");
    // Far enough in the past that the first play of each effect passes, even at time 0.
    last_.fill(-1e9);
    music_ = audio_.Load(dir + "music_loop.ogg");
}

// Returns null without a runtime or an audio system, so callers must check. The new director is
// handed over to the runtime, which owns it from then on.
SoundDirector* SoundDirector::Current() {
    if (!engine::Runtime::Exists()) return nullptr;
    engine::Runtime& runtime = engine::Runtime::Current();
    if (auto* known = runtime.GetService<SoundDirector>()) return known;
    engine::AudioSystem* audio = engine::AudioSystem::Of(runtime);
    if (!audio) return nullptr;
    return &runtime.SetService(std::make_unique<SoundDirector>(*audio));
}

void SoundDirector::Begin() {
    if (SoundDirector* d = Current()) {
        // The listener captures nothing and looks the director up again at each click, so it holds
        // no pointer that could go stale.
        engine::Button::SetAnyClickListener([](engine::Button&) { PlayButton(); });
        (void)d;
    }
    ApplySettings();
}

void SoundDirector::StartMusic() {
    if (MusicOn()) audio_.PlayMusic(music_, 1.5f);
}

// The sound switch is not consulted here: turning sound off sets the bus volume to zero.
void SoundDirector::Play(Sfx sfx, float volume, float pitch) {
    SoundDirector* d = Current();
    if (!d) return;
    const size_t i = static_cast<size_t>(sfx);
    const double now = Now();
    // A coin played at 5.00 s blocks one at 5.05 (gap 0.05, limit 0.08) but not one at 5.09. The
    // second test lets a sound through when the clock reads earlier than the last play, as it may
    // after a restart; otherwise the effect would stay mute until the clock caught up.
    if (now - d->last_[i] < MinInterval(sfx) && now >= d->last_[i]) return;
    // Stamped only for sounds that pass; stamping dropped ones too would let a steady stream
    // silence itself.
    d->last_[i] = now;
    d->audio_.Play(d->ids_[i], {.volume = VolumeOf(sfx) * volume, .pitch = pitch});
}

void SoundDirector::PlayButton() {
    Play(Sfx::Button);
}

// Bigger gates sound higher: x3 gives 1 + 0.12 * 2 = 1.24, and +35 gives 0.9 + 0.011 * 20 = 1.12.
// Clamping keeps the pitch within 1.0 to 1.6 for x gates and 0.9 to about 1.4 for + gates.
void SoundDirector::PlayGate(bool isMultiply, int value) {
    // + gates run 15..59, x gates 1..4; each spans about half an octave.
    const float pitch = isMultiply
                            ? 1.0f + 0.12f * static_cast<float>(std::clamp(value, 1, 6) - 1)
                            : 0.9f + 0.011f * static_cast<float>(std::clamp(value, 15, 60) - 15);
    Play(isMultiply ? Sfx::GateMultiply : Sfx::GateAdd, 1.0f, pitch);
    Pulse(HapticPulse::Light);
}

void SoundDirector::PlayUnitLost() {
    Play(Sfx::UnitLost);
}
void SoundDirector::PlayCoin() {
    Play(Sfx::Coin);
}
void SoundDirector::PlayFight() {
    Play(Sfx::Fight);
}
void SoundDirector::PlayWallHit() {
    Play(Sfx::WallHit);
}

void SoundDirector::PlayWallFall() {
    Play(Sfx::WallFall);
    Pulse(HapticPulse::Medium);
}

void SoundDirector::PlayRamp() {
    Play(Sfx::Ramp);
}

// Grades outside 0..3 take the nearest end, so -1 plays the low card and 7 the premium one.
void SoundDirector::PlayCardGrade(int grade) {
    static constexpr Sfx grades[] = {Sfx::CardLow, Sfx::CardMiddle, Sfx::CardHigh,
                                     Sfx::CardPremium};
    Play(grades[std::clamp(grade, 0, 3)]);
}

void SoundDirector::PlayStageCleared() {
    Play(Sfx::StageCleared);
    Pulse(HapticPulse::Medium);
}

void SoundDirector::PlayStageFailed(bool inFight) {
    Play(Sfx::StageFailed);
    if (inFight) Pulse(HapticPulse::Heavy);
}

void SoundDirector::PlayPurchase() {
    Play(Sfx::Purchase);
}
void SoundDirector::PlayNotEnoughCoins() {
    Play(Sfx::NotEnoughCoins);
}
void SoundDirector::PlayCharacterUnlocked() {
    Play(Sfx::CharacterUnlocked);
}

// A switch that was never saved reads as on; the same holds for the two below.
bool SoundDirector::SoundOn() {
    return PlayerPrefs::GetBool(KeyStore::SoundOnKey, true);
}
bool SoundDirector::MusicOn() {
    return PlayerPrefs::GetBool(KeyStore::MusicOnKey, true);
}
bool SoundDirector::VibrationOn() {
    return PlayerPrefs::GetBool(KeyStore::VibrationOnKey, true);
}

// The setters save first because ApplySettings() reads the values back from PlayerPrefs.
void SoundDirector::SetSoundOn(bool on) {
    PlayerPrefs::SetBool(KeyStore::SoundOnKey, on);
    ApplySettings();
}
void SoundDirector::SetMusicOn(bool on) {
    PlayerPrefs::SetBool(KeyStore::MusicOnKey, on);
    ApplySettings();
}
void SoundDirector::SetVibrationOn(bool on) {
    PlayerPrefs::SetBool(KeyStore::VibrationOnKey, on);
    ApplySettings();
}

void SoundDirector::ApplySettings() {
    // Set before the director is looked up, so the vibration switch works even without audio.
    Haptics::SetEnabled(VibrationOn());
    SoundDirector* d = Current();
    if (!d) return;
    d->audio_.SetVolume(engine::AudioBus::Sound, SoundOn() ? 1.0f : 0.0f);
    d->audio_.SetVolume(engine::AudioBus::Music, MusicOn() ? kMusicVolume : 0.0f);
    // Off stops the track (nothing to mix); on starts it where it is not playing.
    if (MusicOn())
        d->StartMusic();
    else
        d->audio_.StopMusic(0.3f);
}

}  // namespace game
