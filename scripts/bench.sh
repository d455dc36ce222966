#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/ or BENCH_BUILD_DIR), runs each once with
# repetitions and prints one table: every figure, its target, its ratio to the floor of the same
# run, and pass or fail. Not part of the test run. BENCH_REPETITIONS sets the repetitions
# (default 9; medians are used).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh
# The comparison with gnuplot and the peak-memory figures.
apt_install_missing gnuplot-nox time python3

bdir=${BENCH_BUILD_DIR:-build-bench}
if [[ ! -f "$bdir/CMakeCache.txt" ]]; then
  pick_generator "$bdir"
  cmake -S . -B "$bdir" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release -DVELINTA_BUILD_TESTS=OFF >/dev/null
fi
cmake -S . -B "$bdir" -DVELINTA_BUILD_BENCH=ON >/dev/null
targets=(make_records velinta-cli)
for f in bench/bench_*.cpp; do
  name=$(basename "$f" .cpp)
  [[ "$name" == bench_records ]] || targets+=("$name")
done
grep -q 'VELINTA_BUILD_GUI:BOOL=OFF' "$bdir/CMakeCache.txt" || targets+=(velinta)
cmake --build "$bdir" -j"$(nproc)" --target "${targets[@]}"

out=$(mktemp -d)
trap 'rm -rf "$out"; [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
reps=${BENCH_REPETITIONS:-9}
export QT_QPA_PLATFORM=offscreen
# The loads first, the export (which writes hundreds of megabytes) last; within a program the
# repetitions of its benchmarks are interleaved, so that a floor and the load it is compared with
# meet the same conditions of the machine.
programs=()
for name in bench_load bench_lod bench_viewer bench_paint; do
  [[ -x "$bdir/bench/$name" ]] && programs+=("$bdir/bench/$name")
done
for b in "$bdir"/bench/bench_*; do
  [[ -f "$b" && -x "$b" ]] || continue
  case " ${programs[*]} " in *" $b "*) ;; *) programs+=("$b") ;; esac
done
for b in "${programs[@]}"; do
  "$b" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$out/$(basename "$b").json" --benchmark_out_format=json >/dev/null
done

# Peak memory and whole-program figures over the largest download.
"$bdir"/bench/make_records kvrraw "$out/max.kvrraw"
"$bdir"/bench/make_records gnuplot "$out/max.bin"
rss() { /usr/bin/time -f '%M %e' "$@" 2>&1 >/dev/null | tail -1; }
cat "$out/max.kvrraw" >/dev/null  # into the page cache
echo "floor $(rss "$bdir"/bench/make_records floor "$out/max.kvrraw")" >"$out/programs.txt"
echo "info $(rss "$bdir"/bin/velinta-cli info "$out/max.kvrraw")" >>"$out/programs.txt"
echo "export $(rss "$bdir"/bin/velinta-cli export --decimal-separator , "$out/max.kvrraw" "$out/max.csv")" \
  >>"$out/programs.txt"
rm -f "$out/max.csv"
"$bdir"/bin/velinta-cli save "$out/max.kvrraw" "$out/max.kvr"
echo "meta $(stat -c %s "$out/max.kvr") 0" >>"$out/programs.txt"

if [[ -x "$bdir"/bin/velinta ]] && command -v Xvfb >/dev/null; then
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$out}"
  Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  runs=()
  for _ in 1 2 3; do
    runs+=("$(DISPLAY=:97 QT_QPA_PLATFORM=xcb rss "$bdir"/bin/velinta --screenshot "$out/shot.png" "$out/max.kvrraw")")
  done
  echo "screenshot $(printf '%s\n' "${runs[@]}" | sort -k2 -n | sed -n 2p)" >>"$out/programs.txt"
  cat >"$out/plot.gp" <<GP
set terminal png size 1920,1080
set output '$out/gnuplot.png'
plot '$out/max.bin' binary format='%float%float%float' using 1:2 with lines notitle, \
     '$out/max.bin' binary format='%float%float%float' using 1:3 with lines notitle
GP
  echo "gnuplot $(rss gnuplot "$out/plot.gp")" >>"$out/programs.txt"
fi

python3 scripts/bench_table.py "$out"
