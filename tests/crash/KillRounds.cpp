/*
 * Starts the game as a child process again and again, kills it at a random moment and checks the
 * save it leaves against SaveRules. A few timed runs first give a model of start-up and attempt
 * length, from which each round draws its kill moment; the stage lines the game prints then refine
 * that model. Rounds are grouped in chains that go on with the same save, so each save is also
 * compared with the one before it. Faults, counts and the final timings are gathered in a
 * KillReport, and the working folder stays on disk when there was a fault.
 */
#include "tests/crash/KillRounds.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/crash/SaveRules.h"

extern char** environ;

namespace crash {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One started game. status means something only once exited is set by Reap.
struct Child {
    pid_t pid = -1;
    Clock::time_point started;
    int status = 0;
    bool exited = false;
};

// stdout and stderr go to files so a full pipe can never stall the game.
bool Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err,
           Child& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers. They borrow the text in args, which outlives the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Taken before the spawn, so process creation counts as part of start-up.
    child.started = Clock::now();
    int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

bool Reap(Child& child, bool wait) {
    // Once reaped, the pid may be given to another process, so it must not be waited for again.
    if (child.exited) return true;
    // With WNOHANG, waitpid returns 0 while the child still runs, which leaves exited false.
    pid_t r = waitpid(child.pid, &child.status, wait ? 0 : WNOHANG);
    if (r == child.pid) child.exited = true;
    return child.exited;
}

// The bot's stage lines seen so far in its stdout, each with its arrival time.
struct LineWatch {
    std::string path;
    std::ifstream in;
    std::string partial;
    std::vector<Clock::time_point> lines;

    void Poll() {
        // The file may not be there yet; a later poll tries again.
        if (!in.is_open()) in.open(path);
        if (!in.is_open()) return;
        // Reaching the end of the file sets the stream's fail bits, and without this reset no
        // later poll would see the lines added since.
        in.clear();
        char buf[4096];
        // A short read fails but still delivers bytes, so the loop goes by gcount and not by the
        // stream state.
        while (in.read(buf, sizeof buf), in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i) {
                if (buf[i] != '\n') {
                    // Half a line stays here until a later poll brings its newline. A line cut off
                    // by the kill is therefore not counted.
                    partial += buf[i];
                    continue;
                }
                // Only lines that open a JSON object count as attempts. The time is when the poll
                // saw the line, slightly after it was written.
                if (!partial.empty() && partial[0] == '{') lines.push_back(Clock::now());
                partial.clear();
            }
        }
    }
};

// The last few lines of the game's log that are not routine.
std::string Tail(const std::string& file, size_t count) {
    std::ifstream in(file);
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[info]", 0) != 0) kept.push_back(line);
    std::string text;
    // With 5 lines kept and a count of 3 this starts at index 2; with fewer than count it starts
    // at 0.
    for (size_t i = kept.size() > count ? kept.size() - count : 0; i < kept.size(); ++i)
        text += (text.empty() ? "" : " | ") + kept[i];
    return text;
}

std::string ExitText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void RemoveSave(const std::string& path) {
    // The error code overload keeps a side file that does not exist from throwing.
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"})
        fs::remove(path + suffix, ec);
}

// Wall time of one whole run, for the timing model.
double TimedRun(const std::vector<std::string>& args, const std::string& dir) {
    Child c;
    if (!Spawn(args, dir + "/calib.out", dir + "/calib.err", c)) return 0;
    Reap(c, true);
    return MsSince(c.started);
}

}  // namespace

std::string KillReport::Summary() const {
    std::ostringstream o;
    o << "rounds " << rounds << ", killed " << killed << ", finished before the kill "
      << exitedFirst << ", failures " << faults.size() << "\n"
      << "kills at start-up " << killedAtStartup << "; by tenth of a stage attempt:";
    for (int n : byPosition) o << ' ' << n;
    o << "\nrounds whose save changed " << roundsThatWrote << ", attempts played " << attemptsPlayed
      << ", highest stage " << highestStage << ", distinct keys " << keysSeen.size() << ":";
    for (const std::string& k : keysSeen) o << ' ' << k;
    o << "\n"
      << "timing model: start-up " << startupMs << " ms, attempt " << attemptMs << " ms; wall "
      << wallSeconds << " s\n";
    for (const std::string& f : faults) o << "FAULT " << f << "\n";
    return o.str();
}

