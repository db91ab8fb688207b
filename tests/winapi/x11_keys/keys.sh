#!/usr/bin/env bash
# Keys on a real X server: the Help key and F1 reach the window as key
# downs, and F10 and a lone Alt each put the menu bar in its keyboard mode,
# from which Right, Return and 1 choose "Solution 1" of the "?" menu.
# (xdotool reads the name "Help" as its own help command: the key is sent
# by its keysym's number, 0xff6a.)
# Usage: keys.sh KEY_LOG_BINARY
set -euo pipefail
# shellcheck source=../../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/xvfb.sh"
program=$(readlink -f "$1")
work=$(mktemp -d /tmp/ruvo-keys-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f "$work/log" ]] && { echo "the program said:" >&2; cat "$work/log" >&2; }
    exit 1
}

xvfb_start 800x600x24 "$work" || fail "no X server could be started"
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=xcb

"$program" >"$work/log" 2>/dev/null &
program_pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^KeyLog$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "no window titled KeyLog appeared"
xdotool windowfocus --sync "$window"

# Sends the keys one by one, then waits until the log has the line.
keys_until() {
    local line=$1
    shift
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
    for _ in $(seq 50); do
        grep -qxF "$line" "$work/log" && return 0
        sleep 0.1
    done
    fail "no \"$line\" after the keys $*"
}

keys_until "keydown 0x2f" 0xff6a
keys_until "keydown 0x70" F1
keys_until "syskeydown 0x79" F10
keys_until "command 109" Right Return 1
: >"$work/log"
keys_until "command 109" alt Right Return 1
echo "1 passed, 0 failed"
