// Vibration pulses: recorded headless, rate-limited, off when the player says.
#include <gtest/gtest.h>

#include <vector>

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

// Inside the gap after a pulse only a stronger one goes through, and it
// starts a gap of its own.
TEST(Haptics, AStrongerPulseIsNotSwallowedByAWeakerOneJustBefore) {
    using P = HapticPulse;
    struct Step {
        P pulse;
        double at;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<P> felt;
    };
    const Case cases[] = {
        {"a gate, then a lost fight", {{P::Light, 0.0}, {P::Heavy, 0.05}}, {P::Light, P::Heavy}},
        {"rising",
         {{P::Light, 0.0}, {P::Medium, 0.02}, {P::Heavy, 0.04}},
         {P::Light, P::Medium, P::Heavy}},
        {"falling", {{P::Heavy, 0.0}, {P::Medium, 0.1}, {P::Light, 0.2}}, {P::Heavy}},
        {"the same again", {{P::Medium, 0.0}, {P::Medium, 0.1}}, {P::Medium}},
        {"the stronger one's gap",
         {{P::Light, 0.0}, {P::Heavy, 0.2}, {P::Light, 0.3}},
         {P::Light, P::Heavy}},
        {"after the gap", {{P::Heavy, 0.0}, {P::Light, 0.3}}, {P::Heavy, P::Light}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HapticsReset reset;
        for (const Step& s : c.steps) Haptics::Pulse(s.pulse, s.at);
        EXPECT_EQ(Haptics::Recorder()->pulses, c.felt);
        EXPECT_EQ(Haptics::Dropped(), static_cast<int>(c.steps.size() - c.felt.size()));
    }
}

// Rising runs of light, medium, heavy every frame for two seconds: the
// escalations never push past a few pulses in any second.
TEST(Haptics, StrongerPulsesStayWithinTheLimitPerSecond) {
    HapticsReset reset;
    std::vector<double> felt;
    for (int f = 0; f < 120; ++f) {
        const size_t before = Haptics::Recorder()->pulses.size();
        Haptics::Pulse(static_cast<HapticPulse>(f % 3), f / 60.0);
        if (Haptics::Recorder()->pulses.size() > before) felt.push_back(f / 60.0);
    }
    ASSERT_GE(felt.size(), 4u);
    for (size_t i = Haptics::kMaxPerSecond; i < felt.size(); ++i)
        EXPECT_GE(felt[i] - felt[i - Haptics::kMaxPerSecond], 1.0 - 1e-9) << "pulse " << i;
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
