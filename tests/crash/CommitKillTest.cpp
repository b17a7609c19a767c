// Kills the real game right after each of its commits to the save, for every
// commit of two bot runs (with advertisements, then without), and checks that the save then holds
// exactly what that commit left and that each commit was one whole action.
//
// A preloaded shim of ours (CommitKillShim.c) counts the commits SQLite makes
// and raises SIGKILL after the n-th. A first run copies the save after every
// commit; the runs are repeatable (fixed seeds, the game's own clock), so the
// n-th kill must leave the n-th copy. STAMPEDE_BOUNDARY_STAGES and
// STAMPEDE_BOUNDARY_SEED change the run (scripts/boundary-kills.sh, by hand).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/save/SqliteStore.h"
#include "game/core/KeyStore.h"
#include "tests/crash/SaveRules.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long long EnvNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

std::string AssetsRoot() {
    const char* env = std::getenv("STAMPEDE_ASSETS");
    return env && *env ? env : STAMPEDE_SOURCE_DIR "/assets";
}

// Runs the game with extra environment; stdout and stderr go to files.
int RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& out, const std::string& err) {
    std::vector<std::string> envText(env);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp, argv;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CopySave(const std::string& from, const std::string& to) {
    for (const char* suffix : {"", "-wal"}) {
        std::error_code ec;
        fs::remove(to + suffix, ec);
        if (fs::exists(from + suffix)) fs::copy_file(from + suffix, to + suffix);
    }
}

bool Read(const std::string& path, crash::Snapshot& out, std::vector<std::string>& faults) {
    return crash::ReadSave(path, out, faults);
}

std::string Describe(const crash::Snapshot& s) {
    std::string text;
    for (const auto& [k, v] : s) text += k + "=" + crash::Describe(v) + " ";
    return text;
}

// Which action a commit was, from what it changed: for the figures.
std::string ActionOf(const crash::Snapshot& before, const crash::Snapshot& after,
                     const crash::SaveRules& rules) {
    auto changed = [&](const std::string& key) {
        auto a = before.find(key), b = after.find(key);
        return (a == before.end()) != (b == after.end()) ||
               (a != before.end() && !(a->second == b->second));
    };
    auto appeared = [&](const std::string& key) { return !before.count(key) && after.count(key); };
    bool unlocked = false, markedDone = false;
    for (const std::string& name : rules.chibiNames) {
        unlocked = unlocked || appeared(name);
        markedDone = markedDone || appeared(KeyStore::ChibiClearKey(name));
    }
    if (changed(KeyStore::StageKey)) return "stage cleared";
    if (changed(KeyStore::ChibiOpenKey)) return "character bought";
    if (changed(KeyStore::TeamSizeKey) || changed(KeyStore::IncomeUpgradeKey)) return "upgrade";
    if (markedDone) return unlocked ? "claim" : "claim declined";
    if (unlocked) return "unlocked by ad";
    if (changed(KeyStore::CoinKey) || changed(KeyStore::FillAmountKey)) return "stage end";
    int added = 0;
    for (const auto& [k, v] : after) added += !before.count(k);
    if (added > 0) return "cards or flags";
    return "the same values again";
}

// Runs the game; a failed run leaves its error output in the message.
::testing::AssertionResult SaveSet(const std::string& exe, const std::string& dir,
                                   const std::string& save, std::vector<std::string> set) {
    std::vector<std::string> args = {exe, "save", "set"};
    args.insert(args.end(), set.begin(), set.end());
    args.insert(args.end(), {"--save", save});
    if (RunGame(args, {}, dir + "/set.out", dir + "/set.err") == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Slurp(dir + "/set.err");
}

// What the kills of every phase add up to.
struct Tally {
    int commits = 0, kills = 0, attempts = 0;
    crash::SaveRules::StepChecks checks;
    std::map<std::string, int> actions;
    std::vector<std::string> faults;
};

// One bot run from `start`: the whole run once with the save copied after every
// commit, then one run per commit, killed right after it. Leaves the whole
// run's save in `end`.
void KillAtEveryCommit(const std::string& name, const std::vector<std::string>& play,
                       const std::string& start, const std::string& end, const std::string& dir,
                       const crash::SaveRules& rules, Tally& tally) {
    const std::string preload = "LD_PRELOAD=" STAMPEDE_COMMIT_SHIM;
    auto withSave = [&](const std::string& save) {
        std::vector<std::string> a = play;
        a.insert(a.end(), {"--save", save});
        return a;
    };
    const std::string after = dir + "/" + name + "-after";
    CopySave(start, end);
    int status = RunGame(withSave(end),
                         {preload, "STAMPEDE_COPY_EACH_COMMIT=" + after,
                          "STAMPEDE_COMMIT_COUNT_FILE=" + dir + "/commits"},
                         dir + "/whole.out", dir + "/whole.err");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(dir + "/whole.err");
    const int commits = std::atoi(Slurp(dir + "/commits").c_str());
    ASSERT_GT(commits, 0) << "the shim saw no commit: is it preloaded?";
    tally.commits += commits;

    // What each cleared stage banked, from the bot's own report lines.
    std::map<int, int> bankedByStage;
    std::istringstream lines(Slurp(dir + "/whole.out"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '{') continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        ++tally.attempts;
        if (j.value("cleared", false))
            bankedByStage[j.value("stage", 0)] = j.value("coinsEarned", 0);
    }
    auto banked = [&](int stage) -> std::optional<int> {
        auto it = bankedByStage.find(stage);
        if (it == bankedByStage.end()) return std::nullopt;
        return it->second;
    };

    crash::Snapshot before;
    {
        std::vector<std::string> f;
        ASSERT_TRUE(Read(start, before, f)) << f.front();
    }
    std::vector<std::string>& faults = tally.faults;
    for (int n = 1; n <= commits; ++n) {
        const std::string what =
            name + ": kill after commit " + std::to_string(n) + " of " + std::to_string(commits);
        const std::string save = dir + "/killed.db";
        CopySave(start, save);
        status =
            RunGame(withSave(save), {preload, "STAMPEDE_KILL_AFTER_COMMIT=" + std::to_string(n)},
                    dir + "/killed.out", dir + "/killed.err");
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            faults.push_back(what + ": the run was not killed (status " + std::to_string(status) +
                             ")");
            continue;
        }
        ++tally.kills;
        crash::Snapshot killed, expected;
        std::vector<std::string> f;
        if (!Read(save, killed, f)) {
            faults.push_back(what + ": " + f.front());
            continue;
        }
        const std::string copy = after + std::to_string(n) + ".db";
        if (!Read(copy, expected, f)) {
            faults.push_back(what + ": the copy after the commit: " + f.front());
            continue;
        }
        // Durable at the boundary: the kill keeps that commit and nothing after it.
        if (killed != expected)
            faults.push_back(what + ": the save holds " + Describe(killed) +
                             "where the commit left " + Describe(expected));
        for (std::string& x : rules.Check(killed)) faults.push_back(what + ": " + x);
        for (std::string& x : rules.CheckGrowth(before, killed, 1))
            faults.push_back(what + ": " + x);
        for (std::string& x : rules.CheckStep(before, killed, banked, &tally.checks))
            faults.push_back(what + ": " + x);
        ++tally.actions[ActionOf(before, killed, rules)];
        before = std::move(killed);
    }
}

// Two runs, so that each of a player's ways with characters ends up in a
// commit: the first with ads, from a save with coins for a character and a
// full unlock bar (the bot buys one, unlocks one by its ad and claims the
// bar's); the second without ads, from the first's end with the bar full
// again (the bot declines that claim).
TEST(BoundaryKill, EveryCommitOfABotRunSurvivesAKillRightAfterIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the preloaded shim needs the dev build (a sanitizer runtime must load first)";
#endif
    // By default ten attempts with ads, then three without.
    const int stages = std::max(2, static_cast<int>(EnvNumber("STAMPEDE_BOUNDARY_STAGES", 13)));
    const int declineStages = std::max(1, std::min(3, stages * 2 / 5));
    const std::string seed = std::to_string(EnvNumber("STAMPEDE_BOUNDARY_SEED", 11));
    std::string error;
    const crash::SaveRules rules = crash::SaveRules::FromAssets(AssetsRoot(), error);
    ASSERT_EQ(error, "");

    std::string pattern = (fs::temp_directory_path() / "boundary-kills-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    const std::string exe = STAMPEDE_EXE;
    auto play = [&](int n, bool ads) {
        std::vector<std::string> a = {
            exe,      "--headless", "--bot", "--stages", std::to_string(n),
            "--json", "--seed",     seed,    "--ads",    "seed=" + seed};
        if (ads) a.push_back("--watch-ads");
        return a;
    };

    const std::string start = dir + "/start.db";
    for (std::vector<std::string> set : {std::vector<std::string>{"fillAmount", "float", "1"},
                                         {"coin", "int", "1200"},
                                         {"startTutorialDone", "bool", "true"}})
        ASSERT_TRUE(SaveSet(exe, dir, start, set));
    Tally tally;
    const auto began = std::chrono::steady_clock::now();
    const std::string middle = dir + "/middle.db";
    ASSERT_NO_FATAL_FAILURE(KillAtEveryCommit("with ads", play(stages - declineStages, true), start,
                                              middle, dir, rules, tally));
    ASSERT_TRUE(SaveSet(exe, dir, middle, {"fillAmount", "float", "1"}));
    ASSERT_NO_FATAL_FAILURE(KillAtEveryCommit("without ads", play(declineStages, false), middle,
                                              dir + "/end.db", dir, rules, tally));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_GE(tally.attempts, stages);

    const crash::SaveRules::StepChecks& checks = tally.checks;
    std::cout << "write-boundary kills: " << stages << " stage attempts (" << tally.attempts
              << " played; " << declineStages << " of them without ads), " << tally.commits
              << " commits, " << tally.kills << " kills, " << tally.faults.size() << " faults, "
              << seconds << " s\n"
              << "whole-action checks: " << checks.Total() << " (coins fell " << checks.coins
              << ", stage rose " << checks.stage << ", bar reset " << checks.bar << ", unlocks "
              << checks.unlock << ", selection " << checks.selection << ")\ncommits by action:";
    for (const auto& [a, count] : tally.actions) std::cout << " " << a << " " << count << ";";
    std::cout << "\n";
    for (const std::string& f : tally.faults) std::cout << "FAULT " << f << "\n";
    std::cout << std::flush;

    EXPECT_EQ(tally.kills, tally.commits);
    EXPECT_TRUE(tally.faults.empty())
        << tally.faults.size()
        << " faults, the first: " << (tally.faults.empty() ? "" : tally.faults.front());
    // The runs must have gone through the actions the checks are about.
    EXPECT_GT(checks.stage, 0);
    EXPECT_GT(checks.coins, 0);
    EXPECT_GT(checks.bar, 0);
    for (const char* action : {"character bought", "unlocked by ad", "claim", "claim declined"})
        EXPECT_GT(tally.actions[action], 0) << "no commit was " << action;
    if (tally.faults.empty()) fs::remove_all(dir);
}

}  // namespace
