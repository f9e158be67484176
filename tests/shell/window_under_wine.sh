#!/usr/bin/env bash
# The Windows program's real window under Wine, on an X server of its own: Qt's Windows platform,
# Korean text through the fonts Wine finds. The test's hands inside it (program_driver.cpp, mode
# "load") load a settings file, a code page 949 serial file and a workbook through their dialogs
# from a folder with a Korean name, which is also the working folder, save the account and load
# it back; then the screen is kept as a picture and the window closed. Checked here: no box, the
# window's size, the rows after each load, the account file (the id only, in CRLF lines), the
# password back from the Credential Manager, the log lines, and the program's clean end.
#     window_under_wine.sh PROGRAM.exe DRIVER_PLUGINS_FOLDER SCREENSHOT.png
# Wine passes no QT_ variable to Windows programs; WINEQT_X reaches them as QT_X.
set -euo pipefail
program=$1
plugins=$2
screenshot=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# A Wine folder of its own: Wine's desktop takes the screen it starts on for good, and the cross
# check's starts without one (a 1024 x 768 stand-in, to which Qt would fit the window).
export WINEPREFIX=$root/build/cross/wine-window WINEDEBUG=${WINEDEBUG:--all}

user_folder=$WINEPREFIX/drive_c/users/$(id -un)
name="작업 폴더 $$"
work=$user_folder/$name
windows_work="C:\\users\\$(id -un)\\$name"
display_file=$(mktemp)
xvfb_pid=
cleanup() {
    wineserver-stable --kill >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work" "$display_file"
}
trap cleanup EXIT

# Xvfb takes a display number no server holds and tells it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
display=:$(head -n 1 "$display_file")
DISPLAY=$display wine-stable wineboot >/dev/null 2>&1
mkdir -p "$work"
cp "$root/tests/storage/golden/settings.json" "$work/설정.json"
cp "$root/tests/importers/fixtures/serials_cp949.txt" "$work/시리얼.txt"
cp "$root/tests/importers/fixtures/openpyxl_second_active.xlsx" "$work/미터.xlsx"

report=$work/report.json
cd "$work"
DISPLAY=$display WINEQT_PLUGIN_PATH="$(winepath -w "$plugins" 2>/dev/null)" \
    WINEQT_QPA_GENERIC_PLUGINS=tavnoprogramdriver \
    TAVNO_PROGRAM_DRIVE="load:$windows_work\\report.json|$windows_work\\설정.json|$windows_work\\시리얼.txt|$windows_work\\미터.xlsx" \
    wine-stable "$program" >"$work/program.log" 2>&1 &
program_pid=$!

for _ in $(seq 120); do
    [ -f "$report" ] || ! kill -0 "$program_pid" 2>/dev/null && break
    sleep 1
done
if [ ! -f "$report" ]; then
    echo "no report from the program within two minutes" >&2
    cat "$work/program.log" >&2
    exit 1
fi
DISPLAY=$display /usr/bin/python3 "$root/scripts/x11-window.py" shot "$screenshot"
: >"$report.shot"
status=0
for _ in $(seq 60); do kill -0 "$program_pid" 2>/dev/null || break; sleep 1; done
if kill -0 "$program_pid" 2>/dev/null; then
    echo "the program did not close" >&2
    exit 1
fi
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status" >&2; exit 1; }

/usr/bin/python3 - "$report" "$work/tavno_login_credentials.json" <<'CHECK'
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
account = open(sys.argv[2], "rb").read()
failures = []
def expect(what, seen, wanted):
    if seen != wanted:
        failures.append(f"{what}: {seen!r}, wanted {wanted!r}")
expect("boxes", report["boxes"], [])
expect("window size", report["window_size"], [1200, 820])
# The settings file's two rows; the two serials of the code page 949 file in their place; the
# workbook's three rows.
expect("rows after each load", report["rows_after_each_load"], [2, 2, 3])
expect("account loaded back", report["account_loaded"], ["김기사", "비밀 번호"])
expect("serials", [row[1] for row in report["rows"]], ["OP000001", "OP000002", "OP000003"])
for line in ["TXT 시리얼 불러오기 완료(선택): 파일 1개 / 시리얼 2개",
             "엑셀 불러오기 완료: 미터.xlsx / 3건"]:
    if line not in report["log"]:
        failures.append(f"the log lacks: {line}")
expect("account file", account, '{\r\n  "login_id": "김기사"\r\n}'.encode())
if failures:
    print("\n".join(failures))
    print(report["log"])
    sys.exit(1)
CHECK
echo "window under Wine: files loaded, account saved and loaded back; screen in $screenshot"
