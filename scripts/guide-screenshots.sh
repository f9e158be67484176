#!/usr/bin/env bash
# Takes the pictures of docs/guide/guide-ko.md from the real window, driving it like a user
# against the test portal, on a private X server (Xvfb, no window manager) of a laptop's size:
#
#     scripts/guide-screenshots.sh PROGRAM PORTAL_SITE OUT_FOLDER [DRIVER_PLUGINS]
#
# for example with the installed program and the dev build's test portal:
#     scripts/guide-screenshots.sh /usr/bin/tavno-automation \
#         build/dev/tests/portal_site/tavno-portal-site docs/guide/images
#
# The clicks and keys are real X input, aimed by name: the program carries the test's hands in
# "map" mode (tests/shell/program_driver.cpp, built beside the test portal as
# tests/shell/driver_plugins), which keeps where each button, field and table cell is, so a
# change of the window's layout moves the clicks with it. GUIDE_SCREEN (1366x768) is the screen's
# size, QT_SCALE_FACTOR the desktop's scaling if any: the guide's pictures named "-1280x720" are
# 01, 07 and 08 taken with GUIDE_SCREEN=1920x1080 QT_SCALE_FACTOR=1.5 (a laptop at 150 %).
set -euo pipefail
program=$(realpath "$1")
portal=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
plugins=$(realpath "${4:-$(dirname "$portal")/../shell/driver_plugins}")
scripts=$(cd "$(dirname "$0")" && pwd)
screen=${GUIDE_SCREEN:-1366x768}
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
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p -m 700 "$HOME"
export XDG_RUNTIME_DIR=$HOME
sleep 2

cd "$work"
# The third call is one the portal does not have: the pre-check and the run show what that means.
printf '오늘 방문 목록\nTV2640A001 한빛상사\nTV2640A002 가람물산\nTV9990Z009 새한빌딩\nTV3050B003 누리학원\nTV4520C005 마루건설\n' \
    >calls-today.txt
printf '%%PDF-1.4\n%%%%EOF\n' >checklist.pdf
map=$work/window-map.json
QT_PLUGIN_PATH=$plugins QT_QPA_GENERIC_PLUGINS=tavnoprogramdriver TAVNO_PROGRAM_DRIVE=map:$map \
    "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
w wait "Tavno 자동화 GUI" 60 >/dev/null
on() { w click-on "$map" "$@"; }
until_() { w wait-on "$map" "$@"; }
# A field emptied and typed into, as a user does.
fill() { on "$1" && w key ctrl+a && w type "$2"; }
# Until the run or pre-check going on has ended. The browser it opens comes to the front; the
# technician watching the window brings it back, so the end is told there and not on the desktop.
watch_run() {
    until_ "button:사전 점검" disabled 30
    for _ in $(seq "$1"); do
        w raise "Tavno 자동화 GUI"
        w focus "Tavno 자동화 GUI"
        w wait-on "$map" "button:사전 점검" enabled 1 2>/dev/null && return
    done
    echo "the run did not end within $1 s; see the pictures so far in $out" >&2
    exit 1
}
until_ "button:사전 점검" enabled
sleep 1
w shot "$out/01-start.png"

# Log in: addresses of the test portal, an id and a password, then the login button.
fill login_url "http://127.0.0.1:$port/app/login.php?prev=%2Fapp%2F"
fill call_list_url "http://127.0.0.1:$port/app/call_list_my.php"
fill login_id "kimgisa"
fill login_password "secret-pass"
on "button:로그인(아이디/비번만 입력)"
w wait "Chromium" 60 >/dev/null
sleep 4
w move "Chromium" 420 40
sleep 1
w shot "$out/02-login.png"

# The portal's own login (the user's part): Enter in the password field the program filled.
w focus "Chromium"
w key Return
sleep 3
w raise "Tavno 자동화 GUI"
on "button:로그인 세션 저장"
sleep 2
w shot "$out/03-session-saved.png"

# The day's calls from a text file, through the file dialog.
on "button:TXT 시리얼 불러오기"
until_ fileNameEdit shown
w type "calls-today.txt" && w key Return
until_ "cell:4:1" shown
sleep 1
w shot "$out/04-calls-loaded.png"

# Bulk fill: the PDF every call sends, time window, confirmer, visit type; two meter readings
# typed into their cells.
on "button:첨부파일3 PDF 선택"
until_ fileNameEdit shown
w type "checklist.pdf" && w key Return
until_ fileNameEdit gone
fill batch_start_time "09:00"
fill batch_end_time "17:30"
fill batch_total_move_min "90"
fill batch_confirmer "김민수"
on "button:시간 자동분배 적용" && sleep 0.5
on "button:확인자 전체 적용" && sleep 0.5
on "button:미터확인" && sleep 0.5
on "cell:0:7" && sleep 0.5 && w type "12045" && w key Return
on "cell:0:8" && sleep 0.5 && w type "38210" && w key Return
sleep 1
w shot "$out/05-bulk-filled.png"

# The pre-check reads the list once and changes nothing.
on "button:사전 점검"
watch_run 120
sleep 1
w shot "$out/05b-pre-check.png"

# Start, and the results once the run has ended.
on "button:스타트"
watch_run 300
[ "$(grep -c '^완료:' "$work/portal.log")" -ge 4 ] || {
    echo "the run did not complete the four calls; see the pictures so far in $out" >&2
    exit 1
}
sleep 1
w shot "$out/06-results.png"

# The call the portal does not have, its whole result in the details pane.
on "cell:2:0"
sleep 1
w shot "$out/07-details.png"

# Another load into a list with results asks first; the question is left with 취소.
on "button:TXT 시리얼 불러오기"
until_ fileNameEdit shown
w type "calls-today.txt" && w key Return
until_ "button:바꾸기" shown
sleep 1
w shot "$out/08-load-question.png"
on "button:취소"
until_ "button:취소" gone

w close "Tavno 자동화 GUI"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { kill "$app"; echo "the program did not close" >&2; exit 1; }
wait "$app"
echo "pictures in $out"
