#!/usr/bin/env bash
# Installs what is missing, builds the window alone (or velinta-cli in a build without the GUI), and
# opens a bundled sample recording. Without a display the window is drawn under Xvfb and saved as
# build/screenshot.png. scripts/test.sh builds the rest in the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
program=velinta
grep -qs 'VELINTA_BUILD_GUI:BOOL=OFF' build/CMakeCache.txt && program=velinta-cli
bash scripts/build.sh --target "$program"
sample=samples/recording.jex
if [[ $program == velinta ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    # Qt wants a private runtime folder, which a headless session may lack.
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/velinta --screenshot build/screenshot.png "$sample"
    echo "$(pwd)/build/screenshot.png"
  else
    exec build/bin/velinta "$sample"
  fi
else
  build/bin/velinta-cli info "$sample"
fi
