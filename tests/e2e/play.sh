#!/usr/bin/env bash
# Plays the game on a real X server with real input: a block dragged with the
# mouse moves (and Save stores it), Solution 1 chosen from the menu plays to
# its end, and Save then stores the final grid's position text; then Start 1
# is solved by the keyboard alone. Every step waits for what it needs to see
# (a window, a menu, the board on the screen, the registry file written),
# with a deadline that only ends a stuck run.
# Usage: play.sh GAME_BINARY [SCALE [KEYS]]: SCALE device pixels per logical
# pixel (QT_SCALE_FACTOR, default 1) on a screen as many times larger; KEYS
# the program that prints the keys of solution 1 (tests/e2e/solution_keys).
set -euo pipefail
# shellcheck source=../support/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
# shellcheck source=../support/board.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/board.sh"
game=$(readlink -f "$1")
scale=${2:-1}
keys=${3:-}
work=$(mktemp -d /tmp/ruvo-e2e-XXXXXX)
game_pid=""
xvfb_pid=""

cleanup() {
    stop_child "$game_pid" "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -s "$work/game.log" ]] && { echo "the game said:" >&2; cat "$work/game.log" >&2; }
    [[ -f "$work/board.png" ]] && cp "$work/board.png" "/tmp/ruvo-e2e-failure.png" && echo "screenshot: /tmp/ruvo-e2e-failure.png" >&2
    exit 1
}

xvfb_start "$((800 * scale))x$((600 * scale))x24" "$work" || fail "no X server could be started"
xdpyinfo >/dev/null 2>&1 || fail "the X server on $DISPLAY does not answer"

export XDG_CONFIG_HOME="$work/config"
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
registry="$XDG_CONFIG_HOME/ruvo/registry.reg"

"$game" >"$work/game.log" 2>&1 &
game_pid=$!

window=""
deadline=$((SECONDS + 60))
until window=$(xdotool search --onlyvisible --name '^Ruvo$' 2>/dev/null | head -n 1) && [[ -n "$window" ]]; do
    ((SECONDS < deadline)) || fail "no window titled Ruvo appeared within 60 s"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before it showed its window ($(xvfb_state))"
    sleep 0.1
done

eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
winx=$X; winy=$Y

# The screen point in the middle of a cell.
cell_point() { echo "$((winx + originx + $1 * cell + cell / 2)) $((winy + originy + $2 * cell + cell / 2))"; }

# The window may be mapped before its first paint has reached the screen.
deadline=$((SECONDS + 60))
until board_locate "$window" "$work" "$scale"; do
    ((SECONDS < deadline)) || fail "the board was not found within 60 s (cell $cell)"
    sleep 0.1
done
echo "board: cell $cell at ($originx, $originy)"

# Waits until the window shows the position (its 40-character text) at
# rest, or fails after DEADLINE seconds (60 unless given) with what it shows.
wait_board() { board_wait "$window" "$work" "$1" "${3:-60}" || fail "$2"; }

# Drags the block in cell (col, row) to cell (col2, row2) as a hand would,
# in small steps with the button held, each once the pointer is there; the
# game takes them in the order the X server sends them.
drag() {
    local fromx fromy tox toy step
    read -r fromx fromy < <(cell_point "$1" "$2")
    read -r tox toy < <(cell_point "$3" "$4")
    xdotool mousemove --sync "$fromx" "$fromy"
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --sync $((fromx + (tox - fromx) * step / 8)) $((fromy + (toy - fromy) * step / 8))
    done
    xdotool mouseup 1
}

# The pop-up menu on the screen, if one is: a window of the game's own
# beside its main window.
popup() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | grep -vx "$window" | head -n 1 || true; }

