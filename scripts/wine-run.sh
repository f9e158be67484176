#!/usr/bin/env bash
# Runs a Windows program under Wine, in the cross check's own Wine folder (never ~/.wine).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/cross/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# Console programs only: Wine needs no display, and must not try one.
unset DISPLAY WAYLAND_DISPLAY
exec wine-stable "$@"
