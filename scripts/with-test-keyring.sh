#!/usr/bin/env bash
# Runs a command against a private, unlocked Secret Service: gnome-keyring on a session bus of
# its own, with every file it writes in a temporary folder, so a test never sees or changes the
# user's keyring.
#   scripts/with-test-keyring.sh <command> [arguments...]
# Exits with the command's status, or 1 when the keyring does not come up: tests that need it
# must never pass without it.
set -euo pipefail

if [ "${1:-}" != "--inside-session" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/tavno-keyring.XXXXXX")
    trap 'rm -rf "$home"' EXIT
    export HOME="$home"
    export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
    export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
    # With a display gnome-keyring may open a password prompt and wait for it forever.
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    status=0
    dbus-run-session -- "$0" --inside-session "$@" || status=$?
    exit "$status"
fi
shift

# The login keyring is created and unlocked with a password nobody needs to know.
head -c 24 /dev/urandom | base64 | tr -d '\n' |
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT

secret_service_is_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'
}

for _ in $(seq 100); do
    if secret_service_is_up; then
        export TAVNO_TEST_KEYRING="$HOME"
        status=0
        "$@" || status=$?
        exit "$status"
    fi
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
done
echo "with-test-keyring: gnome-keyring did not come up" >&2
cat "$HOME/keyring.log" >&2
exit 1
