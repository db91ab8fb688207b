# The game's board read from screenshots of its window; sourced, not run.
#
# board_locate WINDOW FOLDER [SCALE]: finds the board in a screenshot of the
# X window (FOLDER/board.png): the black frame's bounding box is the board
# widened by a twentieth of a cell and half the frame's pen on each side.
# Sets cell (the cell's size), originx and originy (the board's top left
# corner in the window), in device pixels; returns 1 when no board of cells
# of 20 logical pixels or more is there (yet). SCALE is the device pixels
# per logical pixel, 1 unless given.
board_locate() {
    local window=$1 folder=$2 scale=${3:-1} left top right bottom
    cell=0
    import -window "$window" "$folder/board.png" 2>/dev/null || return 1
    # Black runs of 20 logical pixels or more are the frame and the block
    # outlines; the menu's letters are shorter and drop out.
    read -r left top right bottom < <(convert "$folder/board.png" -fill white +opaque black -negate \
        -morphology Open "Rectangle:$((20 * scale))x1" -trim -format '%X %Y %w %h' info: 2>/dev/null |
        tr -d '+' | awk '{print $1, $2, $1+$3, $2+$4}') || return 1
    [[ -n $bottom ]] || return 1
    cell=$((((right - left) * 10 + 26) / 52))
    originx=$((left + cell / 10))
    originy=$((top + cell / 10))
    ((cell >= 20 * scale))
}

# board_wait WINDOW FOLDER POSITION SECONDS [--moved|--at-exit]: returns
# once the window shows the position (its 40-character text) with its
# blocks in their cells, as board_locate found the board; with --moved,
# once it shows another position of the same blocks, with --at-exit one
# with the key piece at the exit (board_shown.py). After SECONDS, returns 1
# with what the screen shows on stderr and the last screenshot in
# FOLDER/board.png.
board_wait() {
    local window=$1 folder=$2 position=$3 deadline=$((SECONDS + $4))
    local reader
    reader="$(dirname "${BASH_SOURCE[0]}")/board_shown.py"
    until import -window "$window" -depth 8 "ppm:$folder/board.ppm" 2>/dev/null &&
        "$reader" "$folder/board.ppm" "$originx" "$originy" "$cell" ${5:+"$5"} "$position" >"$folder/board.txt"; do
        if ((SECONDS >= deadline)); then
            cat "$folder/board.txt" >&2
            convert "$folder/board.ppm" "$folder/board.png" 2>/dev/null || true
            return 1
        fi
        sleep 0.05
    done
}
