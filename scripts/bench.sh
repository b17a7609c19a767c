#!/usr/bin/env bash
# Builds the release benchmarks, runs every module's bench_* and prints one
# performance table with our figures next to their peers (Bullet's dynamic-tree
# broad phase, the tweeny library). `--quick` runs each case briefly.
# STAMPEDE_BENCH_CPU picks the core the benchmarks run on (default 0), so a
# machine whose first cores are busy can still give quiet figures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
min_time=0.5
[ "${1:-}" = "--quick" ] && min_time=0.05
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAMPEDE_TESTS=OFF -DSTAMPEDE_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)" >&2
out=build/bench/results
mkdir -p "$out"
for exe in build/bench/bench/*/bench_*; do
  name=$(basename "$exe")
  echo "running $name" >&2
  # One core, so figures compare like with like.
  taskset -c "${STAMPEDE_BENCH_CPU:-0}" "$exe" --benchmark_min_time="$min_time" --benchmark_format=json >"$out/$name.json" 2>/dev/null \
    || "$exe" --benchmark_min_time="$min_time" --benchmark_format=json >"$out/$name.json"
done
python3 scripts/bench_table.py "$out"
