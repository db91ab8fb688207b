#!/usr/bin/env bash
# Runs the 64-bit ruvo.exe under Wine on a virtual X server of its own and
# plays it through the keyboard: the window "Ruvo" appears, Solution 1 (chosen
# with the English menu mnemonics) plays to its end, Save stores the final
# position in the registry (read back with Wine's own reg), and Exit ends the
# program with code 0.
#
# Usage: wine_smoke.sh RUVO_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
#
# Wine runs as wine_env.sh sets it up. Every step is bounded by a timeout.
set -euo pipefail

exe=$(realpath "${1:?usage: wine_smoke.sh RUVO_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${2:-$(dirname "$exe")}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The position after Solution 1, row 0 on top, a digit naming the block that
# covers the cell; the start position it is played from (solution 1 moves
# blocks, it never changes their sizes).
final_grid=("07533" "66544" "66188" "..299")
setup1_text="0011111112111021302121123122031113213321"

check=wine_smoke
# shellcheck source=wine_env.sh
source "$root/tests/windows/wine_env.sh"

# The position text of a grid: for each block 0 to 9 its column, row, width
# and height, each as one character '0' + value. Fails unless every block
# covers a full rectangle whose size is the one it has in setup 1.
position_text() {
    local text="" block row col char
    for block in 0 1 2 3 4 5 6 7 8 9; do
        local left=9 top=9 right=-1 bottom=-1 cells=0
        for row in 0 1 2 3; do
            for col in 0 1 2 3 4; do
                char=${final_grid[row]:col:1}
                [[ "$char" == "$block" ]] || continue
                ((cells += 1, col < left && (left = col), col > right && (right = col),
                  row < top && (top = row), row > bottom && (bottom = row))) || true
            done
        done
        local width=$((right - left + 1)) height=$((bottom - top + 1))
        ((cells > 0 && cells == width * height)) || fail "block $block does not cover a rectangle in the final grid"
        [[ "$width$height" == "${setup1_text:4*block+2:2}" ]] ||
            fail "block $block is $width x $height in the final grid but ${setup1_text:4*block+2:1} x ${setup1_text:4*block+3:1} in setup 1"
        text+="$left$top$width$height"
    done
    echo "$text"
}

expected=$(position_text)

wine_start
wine_window "$exe"

wine_menu question 1
# The playback ends in the final grid; once that is on the screen its
# blocks are in their cells (a move jumps at half a cell), so Save stores it
# even while the last move's tail is still drawn.
wine_board_wait "$expected" "the playback did not reach the final grid within 180 s" 180
say "playback ended"
import -window root "$shots/wine-smoke.png" && say "screenshot: $shots/wine-smoke.png"

wine_menu g s

stored=""
deadline=$((SECONDS + 30))
while [[ -z "$stored" ]]; do
    ((SECONDS < deadline)) || fail "Alt+G then S stored no position under HKEY_CLASSES_ROOT\\Ruvo\\Stellung"
    sleep 0.5
    stored=$(timeout 30 wine reg query 'HKEY_CLASSES_ROOT\Ruvo\Stellung' /ve 2>/dev/null |
        tr -d '\r' | awk '{ for (i = 1; i < NF; i++) if ($i == "REG_SZ") print $(i + 1) }') || true
done
[[ "$stored" == "$expected" ]] || fail "stored position $stored, expected $expected"
say "stored position $stored"

wine_exit
say "passed"
