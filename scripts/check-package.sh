#!/usr/bin/env bash
# Builds the release program, packs it into a .deb and checks the package the way a user's
# machine meets it: unpacked into a scratch root, every shared library of the program found,
# the package's dependencies present here, the desktop entry valid, icon and guide in place,
# and the unpacked program starting, showing its window under Xvfb and closing cleanly when its
# window is closed. Pass a folder to keep the screenshot of that window there.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-}

cmake --preset release >/dev/null
cmake --build --preset release --target tavno-automation
rm -f build/release/tavno-automation_*.deb
cpack --preset release >/dev/null
deb=$(ls build/release/tavno-automation_*.deb)
echo "package: $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/tavno-automation
fail() {
    echo "package check: $*" >&2
    exit 1
}

# The dependencies dpkg-shlibdeps wrote must name Qt, and each one must be met on this machine
# (the set-up script installs what the program needs).
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt libraries: $depends"
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    met=no
    IFS='|' read -ra choices <<<"$clause"
    for choice in "${choices[@]}"; do
        name=$(sed 's/(.*)//; s/[[:space:]]//g' <<<"$choice")
        if installed "$name"; then met=yes; fi
    done
    [ $met = yes ] || fail "dependency not met here: $clause"
done

unresolved=$(ldd "$program" | grep 'not found' || true)
[ -z "$unresolved" ] || fail "libraries not found: $unresolved"

desktop-file-validate "$root/usr/share/applications/tavno-automation.desktop" ||
    fail "the desktop entry does not validate"
grep -q '^Name\[ko\]=' "$root/usr/share/applications/tavno-automation.desktop" ||
    fail "the desktop entry has no Korean name"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/tavno-automation.svg" ] || fail "no icon"
guide=$root/usr/share/doc/tavno-automation/guide
[ -f "$guide/guide-ko.md" ] || fail "no guide"
for picture in $(grep -o 'images/[a-z0-9-]*\.png' "$guide/guide-ko.md"); do
    [ -f "$guide/$picture" ] || fail "the guide shows $picture, which the package lacks"
done

# The unpacked program on a fresh X server: its window appears, it closes on the close button
# as under a desktop, and it leaves no browser behind. It works in a folder of its own, as its
# files go into the folder it is started from.
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
HOME=$home XDG_RUNTIME_DIR=$home XDG_CONFIG_HOME=$home/.config \
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
        set -euo pipefail
        cd "$1"
        "$2" >"$1/program.log" 2>&1 &
        pid=$!
        scripts=$3
        /usr/bin/python3 "$scripts/x11-window.py" wait "Tavno 자동화 GUI" 60 >/dev/null
        sleep 1
        if [ -n "$4" ]; then /usr/bin/python3 "$scripts/x11-window.py" shot "$4/installed-window.png"; fi
        /usr/bin/python3 "$scripts/x11-window.py" close "Tavno 자동화 GUI"
        for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        if kill -0 $pid 2>/dev/null; then kill $pid; echo "the program did not close" >&2; exit 1; fi
        wait $pid || { echo "the program ended with status $?" >&2; cat "$1/program.log" >&2; exit 1; }
    ' _ "$home" "$program" "$PWD/scripts" "$shots" || fail "the installed program did not start and close cleanly"
echo "package check passed"
