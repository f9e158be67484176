#!/usr/bin/env bash
# Cross-builds the libraries the Windows program needs (Qt's base modules, expat, libzip,
# libxlsxwriter) from Debian's source packages with the MinGW-w64 posix compiler, into
# one prefix in the user's cache folder. Each step leaves a stamp when it has installed its
# result, so a later run only builds what is missing and is otherwise near-instant.
#
#   scripts/build-windows-deps.sh            every step that has no stamp yet
#   scripts/build-windows-deps.sh expat ...  only the named steps (their sources are fetched)
#   scripts/build-windows-deps.sh --prefix   prints the prefix and does nothing else
#   scripts/build-windows-deps.sh --built    succeeds when every step is built, builds nothing
#
# Builds run at the lowest priority with two jobs: others build on the same machine. Each
# step's output goes to a log file beside the stamps; the last lines are shown when it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Raise the revision whenever a step's recipe changes, so that no old result is reused.
revision=1
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavno-automation/windows-deps-bookworm-r$revision
prefix=$cache/prefix
sources=$cache/src
builds=$cache/build
stamps=$cache/stamps
logs=$cache/logs
toolchain=$cache/mingw-w64-posix.cmake
triplet=x86_64-w64-mingw32
jobs=2
# The small libraries first: they take minutes, Qt an hour.
all_steps=(zlib expat libzip libxlsxwriter qtbase)

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = "--built" ]; then
    for step in "${all_steps[@]}"; do [ -f "$stamps/$step.done" ] || exit 1; done
    exit 0
fi
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=("${all_steps[@]}")
for step in "${steps[@]}"; do
    [[ " ${all_steps[*]} " == *" $step "* ]] || {
        echo "Unknown step '$step'; the steps are: ${all_steps[*]}" >&2
        exit 2
    }
done

mkdir -p "$prefix" "$sources" "$builds" "$stamps" "$logs"

say() { printf '%s %s\n' "$(date +%H:%M:%S)" "$*"; }

seconds_to_text() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# Runs one step unless its stamp is there; a step that fails is added to failed. A lock per
# step keeps two runs at the same time from building the same thing; the second waits and then
# finds the stamp.
failed=()
run_step() {
    local step=$1
    exec {lock}>"$stamps/$step.lock"
    flock "$lock"
    if [ -f "$stamps/$step.done" ]; then
        say "$step: already built ($(cat "$stamps/$step.done"))"
    else
        say "$step: building (log: $logs/$step.log)"
        local started=$SECONDS status=0
        # Not "if ! build_...": errexit would be off inside, and a failed command would go on.
        set +e
        (
            set -e
            "build_$step"
        ) >"$logs/$step.log" 2>&1
        status=$?
        set -e
        if [ $status -ne 0 ]; then
            tail -n 30 "$logs/$step.log" >&2
            say "$step: FAILED after $(seconds_to_text $((SECONDS - started))); log: $logs/$step.log" >&2
            failed+=("$step")
            exec {lock}>&-
            return 0
        fi
        echo "built $(date -u +%Y-%m-%dT%H:%MZ) in $(seconds_to_text $((SECONDS - started)))" \
            >"$stamps/$step.done"
        say "$step: done in $(seconds_to_text $((SECONDS - started)))"
    fi
    exec {lock}>&-
}

