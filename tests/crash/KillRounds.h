#pragma once
// Runs the real game with the bot and kills it with SIGKILL at random moments,
// checking the save after every kill.
#include <cstdint>
#include <string>
#include <vector>

namespace crash {

struct KillSettings {
    std::string exe;         // the stampede executable
    std::string assetsRoot;  // for the tables the rules read
    int rounds = 200;
    int chain = 100;         // rounds sharing one save before a fresh one
    int maxStages = 8;       // stage attempts asked of each run: 1..maxStages
    std::uint64_t seed = 0;  // kill delays, stage counts and the game's seeds
};

struct KillReport {
    int rounds = 0;
    int killed = 0;
    int exitedFirst = 0;      // finished before its kill came
    int killedAtStartup = 0;  // before the game's first frame could have run
    int byPosition[10] = {};  // kills by tenth of a mean stage attempt (the last: and later)
    int roundsThatWrote = 0;  // the save differs from the round before
    int attemptsPlayed = 0;   // stage attempts reported before the kills
    int highestStage = 1;
    std::vector<std::string> keysSeen;    // distinct keys across all saves
    double startupMs = 0, attemptMs = 0;  // the timing model the delays came from
    double wallSeconds = 0;
    std::vector<std::string> faults;  // each with the round, seed and delay to rerun it

    std::string Summary() const;
};

KillReport RunKillRounds(const KillSettings& settings);

}  // namespace crash
