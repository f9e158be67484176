#!/bin/sh
# Runs the example program with its own HOME and TMPDIR, checks its output, then checks that
# no browser with a profile under that TMPDIR is left running.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/.config" XDG_CACHE_HOME="$tmp/.cache" TMPDIR="$tmp"
out=$("$1")
echo "$out"
echo "$out" | grep -q "^result: greeted 홍길동$"
if pgrep -f "user-data-dir=$tmp" >/dev/null; then
    echo "a browser is still running"
    exit 1
fi
