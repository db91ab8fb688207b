#!/usr/bin/env bash
# Runs the 64-bit ruvo.exe under Wine on a virtual X server of its own and
# checks the keys of the move history and the solver, reading each position
# back through Save and Wine's own reg: H plays one move from the first start
# position, Backspace takes it back, Ctrl+Y makes it again, L plays the rest
# of a shortest solution to the exit, Ctrl+Z takes back the last move and
# Ctrl+Shift+Z makes it again; then, from Start 1, blocks picked up and moved
# by the arrows, Return and Space (one with a push), and Backspace takes back
# one such move; Exit ends the program with code 0.
#
# Usage: wine_keys.sh RUVO_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
#
# Wine gets a temporary prefix and home, and nothing is downloaded. Every
# step is bounded by a timeout, and Xvfb and the wineserver are stopped on
# every way out.
set -euo pipefail

exe=$(realpath "${1:?usage: wine_keys.sh RUVO_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${2:-$(dirname "$exe")}")

setup1_text="0011111112111021302121123122031113213321"

check=wine_keys
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_start
wine_window "$exe"

# press KEYS POSITION [--moved|--at-exit]: presses the keys (each carried
# out in turn: those typed during a move wait for it) and waits until the
# board shows the position (or, with the option, another one, or one at the
# exit, of the same blocks: board_wait).
press() {
    local keys=$1 position=$2
    # shellcheck disable=SC2086
    xdotool key --delay 20 $keys
    wine_board_wait "$position" "the board did not come to rest within 60 s after $keys" 60 ${3:+"$3"}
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
    wine_menu g s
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

press h "$setup1_text" --moved
save_position
after_hint=$saved
[[ "$after_hint" != "$setup1_text" ]] && same_sizes "$after_hint" ||
    fail "H stored $after_hint, not one move from $setup1_text"
say "H played one move: $after_hint"

press BackSpace "$setup1_text"
save_position
[[ "$saved" == "$setup1_text" ]] || fail "Backspace left $saved, expected the start $setup1_text"
say "Backspace took it back"

press ctrl+y "$after_hint"
save_position
[[ "$saved" == "$after_hint" ]] || fail "Ctrl+Y left $saved, expected $after_hint"
say "Ctrl+Y made it again"

press l "$after_hint" --at-exit
save_position
at_exit "$saved" && same_sizes "$saved" || fail "L left $saved: the key piece is not at the exit"
solved_text=$saved
say "L played to the exit: $saved"
import -window root "$shots/wine-keys.png" && say "screenshot: $shots/wine-keys.png"

press ctrl+z "$solved_text" --moved
save_position
! at_exit "$saved" || fail "Ctrl+Z left the key piece at the exit: $saved"
say "Ctrl+Z took back the last move: $saved"

press ctrl+shift+z "$solved_text"
save_position
[[ "$saved" == "$solved_text" ]] || fail "Ctrl+Shift+Z left $saved, expected $solved_text"
say "Ctrl+Shift+Z made it again"

# The position is saved: Start 1 asks nothing. The first arrow shows the
# cursor on the top-left block, the others walk it to block 1, Return
# picks it up, Left moves it into the free cell, Return puts it down.
wine_menu g 1
wine_board_wait "$setup1_text" "Start 1 did not set up its position"
press "Right Down Right Return Left Return" "0011011112111021302121123122031113213321"
save_position
[[ "$saved" == "0011011112111021302121123122031113213321" ]] || fail "block 1 moved by keys left $saved"
say "keys moved block 1 left"

# The key piece, picked up with Space, pushes block 5, which pushes block 2.
press "Right Right Right space Left space" "0011011102111021302111122122031113213321"
save_position
[[ "$saved" == "0011011102111021302111122122031113213321" ]] || fail "the key piece moved by keys left $saved"
say "keys moved the key piece left with its chain"
import -window root "$shots/wine-keyboard.png" && say "screenshot: $shots/wine-keyboard.png"

press BackSpace "0011011112111021302121123122031113213321"
save_position
[[ "$saved" == "0011011112111021302121123122031113213321" ]] || fail "Backspace after the keys left $saved"
say "Backspace took back one move made by keys"

wine_exit
say "passed"
