#!/usr/bin/env bash
# Takes the pictures of docs/guide/guide-ko.md from the real window, driving it like a user
# against the test portal, on a private X server (Xvfb, no window manager):
#
#     scripts/guide-screenshots.sh PROGRAM PORTAL_SITE OUT_FOLDER
#
# for example with the installed program and the dev build's test portal:
#     scripts/guide-screenshots.sh /usr/bin/tavno-automation \
#         build/dev/tests/portal_site/tavno-portal-site docs/guide/images
#
# The clicks go to fixed points of the 1200 x 820 window; when the window's layout changes,
# check the pictures and adjust the points below.
set -euo pipefail
program=$(realpath "$1")
portal=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
scripts=$(cd "$(dirname "$0")" && pwd)
w() { /usr/bin/python3 "$scripts/x11-window.py" "$@"; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

port=8765
"$portal" "$port" >"$work/portal.log" 2>&1 &
pids+=($!)
display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p -m 700 "$HOME"
export XDG_RUNTIME_DIR=$HOME
sleep 2

cd "$work"
# The third call is one the portal does not have: the pre-check and the run show what that means.
printf '오늘 방문 목록\nTV2640A001 한빛상사\nTV2640A002 가람물산\nTV9990Z009 새한빌딩\nTV3050B003 누리학원\nTV4520C005 마루건설\n' \
    >calls-today.txt
"$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
w wait "Tavno 자동화 GUI" 60 >/dev/null
# The window opens centred on the screen; the points below are the window's own.
w move "Tavno 자동화 GUI" 0 0
sleep 2
w shot "$out/01-start.png" 0 0 1200 820

# Log in: addresses of the test portal, an id and a password, then the login button.
w click 460 80 && w key ctrl+a && w type "http://127.0.0.1:$port/app/login.php?prev=%2Fapp%2F"
w click 1035 80 && w key ctrl+a && w type "http://127.0.0.1:$port/app/call_list_my.php"
w click 260 50 && w type "kimgisa"
w click 660 50 && w type "secret-pass"
w click 97 110
w wait "Chromium" 60 >/dev/null
sleep 4
w move "Chromium" 700 60
sleep 1
w shot "$out/02-login.png" 0 0 1680 900

# The portal's own login button (the user's part), then save the session.
w click 1172 433
sleep 3
w move "Chromium" 1000 60
w raise "Tavno 자동화 GUI"
w click 754 110
sleep 2
w shot "$out/03-session-saved.png" 0 0 1920 900

# The day's calls from a text file, through the file dialog.
w click 81 207
sleep 2
w type "calls-today.txt" && w key Return
sleep 2
w shot "$out/04-calls-loaded.png" 0 0 1200 820

# Bulk fill: time window, confirmer, visit type; two meter readings typed into their cells.
w click 131 237 && w key ctrl+a && w type "09:00"
w click 278 237 && w key ctrl+a && w type "17:30"
w click 434 237 && w key ctrl+a && w type "90"
w click 170 264 && w type "김민수"
w click 735 237 && sleep 0.5
w click 280 264 && sleep 0.5
w click 375 264 && sleep 0.5
w click 828 331 && sleep 0.5 && w type "12045" && w key Return
w click 928 331 && sleep 0.5 && w type "38210" && w key Return
sleep 1
w shot "$out/05-bulk-filled.png" 0 0 1200 820

# The pre-check reads the list once and changes nothing; the table is scrolled to its results.
w click 676 661
sleep 25
w raise "Tavno 자동화 GUI"
sleep 1
for _ in $(seq 12); do w click 1154 589; done
sleep 1
w shot "$out/05b-pre-check.png" 0 0 1200 820
for _ in $(seq 12); do w click 30 589; done

# Start, and the results once the portal has seen every completion.
w click 219 110
for _ in $(seq 180); do
    [ "$(grep -c '^완료:' "$work/portal.log")" -ge 4 ] && break
    sleep 1
done
[ "$(grep -c '^완료:' "$work/portal.log")" -ge 4 ] || {
    echo "the run did not complete the four calls; see the pictures so far in $out" >&2
    exit 1
}
sleep 3
w raise "Tavno 자동화 GUI"
sleep 1
w shot "$out/06-results.png" 0 0 1200 820

w close "Tavno 자동화 GUI"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { kill "$app"; echo "the program did not close" >&2; exit 1; }
wait "$app"
echo "pictures in $out"