root_command() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# The source packages come from the archive and suites this machine already installs from: a
# deb-src twin of each of its entries for Debian's own servers (others may have no sources),
# written only when it differs, so running again changes nothing.
ensure_source_entries() {
    local list=/etc/apt/sources.list.d/tavno-windows-deps-src.sources wanted
    wanted=$(
        echo "# Source twins of this machine's Debian entries, for scripts/build-windows-deps.sh"
        for file in /etc/apt/sources.list.d/*.sources; do
            [ "$file" = "$list" ] && continue
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian\.org/ {
                     sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*debian\.org.*\)$/# deb-src \1/p' /etc/apt/sources.list
        fi
    )
    # One-line entries become a commented-out form above; the format of a .sources file has no
    # room for them, so they are written to a list file of their own.
    local one_line
    one_line=$(printf '%s\n' "$wanted" | sed -n 's/^# deb-src /deb-src /p')
    wanted=$(printf '%s\n' "$wanted" | grep -v '^# deb-src ' || true)
    if [ "$(cat "$list" 2>/dev/null)" != "$wanted" ]; then
        say "apt: adding the source entries in $list"
        printf '%s\n' "$wanted" | root_command tee "$list" >/dev/null
        stale_index=1
    fi
    local one_line_list=${list%.sources}.list
    if [ -n "$one_line" ] && [ "$(cat "$one_line_list" 2>/dev/null)" != "$one_line" ]; then
        printf '%s\n' "$one_line" | root_command tee "$one_line_list" >/dev/null
        stale_index=1
    fi
    if [ -n "${stale_index:-}" ] || ! apt-cache showsrc qt6-base >/dev/null 2>&1 ||
        [ -z "$(apt-cache showsrc qt6-base 2>/dev/null)" ]; then
        say "apt: reading the source indexes"
        root_command apt-get update -q >"$logs/apt-update.log" 2>&1 ||
            { tail -n 20 "$logs/apt-update.log" >&2; exit 1; }
    fi
}

# Unpacks a Debian source package (with Debian's patches applied) under $sources/<package> once
# and prints the folder it made. The newest version the suites list comes first; when the
# archive cannot serve its files (a security update whose files the mirror lacks), the next
# newest is taken, and the log says which.
source_of() {
    local package=$1 folder=$sources/$1 log=$logs/source-$1.log version
    if [ ! -f "$folder/.unpacked" ]; then
        rm -rf "$folder"
        mkdir -p "$folder"
        : >"$log"
        for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
            if (cd "$folder" && apt-get source -q "$package=$version" >>"$log" 2>&1); then
                find "$folder" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' >"$folder/.unpacked"
                echo "$package $version" >>"$prefix/sources.txt"
                break
            fi
            echo "$package $version could not be fetched" | tee -a "$log" >&2
        done
        [ -f "$folder/.unpacked" ] || { tail -n 20 "$log" >&2; return 1; }
    fi
    echo "$folder/$(head -n 1 "$folder/.unpacked")"
}

write_toolchain() {
    cat >"$toolchain.new" <<EOF
# Written by scripts/build-windows-deps.sh. Windows x86-64 with Debian's MinGW-w64 posix
# compiler (std::thread and std::mutex need it); libraries are looked for in the prefix and in
# MinGW's own folder (zlib from libz-mingw-w64-dev), never in the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH "$prefix;/usr/$triplet")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
    if cmp -s "$toolchain.new" "$toolchain"; then rm "$toolchain.new"; else mv "$toolchain.new" "$toolchain"; fi
}

# Configures, builds and installs one CMake project into the prefix, then drops its build
# folder: the installed result is what is kept. A build that was cut off (Qt's takes an hour)
# goes on from where it stopped, since its folder is only removed once it is installed.
cmake_build() {
    local name=$1 source=$2
    shift 2
    local build=$builds/$name
    nice -n 19 cmake -G Ninja -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    nice -n 19 cmake --build "$build" -j "$jobs"
    cmake --install "$build"
    rm -rf "$build"
}

# The C and C++ runtime DLLs the libraries were linked against, so that the prefix's bin
# folder runs under Wine or on a PC as it is.
copy_runtime_dlls() {
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
        cp -u "$($triplet-g++-posix -print-file-name=$dll)" "$prefix/bin/"
    done
    cp -u "/usr/$triplet/lib/libwinpthread-1.dll" "$prefix/bin/"
}

build_qtbase() {
    local source
    source=$(source_of qt6-base)
    # Host tools (moc, rcc, uic) come from the Linux Qt, which is the same 6.4.2. OpenGL stays
    # on: the 6.4.2 Windows platform plugin does not compile without it. Network stays on for
    # its local sockets (one program per working folder), without TLS, which nothing uses.
    # The bundled zlib, PCRE2, FreeType, HarfBuzz and libpng are used, whatever MinGW's folder
    # holds. Debian keeps the Linux Qt's CMake files in the multiarch folder, where a Windows
    # build does not look. With TLS off, 6.4.2 still builds its Schannel plugin, which then
    # does not compile; it is turned off by name.
    cmake_build qtbase "$source" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF
    copy_runtime_dlls
}

build_zlib() {
    # Debian builds zlib for MinGW already; it lands in /usr/x86_64-w64-mingw32, which the
    # toolchain file searches. Its DLL is copied beside the others for running.
    "$here/setup-deps.sh" libz-mingw-w64-dev
    mkdir -p "$prefix/bin"
    cp -u "/usr/$triplet/lib/zlib1.dll" "$prefix/bin/"
}

build_expat() {
    local source
    source=$(source_of expat)
    # Debian's security patches test "#if XML_DTD == 1", as its autotools build defines it;
    # expat's CMake files define it empty, which those lines do not compile with.
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$source/expat/expat_config.h.cmake"
    # The library's project sits in a folder of the same name beside the repository's files.
    cmake_build expat "$source/expat" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON -DEXPAT_SHARED_LIBS=ON
}

build_libzip() {
    [ -f "$stamps/zlib.done" ] || { echo "zlib must be installed first" >&2; return 1; }
    local source
    source=$(source_of libzip)
    # Only what reading and writing a workbook needs: deflate, no other compressors, no
    # encryption libraries beyond Windows' own.
    cmake_build libzip "$source" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_libxlsxwriter() {
    [ -f "$stamps/zlib.done" ] || { echo "zlib must be installed first" >&2; return 1; }
    local source
    source=$(source_of libxlsxwriter)
    cmake_build libxlsxwriter "$source" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
}

# Whatever runs, the libraries are found through the pkg-config files of the prefix and of
# MinGW's folder, never the build machine's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$triplet/lib/pkgconfig PKG_CONFIG_PATH=

started_all=$SECONDS
pending=()
for step in "${steps[@]}"; do
    [ -f "$stamps/$step.done" ] || pending+=("$step")
done
if [ ${#pending[@]} -gt 0 ]; then
    "$here/setup-deps.sh"
    ensure_source_entries
    write_toolchain
fi
# A failed step does not stop the others: what does not depend on it is still worth having.
# (run_step is never called as a condition: errexit would then be off inside the steps.)
for step in "${steps[@]}"; do
    run_step "$step"
done
say "done in $(seconds_to_text $((SECONDS - started_all)))"
echo "prefix: $prefix ($(du -sh "$prefix" | cut -f1); the whole cache: $(du -sh "$cache" | cut -f1))"
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
