#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velinta need.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6
  libpcre2-dev libgtest-dev libgmock-dev libbenchmark-dev
  lrzsz socat xvfb xauth fonts-dejavu-core
)
# Qt's xcb platform plugin needs these at run time under Xvfb.
PACKAGES+=(libxkbcommon-x11-0 libxcb-cursor0 libgl1)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
