#!/usr/bin/env bash
# Builds the Debian package of Velinta (Release, in build-pkg/ or PKG_BUILD_DIR) and prints the .deb's
# path on stdout; everything else goes to stderr. Extra arguments go to CMake's configure step.
#   sudo apt install "$(bash scripts/package.sh)"
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${PKG_BUILD_DIR:-build-pkg}

# Build tools plus dpkg-dev and file, which cpack needs to work out the package's dependencies.
bash scripts/install-deps.sh >&2

generator=()
if command -v ninja >/dev/null 2>&1 && [[ ! -f $dir/CMakeCache.txt ]]; then
  generator=(-G Ninja)
fi
# Tests are not part of the package; leaving them out keeps the build short.
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVELINTA_BUILD_TESTS=OFF "$@" >&2
cmake --build "$dir" -j"$(nproc)" >&2

out=$dir/package
rm -rf "$out"
(cd "$dir" && cpack -G DEB -B "$PWD/package") >&2
debs=("$out"/velinta_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "package.sh: expected one .deb in $out" >&2
  exit 1
fi
realpath "${debs[0]}"
