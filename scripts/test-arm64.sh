#!/usr/bin/env bash
# Cross-builds the engine, the game and the tests for 64-bit ARM Linux, runs the
# tests under user-mode emulation, and checks that a seeded bot run prints the
# same JSON lines as the x86-64 build.
#   scripts/test-arm64.sh           the small form ./test.sh runs: most test
#                                   programs (the list below), 20 kill rounds,
#                                   commit kills along 5 stages
#   scripts/test-arm64.sh --full    every test program, 60 kill rounds, commit
#                                   kills along the test's default 13 stages
# Both compare the bot over 10 stages with seed 7.
# Installs what it needs as root (multiarch :arm64 packages, the cross compiler,
# qemu-user-static) and registers qemu for aarch64 programs (binfmt), so tests
# that start the game as a child process run it too. JOBS sets the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

full=0
for arg in "$@"; do
  case "$arg" in
    --full) full=1 ;;
    *) echo "test-arm64: unknown option $arg (use --full)" >&2; exit 2 ;;
  esac
done

jobs=${JOBS:-$(nproc)}
build=build/arm64
host=build/dev
stages=10
seed=7
started=$(date +%s)
elapsed() { echo $(( $(date +%s) - started )); }

# --- packages ---------------------------------------------------------------
# The host's own packages (headers shared by both builds, cmake, ninja) come
# from scripts/deps.sh; these are only what the ARM build adds.
HOST_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static binfmt-support)
ARM_PACKAGES=(libc6:arm64 libstdc++6:arm64 libsqlite3-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
              libopenal-dev:arm64)
missing=()
for p in "${HOST_PACKAGES[@]}" "${ARM_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-arm64: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-arm64: run as root: dpkg --add-architecture arm64 && apt-get update &&" \
         "apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- emulation of aarch64 programs ------------------------------------------
# ctest runs the test programs through the emulator itself; binfmt is for the
# tests that start the game as a child. qemu finds the loader and C library at
# their multiarch paths (/lib/ld-linux-aarch64.so.1, /lib/aarch64-linux-gnu):
# no -L prefix, whose cross-toolchain loader hangs threaded programs.
binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/qemu-aarch64" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-arm64: aarch64 programs are not registered with binfmt; as root run:" \
         "mount -t binfmt_misc binfmt_misc $binfmt; update-binfmts --enable qemu-aarch64" >&2
    exit 1
  fi
  if [ ! -e "$binfmt/register" ] && ! mount -t binfmt_misc binfmt_misc "$binfmt"; then
    echo "test-arm64: cannot mount binfmt_misc on $binfmt (a container without the right?)" >&2
    exit 1
  fi
  update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
  if [ ! -e "$binfmt/qemu-aarch64" ]; then
    # Without binfmt-support's database: the rule qemu-user-static ships.
    grep -v '^#' /usr/lib/binfmt.d/qemu-aarch64.conf > "$binfmt/register"
  fi
fi
if [ "$(head -n 1 "$binfmt/qemu-aarch64")" != "enabled" ]; then
  echo 1 > "$binfmt/qemu-aarch64"
fi

# --- cross build ------------------------------------------------------------
# -O2 without debug information: what the dev build optimises, at less link time.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DSTAMPEDE_BENCH=OFF -DSTAMPEDE_SDL=OFF >/dev/null

# The small form's programs: every engine module's tests, the services, the
# session, the crowd and the track, recorded runs replayed (the same frames
# must come out), and the save under kills of the ARM game.
quick_programs=(test_core test_data test_physics test_tween test_render test_audio test_save test_platform test_ui
                test_services test_session test_crowd test_track test_replay test_crash)
# ctest -L is a regular expression over labels such as "engine:ui" or "game:ui:hud".
quick_labels='(^|:)(core|data|physics|tween|render|save|platform|ui|services|session|crowd|track|replay|crash)$|^engine:audio$'
if [ "$full" -eq 1 ]; then
  targets=(all)
