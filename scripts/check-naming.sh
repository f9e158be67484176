#!/usr/bin/env bash
# Fails when a name in src/ breaks the naming style of .clang-tidy, and lists each finding once.
# Needs the dev build's compile commands and generated files: run it after
# `cmake --build --preset dev` (./test does). The files that build only for Windows are read with
# the MinGW-w64 headers of the cross check instead.
# Arguments: folders or files under src/ to check instead of all of it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
commands=build/dev/compile_commands.json
if [ ! -f "$commands" ]; then
    echo "check-naming: $commands is missing; configure and build the dev preset first." >&2
    exit 1
fi

windows_only="src/browser/platform_windows.cpp src/importers/text_decoding_windows.cpp"
windows_only+=" src/shell/desktop_notification_windows.cpp src/storage/keychain_credential_store_windows.cpp"
mapfile -t files < <(git ls-files -- "${@:-src}" | grep '^src/.*\.cpp$')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-naming: no C++ files under src/ in: $*" >&2
    exit 1
fi
mingw_cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ 2>/dev/null | tail -n 1)
missing=()
for f in "${files[@]}"; do
    if [[ " $windows_only " == *" $f "* ]]; then
        [ -n "$mingw_cxx" ] || missing+=("$f (needs g++-mingw-w64-x86-64-posix)")
        continue
    fi
    grep -qF "\"file\": \"$root/$f\"" "$commands" || missing+=("$f")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "check-naming: not in $commands (not in any target of the dev build?):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# One clang-tidy per file, two at a time; each writes its diagnostics and its exit status.
printf '%s\n' "${files[@]}" | xargs -P2 -I{} sh -c '
    log="$1/$(printf %s "$2" | tr / _).log"
    case " $3 " in *" $2 "*) windows=yes ;; *) windows=no ;; esac
    if [ "$windows" = yes ]; then
        set -- "$2" -- -std=c++20 --target=x86_64-w64-mingw32 -Isrc \
            -isystem "$4" -isystem "$4/x86_64-w64-mingw32"
    else
        set -- -p build/dev "$2"
    fi
    # The dev build is made by GCC: a warning option only GCC knows is not a finding.
    clang-tidy --quiet --extra-arg=-Wno-unknown-warning-option "$@" >"$log" 2>&1 &&
        echo 0 >"$log.rc" || echo $? >"$log.rc"
' check-naming "$logs" {} "$windows_only" "$mingw_cxx"

# A header's findings show once for every file that includes it: keep each once.
findings=$(cat "$logs"/*.log | grep -E '^([^ :]+:[0-9]+:[0-9]+: )?(error|warning):' |
           sed "s|^$root/||" | sort -t: -k1,1 -k2,2n -k3,3n -u || true)
failed=$(grep -Lx 0 "$logs"/*.rc || true)
if [ -n "$findings" ]; then
    echo "check-naming: names that break the style of .clang-tidy:" >&2
    printf '%s\n' "$findings" | sed 's/^/  /' >&2
    exit 1
fi
if [ -n "$failed" ]; then
    echo "check-naming: clang-tidy failed without a finding; its output:" >&2
    for rc in $failed; do cat "${rc%.rc}" >&2; done
    exit 1
fi
echo "check-naming: ${#files[@]} files, no findings"
