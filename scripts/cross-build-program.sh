#!/usr/bin/env bash
# Builds the whole program for Windows (release, with the tests that run under Wine) into
# build/cross-program, against the libraries of scripts/build-windows-deps.sh, which must be
# built already. Used by ./cross-check and ./package-windows; prints the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(scripts/build-windows-deps.sh --prefix)
build=$PWD/build/cross-program
stage=$PWD/build/cross/stage

# The JSON headers alone, as for the cross check below the window: /usr/include as a whole would
# shadow MinGW's C library headers.
mkdir -p "$stage/include" "$stage/share/cmake"
ln -sfn /usr/include/nlohmann "$stage/include/nlohmann"
ln -sfn /usr/share/cmake/nlohmann_json "$stage/share/cmake/nlohmann_json"

# Libraries only from the prefix and MinGW's own folder, never the build machine's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig PKG_CONFIG_PATH=
# Release, like the Qt it links: what is shipped is what is tested.
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh" \
    -DTAVNO_TESTS=ON -DTAVNO_WERROR=ON \
    -DTAVNO_GTEST_SOURCE=/usr/src/googletest \
    -Dnlohmann_json_DIR="$stage/share/cmake/nlohmann_json" >/dev/null
nice cmake --build "$build" >&2
echo "$build"
