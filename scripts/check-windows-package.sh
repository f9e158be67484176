#!/usr/bin/env bash
# The Windows zip as a PC with nothing else would take it: unzipped into a new, empty Wine folder
# (no Qt or MinGW on its path), started on an X server of its own. Its window must show and it
# must end cleanly when the window is closed; a library missing from the zip stops it before.
#     scripts/check-windows-package.sh ZIP [SCREENSHOT.png]
set -euo pipefail
zip=$(realpath "$1")
screenshot=${2:-}
scripts=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    WINEPREFIX=$work/wine wineserver-stable --kill >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/wine WINEDEBUG=err+module
unset WINEPATH

# Xvfb takes a display number no server holds and tells it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -n 1 "$work/display")
# On the screen the program will show on: Wine's desktop keeps the screen it starts with.
DISPLAY=$display wine-stable wineboot --init >/dev/null 2>&1
folder=$WINEPREFIX/drive_c/tavno
mkdir -p "$folder"
/usr/bin/python3 -m zipfile -e "$zip" "$folder"
program=$(find "$folder" -name tavno-automation.exe)
echo "unzipped: $(du -sh "$folder" | cut -f1) in $(find "$folder" -type f | wc -l) files"
mkdir -p "$WINEPREFIX/drive_c/work"
cd "$WINEPREFIX/drive_c/work"
DISPLAY=$display wine-stable "$program" >"$work/program.log" 2>&1 &
pid=$!
fail() {
    echo "$1" >&2
    cat "$work/program.log" >&2
    exit 1
}
DISPLAY=$display /usr/bin/python3 "$scripts/x11-window.py" wait "Tavno 자동화 GUI" 120 >/dev/null ||
    fail "the unzipped program showed no window"
if [ -n "$screenshot" ]; then
    sleep 2
    DISPLAY=$display /usr/bin/python3 "$scripts/x11-window.py" shot "$screenshot"
fi
DISPLAY=$display /usr/bin/python3 "$scripts/x11-window.py" close "Tavno 자동화 GUI"
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 1; done
if kill -0 "$pid" 2>/dev/null; then fail "the unzipped program did not close"; fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the unzipped program ended with status $status"
if grep -q 'err:module' "$work/program.log"; then fail "a library could not be loaded"; fi
echo "the unzipped program started in an empty Wine folder, showed its window and closed"
