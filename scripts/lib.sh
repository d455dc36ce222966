# shellcheck shell=bash
# Shared by the scripts in this folder; sourced, not run.

# Root runs apt-get itself; anyone else through sudo.
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi

# Installs those of the given Debian packages that are not installed yet; nothing is fetched when
# all are present.
apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}" >&2
    "${SUDO[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Sets GENERATOR to the CMake generator arguments for a build folder: Ninja where it is installed,
# nothing for a folder already configured (CMake keeps the generator it was made with).
# shellcheck disable=SC2034 # read by the sourcing script
pick_generator() {
  GENERATOR=()
  if command -v ninja >/dev/null 2>&1 && [[ ! -f $1/CMakeCache.txt ]]; then
    GENERATOR=(-G Ninja)
  fi
}
