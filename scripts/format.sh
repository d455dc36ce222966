#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   scripts/format.sh            format every source file in place
#   scripts/format.sh --check    change nothing; fail and name the files that are not formatted
#   scripts/format.sh [--check] FILE...   only these files
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

if (($# > 0)); then
  files=("$@")
else
  # The tracked sources when this is a git checkout, else every source under the code folders.
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.h' '*.cpp' ':!:tests/layers/fixture/*')
  else
    mapfile -t files < <(find src tests tools bench fuzz -name '*.h' -o -name '*.cpp' | grep -v '^tests/layers/fixture/')
  fi
fi
((${#files[@]} > 0)) || exit 0

if ((check)); then
  bad=()
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if ((${#bad[@]} > 0)); then
    printf 'Not formatted (run scripts/format.sh): %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "Formatting holds in ${#files[@]} files."
else
  clang-format -i "${files[@]}"
fi
