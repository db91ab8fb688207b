#!/usr/bin/env python3
"""Whether a screenshot of the game's window shows a position.

Usage: board_shown.py SHOT.ppm ORIGIN_X ORIGIN_Y CELL POSITION

SHOT.ppm is the window as a binary PPM, ORIGIN_X, ORIGIN_Y the board's top
left corner in it and CELL the cell's size, in device pixels; POSITION is the
40-character position text (x, y, width, height of each block). The board
is read from the screen: each cell is free where its middle shows the grey
ground, and two neighbouring cells belong to one block where the ground
shows nowhere between them. Exits 0 when that is the position's picture,
else 1, printing what the screen shows.
"""
import sys


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit(f'{path}: not an 8-bit binary PPM')
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]


def main():
    shot, origin_x, origin_y, cell, position = sys.argv[1:6]
    origin_x, origin_y, cell = int(origin_x), int(origin_y), int(cell)
    width, height, pixels = read_ppm(shot)

    def ground(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return False
        r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
        return max(r, g, b) - min(r, g, b) < 8 and 112 <= r <= 144

    # A window around each place to look at, so that a pixel or two of
    # error in the board's place found on the screen does not matter.
    reach = max(2, cell // 6)

    def middle_free(col, row):
        cx, cy = origin_x + col * cell + cell // 2, origin_y + row * cell + cell // 2
        seen = [ground(x, y) for x in range(cx - reach, cx + reach + 1, 2)
                for y in range(cy - reach, cy + reach + 1, 2)]
        return sum(seen) * 2 > len(seen)

    def apart(col, row, right):
        # The ground between the cell and its neighbour to the right (or below).
        if right:
            bx, cy = origin_x + (col + 1) * cell, origin_y + row * cell + cell // 2
            return any(ground(x, cy) for x in range(bx - reach, bx + reach + 1))
        cx, by = origin_x + col * cell + cell // 2, origin_y + (row + 1) * cell
        return any(ground(cx, y) for y in range(by - reach, by + reach + 1))

    owner = [[None] * 5 for _ in range(4)]
    for block in range(10):
        x, y, w, h = (int(c) for c in position[4 * block:4 * block + 4])
        for row in range(y, y + h):
            for col in range(x, x + w):
                owner[row][col] = block

    def picture(free, right, below):
        lines = []
        for row in range(4):
            lines.append(''.join(('.' if free(col, row) else '#') +
                                 (('|' if right(col, row) else ' ') if col < 4 else '')
                                 for col in range(5)))
            if row < 3:
                lines.append(''.join(('-' if below(col, row) else ' ') + (' ' if col < 4 else '')
                                     for col in range(5)))
        return lines

    expected = picture(lambda c, r: owner[r][c] is None,
                       lambda c, r: owner[r][c] is None or owner[r][c] != owner[r][c + 1],
                       lambda c, r: owner[r][c] is None or owner[r][c] != owner[r + 1][c])
    shown = picture(middle_free, lambda c, r: apart(c, r, True), lambda c, r: apart(c, r, False))
    if shown == expected:
        return 0
    print('the screen shows:', *shown, 'and not the position:', *expected, sep='\n')
    return 1


if __name__ == '__main__':
    sys.exit(main())
