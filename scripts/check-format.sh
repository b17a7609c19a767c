#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format, naming each file.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
bad=()
while IFS= read -r f; do
  "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  printf 'format: %s differs from .clang-format\n' "${bad[@]}" >&2
  echo "format: run  git ls-files '*.cpp' '*.h' | xargs $format -i" >&2
  exit 1
fi
echo "format: $(git ls-files '*.cpp' '*.h' | wc -l) files follow .clang-format ($("$format" --version | grep -oE '[0-9]+\.[0-9.]+' | head -1))"
