#!/usr/bin/env python3
"""Whether a screenshot of the game's window shows a position.

Usage: board_shown.py SHOT.ppm ORIGIN_X ORIGIN_Y CELL [--moved|--at-exit] POSITION

SHOT.ppm is the window as a binary PPM, ORIGIN_X, ORIGIN_Y the board's top
left corner in it and CELL the cell's size, in device pixels; POSITION is the
40-character position text (x, y, width, height of each block). The board
is read from the screen: each cell is free where its middle shows the grey
ground, and two neighbouring cells belong to one block where the ground
shows nowhere between them. Exits 0 when that is the position's picture,
else 1, printing what the screen shows. With --moved, when it is the picture
of another position of the same blocks, all in their cells; with --at-exit,
of such a position with the 2 x 2 block at the exit (column 0, rows 1 and 2).
A block in the middle of a move shows in neither: its cells are read as
those it left until it has passed half a cell, when the program has moved
it already.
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
    args = sys.argv[1:]
    mode = next((a for a in args if a.startswith('--')), '')
    shot, origin_x, origin_y, cell, position = [a for a in args if not a.startswith('--')]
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
    free = [[middle_free(c, r) for c in range(5)] for r in range(4)]
    right = [[apart(c, r, True) for c in range(4)] for r in range(4)]
    below = [[apart(c, r, False) for c in range(5)] for r in range(3)]
    shown = picture(lambda c, r: free[r][c], lambda c, r: right[r][c], lambda c, r: below[r][c])
    if not mode:
        if shown == expected:
            return 0
        print('the screen shows:', *shown, 'and not the position:', *expected, sep='\n')
        return 1

    # The blocks shown: cells joined by no ground between them, each a
    # whole rectangle of cells joined throughout.
    blocks, seen = [], set()
    for row in range(4):
        for col in range(5):
            if free[row][col] or (col, row) in seen:
                continue
            group, todo = set(), [(col, row)]
            while todo:
                c, r = todo.pop()
                if (c, r) in group:
                    continue
                group.add((c, r))
                if c < 4 and not right[r][c] and not free[r][c + 1]:
                    todo.append((c + 1, r))
                if c > 0 and not right[r][c - 1] and not free[r][c - 1]:
                    todo.append((c - 1, r))
                if r < 3 and not below[r][c] and not free[r + 1][c]:
                    todo.append((c, r + 1))
                if r > 0 and not below[r - 1][c] and not free[r - 1][c]:
                    todo.append((c, r - 1))
            seen |= group
            x0, y0 = min(c for c, _ in group), min(r for _, r in group)
            w, h = max(c for c, _ in group) - x0 + 1, max(r for _, r in group) - y0 + 1
            blocks.append((x0, y0, w, h, len(group) == w * h))
    sizes = sorted((w, h) for _, _, w, h, _ in blocks)
    wanted = sorted((int(position[4 * b + 2]), int(position[4 * b + 3])) for b in range(10))
    whole = all(full for *_, full in blocks)
    at_exit = (0, 1, 2, 2, True) in blocks
    if whole and sizes == wanted and shown != expected and (mode == '--moved' or at_exit):
        return 0
    what = 'another position of its blocks' if mode == '--moved' else 'its blocks with the 2 x 2 one at the exit'
    print('the screen shows:', *shown, 'and not, beside the position:', *expected, what, sep='\n')
    return 1


if __name__ == '__main__':
    sys.exit(main())
