#!/bin/sh
# Starts the program, offscreen, over a temporary folder that holds what a killed earlier start
# left behind: a browser folder of a process that is gone and the browser's singleton folder it
# points to. The start removes both; then SIGTERM, SIGINT or SIGHUP ends the program with
# success, as closing its window does.
#     program_start_and_end.sh PROGRAM
set -eu
program=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/.config" XDG_RUNTIME_DIR="$tmp" TMPDIR="$tmp" \
    QT_QPA_PLATFORM=offscreen
cd "$tmp"

fail() {
    echo "$1"
    cat "$tmp/program.log"
    exit 1
}

for signal in TERM INT HUP; do
    true &
    gone=$!
    wait "$gone"
    left="$tmp/tavno-cdp-$gone-a1b2c3"
    singleton="$tmp/org.chromium.Chromium.Q7sWx2"
    mkdir -p "$left/profile" "$singleton"
    : >"$singleton/SingletonCookie"
    ln -s "$singleton/SingletonSocket" "$left/profile/SingletonSocket"

    # A shell starts a program in the background with SIGINT ignored; a user's terminal does not.
    env --default-signal=INT "$program" >"$tmp/program.log" 2>&1 &
    pid=$!
    waited=0
    while [ -e "$left" ] || [ -e "$singleton" ]; do
        kill -0 "$pid" 2>/dev/null || fail "SIG$signal: the program ended before its sweep"
        [ "$waited" -lt 300 ] || fail "SIG$signal: the start left the stale folders in place"
        sleep 0.1
        waited=$((waited + 1))
    done

    kill -"$signal" "$pid"
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "SIG$signal: the program was still running 10 seconds later"
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "SIG$signal: the program ended with status $status"
done
echo "each start swept the stale folders; SIGTERM, SIGINT and SIGHUP ended the program with 0"
