#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velinta need.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-svg-dev
  libpcre2-dev libgtest-dev libgmock-dev libbenchmark-dev
  lrzsz socat xvfb xauth fonts-dejavu-core locales qt6-translations-l10n
)
# Packaging: cpack's DEB generator and the checks of the package's desktop entry, icon and MIME types.
PACKAGES+=(dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info)
# The formatting check of the test script.
PACKAGES+=(clang-format)
# Qt's xcb platform plugin needs these at run time under Xvfb.
PACKAGES+=(libxkbcommon-x11-0 libxcb-cursor0 libgl1)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}" >&2
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check number formats under a comma locale, as the program's users have it.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  "${SUDO[@]}" sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen >/dev/null
fi