KillReport RunKillRounds(const KillSettings& s) {
    KillReport report;
    const Clock::time_point begin = Clock::now();
    std::string error;
    const SaveRules rules = SaveRules::FromAssets(s.assetsRoot, error);
    if (!error.empty()) {
        report.faults.push_back("tables: " + error);
        return report;
    }
    std::string pattern = (fs::temp_directory_path() / "crash-rounds-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        report.faults.push_back("no temporary folder");
        return report;
    }
    const std::string dir = pattern;
    std::mt19937_64 rng(s.seed);

    // The timing model: start-up to the first frame, then one stage attempt.
    const std::string scratch = dir + "/calib.db";
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(TimedRun({s.exe, "--headless", "--frames", "1", "--save", scratch}, dir));
    // The middle of three sorted times is used, so one unusually slow or fast start does not skew
    // the model.
    std::sort(starts.begin(), starts.end());
    double startupMs = starts[1];
    double played = TimedRun(
        {s.exe, "--headless", "--bot", "--stages", "3", "--json", "--save", scratch, "--seed", "1"},
        dir);
    // With a start-up of 400 ms and 3400 ms for three stages, an attempt is 1000 ms and the sum
    // 3000. The floor of 1 ms keeps the mean above zero, since it is a divisor later.
    double attemptSum = std::max(1.0, (played - startupMs) / 3) * 3;
    int attemptCount = 3;
    RemoveSave(scratch);

    // Kills that all land before the first attempt ends teach the model
    // nothing (no attempt line is seen), so a slower machine than the
    // calibration saw would stay unseen: each run of such rounds stretches
    // the life it draws kill moments from.
    double stretch = 1.0;
    int roundsWithoutAttempt = 0;

    Snapshot previous;
    std::set<std::string> keys;
    std::string save;
    for (int round = 0; round < s.rounds; ++round) {
        // With a chain of 5, rounds 0 to 4 share save0.db and round 5 begins save1.db with an
        // empty previous snapshot. The max keeps a chain of 0 from dividing by zero.
        if (round % std::max(1, s.chain) == 0) {
            if (!save.empty()) RemoveSave(save);
            save = dir + "/save" + std::to_string(round / std::max(1, s.chain)) + ".db";
            previous.clear();
        }
        // The order of the draws matters: the same seed repeats stages, game seed and ads only
        // while each round takes the same draws. The kill delay also scales with times measured on
        // this machine.
        const int stages = std::uniform_int_distribution<int>(1, std::max(1, s.maxStages))(rng);
        const std::uint64_t gameSeed = rng() % 1000000;
        const bool ads = rng() % 2 == 0;
        const double attemptMs = attemptSum / attemptCount;
        // A little past the expected end, so some runs also finish and exit.
        const double life = (startupMs + stages * attemptMs) * 1.15 * stretch;
        // For 400 ms of start-up and two attempts of 1000 ms, life is 2400 * 1.15 = 2760 ms, and
        // the kill falls anywhere in it.
        const double delayMs = std::uniform_real_distribution<double>(0, life)(rng);

        std::vector<std::string> args = {s.exe,
                                         "--headless",
                                         "--bot",
                                         "--stages",
                                         std::to_string(stages),
                                         "--json",
                                         "--seed",
                                         std::to_string(gameSeed),
                                         "--save",
                                         save};
        if (ads) args.push_back("--watch-ads");
        std::ostringstream what;
        what << "round " << round << " (" << (ads ? "--watch-ads " : "") << "--stages " << stages
             << " --seed " << gameSeed << ", kill after " << delayMs << " ms)";

        const std::string out = dir + "/run.out", err = dir + "/run.err";
        Child child;
        if (!Spawn(args, out, err, child)) {
            report.faults.push_back(what.str() + ": could not start " + s.exe);
            break;
        }
        LineWatch watch{out, {}, {}, {}};
        bool killed = false;
        Clock::time_point killedAt;
        while (!Reap(child, false)) {
            watch.Poll();
            if (MsSince(child.started) >= delayMs) {
                ::kill(child.pid, SIGKILL);
                killedAt = Clock::now();
                killed = true;
                // Blocks until the process is really gone, so nothing still writes to the save
                // when it is read below.
                Reap(child, true);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Picks up lines written between the last poll and the end of the process.
        watch.Poll();
        ++report.rounds;

        // Attempt lengths feed the model; the first includes the start-up.
        for (size_t i = 0; i < watch.lines.size(); ++i) {
            const Clock::time_point from = i == 0 ? child.started : watch.lines[i - 1];
            double ms = std::chrono::duration<double, std::milli>(watch.lines[i] - from).count();
            // The first line's time runs from process start, so 1500 ms with a start-up of 400 ms
            // counts as an attempt of 1100 ms.
            if (i == 0) ms -= startupMs;
            if (ms > 0) attemptSum += ms, ++attemptCount;
        }
        report.attemptsPlayed += static_cast<int>(watch.lines.size());
        roundsWithoutAttempt = watch.lines.empty() ? roundsWithoutAttempt + 1 : 0;
        // Eight rounds in a row without an attempt lengthen life by half. The count then restarts,
        // so the next stretch needs eight more; stretch is never reduced again.
        if (roundsWithoutAttempt >= 8) {
            stretch *= 1.5;
            roundsWithoutAttempt = 0;
        }

        // The status decides, not the flag alone: the game may have exited just before the signal
        // reached it, and then it belongs in the branches below.
        if (killed && WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL) {
            ++report.killed;
            const double sinceStart =
                std::chrono::duration<double, std::milli>(killedAt - child.started).count();
            if (watch.lines.empty() && sinceStart < startupMs) {
                ++report.killedAtStartup;
            } else {
                const Clock::time_point from =
                    watch.lines.empty()
                        ? child.started +
                              std::chrono::microseconds(static_cast<long long>(startupMs * 1000))
                        : watch.lines.back();
                // Position within the current attempt, measured from the last line or from the
                // expected end of start-up. 370 ms into a 1000 ms attempt gives 0.37 and tenth 3;
                // an attempt that overruns is clamped into tenth 9.
                double into =
                    std::chrono::duration<double, std::milli>(killedAt - from).count() / attemptMs;
                report.byPosition[std::clamp(static_cast<int>(into * 10), 0, 9)]++;
            }
        } else if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) {
            ++report.exitedFirst;
        } else {
            report.faults.push_back(what.str() + ": the game ended by itself with " +
                                    ExitText(child.status) + ": " + Tail(err, 3));
        }

        Snapshot now;
        std::vector<std::string> faults;
        // The rules are applied only to a save that could be read; otherwise the faults from
        // ReadSave stand alone.
        if (ReadSave(save, now, faults)) {
            for (std::string& f : rules.Check(now)) faults.push_back(std::move(f));
            for (std::string& f : rules.CheckGrowth(previous, now, stages))
                faults.push_back(std::move(f));
        }
        if (!faults.empty()) {
            // Kept for a look: the save as the kill left it.
            std::error_code ec;
            const std::string kept = dir + "/fault-round" + std::to_string(round) + ".db";
            // Copied because the next round may play on with this save or delete it. A failed copy
            // is ignored, so the fault is still reported.
            fs::copy_file(save, kept, fs::copy_options::overwrite_existing, ec);
            for (const std::string& f : faults)
                report.faults.push_back(what.str() + ": " + f + " (save kept at " + kept + ")");
        }
        if (now != previous) ++report.roundsThatWrote;
        // The stage may be absent in a save killed early, and std::get would throw on another
        // type, so both are tested first.
        if (auto it = now.find("stage");
            it != now.end() && std::holds_alternative<std::int32_t>(it->second))
            report.highestStage = std::max(report.highestStage, std::get<std::int32_t>(it->second));
        for (const auto& entry : now) keys.insert(entry.first);
        // Moved last, after the keys and the comparison have used it; the next round of the chain
        // is measured against it.
        previous = std::move(now);
        if (report.faults.size() >= 20) break;  // enough to go on
    }
    // The set leaves each key once and in sorted order.
    report.keysSeen.assign(keys.begin(), keys.end());
    report.startupMs = startupMs;
    // The mean over calibration and all attempts seen, while startupMs is still the calibrated
    // value.
    report.attemptMs = attemptSum / attemptCount;
    report.wallSeconds = MsSince(begin) / 1000;
    std::error_code ec;
    // With faults the folder stays, since the messages name saves kept in it.
    if (report.faults.empty()) fs::remove_all(dir, ec);
    return report;
}

}  // namespace crash
