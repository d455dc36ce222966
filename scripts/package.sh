#!/usr/bin/env bash
# Builds the Debian package of Velinta (Release, in build-pkg/ or PKG_BUILD_DIR) and prints the .deb's
# path on stdout; everything else goes to stderr. Extra arguments go to CMake's configure step.
#   sudo apt install "$(bash scripts/package.sh)"
# SOURCE_DATE_EPOCH (default: the last commit's time) is the time of every file in the package and
# the build date the program shows, so that two builds of one commit give the same .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
dir=${PKG_BUILD_DIR:-build-pkg}

# Only what building the package needs: no test tools, and the system's locales are left alone.
bash scripts/install-deps.sh --package >&2

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# Debian's build flags (-O2, fortified functions, stack protector, relro and immediate binding).
# CMake has no CPPFLAGS, so the preprocessor's go with the compiler's; the Release configuration
# adds only -DNDEBUG, so that its -O3 does not override the -O2.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# dpkg-buildflags maps the source folder out of what the compiler records; the build folder, where
# the generated sources lie and the compiler runs, goes too, so that its name changes no byte. (The
# later of two maps that match a path is the one applied.) A build folder outside the source tree
# still changes the debugging data, and so the programs' build ids: the moc files include the
# headers by a path relative to it.
CFLAGS+=" -ffile-prefix-map=$(realpath -m "$dir")=build"
CXXFLAGS+=" -ffile-prefix-map=$(realpath -m "$dir")=build"

pick_generator "$dir"
# Tests are not part of the package; leaving them out keeps the build short.
cmake -S . -B "$dir" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release -DVELINTA_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" "$@" >&2
targets=(velinta-cli velinta_packaging_files)
grep -q 'VELINTA_BUILD_GUI:BOOL=OFF' "$dir/CMakeCache.txt" || targets+=(velinta)
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" >&2

out=$dir/package
rm -rf "$out"
(cd "$dir" && cpack -G DEB -B "$PWD/package") >&2
debs=("$out"/velinta_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "package.sh: expected one .deb in $out" >&2
  exit 1
fi
realpath "${debs[0]}"
