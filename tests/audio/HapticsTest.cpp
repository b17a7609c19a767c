// Vibration pulses: recorded headless, rate-limited, off when the player says.
#include <gtest/gtest.h>

#include "engine/platform/Haptics.h"

namespace audio_test {
namespace {

using engine::HapticPulse;
using engine::Haptics;

struct HapticsReset {
    HapticsReset() {
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
    }
    ~HapticsReset() {
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
    }
};

TEST(Haptics, RateLimitedToAFewASecond) {
    HapticsReset reset;
    // A fight's units at 60 frames a second for one second: only a few get through.
    for (int f = 0; f < 60; ++f) Haptics::Pulse(HapticPulse::Light, f / 60.0);
    ASSERT_NE(Haptics::Recorder(), nullptr);
    const size_t got = Haptics::Recorder()->pulses.size();
    EXPECT_GE(got, 3u);
    EXPECT_LE(got, 4u);
    EXPECT_EQ(Haptics::Dropped(), static_cast<int>(60 - got));
    // A quiet moment, and the next pulse goes through at once.
    Haptics::Pulse(HapticPulse::Heavy, 5.0);
    EXPECT_EQ(Haptics::Recorder()->pulses.back(), HapticPulse::Heavy);
}

TEST(Haptics, OffDropsEverything) {
    HapticsReset reset;
    Haptics::SetEnabled(false);
    Haptics::Pulse(HapticPulse::Medium, 1.0);
    EXPECT_TRUE(Haptics::Recorder()->pulses.empty());
    Haptics::SetEnabled(true);
    Haptics::Pulse(HapticPulse::Medium, 2.0);
    EXPECT_EQ(Haptics::Recorder()->pulses.size(), 1u);
}

}  // namespace
}  // namespace audio_test
