#!/usr/bin/env bash
# Runs the 64-bit ruvo.exe under Wine and reads it from another process the
# way a Windows screen reader does (read_board.exe): the board's object from
# AccessibleObjectFromWindow with the names of Start 1, then the events of
# the keyboard cursor moving, a block picked up and moved by keys, each
# naming the right object.
#
# Usage: wine_reader.sh RUVO_EXE READ_BOARD_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
set -euo pipefail

exe=$(realpath "${1:?usage: wine_reader.sh RUVO_EXE READ_BOARD_EXE [SCREENSHOT_DIRECTORY]}")
reader=$(realpath "${2:?usage: wine_reader.sh RUVO_EXE READ_BOARD_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${3:-$(dirname "$exe")}")

check=wine_reader
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_start
wine_window "$exe"

say "reading the board"
# A Windows console program ends its lines with CR LF.
status=0
timeout 180 wine "$reader" 2>"$scratch/reader.log" | tr -d '\r' >"$scratch/reader.txt" || status=$?
if ((status != 0)); then
    cat "$scratch/reader.txt" >&2
    fail "the reader did not hear what it waited for"
fi
cat "$scratch/reader.txt"
for line in "child 0: Board" "child 1: 1 by 1 block, column 0, row 0" \
    "child 7: 2 by 2 block, the key piece, columns 3 to 4, rows 1 to 2" "child 12: free cell, column 0, row 2"; do
    grep -qxF "$line" "$scratch/reader.txt" || fail "the reader did not read '$line'"
done
[[ $(grep -c '^child ' "$scratch/reader.txt") -eq 13 ]] || fail "the board has not twelve children"
say "passed"
