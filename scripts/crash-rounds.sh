#!/usr/bin/env bash
# Kills the headless game with the bot at N random moments (default 1000) and
# checks the save after each kill; prints the figures.
#   scripts/crash-rounds.sh [N]
# BUILD_DIR picks an existing build folder (default: the dev preset's).
# STAMPEDE_CRASH_SEED repeats a run's kill plan; STAMPEDE_CRASH_CHAIN sets how
# many rounds share one save before a fresh one (default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1000}
if [ -z "${BUILD_DIR:-}" ]; then
  cmake --preset dev >/dev/null
  BUILD_DIR=build/dev
fi
cmake --build "$BUILD_DIR" --target test_crash stampede >/dev/null
STAMPEDE_CRASH_ROUNDS=$rounds STAMPEDE_ASSETS="$PWD/assets" \
  "$BUILD_DIR/tests/crash/test_crash" --gtest_filter='CrashKill.*' 2>&1 | grep -v '^\[info\]'
