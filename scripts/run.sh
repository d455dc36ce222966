#!/usr/bin/env bash
# Installs what is missing, builds, and opens a bundled sample recording.
# Without a display the window is drawn under Xvfb and saved as build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
sample=samples/recording.jex
if [[ -x build/bin/velinta ]]; then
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