else
  targets=(stampede "${quick_programs[@]}")
fi
echo "test-arm64: cross build (${targets[*]}), $jobs jobs"
build_started=$(date +%s)
if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  grep -E -A12 '^FAILED' "$build/build.log" | head -n 60 >&2
  echo "test-arm64: the cross build failed; the whole log is $build/build.log" >&2
  exit 1
fi
build_seconds=$(( $(date +%s) - build_started ))
echo "test-arm64: cross build took ${build_seconds}s"
# e_machine of the ELF header: 0xb7 is aarch64.
[ "$(od -An -tx1 -j18 -N2 "$build/apps/stampede" | tr -d ' ')" = b700 ] || {
  echo "test-arm64: $build/apps/stampede is not an aarch64 program" >&2
  exit 1
}

# --- tests under emulation --------------------------------------------------
# An emulated game starts and plays several times slower: fewer kill rounds
# keep the crash test's time sane (each round still kills a real ARM game).
if [ "$full" -eq 1 ]; then
  export STAMPEDE_CRASH_ROUNDS=${STAMPEDE_CRASH_ROUNDS:-60}
  label_args=()
else
  export STAMPEDE_CRASH_ROUNDS=${STAMPEDE_CRASH_ROUNDS:-20}
  # The commit-boundary test replays the run up to each commit: its cost grows
  # with the square of the stages. 5 is the fewest whose run still clears a
  # stage, which the test requires.
  export STAMPEDE_BOUNDARY_STAGES=${STAMPEDE_BOUNDARY_STAGES:-5}
  label_args=(-L "$quick_labels")
fi
echo "test-arm64: tests under emulation ($(uname -m) host, qemu-aarch64-static)"
tests_started=$(date +%s)
log=$build/ctest.log
set +e
ctest --test-dir "$build" --output-on-failure -j"$jobs" "${label_args[@]}" >"$log" 2>&1
ctest_rc=$?
set -e
tests_seconds=$(( $(date +%s) - tests_started ))
grep -E 'tests passed|\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Errors while running' "$log" || true
if [ "$ctest_rc" -ne 0 ]; then
  sed -n '/The following tests FAILED/,$p' "$log"
  echo "test-arm64: failures under emulation; the whole log is $log" >&2
  exit 1
fi
count=$(sed -nE 's/.*tests passed, 0 tests failed out of ([0-9]+).*/\1/p' "$log")
echo "test-arm64: ${count:-?} tests passed under emulation in ${tests_seconds}s"

# --- the same bot run on both -----------------------------------------------
cmake --preset dev >/dev/null
cmake --build "$host" -j"$jobs" --target stampede >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export STAMPEDE_ASSETS=$PWD/assets
bot=(--headless --bot --stages "$stages" --seed "$seed" --json)
"$host/apps/stampede" "${bot[@]}" --save "$tmp/x86.db" >"$tmp/x86-64.json" 2>"$tmp/x86-64.log"
"$build/apps/stampede" "${bot[@]}" --save "$tmp/arm.db" >"$tmp/aarch64.json" 2>"$tmp/aarch64.log"
lines=$(wc -l <"$tmp/x86-64.json")
if [ "$lines" -lt "$stages" ] || ! cmp -s "$tmp/x86-64.json" "$tmp/aarch64.json"; then
  echo "test-arm64: the bot's JSON differs between x86-64 and aarch64 (--stages $stages --seed $seed):" >&2
  diff "$tmp/x86-64.json" "$tmp/aarch64.json" | head -n 20 >&2 || true
  exit 1
fi
echo "test-arm64: bot JSON identical on x86-64 and aarch64 ($lines lines, --stages $stages --seed $seed," \
     "$(sha256sum <"$tmp/aarch64.json" | cut -c1-16))"
echo "test-arm64: done in $(elapsed)s"
