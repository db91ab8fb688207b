#!/usr/bin/env bash
# Runs the 64-bit ruvo.exe under Wine on a virtual X server of its own and
# checks the keys of the move history and the solver, reading each position
# back through Save and Wine's own reg: H plays one move from the first start
# position, Backspace takes it back, Ctrl+Y makes it again, L plays the rest
# of a shortest solution to the exit, Ctrl+Z takes back the last move and
# Ctrl+Shift+Z makes it again; Exit ends the program with code 0.
#
# Usage: wine_keys.sh RUVO_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
#
# Wine gets a temporary prefix and home, and nothing is downloaded. Every
# step is bounded by a timeout, and Xvfb and the wineserver are stopped on
# every way out.
set -euo pipefail

exe=$(realpath "${1:?usage: wine_keys.sh RUVO_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${2:-$(dirname "$exe")}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

setup1_text="0011111112111021302121123122031113213321"

started=$SECONDS
xvfb_pid=""
ruvo_pid=""
say() { echo "wine_keys [$((SECONDS - started))s]: $*" >&2; }
fail() {
    say "FAIL: $*"
    [[ -n "$xvfb_pid" ]] && import -window root "$shots/wine-keys-failure.png" 2>/dev/null &&
        say "screen at the failure: $shots/wine-keys-failure.png"
    exit 1
}

for tool in wine wineserver Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        say "$tool is missing: installing the project's packages"
        "$root/tools/setup"
        break
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-wine-keys.XXXXXX")
cleanup() {
    set +e
    [[ -n "$ruvo_pid" ]] && kill "$ruvo_pid" 2>/dev/null
    [[ -d "$scratch/prefix" ]] && timeout 30 wineserver -k 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$scratch/home"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C LANG=C
unset LANGUAGE

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$scratch/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    sleep 0.1
done
[[ -s "$scratch/display" ]] || fail "Xvfb did not report its display"
export DISPLAY=":$(head -n1 "$scratch/display")"
say "Xvfb on $DISPLAY"

say "preparing the Wine prefix"
timeout 300 wineboot -u >"$scratch/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -5 "$scratch/wineboot.log")"
timeout 60 wineserver -w || true

cd "$scratch"
wine "$exe" >"$scratch/ruvo.log" 2>&1 &
ruvo_pid=$!

window=$(timeout 60 xdotool search --sync --name '^Ruvo$' 2>/dev/null | head -n1) || true
[[ -n "$window" ]] || fail "no window titled Ruvo appeared within 60 s"
timeout 10 xdotool windowfocus --sync "$window" || fail "could not give the window the keyboard focus"
sleep 1

window_picture() { import -window "$window" rgb:- 2>/dev/null | md5sum; }

# Presses the keys and waits until the picture has changed and then stayed
# the same for two seconds.
press_and_settle() {
    local keys=$1 limit=$2 before last now still=0 deadline
    before=$(window_picture)
    xdotool key "$keys"
    deadline=$((SECONDS + 20))
    while [[ "$(window_picture)" == "$before" ]]; do
        ((SECONDS < deadline)) || fail "$keys changed nothing on the screen"
        kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo.exe ended after $keys"
        sleep 0.2
    done
    deadline=$((SECONDS + limit))
    last=$(window_picture)
    while ((still < 2)); do
        ((SECONDS < deadline)) || fail "the board did not come to rest within $limit s after $keys"
        sleep 1
        now=$(window_picture)
        if [[ "$now" == "$last" ]]; then ((still += 1)); else still=0; fi
        last=$now
    done
}

stored_position() {
    timeout 30 wine reg query 'HKEY_CLASSES_ROOT\Ruvo\Stellung' /ve 2>/dev/null |
        tr -d '\r' | awk '{ for (i = 1; i < NF; i++) if ($i == "REG_SZ") print $(i + 1) }' || true
}

# Saves through the menu and prints the position stored, once it differs
# from the one stored before (Save is greyed while nothing changed).
saved=""
save_position() {
    local text="" deadline=$((SECONDS + 30))
    xdotool key alt+g
    sleep 0.5
    xdotool key s
    while :; do
        text=$(stored_position)
        [[ -n "$text" && "$text" != "$saved" ]] && break
        ((SECONDS < deadline)) || fail "Save stored no new position (still ${saved:-nothing})"
        sleep 0.5
    done
    saved=$text
}

# Block 6, the key piece, at column 0, row 1, of size 2 x 2.
at_exit() { [[ "${1:24:4}" == "0122" ]]; }
same_sizes() {
    local block
    for block in 0 1 2 3 4 5 6 7 8 9; do
        [[ "${1:4*block+2:2}" == "${setup1_text:4*block+2:2}" ]] || return 1
    done
}

press_and_settle h 20
save_position
after_hint=$saved
[[ "$after_hint" != "$setup1_text" ]] && same_sizes "$after_hint" ||
    fail "H stored $after_hint, not one move from $setup1_text"
say "H played one move: $after_hint"

press_and_settle BackSpace 10
save_position
[[ "$saved" == "$setup1_text" ]] || fail "Backspace left $saved, expected the start $setup1_text"
say "Backspace took it back"

press_and_settle ctrl+y 10
save_position
[[ "$saved" == "$after_hint" ]] || fail "Ctrl+Y left $saved, expected $after_hint"
say "Ctrl+Y made it again"

press_and_settle l 120
save_position
at_exit "$saved" && same_sizes "$saved" || fail "L left $saved: the key piece is not at the exit"
solved_text=$saved
say "L played to the exit: $saved"
import -window root "$shots/wine-keys.png" && say "screenshot: $shots/wine-keys.png"

press_and_settle ctrl+z 10
save_position
! at_exit "$saved" || fail "Ctrl+Z left the key piece at the exit: $saved"
say "Ctrl+Z took back the last move: $saved"

press_and_settle ctrl+shift+z 10
save_position
[[ "$saved" == "$solved_text" ]] || fail "Ctrl+Shift+Z left $saved, expected $solved_text"
say "Ctrl+Shift+Z made it again"

xdotool key alt+g
sleep 0.5
xdotool key e
deadline=$((SECONDS + 30))
while kill -0 "$ruvo_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "Alt+G then E did not end ruvo.exe within 30 s"
    sleep 0.2
done
code=0
wait "$ruvo_pid" || code=$?
ruvo_pid=""
((code == 0)) || fail "ruvo.exe ended with code $code"
say "ruvo.exe ended with code 0: passed"
