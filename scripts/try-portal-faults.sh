#!/usr/bin/env bash
# Tries the program against a portal on a bad day, through the real window as a technician
# would, and writes what came of each call beside what the portal recorded:
#
#     scripts/try-portal-faults.sh PROGRAM PORTAL_SITE OUT_FOLDER
#
# for example with the dev build:
#     scripts/try-portal-faults.sh build/dev/tavno-automation \
#         build/dev/tests/portal_site/tavno-portal-site /tmp/faults
#
# The test portal serves its faulty calls (`--faults`); the window loads them with a confirmer
# from a settings file ("설정 불러오기"), logs in through the portal's login page, saves the
# session and presses "스타트". Once the run's journal has its end, OUT_FOLDER gets the window's
# picture (window.png), the settings it then saves with every row's result (results.json),
# faults.md (per call: its fault, the row's result, what the portal recorded and the row's
# seconds), and the run's journal and log, the portal's output and the program's.
#
# Everything runs on a private X server (Xvfb, no window manager). The clicks go to fixed points
# of the 1200 x 820 window, the same as scripts/guide-screenshots.sh uses; each step is checked by
# what it leaves behind (the session file, the run folder), so a point that misses stops the
# script with a picture of the window rather than a table of nothing.
set -euo pipefail
program=$(realpath "$1")
portal=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
scripts=$(cd "$(dirname "$0")" && pwd)
w() { /usr/bin/python3 "$scripts/x11-window.py" "$@"; }
title="Tavno 자동화 GUI"
# Long enough for every row to wait out a portal that does not answer, and the check
# pass after them.
run_limit_seconds=1200

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

