#!/usr/bin/env bash
# Keys on a real X server: the Help key and F1 reach the window as key
# downs, and F10 and a lone Alt each put the menu bar in its keyboard mode,
# from which Right, Return and 1 choose "Solution 1" of the "?" menu. As on
# Windows, a second F10 leaves that mode, and Esc in a pop-up opened by
# Alt+G closes it and keeps the bar in its mode; Left from the first menu
# goes round to the last.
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
    stop_child "$program_pid" "$xvfb_pid"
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
deadline=$((SECONDS + 60))
until window=$(xdotool search --onlyvisible --name '^KeyLog$' 2>/dev/null | head -n 1) && [[ -n "$window" ]]; do
    ((SECONDS < deadline)) || fail "no window titled KeyLog appeared within 60 s"
    sleep 0.1
done
xdotool windowfocus --sync "$window"

# Waits up to 30 s until the log has the line; WHEN says after what.
wait_line() {
    local deadline=$((SECONDS + 30))
    until grep -qxF "$1" "$work/log"; do
        ((SECONDS < deadline)) || fail "no \"$1\" $2"
        sleep 0.05
    done
}

# Sends the keys one after the other (the program takes them in turn), then
# waits until the log has the line.
keys_until() {
    local line=$1
    shift
    xdotool key --delay 20 "$@"
    wait_line "$line" "after the keys $*"
}

# The pop-up menu on the screen, if one is: a window of the program's own
# beside its main window.
popup() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx "$window" | head -n 1 || true; }
# Waits until a pop-up is on the screen (SHOWN) or none is (HIDDEN).
await_popup() {
    local deadline=$((SECONDS + 30))
    until if [[ $1 == shown ]]; then [[ -n $(popup) ]]; else [[ -z $(popup) ]]; fi; do
        ((SECONDS < deadline)) || fail "the pop-up menu was not $1 within 30 s"
        sleep 0.05
    done
}

# The same as keys_until for keys that open a pop-up menu and the key of its
# item, which goes once the pop-up is on the screen (a key before would
# reach the bar).
menu_until() {
    local line=$1 item=${!#}
    xdotool key --delay 20 "${@:2:$#-2}"
    await_popup shown
    xdotool key "$item"
    wait_line "$line" "after the keys ${*:2}"
}

keys_until "keydown 0x2f" 0xff6a
keys_until "keydown 0x70" F1
keys_until "syskeydown 0x79" F10
menu_until "command 109" Right Return 1
: >"$work/log"
menu_until "command 109" alt Right Return 1

# A second F10 leaves the bar, as on Windows: the arrow after it is the
# window's.
await_popup hidden
: >"$work/log"
xdotool key F10 F10 Right
wait_line "keydown 0x27" "after F10, F10, Right: the second F10 left the bar open"

# Esc in a pop-up opened by Alt+G closes it and keeps Game highlighted in
# the bar: Right goes on to "?", Return opens it.
: >"$work/log"
xdotool key alt+g
await_popup shown
xdotool key Escape
await_popup hidden
xdotool key Right Return
await_popup shown
xdotool key 1
wait_line "command 109" "after Alt+G, Esc, Right, Return, 1: Esc left the bar"
grep -qx "keydown 0x1b" "$work/log" && fail "the Esc that closed the pop-up reached the window"

# Left from the first menu goes round to the last ("?"): there is no system
# menu to go to here.
await_popup hidden
: >"$work/log"
xdotool key F10 Left Return
await_popup shown
xdotool key 1
wait_line "command 109" "after F10, Left, Return, 1"
echo "1 passed, 0 failed"