# menu POPUP [KEY...] ITEM: a menu command from the keyboard: Alt+POPUP, then
# each KEY (Right goes on to the next pop-up), then ITEM. Each key is pressed
# once the pop-up it is meant for is on the screen (on a busy machine that can
# take longer than any fixed pause), and the command returns once the menu has
# closed.
menu() {
    local opened="" shown key deadline
    xdotool key --window "$window" "alt+$1"
    shift
    while (($#)); do
        deadline=$((SECONDS + 30))
        until shown=$(popup) && [[ -n $shown && $shown != "$opened" ]]; do
            ((SECONDS < deadline)) || fail "no menu opened for the key ${key:-Alt}"
            kill -0 "$game_pid" 2>/dev/null || fail "the game ended in its menu"
            sleep 0.05
        done
        opened=$shown
        key=$1
        shift
        xdotool key "$key"
    done
    deadline=$((SECONDS + 30))
    while [[ -n $(popup) ]]; do
        ((SECONDS < deadline)) || fail "the menu stayed open after $key"
        sleep 0.05
    done
}

# Chooses Game > Save from the keyboard.
save() { menu g s; }

# Fails unless the registry holds the position text within 30 s (the menu
# closes before the game carries out its command).
expect_saved() {
    local deadline=$((SECONDS + 30))
    until grep -qsF "$1" "$registry"; do
        if ((SECONDS >= deadline)); then
            [[ -f "$registry" ]] || fail "Save wrote no registry file ($2)"
            cat "$registry" >&2
            fail "$2"
        fi
        sleep 0.1
    done
    echo "saved $1"
}

# Block 1 (column 1, row 1) goes left into the free cell at column 0.
position="0011011112111021302121123122031113213321"
drag 1 1 0 1
wait_board "$position" "the dragged block did not come to rest in column 0"
save
expect_saved "$position" "the dragged block is not in the saved position"

# The key piece goes left and pushes block 5, which pushes block 2.
position="0011011102111021302111122122031113213321"
drag 4 1 3 1
wait_board "$position" "the key piece and the blocks it pushes did not come to rest"
save
expect_saved "$position" "the key piece did not push block 5"

# Solution 1 from the ? menu: it installs the first start position (the
# position is saved, so nothing is asked) and plays to the end: 84 moves of
# 9 ticks at 10 ms, under 8 seconds when the timer keeps time, longer on a
# busy machine. Once the final grid is on the screen its blocks are in
# their cells (a playback move jumps at half a cell), so Save stores it
# even while the last move's tail is still drawn.
#   07533 / 66544 / 66188 / ..299
final="0011221123113021312120120122101132213321"
menu g Right 1
wait_board "$final" "solution 1 did not reach its final grid within 180 s" 180
save
expect_saved "$final" "the final grid of solution 1 was not saved"

# Start 1 again (the position is saved: nothing is asked), and solution 1
# once more by keys alone: the cursor walks to each block, Return picks it
# up, the arrows move it, Return puts it down. Each line is one move and
# the position it leads to; the next line's keys go once that position is
# on the screen, so that they wait behind one animation at most (the game
# keeps 8 keys waiting, and no line has more). The last put-down brings
# the congratulation, and Save stores the same final grid.
if [[ -n "$keys" ]]; then
    menu g 1
    # The final grid is stored already: without the file, only a Save after
    # the keys can store it again.
    rm -f "$registry"
    mapfile -t lines < <("$keys")
    [[ ${#lines[@]} -gt 2 ]] || fail "no keys for solution 1"
    [[ ${lines[-1]#*$'\t'} == "$final" ]] || fail "the keys end in ${lines[-1]#*$'\t'}, not in $final"
    for ((i = 0; i < ${#lines[@]}; i++)); do
        line_keys=${lines[$i]%$'\t'*}
        # shellcheck disable=SC2086
        [[ -z $line_keys ]] || xdotool key --delay 20 $line_keys
        # The last put-down leaves the board as it was, under the congratulation.
        ((i < ${#lines[@]} - 1)) || break
        wait_board "${lines[$i]#*$'\t'}" "the board did not show the position after the keys of line $((i + 1)): ${line_keys:-none}"
    done
    box=""
    deadline=$((SECONDS + 30))
    until box=$(popup) && [[ -n "$box" ]]; do
        ((SECONDS < deadline)) || fail "solving by keys brought no congratulation within 30 s"
        sleep 0.05
    done
    xdotool windowfocus --sync "$box"
    xdotool key Return
    deadline=$((SECONDS + 30))
    while [[ -n $(popup) ]]; do
        ((SECONDS < deadline)) || fail "the congratulation did not close on Return"
        sleep 0.05
    done
    # No window manager gives the focus back to the game's window.
    xdotool windowfocus --sync "$window"
    save
    expect_saved "$final" "solving Start 1 by keys did not end in the final grid"
    echo "keys: Start 1 solved by the keyboard"
fi

# Exit: Game > Exit; the game ends with code 0.
xdotool key --window "$window" alt+g
deadline=$((SECONDS + 30))
until [[ -n $(popup) ]]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended in its menu"
    ((SECONDS < deadline)) || fail "no menu opened for Alt+G"
    sleep 0.05
done
xdotool key e
status=0
deadline=$((SECONDS + 30))
while kill -0 "$game_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the game did not end on Exit"
    sleep 0.05
done
wait "$game_pid" || status=$?
game_pid=""
[[ $status -eq 0 ]] || fail "the game ended with code $status"
echo "exit: code 0"
echo "1 passed, 0 failed"
