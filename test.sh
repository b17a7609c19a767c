#!/usr/bin/env bash
# Installs what is missing, builds, runs every test:
#   0. the layering check (every include against docs/architecture.md's order)
#      and the format check (every C++ file against .clang-format)
#   1. the dev build (warnings in the engine and the game are errors, as in
#      the two sanitizer builds): every unit and scenario test
#   2. screenshots of the game under Xvfb, checked automatically
#   3. AddressSanitizer + UndefinedBehaviorSanitizer: every test again
#   4. ThreadSanitizer: the tests that cross threads, and 5 bot stages with
#      ads on the game's worker threads
#   5. libFuzzer: a short fixed-time run of each target
#   6. the web build in headless Chromium
#   7. the ARM64 cross build: tests under emulation, the bot's JSON against x86-64
# STAMPEDE_QUICK=1 runs only steps 1 and 2.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)
started=$(date +%s)
step() { printf '\n== %s (%ds so far)\n' "$1" $(( $(date +%s) - started )); }

step "layering check"
python3 scripts/check-layers.py
step "format check"
scripts/check-format.sh

step "dev build"
cmake --preset dev -DSTAMPEDE_WERROR=ON >/dev/null
cmake --build --preset dev -j"$jobs"
step "dev tests"
ctest --test-dir build/dev --output-on-failure -j"$jobs" "$@"

if [ -x tests/screens/run.sh ]; then
  step "screenshots"
  tests/screens/run.sh
fi

if [ "${STAMPEDE_QUICK:-0}" != "1" ]; then
  step "sanitizer build (address, undefined)"
  cmake --preset asan -DSTAMPEDE_WERROR=ON >/dev/null
  cmake --build --preset asan -j"$jobs"
  step "sanitizer tests (address, undefined)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j"$jobs" "$@"

  step "thread sanitizer build"
  cmake --preset tsan -DSTAMPEDE_WERROR=ON >/dev/null
  cmake --build --preset tsan -j"$jobs" --target test_core test_session test_services test_platform stampede
  step "thread sanitizer tests"
  # OpenAL Soft's sound-server backends run threads in libraries built without
  # the sanitizer; the tests' loopback device needs none of them.
  ALSOFT_DRIVERS=null TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build/tsan --output-on-failure -j"$jobs" -L 'core|session|services|platform'
  step "thread sanitizer: 5 bot stages with ads on the worker threads"
  tsan_save=build/tsan/bot-stages.db
  rm -f "$tsan_save" "$tsan_save-wal" "$tsan_save-shm"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/apps/stampede --headless --threaded \
    --bot --stages 5 --watch-ads --seed 5 --ads seed=5 --mute --save "$tsan_save" | tail -n 1

  step "fuzzing (short runs)"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs" --target fuzz_scene fuzz_storage fuzz_save fuzz_build
  corpus=build/fuzz/corpus-scene
  mkdir -p "$corpus"
  cp assets/scenes/*.json assets/prefabs/*.json "$corpus"/
  build/fuzz/fuzz/fuzz_scene -max_total_time=20 -timeout=5 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  mkdir -p build/fuzz/corpus-storage
  build/fuzz/fuzz/fuzz_storage -max_total_time=10 -timeout=5 -print_final_stats=1 build/fuzz/corpus-storage 2>&1 | tail -n 3
  # Real saves (fuzz/corpus/save) and the shipped scenes and templates as seeds;
  # scripts/fuzz.sh runs these two for as long as asked.
  mkdir -p build/fuzz/corpus-save build/fuzz/corpus-build
  cp fuzz/corpus/save/* build/fuzz/corpus-save/
  cp assets/scenes/*.json assets/prefabs/*.json build/fuzz/corpus-build/
  build/fuzz/fuzz/fuzz_save -max_total_time=30 -timeout=10 -print_final_stats=1 build/fuzz/corpus-save 2>&1 | tail -n 3
  build/fuzz/fuzz/fuzz_build -max_total_time=30 -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 \
    build/fuzz/corpus-build 2>&1 | tail -n 3

  step "web build and browser test"
  tests/web/run.sh

  step "ARM64 cross build, tests under emulation"
  scripts/test-arm64.sh
fi
step "done"
