// Kills the real game at random moments and checks the save after each kill.
// STAMPEDE_CRASH_ROUNDS, STAMPEDE_CRASH_SEED and STAMPEDE_CRASH_CHAIN change
// the run (scripts/crash-rounds.sh uses them for long runs by hand).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "tests/crash/KillRounds.h"

namespace {

long long EnvNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

std::string AssetsRoot() {
    const char* env = std::getenv("STAMPEDE_ASSETS");
    return env && *env ? env : STAMPEDE_SOURCE_DIR "/assets";
}

TEST(CrashKill, SavedProgressSurvivesRandomKills) {
    crash::KillSettings s;
    s.exe = STAMPEDE_EXE;
    s.assetsRoot = AssetsRoot();
    int rounds = 200;
#if defined(__SANITIZE_ADDRESS__)
    // The game runs several times slower under the sanitizer (a stage attempt
    // about 2.5 s on two cores): one attempt per run and fewer kills keep the
    // test inside a few minutes; the dev build's 200 rounds cover the moments.
    s.maxStages = 1;
    rounds = 60;
#endif
    s.rounds = static_cast<int>(EnvNumber("STAMPEDE_CRASH_ROUNDS", rounds));
    s.chain = static_cast<int>(EnvNumber("STAMPEDE_CRASH_CHAIN", s.chain));
    // A new seed each run widens the moments covered; a failure prints it.
    s.seed = static_cast<std::uint64_t>(EnvNumber("STAMPEDE_CRASH_SEED", std::random_device{}()));
    std::cout << "seed " << s.seed << " (STAMPEDE_CRASH_SEED repeats the kill plan)\n";
    crash::KillReport r = crash::RunKillRounds(s);
    std::cout << r.Summary() << std::flush;
    EXPECT_EQ(r.rounds, s.rounds);
    EXPECT_TRUE(r.faults.empty()) << r.faults.size() << " faults, the first: "
                                  << (r.faults.empty() ? "" : r.faults.front());
    // The kills must land inside play, not only before it.
    EXPECT_GT(r.attemptsPlayed, 0);
    EXPECT_GT(r.roundsThatWrote, 0);
}

}  // namespace
