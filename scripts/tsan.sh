#!/usr/bin/env bash
# The ThreadSanitizer lane: builds the serial and devices suites with -fsanitize=thread in
# build-tsan/ and runs them. Usage: scripts/tsan.sh [extra gtest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh
pick_generator build-tsan
cmake -S . -B build-tsan "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELINTA_SANITIZE=thread \
  -DVELINTA_BUILD_GUI=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target test_serial test_devices kvr-sim uvk-sim

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

# Newer kernels randomise mmap bases beyond what TSan's shadow memory accepts; run without ASLR
# where setarch allows it.
run() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

status=0
for suite in test_serial test_devices; do
  echo "== $suite (ThreadSanitizer)"
  run "build-tsan/tests/$suite" --gtest_brief=1 "$@" || status=1
done
exit $status
