#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/ or BENCH_BUILD_DIR), runs each once with
# repetitions and prints one table: every figure, its target, its ratio to the floor of the same
# run, and pass or fail. Not part of the test run. BENCH_REPETITIONS sets the repetitions
# (default 9; medians are used).
#
# Beside each figure the table shows the same figure of a baseline tree, built from the commit
# BENCH_BASELINE (default: the tree before the record's memory was brought near its floor) and
# measured in the same run, program after program; BENCH_BASELINE= (empty) leaves it out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh
# The comparison with gnuplot and the peak-memory figures.
apt_install_missing gnuplot-nox time python3

bdir=${BENCH_BUILD_DIR:-build-bench}
baseline=${BENCH_BASELINE-0b4b834}

# Configures and builds the benchmarks and the programs of the source tree $1 in $2.
build_tree() {
  local src=$1 dir=$2
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    pick_generator "$dir"
    cmake -S "$src" -B "$dir" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release -DVELINTA_BUILD_TESTS=OFF >/dev/null
  fi
  cmake -S "$src" -B "$dir" -DVELINTA_BUILD_BENCH=ON >/dev/null
  local targets=(make_records velinta-cli) f name
  for f in "$src"/bench/bench_*.cpp; do
    name=$(basename "$f" .cpp)
    [[ "$name" == bench_records ]] || targets+=("$name")
  done
  grep -q 'VELINTA_BUILD_GUI:BOOL=OFF' "$dir/CMakeCache.txt" || targets+=(velinta)
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
}

build_tree . "$bdir"
trees=("$bdir")
if [[ -n "$baseline" ]]; then
  rev=$(git rev-parse --verify "$baseline^{commit}")
  base="$bdir-baseline"
  if [[ "$(cat "$base/src/.rev" 2>/dev/null)" != "$rev" ]]; then
    rm -rf "$base"
    mkdir -p "$base/src"
    git archive "$rev" | tar -x -C "$base/src"
    echo "$rev" >"$base/src/.rev"
  fi
  build_tree "$base/src" "$base/build"
  trees+=("$base/build")
fi

out=$(mktemp -d)
trap 'rm -rf "$out"; [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
reps=${BENCH_REPETITIONS:-9}
export QT_QPA_PLATFORM=offscreen
# Results of tree k go to $out/k.
for k in "${!trees[@]}"; do mkdir -p "$out/$k"; done

# The loads first, the export (which writes hundreds of megabytes) last; within a program the
# repetitions of its benchmarks are interleaved, so that a floor and the load it is compared with
# meet the same conditions of the machine; the trees take turns program by program.
programs=()
for name in bench_load bench_lod bench_viewer bench_paint; do
  [[ -x "$bdir/bench/$name" ]] && programs+=("$name")
done
for b in "$bdir"/bench/bench_*; do
  [[ -f "$b" && -x "$b" ]] || continue
  name=$(basename "$b")
  case " ${programs[*]} " in *" $name "*) ;; *) programs+=("$name") ;; esac
done
for name in "${programs[@]}"; do
  for k in "${!trees[@]}"; do
    b="${trees[$k]}/bench/$name"
    [[ -x "$b" ]] || continue
    "$b" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true \
      --benchmark_format=json --benchmark_out="$out/$k/$name.json" --benchmark_out_format=json >/dev/null
  done
done

# Peak memory and whole-program figures over the largest download, the same file for every tree.
"$bdir"/bench/make_records kvrraw "$out/max.kvrraw"
"$bdir"/bench/make_records gnuplot "$out/max.bin"
rss() { /usr/bin/time -f '%M %e' "$@" 2>&1 >/dev/null | tail -1; }
cat "$out/max.kvrraw" >/dev/null  # into the page cache
echo "samples $("$bdir"/bin/velinta-cli info "$out/max.kvrraw" |
  python3 -c 'import json,sys; r=json.load(sys.stdin); print(r["samples"] + r["po2_samples"] + r["po3_samples"])') 0" \
  >"$out/samples.txt"
for k in "${!trees[@]}"; do
  t=${trees[$k]}
  cp "$out/samples.txt" "$out/$k/programs.txt"
  echo "floor $(rss "$t"/bench/make_records floor "$out/max.kvrraw")" >>"$out/$k/programs.txt"
  echo "info $(rss "$t"/bin/velinta-cli info "$out/max.kvrraw")" >>"$out/$k/programs.txt"
  echo "export $(rss "$t"/bin/velinta-cli export --decimal-separator , "$out/max.kvrraw" "$out/max.csv")" \
    >>"$out/$k/programs.txt"
  rm -f "$out/max.csv"
  "$t"/bin/velinta-cli save "$out/max.kvrraw" "$out/max.kvr"
  echo "meta $(stat -c %s "$out/max.kvr") 0" >>"$out/$k/programs.txt"
done

if [[ -x "$bdir"/bin/velinta ]] && command -v Xvfb >/dev/null; then
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$out}"
  Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  declare -A runs=()
  for _ in 1 2 3; do
    for k in "${!trees[@]}"; do
      runs[$k]+="$(DISPLAY=:97 QT_QPA_PLATFORM=xcb rss "${trees[$k]}"/bin/velinta --screenshot "$out/shot.png" \
        "$out/max.kvrraw")"$'\n'
    done
  done
  for k in "${!trees[@]}"; do
    echo "screenshot $(printf '%s' "${runs[$k]}" | sort -k2 -n | sed -n 2p)" >>"$out/$k/programs.txt"
  done
  cat >"$out/plot.gp" <<GP
set terminal png size 1920,1080
set output '$out/gnuplot.png'
plot '$out/max.bin' binary format='%float%float%float' using 1:2 with lines notitle, \
     '$out/max.bin' binary format='%float%float%float' using 1:3 with lines notitle
GP
  echo "gnuplot $(rss gnuplot "$out/plot.gp")" >>"$out/0/programs.txt"
fi

if [[ ${#trees[@]} -gt 1 ]]; then
  echo "baseline: ${baseline} ($(git log -1 --format='%h %s' "$baseline" | cut -c1-80))"
  python3 scripts/bench_table.py "$out/0" "$out/1"
else
  python3 scripts/bench_table.py "$out/0"
fi
