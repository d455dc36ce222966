#!/usr/bin/env bash
# The fuzzing lane: builds the libFuzzer targets with Clang, ASan and UBSan in
# build-fuzz/ and runs each for FUZZ_SECONDS (default 60): the recording
# readers and the settings reader from the bundled samples, the KVR engine and
# the XMODEM receiver from scripts of good exchanges (fuzz/write_seeds.cpp).
# FUZZ_TARGETS picks some of the targets (default: all). A crash leaves its
# input in build-fuzz/ and fails the run; the other targets still run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh
apt_install_missing clang
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-fuzz_record_loaders fuzz_settings fuzz_kvr_engine fuzz_xmodem}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELINTA_BUILD_FUZZ=ON -DVELINTA_BUILD_GUI=OFF -DVELINTA_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2086 # one word per target
cmake --build build-fuzz -j"$(nproc)" --target $targets fuzz_write_seeds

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
build-fuzz/bin/fuzz_write_seeds "$corpus"

# The largest input each target reads.
declare -A max_len=([fuzz_record_loaders]=65536 [fuzz_settings]=8192 [fuzz_kvr_engine]=8192 [fuzz_xmodem]=8192)
declare -A extra=([fuzz_record_loaders]=-rss_limit_mb=4096)

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
cd build-fuzz
failed=()
for target in $targets; do
  # shellcheck disable=SC2086 # no options or one
  ./bin/"$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" ${extra[$target]:-} \
    corpus/"${target#fuzz_}" || failed+=("$target")
done
if ((${#failed[@]} > 0)); then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
