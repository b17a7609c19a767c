#pragma once
// The game's sounds, music and vibration in one place: game code calls one
// line at each event (PlayGate, PlayCoin...). Sounds play only where the
// runtime has an AudioSystem (the game and its WAV capture; most tests have
// none and stay silent); pulses always go to Haptics. The player's settings
// "soundOn", "musicOn" and "vibrationOn" (default on) apply at Begin and at
// each change.
#include <array>

#include "engine/audio/AudioSystem.h"

namespace game {

enum class Sfx {
    Button,
    GateAdd,
    GateMultiply,
    UnitLost,
    Coin,
    Fight,
    WallHit,
    WallFall,
    Ramp,
    CardLow,
    CardMiddle,
    CardHigh,
    CardPremium,
    StageCleared,
    StageFailed,
    Purchase,
    NotEnoughCoins,
    CharacterUnlocked,
    Count
};

// The file under assets/sounds each one plays (without ".ogg").
const char* SfxFileName(Sfx sfx);

class SoundDirector {
public:
    // Loads the sounds once per runtime, applies the settings and starts the
    // music. Called as the game scene wakes; again on each reload is cheap.
    static void Begin();

    static void PlayButton();
    // A + gate rises, a x gate rises brighter; bigger values play higher.
    static void PlayGate(bool isMultiply, int value);
    static void PlayUnitLost();
    static void PlayCoin();
    static void PlayFight();
    static void PlayWallHit();
    static void PlayWallFall();
    static void PlayRamp();
    // 0 low, 1 middle, 2 high, 3 premium.
    static void PlayCardGrade(int grade);
    static void PlayStageCleared();
    // `inFight`: the crowd was lost to an enemy group (a heavier pulse).
    static void PlayStageFailed(bool inFight);
    static void PlayPurchase();
    static void PlayNotEnoughCoins();
    static void PlayCharacterUnlocked();

    // The settings: saved at once and applied at once.
    static bool SoundOn();
    static bool MusicOn();
    static bool VibrationOn();
    static void SetSoundOn(bool on);
    static void SetMusicOn(bool on);
    static void SetVibrationOn(bool on);
    // Reads the three settings from the save and applies them.
    static void ApplySettings();

    // Least time between two plays of one sound: a crowd's events come by
    // the dozen in one frame, and one sound (plus the pool's loudest) is enough.
    static double MinInterval(Sfx sfx);

    explicit SoundDirector(engine::AudioSystem& audio);
    engine::SoundId Id(Sfx sfx) const { return ids_[static_cast<size_t>(sfx)]; }

private:
    static SoundDirector* Current();
    static void Play(Sfx sfx, float volume = 1.0f, float pitch = 1.0f);
    void StartMusic();

    engine::AudioSystem& audio_;
    std::array<engine::SoundId, static_cast<size_t>(Sfx::Count)> ids_{};
    std::array<double, static_cast<size_t>(Sfx::Count)> last_{};
    engine::SoundId music_ = engine::kNoSound;
};

}  // namespace game
