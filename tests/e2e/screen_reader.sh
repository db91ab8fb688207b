#!/usr/bin/env bash
# The game read as a screen reader reads it (screen_reader.py): a virtual X
# server and a private D-Bus session of its own, in which the accessibility
# bus starts on demand and is switched on as a reader switches it on.
# Usage: screen_reader.sh GAME_BINARY
set -euo pipefail
# shellcheck source=../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
game=$(readlink -f "$1")
work=$(mktemp -d /tmp/ruvo-reader-XXXXXX)
xvfb_pid=""

cleanup() {
    stop_child "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

xvfb_start 800x600x24 "$work" || { echo "FAIL: no X server could be started" >&2; exit 1; }
# Debian's python3, which has the AT-SPI client's bindings (not another
# python3 earlier on the PATH).
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- /usr/bin/python3 "$here/screen_reader.py" "$game" "$work"
