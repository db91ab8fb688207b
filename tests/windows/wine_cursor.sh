#!/usr/bin/env bash
# Runs the 64-bit ruvo.exe under Wine on a virtual X server of its own and
# checks that the keyboard's cursor is left on the screen after an undo made
# while a block is held by keys: from the first start position the arrows
# walk to block 1, Return picks it up, Left and Right move it there and back,
# and Backspace puts it down and takes the last move back. Block 1 then
# stands in column 0 and the cursor's dotted frame must show around the free
# cell it left. Exit ends the program with code 0.
#
# Usage: wine_cursor.sh RUVO_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
#
# Every wait is for what the window shows, bounded by a deadline; Xvfb and
# the wineserver are stopped on every way out.
set -euo pipefail

exe=$(realpath "${1:?usage: wine_cursor.sh RUVO_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${2:-$(dirname "$exe")}")

check=wine_cursor
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_start
wine_window "$exe"

# Prints where a cursor's frame stands on grey in the window's picture: a
# square whose outline alternates black and white pixels, grey on both sides
# of it, 42 pixels wide (a free cell's frame at cells of 48 pixels); prints
# nothing when there is none.
cursor_on_grey() {
    import -window "$window" ppm:- 2>/dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read()
if not data.startswith(b"P6"):
    sys.exit(0)
fields, at = [], 2
while len(fields) < 3:
    while data[at:at + 1].isspace():
        at += 1
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(int(data[at:end]))
    at = end
width, height, _ = fields
pixels = data[at + 1:]
def grey(x, y):
    i = 3 * (y * width + x)
    return pixels[i:i + 3]
BLACK, WHITE, GREY = b"\0\0\0", b"\xff\xff\xff", b"\x80\x80\x80"
def dotted_row(x, y, n):
    for i in range(n):
        a, b = grey(x + i, y), grey(x + i + 1, y)
        if {a, b} != {BLACK, WHITE}:
            return False
    return True
def dotted_column(x, y, n):
    for i in range(n):
        a, b = grey(x, y + i), grey(x, y + i + 1)
        if {a, b} != {BLACK, WHITE}:
            return False
    return True
size = 42
for y in range(1, height - size - 1):
    for x in range(1, width - size - 1):
        if grey(x, y - 1) != GREY or grey(x, y + 1) != GREY or grey(x, y) not in (BLACK, WHITE):
            continue
        if (dotted_row(x, y, size - 1) and dotted_row(x, y + size - 1, size - 1) and
                dotted_column(x, y, size - 1) and dotted_column(x + size - 1, y, size - 1) and
                grey(x + size // 2, y + size // 2) == GREY):
            print(f"{x},{y}")
            sys.exit(0)
'
}

# The arrows and Return wait for nothing; Right and Backspace, typed while a
# move still animates, wait in the game's queue and are carried out in turn.
xdotool key --delay 100 Right Right Down Return Left Right BackSpace

deadline=$((SECONDS + 60))
until found=$(cursor_on_grey) && [[ -n $found ]]; do
    ((SECONDS < deadline)) || fail "no cursor around the free cell after the undo within 60 s"
    kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo.exe ended after the keys"
    sleep 0.2
done
say "the cursor's frame stands on the free cell at $found of the window"
import -window root "$shots/wine-cursor.png" && say "screenshot: $shots/wine-cursor.png"

# The undo left the position modified: Exit asks, and No ends the game.
xdotool key alt+g
deadline=$((SECONDS + 30))
until wine_menu_open; do
    ((SECONDS < deadline)) || fail "Alt+G opened no menu within 30 s"
    sleep 0.05
done
xdotool key e
deadline=$((SECONDS + 30))
box=""
until [[ -n $box ]]; do
    ((SECONDS < deadline)) || fail "Exit after a move showed no question within 30 s"
    kill -0 "$ruvo_pid" 2>/dev/null || fail "Exit after a move ended ruvo.exe without asking"
    for shown in $(xdotool search --onlyvisible --name '^Ruvo$' 2>/dev/null); do
        [[ $shown != "$window" ]] && box=$shown
    done
    sleep 0.05
done
say "Exit asked the save question"
wine_focus "$box" || fail "could not give the question the keyboard focus"
xdotool key n
deadline=$((SECONDS + 30))
while kill -0 "$ruvo_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "No to the question did not end ruvo.exe within 30 s"
    sleep 0.05
done
code=0
wait "$ruvo_pid" || code=$?
ruvo_pid=""
((code == 0)) || fail "ruvo.exe ended with code $code"
say "passed"
