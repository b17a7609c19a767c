#!/usr/bin/env bash
# Kills the headless game right after each of its commits to the save, for
# every commit of a bot run with ads and one without, and checks the save after
# each kill; prints the figures. ./test.sh runs it with 13 stage attempts
# (10 with ads, then 3 without).
#   scripts/boundary-kills.sh [STAGES] [SEED]     (default 60 and 11)
# BUILD_DIR picks an existing build folder (default: the dev preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
stages=${1:-60}
seed=${2:-11}
if [ -z "${BUILD_DIR:-}" ]; then
  cmake --preset dev >/dev/null
  BUILD_DIR=build/dev
fi
cmake --build "$BUILD_DIR" --target test_crash stampede commit_kill_shim >/dev/null
STAMPEDE_BOUNDARY_STAGES=$stages STAMPEDE_BOUNDARY_SEED=$seed STAMPEDE_ASSETS="$PWD/assets" \
  "$BUILD_DIR/tests/crash/test_crash" --gtest_filter='BoundaryKill.*' 2>&1 | grep -v '^\[info\]'
