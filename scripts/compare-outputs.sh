#!/usr/bin/env bash
# Differential check between two builds of velinta-cli: every byte of `info`, `export` (both
# separators, with times), `save`, `spectrum`, `exceed` and `render` (when both builds have it),
# their messages and exit codes must be the same for the bundled samples and any further
# recordings named.
#
#   scripts/compare-outputs.sh OLD_CLI NEW_CLI [RECORDING...]
#
# Prints one line per difference and exits 1 when there is any.
set -uo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 2 ]]; then
  echo "usage: $0 OLD_CLI NEW_CLI [RECORDING...]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
files=(samples/*)
files+=("$@")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$out}"

has_render() { [[ $("$1" 2>&1) == *" render FILE"* ]]; }
render=0
has_render "$old" && has_render "$new" && render=1

# Runs one command with both programs, each in a folder of its own, the file named the same in
# both; compares exit code, output, messages and the file written.
differences=0
compare() {
  local name=$1
  shift
  local side
  for side in old new; do
    mkdir -p "$out/$side"
    local program=$old
    [[ $side == new ]] && program=$new
    rm -f "$out/$side"/result*
    (cd "$out/$side" && "$program" "$@" >stdout 2>stderr; echo $? >code)
  done
  local part
  for part in code stdout stderr result result.png; do
    if [[ -e "$out/old/$part" || -e "$out/new/$part" ]] && ! cmp -s "$out/old/$part" "$out/new/$part"; then
      echo "differs: $name ($part)"
      differences=$((differences + 1))
    fi
  done
}

for f in "${files[@]}"; do
  path=$(realpath "$f")
  compare "info $f" info "$path"
  compare "export $f" export "$path" result
  compare "export , $f" export --decimal-separator , "$path" result
  compare "export iso $f" export --header --time iso --from 1 --to 100000 "$path" result
  compare "export seconds $f" export --time seconds --decimal-separator , "$path" result
  compare "save $f" save "$path" result
  compare "spectrum $f" spectrum "$path" --max-points 65536
  compare "spectrum channel 2 part $f" spectrum "$path" --channel 2 --from 5 --to 5000
  compare "exceed $f" exceed "$path" --level 0.5 --level -0.5 --level 30
  compare "exceed channel 2 $f" exceed "$path" --level 0 --channel 2
  if [[ $render == 1 ]]; then
    compare "render $f" render "$path" result.png --size 800x500
    compare "render dark channel 2 $f" render "$path" result.png --size 800x500 --theme dark --channel 2
  fi
done

if [[ $differences -gt 0 ]]; then
  echo "$differences difference(s)"
  exit 1
fi
echo "no differences over ${#files[@]} recording(s)$([[ $render == 1 ]] && echo ", render included")"
