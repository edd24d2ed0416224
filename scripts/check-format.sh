#!/usr/bin/env bash
# Fails when a C++ file of ours is not formatted by the committed .clang-format.
# With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run -Werror "${files[@]}" 2>"$report"; then
  grep -E '^[^ ].*: error:' "$report" | cut -d: -f1 | sort -u | sed 's/^/format: not formatted: /' >&2
  echo "format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "format: every file is formatted"
