#!/usr/bin/env bash
# Configures build/ (Release, warnings as errors, with the tests) and builds it.
#   scripts/build.sh [--target NAME]... [CMAKE-ARGS...]
# Without --target everything is built. run.sh and test.sh both come through here, so the build
# folder is always configured alike and what one of them compiled the other does not compile again.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
while [[ ${1:-} == --target ]]; do
  targets+=(--target "$2")
  shift 2
done
source scripts/lib.sh
pick_generator build
cmake -S . -B build "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release -DVELINTA_WERROR=ON -DVELINTA_BUILD_TESTS=ON "$@"
cmake --build build -j"$(nproc)" "${targets[@]}"
