#!/usr/bin/env bash
# The bot plays many stages headless in one process under AddressSanitizer with
# leak checking, while resident memory is sampled every second.
#   scripts/soak.sh [STAGES]        (default 300)
# BUILD_DIR picks an existing sanitizer build (default: the asan preset's).
# SOAK_OUT keeps the samples there (default: a temporary folder, removed).
# SOAK_FROM starts from a copy of that save (default: a fresh save).
# Exit status: 0 when the run finished all its stages with no sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
stages=${1:-300}
if [ -z "${BUILD_DIR:-}" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan --target stampede >/dev/null
  BUILD_DIR=build/asan
else
  cmake --build "$BUILD_DIR" --target stampede >/dev/null
fi
exe=$BUILD_DIR/apps/stampede
out=${SOAK_OUT:-$(mktemp -d)}
mkdir -p "$out"
[ -n "${SOAK_OUT:-}" ] || trap 'rm -rf "$out"' EXIT
rm -f "$out"/save.db*
if [ -n "${SOAK_FROM:-}" ]; then
  "$BUILD_DIR/apps/stampede" save list --save "$SOAK_FROM" >/dev/null  # folds its log in
  cp "$SOAK_FROM" "$out/save.db"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export STAMPEDE_ASSETS=${STAMPEDE_ASSETS:-$PWD/assets}
start=$EPOCHREALTIME
since() { awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.1f", a - b }'; }
"$exe" --headless --bot --stages "$stages" --json --seed "${SOAK_SEED:-7}" --save "$out/save.db" \
  >"$out/stages.jsonl" 2>"$out/stderr.log" &
pid=$!
# seconds, resident kB, stage attempts reported so far
: >"$out/rss.tsv"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] || break
  done_stages=$(grep -c '^{' "$out/stages.jsonl" || true)
  printf '%s\t%s\t%s\n' "$(since)" "$rss" "$done_stages" >>"$out/rss.tsv"
  sleep 1
done
set +e
wait "$pid"
code=$?
set -e
wall=$(since)

played=$(grep -c '^{' "$out/stages.jsonl" || true)
cleared=$(grep -c '"cleared":true' "$out/stages.jsonl" || true)
reached=$(grep -o '"stage":[0-9]*' "$out/stages.jsonl" | tail -1 | cut -d: -f2)
asan=$(grep -c 'ERROR: AddressSanitizer' "$out/stderr.log" || true)
leaks=$(grep -c 'ERROR: LeakSanitizer' "$out/stderr.log" || true)
ub=$(grep -c 'runtime error:' "$out/stderr.log" || true)

printf 'stages played %s of %s (cleared %s, last stage number %s), exit code %s, wall %.0f s\n' \
  "$played" "$stages" "$cleared" "${reached:-0}" "$code" "$wall"
printf 'AddressSanitizer errors %s, leak reports %s, undefined-behaviour reports %s\n' "$asan" "$leaks" "$ub"
echo "resident memory (VmRSS) when the stage count first reached:"
awk -F'\t' -v total="$stages" '
  BEGIN { n = split("1 5 10 25 50 75 100 150 200 250 300", marks, " ") }
  { t[NR] = $1; r[NR] = $2; s[NR] = $3; if ($2 > peak) peak = $2 }
  END {
    for (i = 1; i <= n; i++) {
      if (marks[i] > total) continue
      for (j = 1; j <= NR; j++) if (s[j] >= marks[i]) { printf "  stage %4d  %7.1f MB  (%5.0f s)\n", marks[i], r[j] / 1024, t[j]; break }
    }
    for (j = 1; j <= NR; j++) if (s[j] >= 10) { base = r[j]; break }
    if (base) printf "  peak %.1f MB; last sample %.1f MB; growth after stage 10: %+.1f MB\n", peak / 1024, r[NR] / 1024, (r[NR] - base) / 1024
  }' "$out/rss.tsv"
if [ "$code" -ne 0 ] || [ "$played" -lt "$stages" ] || [ "$asan$leaks$ub" != "000" ]; then
  echo "soak FAILED; the last lines of the log:"
  grep -v '^\[info\]' "$out/stderr.log" | tail -40
  exit 1
fi
echo "soak passed"