give_up() {
    echo "$1" >&2
    w shot "$out/window.png" 0 0 1200 820 || true
    cp "$work/portal.log" "$out/portal.log" 2>/dev/null || true
    cp "$work"/tavno_runs/*/log.txt "$out/run-log.txt" 2>/dev/null || true
    echo "the window as it stood: $out/window.png" >&2
    exit 1
}

# Port 0: the portal takes a free port and says which, so that this can run beside other tries.
"$portal" 0 --faults >"$work/portal.log" 2>&1 &
portal_pid=$!
pids+=("$portal_pid")
for _ in $(seq 50); do grep -q '^로그인 URL: ' "$work/portal.log" && break; sleep 0.1; done
login_url=$(sed -n 's/^로그인 URL: //p' "$work/portal.log")
list_url=$(sed -n 's/^목록 URL: //p' "$work/portal.log")
if [ -z "$login_url" ] || [ -z "$list_url" ]; then
    cat "$work/portal.log" >&2
    echo "the test portal did not start" >&2
    exit 1
fi

# A display nobody else holds: other tries and the guide's pictures may run at the same time.
for n in $(seq 100 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || {
        display=:$n
        break
    }
done
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$HOME"
export XDG_RUNTIME_DIR=$HOME
sleep 2

cd "$work"
# The portal's calls in its own order, each with a confirmer so that its report is saved before
# the completion, and times and readings so that no field is left for the technician.
sed -n 's/^콜: \([^ ]*\) | .*/\1/p' portal.log >serials.txt
LOGIN_URL=$login_url LIST_URL=$list_url python3 - <<'EOF'
import json, os

serials = open("serials.txt", encoding="utf-8").read().split()
jobs = [{"serial_no": serial, "mov_time": "10", "arr_time": "09:00", "job_fin_time": "09:30",
         "c_meter": "1200", "b_meter": "3400", "confirmer": "김민수"} for serial in serials]
config = {"login_url": os.environ["LOGIN_URL"], "call_list_url": os.environ["LIST_URL"],
          "login_id": "kimgisa"}
with open("faults-settings.json", "w", encoding="utf-8") as f:
    json.dump({"config": config, "jobs": jobs}, f, ensure_ascii=False)
EOF
[ -s serials.txt ] || give_up "the test portal listed no calls; is it one with --faults?"

"$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
w wait "$title" 60 >/dev/null
w move "$title" 0 0
sleep 2

# "설정 불러오기": addresses, id and the calls from the file, through the file dialog.
w click 571 110
sleep 2
w type "faults-settings.json" && w key Return
sleep 2
# The password is never in a settings file: typed into its field.
w click 660 50 && w type "secret-pass"

# Log in through the portal's own login page, then save the session.
w click 97 110
w wait "Chromium" 60 >/dev/null
sleep 4
w move "Chromium" 700 60
sleep 1
w click 1172 433
sleep 3
w move "Chromium" 1000 60
w raise "$title"
w click 754 110
for _ in $(seq 50); do [ -s tavno_cdp_storage_state.json ] && break; sleep 0.2; done
[ -s tavno_cdp_storage_state.json ] || give_up "the login session was not saved"

w click 219 110
for _ in $(seq 150); do compgen -G 'tavno_runs/*/run.jsonl' >/dev/null && break; sleep 0.2; done
journal=$(compgen -G 'tavno_runs/*/run.jsonl' | head -n 1) || true
[ -n "$journal" ] || give_up "pressing 스타트 began no run"
run_folder=$(dirname "$journal")

ended=false
for _ in $(seq "$run_limit_seconds"); do
    grep -q '"type":"end"' "$journal" && {
        ended=true
        break
    }
    sleep 1
done
$ended || give_up "the run did not end within $run_limit_seconds s"
sleep 3
w raise "$title"
sleep 1
w shot "$out/window.png" 0 0 1200 820

# "설정 저장": the rows with their results in the table's words, as the technician keeps them.
w click 484 110
sleep 2
w type "results.json" && w key Return
for _ in $(seq 50); do [ -s results.json ] && break; sleep 0.2; done
[ -s results.json ] || give_up "the settings with the results were not saved"
cp results.json "$out/results.json"

w close "$title"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { kill "$app"; echo "the program did not close" >&2; }
wait "$app" || true

# The portal prints what it recorded per call when it stops.
kill -INT "$portal_pid"
wait "$portal_pid" || true
cp "$journal" "$out/run.jsonl"
cp "$run_folder/log.txt" "$out/run-log.txt"
cp portal.log "$out/portal.log"
cp program.log "$out/program.log"

python3 - "$out" <<'EOF'
import json, re, sys

out = sys.argv[1]
faults, records = {}, {}
for line in open(f"{out}/portal.log", encoding="utf-8"):
    if m := re.match(r"콜: (\S+) \| (.*)", line):
        faults[m[1]] = m[2].strip()
    elif m := re.match(r"포털 기록: (\S+) \| .*? \| 양식 (\d+)회 \| 저장 (\d+)회 \| "
                       r"저장됨 (\d+)회 \| 완료 요청 (\d+)회 \| (\S+) \| 중복 완료 (\d+)회", line):
        records[m[1]] = dict(opens=int(m[2]), saves=int(m[3]), stored=int(m[4]),
                             completions=int(m[5]), completed=m[6] == "완료됨",
                             repeated=int(m[7]))

# Each row's result in the words the table shows, from the saved settings; the time of its first
# result from the run's journal.
results = {job["serial_no"]: job["result_msg"]
           for job in json.load(open(f"{out}/results.json", encoding="utf-8"))["jobs"]}
seconds, end = {}, None
for line in open(f"{out}/run.jsonl", encoding="utf-8"):
    record = json.loads(line)
    if record["type"] == "row_result":
        if record.get("seconds") and record["serial"] not in seconds:
            seconds[record["serial"]] = record["seconds"]
    elif record["type"] == "end":
        end = record


def recorded(record):
    text = (f"저장 {record['saves']}회 (저장됨 {record['stored']}회) · "
            f"완료 요청 {record['completions']}회 · ") + ("완료됨" if record["completed"] else "열림")
    if record["repeated"]:
        text += f" · **중복 완료 {record['repeated']}회**"
    return text


# A success means the portal holds the call completed once, with its report stored.
def doubt(result, record):
    if not result.startswith("성공"):
        return ""
    if not record["completed"]:
        return "성공인데 포털은 완료하지 않음"
    if record["stored"] == 0:
        return "성공인데 저장 없이 완료됨"
    if record["repeated"]:
        return "성공인데 완료가 두 번 감"
    return ""


rows = ["| 콜 | 결함 | 행 결과 | 포털 기록 | 초 | 판정 |", "|---|---|---|---|---:|---|"]
for serial, fault in faults.items():
    record = records.get(serial)
    result = results.get(serial, "(결과 없음)")
    portal = recorded(record) if record else "(기록 없음)"
    verdict = doubt(result, record) if record else ""
    time = f"{seconds[serial]:.1f}" if serial in seconds else ""
    cell = lambda text: text.replace("|", "\\|").replace("\n", " ")
    rows.append(f"| {serial} | {fault} | {cell(result)} | {portal} | {time} | "
                f"{'⚠ ' + verdict if verdict else '맞음'} |")
how = "?"
if end:
    how = end["how"] + (f" ({end['reason']})" if end.get("reason") else "")
with open(f"{out}/faults.md", "w", encoding="utf-8") as f:
    f.write("# 포털 결함 시험 (실제 창으로)\n\n")
    f.write(f"실행의 끝: {how}. 결과는 실행 뒤 저장한 설정(results.json)의 행 결과, 포털 기록은 "
            "테스트 포털이 받은 것입니다.\n\n")
    f.write("\n".join(rows) + "\n")
EOF
cat "$out/faults.md"
echo "window: $out/window.png"
