#!/usr/bin/env bash
# Installs the Debian packages Velinta needs. Idempotent: packages already present are not fetched again.
#   scripts/install-deps.sh            building, running and testing (and the comma locale the tests use)
#   scripts/install-deps.sh --package  building the .deb only; the system's locales are left alone
set -euo pipefail

mode=all
case ${1:-} in
  '') ;;
  --package) mode=package ;;
  *) echo "usage: $0 [--package]" >&2; exit 2 ;;
esac

# Compiling the two programs.
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-svg-dev libpcre2-dev
  libfftw3-dev
)
# cpack's DEB generator: dpkg-shlibdeps works out the dependencies, and wants file.
PACKAGES+=(dpkg-dev file)
if [[ $mode == all ]]; then
  # The test suites and the benchmarks' library, the instrument stand-ins' helpers, the window under Xvfb.
  PACKAGES+=(libgtest-dev libgmock-dev libbenchmark-dev lrzsz socat xvfb xauth fonts-dejavu-core locales)
  # Qt's own Russian texts, which the window loads.
  PACKAGES+=(qt6-translations-l10n)
  # The packaging test: the desktop entry, icon and MIME types, lintian, the manual pages, AppStream.
  PACKAGES+=(desktop-file-utils libxml2-utils shared-mime-info lintian man-db groff-base appstream)
  # The report tests read the PDF's text and pages back.
  PACKAGES+=(poppler-utils python3)
  # The formatting check of the test script.
  PACKAGES+=(clang-format)
  # Qt's xcb platform plugin needs these at run time under Xvfb.
  PACKAGES+=(libxkbcommon-x11-0 libxcb-cursor0 libgl1)
fi

# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
apt_install_missing "${PACKAGES[@]}"

# The tests check number formats under a comma locale, as the program's users have it.
if [[ $mode == all ]] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  "${SUDO[@]}" sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen >/dev/null
fi
