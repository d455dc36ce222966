#!/usr/bin/env bash
# The fuzzing lane: builds the libFuzzer targets with Clang, ASan and UBSan in
# build-fuzz/ and runs each for FUZZ_SECONDS (default 60), starting from the
# bundled samples. A crash leaves its input in build-fuzz/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=(); [[ $(id -u) -ne 0 ]] && SUDO=(sudo)
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends clang
fi
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELINTA_BUILD_FUZZ=ON -DVELINTA_BUILD_GUI=OFF -DVELINTA_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_record_loaders fuzz_settings

# Seeds: each sample behind the selector byte of its loader (0 JEX, 1 KVR, 2 UVK, 3 UVK raw, 4 KVR raw).
corpus=build-fuzz/corpus
mkdir -p "$corpus/record_loaders" "$corpus/settings"
seed() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$corpus/record_loaders/$(basename "$2").$1"; }
seed 0 samples/recording.jex
seed 1 samples/kvr-two-channels.kvr
seed 2 samples/uvk-recording.uvk
seed 3 samples/uvk-recording.uvk
seed 4 samples/kvr-two-channels.kvrraw
seed 4 samples/kvr-fast-one-channel.kvrraw
printf '[General]\r\nMainFrmLeft=250\r\nTheme=1\r\n[Viziers.0]\r\nVisible=1\r\nValue=12.5\r\nColor=00FF00\r\n' \
  > "$corpus/settings/seed.ini"

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cd build-fuzz
./bin/fuzz_record_loaders -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 corpus/record_loaders
./bin/fuzz_settings -max_total_time="$seconds" -max_len=8192 corpus/settings
