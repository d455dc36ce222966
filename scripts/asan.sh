#!/usr/bin/env bash
# The AddressSanitizer + UBSan lane: every test suite built with both sanitizers in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh
pick_generator build-asan
cmake -S . -B build-asan "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELINTA_SANITIZE=address -DVELINTA_WERROR=ON
cmake --build build-asan -j"$(nproc)"
cd build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --output-on-failure -j"$(nproc)" --timeout 600
