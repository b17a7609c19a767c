// One durable set, a stage end's batch, a commit refused by a busy file and a
// batch of 1,000 reads on the SQLite save, on the real disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/save/SqliteStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A throwaway save beside the build, not in a RAM-backed temp folder.
struct BenchSave {
    BenchSave() {
        std::string pattern = (fs::current_path() / "bench-save-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        OpenResult r = SqliteStore::Open(dir + "/save.db");
        store = std::move(r.store);
    }
    ~BenchSave() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
    std::unique_ptr<SqliteStore> store;
};

double Percentile(std::vector<double>& samples, double p) {
    std::size_t i = std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(i),
                     samples.end());
    return samples[i];
}

// Each iteration is one set, timed alone; the game checkpoints at scene loads, so
// this does too every 100 sets, outside the timing.
void BM_DurableSet(benchmark::State& state) {
    Log::SetEcho(false);
    BenchSave save;
    if (!save.store) {
        state.SkipWithError("cannot open the bench save");
        return;
    }
    // A save the size the game keeps: fixed keys, characters and cards.
    for (int i = 0; i < 120; ++i) save.store->SetBool("card sprite " + std::to_string(i), true);
    save.store->Checkpoint();

    const std::string keys[] = {"coin", "stage", "fillAmount", "Momo", "3isReview"};
    std::vector<double> micros;
    micros.reserve(200000);
    std::int32_t n = 0;
    for (auto _ : state) {
        const std::string& key = keys[n % 5];
        auto start = Clock::now();
        bool ok = (n % 5 == 2) ? save.store->SetFloat(key, static_cast<float>(n) * 0.001f)
                               : save.store->SetInt(key, n);
        auto end = Clock::now();
        benchmark::DoNotOptimize(ok);
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (++n % 100 == 0) {
            state.PauseTiming();
            save.store->Checkpoint();
            state.ResumeTiming();
        }
    }
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
}
BENCHMARK(BM_DurableSet)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A stage end: its cards, the stage, the unlock bar and the coins in one batch,
// checkpointed every 50 as scene loads do, outside the timing.
void BM_StageEndBatch(benchmark::State& state) {
    Log::SetEcho(false);
    BenchSave save;
    if (!save.store) {
        state.SkipWithError("cannot open the bench save");
        return;
    }
    for (int i = 0; i < 120; ++i) save.store->SetBool("card sprite " + std::to_string(i), true);
    save.store->Checkpoint();
    std::vector<double> micros;
    micros.reserve(20000);
    std::int32_t n = 0;
    for (auto _ : state) {
        SaveBatch batch;
        for (int g = 0; g < 3; ++g)
            batch.SetBool("card sprite " + std::to_string((n * 3 + g) % 120), true);
        batch.SetInt("stage", n);
        batch.SetFloat("fillAmount", static_cast<float>(n % 100) * 0.01f);
        batch.SetInt("coin", n * 7);
        auto start = Clock::now();
        bool ok = save.store->Commit(batch);
        auto end = Clock::now();
        benchmark::DoNotOptimize(ok);
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (++n % 50 == 0) {
            state.PauseTiming();
            save.store->Checkpoint();
            state.ResumeTiming();
        }
    }
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
}
BENCHMARK(BM_StageEndBatch)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The frame's cost when another program holds the file: the commit is refused
// at once (the game tries again in a later frame), never waited out.
void BM_CommitRefusedByABusyFile(benchmark::State& state) {
    Log::SetEcho(false);
    BenchSave save;
    if (!save.store) {
        state.SkipWithError("cannot open the bench save");
        return;
    }
    save.store->SetInt("coin", 1);
    sqlite3* other = nullptr;
    sqlite3_open((save.dir + "/save.db").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('x', 'int', 1)", nullptr,
                 nullptr, nullptr);
    std::vector<double> micros;
    SaveBatch batch;
    batch.SetInt("stage", 2);
    batch.SetInt("coin", 3);
    for (auto _ : state) {
        auto start = Clock::now();
        bool ok = save.store->Commit(batch);
        auto end = Clock::now();
        if (ok) state.SkipWithError("the busy file took the commit");
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    state.counters["median_us"] = Percentile(micros, 0.50);
    state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
}
BENCHMARK(BM_CommitRefusedByABusyFile)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The scene-load step: a checkpoint after a handful of sets, syncs included.
void BM_CheckpointAfter10Sets(benchmark::State& state) {
    Log::SetEcho(false);
    BenchSave save;
    if (!save.store) {
        state.SkipWithError("cannot open the bench save");
        return;
    }
    std::int32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10; ++i) save.store->SetInt("coin", n++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(save.store->Checkpoint());
    }
}
BENCHMARK(BM_CheckpointAfter10Sets)->Iterations(500)->Unit(benchmark::kMicrosecond);

// What a scene load does: a thousand presence tests and typed reads.
void BM_Reads1000(benchmark::State& state) {
    Log::SetEcho(false);
    BenchSave save;
    if (!save.store) {
        state.SkipWithError("cannot open the bench save");
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i) {
        keys.push_back("card sprite " + std::to_string(i));
        save.store->SetInt(keys.back(), i);
    }
    save.store->Checkpoint();
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = Clock::now();
        std::int64_t sum = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::string& key = keys[static_cast<std::size_t>(i) % keys.size()];
            sum += (i % 2 == 0) ? save.store->HasKey(key) : save.store->GetInt(key, 0);
        }
        auto end = Clock::now();
        benchmark::DoNotOptimize(sum);
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    state.counters["median_us_per_1000"] = Percentile(micros, 0.50);
}
BENCHMARK(BM_Reads1000)->Unit(benchmark::kMicrosecond);

}  // namespace
