#!/usr/bin/env python3
"""Compares the title bar a box draws itself on Wayland with the toolkit's
decoration of the main window, in device pixels at the screen's scale:

    title_bars.py FOLDER SCALE DECORATION_TOP BOX:CAPTION_HEIGHT:CLOSE:TITLE ...

FOLDER holds the compositor's picture of the main window alone on the
desktop ("main window.png", the desktop one colour) and each box as it drew
itself ("BOX itself.png"); DECORATION_TOP is the decoration's top margin and
CAPTION_HEIGHT the box's bar, both in logical pixels. CLOSE is "yes" for a
box with a close button, "no" otherwise; TITLE is "same" for a box whose
title is the main window's, "other" otherwise. Within each bar:
the bar's colour, the close button's cross (what is drawn in the right-hand
end of the bar, its size and place from the right and top edges) and, where
the titles are the same, the title as drawn (its size and colour) must be
the main window's; a box without a close button must show none.
"""
import subprocess
import sys
from collections import Counter


def load(path):
    """The picture as (width, height, rows of (r, g, b))."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    data = ppm[pos + 1:]
    rows = [[tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def differs(a, b, by=24):
    return max(abs(p - q) for p, q in zip(a, b)) > by


def bounds(points):
    if not points:
        return None
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


class Bar:
    """A title bar: rows top to top + height of a picture, between left and right."""

    def __init__(self, rows, left, top, right, height, scale):
        self.rows, self.left, self.top, self.right, self.height = rows, left, top, right, height
        self.scale = scale
        self.colour = Counter(rows[y][x] for y in range(top, top + height) for x in range(left, right)).most_common(1)[0][0]

    def ink(self, x0, x1):
        """The box round what is drawn on the bar between columns x0 and x1
        (relative to its left edge), relative to the bar's top left; the
        frame's 3 logical pixels at the top (where the decoration rounds its
        corners) are left out."""
        frame = 3 * self.scale
        return bounds([(x - self.left, y - self.top) for y in range(self.top + frame, self.top + self.height)
                       for x in range(self.left + x0, self.left + x1) if differs(self.rows[y][x], self.colour)])

    def width(self):
        return self.right - self.left

    def cross(self):
        """The close button's cross: what is drawn within 32 logical pixels of
        the bar's right end, short of the frame, as (width, height, from the
        right, from the top)."""
        found = self.ink(self.width() - 32 * self.scale, self.width() - 3 * self.scale)
        if not found:
            return None
        x0, y0, x1, y1 = found
        return x1 - x0, y1 - y0, self.width() - x1, y0

    def title(self):
        """The title as drawn between the icon and the buttons (the three of
        the decoration take 80 logical pixels): its size and its darkest
        colour."""
        found = self.ink(40 * self.scale, self.width() - 80 * self.scale)
        if not found:
            return None
        x0, y0, x1, y1 = found
        darkest = min((self.rows[self.top + y][self.left + x] for y in range(y0, y1) for x in range(x0, x1)), key=sum)
        return x1 - x0, y1 - y0, darkest


def main():
    folder, scale, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    problems = []
    width, height, rows = load(f"{folder}/main window.png")
    background = rows[0][0]
    window = bounds([(x, y) for y in range(height) for x in range(width) if rows[y][x] != background])
    if not window:
        sys.exit("FAIL: the main window is not in the picture")
    main_bar = Bar(rows, window[0], window[1], window[2], top * scale, scale)
    main_cross, main_title = main_bar.cross(), main_bar.title()
    print(f"main window: bar {main_bar.height} px of {main_bar.colour}, cross {main_cross}, title {main_title}")
    if not main_cross:
        problems.append("no close button found in the main window's decoration")
    for box in sys.argv[4:]:
        name, caption, has_close, same_title = box.split(":")
        box_width, _, box_rows = load(f"{folder}/{name} itself.png")
        bar = Bar(box_rows, 0, 0, box_width, int(caption) * scale, scale)
        cross, title = bar.cross(), bar.title()
        print(f"{name}: bar {bar.height} px of {bar.colour}, cross {cross}, title {title}")
        if bar.height != main_bar.height:
            problems.append(f"the {name} box's bar is {bar.height} px high, the decoration's {main_bar.height}")
        if differs(bar.colour, main_bar.colour, 2):
            problems.append(f"the {name} box's bar is {bar.colour}, the decoration {main_bar.colour}")
        if has_close == "yes":
            if not cross:
                problems.append(f"the {name} box shows no close button")
            elif main_cross and any(abs(a - b) > 1 for a, b in zip(cross, main_cross)):
                problems.append(f"the {name} box's close button is {cross}, the decoration's {main_cross}")
        elif cross:
            problems.append(f"the {name} box, which has no close button, shows one: {cross}")
        if same_title == "same":
            if not title or not main_title or any(abs(a - b) > 1 for a, b in zip(title[:2], main_title[:2])) \
                    or differs(title[2], main_title[2], 8):
                problems.append(f"the {name} box's title is drawn {title}, the main window's {main_title}")
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
