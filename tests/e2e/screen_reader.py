"""Reads the game the way a screen reader does, over AT-SPI: switches the
accessibility bus on as a reader does, starts the game, and checks the main
window (a frame named Ruvo), the board's twelve children and their names in
English and German, the focus following the keyboard cursor, the names after
a move by keys and after one by the mouse, and the congratulation after a
win. Every wait is for an AT-SPI event or for the tree to reach a state,
with a deadline that only ends a stuck run.

Usage: screen_reader.py GAME WORK  (inside a private D-Bus session, with
DISPLAY on a real X server)
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

GAME, WORK = sys.argv[1], sys.argv[2]
DEADLINE = 60  # seconds; only a stuck run takes this long

START1_EN = [
    "1 by 1 block, column 0, row 0",
    "1 by 1 block, column 1, row 1",
    "1 by 1 block, column 1, row 2",
    "2 by 1 block, columns 1 to 2, row 0",
    "2 by 1 block, columns 3 to 4, row 0",
    "1 by 2 block, column 2, rows 1 to 2",
    "2 by 2 block, the key piece, columns 3 to 4, rows 1 to 2",
    "1 by 1 block, column 0, row 3",
    "2 by 1 block, columns 1 to 2, row 3",
    "2 by 1 block, columns 3 to 4, row 3",
    "free cell, column 0, row 1",
    "free cell, column 0, row 2",
]
START1_DE = [
    "1 mal 1 Klotz, Spalte 0, Reihe 0",
    "1 mal 1 Klotz, Spalte 1, Reihe 1",
    "1 mal 1 Klotz, Spalte 1, Reihe 2",
    "2 mal 1 Klotz, Spalten 1 bis 2, Reihe 0",
    "2 mal 1 Klotz, Spalten 3 bis 4, Reihe 0",
    "1 mal 2 Klotz, Spalte 2, Reihen 1 bis 2",
    "2 mal 2 Klotz, der große Klotz, Spalten 3 bis 4, Reihen 1 bis 2",
    "1 mal 1 Klotz, Spalte 0, Reihe 3",
    "2 mal 1 Klotz, Spalten 1 bis 2, Reihe 3",
    "2 mal 1 Klotz, Spalten 3 bis 4, Reihe 3",
    "freies Feld, Spalte 0, Reihe 1",
    "freies Feld, Spalte 0, Reihe 2",
]
# One move before the win: the key piece at columns 1 to 2, rows 1 and 2,
# with the exit's two cells free.
NEAR_WIN = "4011411142110021202131121122431103212321"


class Failure(Exception):
    pass


def switch_on_accessibility():
    """What a screen reader does when it starts: the bus's status properties."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, -1, None)


events = []


def on_event(event):
    try:
        name = event.source.get_name()
        role = event.source.get_role_name()
    except GLib.Error:
        name, role = None, None
    events.append((event.type, event.detail1, name, role, event.source))


listener = Atspi.EventListener.new(on_event)


def wait_until(what, check):
    """Runs the main loop, which delivers the events, until check() holds.
    The tree has no event for every state it reaches, so check() is tried
    again after each event and at least every tenth of a second."""
    context = GLib.MainContext.default()
    end = time.monotonic() + DEADLINE
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        woken = []
        source = GLib.timeout_add(100, lambda: woken.append(1) and False)
        while not woken and not context.iteration(True):
            pass
        if not woken:
            GLib.source_remove(source)


def wait_event(what, kind, name=None, detail=None, since=0):
    """The first event of the kind (and source name, detail) from index since on."""
    def found():
        for i in range(since, len(events)):
            e = events[i]
            if e[0] == kind and (name is None or e[2] == name) and (detail is None or e[1] == detail):
                return e
        return None
    return wait_until("%s %s" % (kind, name if name is not None else ""), found)


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Game:
    def __init__(self, lang, position=None):
        self.config = os.path.join(WORK, "config-" + lang + ("-" + position if position else ""))
        os.makedirs(os.path.join(self.config, "ruvo"), exist_ok=True)
        if position:
            with open(os.path.join(self.config, "ruvo", "registry.reg"), "w") as reg:
                reg.write('REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@="%s"\n' % position)
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, LANG=lang, LC_ALL="", LC_MESSAGES="",
                   QT_QPA_PLATFORM="xcb")
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
            env.pop(name, None)
        self.process = subprocess.Popen([GAME], env=env)
        desktop = Atspi.get_desktop(0)

        def frame():
            if self.process.poll() is not None:
                raise Failure("the game ended with code %d" % self.process.returncode)
            for app in children(desktop):
                if app and app.get_process_id() == self.process.pid:
                    frames = [c for c in children(app) if c.get_role_name() == "frame"]
                    if frames and frames[0].get_name() == "Ruvo":
                        return frames[0]
            return None
        self.app_frame = wait_until("a frame named Ruvo", frame)
        self.window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                      str(self.process.pid), "--name", "^Ruvo$"],
                                     check=True, capture_output=True, text=True).stdout.split()[0]

    def board(self):
        lists = [c for c in children(self.app_frame) if c.get_role_name() == "list"]
        if len(lists) != 1:
            raise Failure("the frame holds %d lists, not one board" % len(lists))
        return lists[0]

    def names(self):
        return [c.get_name() for c in children(self.board())]

    def expect_names(self, expected, what):
        got = wait_until(what, lambda: self.names() == expected and self.names())
        if got != expected:
            raise Failure("%s: %r" % (what, got))

    def key(self, *keys):
        xdotool("windowfocus", "--sync", self.window)
        for k in keys:
            xdotool("key", k)

    def child_named(self, name):
        for c in children(self.board()):
            if c.get_name() == name:
                return c
        raise Failure("no child named %r among %r" % (name, self.names()))

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


def centre(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2


def check_english():
    game = Game("C.UTF-8")
    try:
        if game.board().get_name() != "Board":
            raise Failure("the board is named %r" % game.board().get_name())
        game.expect_names(START1_EN, "the names of Start 1")
        # Each child's extents lie on the screen, inside the board's.
        board = game.board().get_extents(Atspi.CoordType.SCREEN)
        for c in children(game.board()):
            e = c.get_extents(Atspi.CoordType.SCREEN)
            if e.width <= 0 or e.x < board.x or e.x + e.width > board.x + board.width:
                raise Failure("%r lies at %d,%d %dx%d" % (c.get_name(), e.x, e.y, e.width, e.height))

        # The first arrow shows the cursor on the top-left cell, then it moves.
        mark = len(events)
        game.key("Right")
        wait_event("focus on the top-left block", "object:state-changed:focused", START1_EN[0], 1, mark)
        for key, name in (("Down", "free cell, column 0, row 1"), ("Right", "1 by 1 block, column 1, row 1")):
            mark = len(events)
            game.key(key)
            wait_event("focus after " + key, "object:state-changed:focused", name, 1, mark)

        # Picked up, moved left by keys, put down.
        mark = len(events)
        game.key("Return")
        wait_event("the block picked up", "object:state-changed:selected", "1 by 1 block, column 1, row 1", 1, mark)
        mark = len(events)
        game.key("Left")
        wait_event("the name after a move by keys", "object:property-change:accessible-name",
                   "1 by 1 block, column 0, row 1", since=mark)
        mark = len(events)
        game.key("Return")
        wait_event("the block put down", "object:state-changed:selected", "1 by 1 block, column 0, row 1", 0, mark)
        moved = list(START1_EN)
        moved[1] = "1 by 1 block, column 0, row 1"
        moved[10:12] = ["free cell, column 1, row 1", "free cell, column 0, row 2"]
        game.expect_names(moved, "the names after the move by keys")

        # Dragged left by the mouse, to the free cell beside it.
        start = centre(game.child_named("1 by 1 block, column 1, row 2"))
        end = centre(game.child_named("free cell, column 0, row 2"))
        mark = len(events)
        xdotool("mousemove", str(start[0]), str(start[1]), "mousedown", "1")
        for step in (1, 2, 3, 4):
            xdotool("mousemove", str(start[0] + (end[0] - start[0]) * step // 4), str(start[1]))
        xdotool("mouseup", "1")
        wait_event("the name after a move by the mouse", "object:property-change:accessible-name",
                   "1 by 1 block, column 0, row 2", since=mark)
        moved[2] = "1 by 1 block, column 0, row 2"
        moved[10:12] = ["free cell, column 1, row 1", "free cell, column 1, row 2"]
        game.expect_names(moved, "the names after the move by the mouse")

        # L plays the rest of a shortest solution: dozens of moves, but the
        # reader hears of them once, when the playback has ended, with at
        # most one name change for each child.
        mark = len(events)
        game.key("l")
        wait_event("the key piece at the exit after L", "object:property-change:accessible-name",
                   "2 by 2 block, the key piece, columns 0 to 1, rows 1 to 2", since=mark)
        renamed = [e[4] for e in events[mark:] if e[0] == "object:property-change:accessible-name"]
        if len(renamed) > 12 or any(renamed.count(node) > 1 for node in renamed):
            raise Failure("the playback sent %d name changes for %d objects"
                          % (len(renamed), len(set(map(id, renamed)))))
    finally:
        game.close()
    print("screen reader: English names, focus, moves by keys and mouse, a playback told once")


def check_german():
    game = Game("de_DE.UTF-8")
    try:
        if game.board().get_name() != "Spielfeld":
            raise Failure("the board is named %r" % game.board().get_name())
        game.expect_names(START1_DE, "the German names of Start 1")
        mark = len(events)
        game.key("Right")
        wait_event("focus on the top-left block", "object:state-changed:focused", START1_DE[0], 1, mark)
    finally:
        game.close()
    print("screen reader: German names and focus")


def text_below(node, depth=0):
    texts = [node.get_name() or ""]
    if depth < 6:
        for c in children(node):
            texts += text_below(c, depth + 1)
    return texts


def check_win():
    game = Game("C.UTF-8", NEAR_WIN)
    try:
        key_piece = "2 by 2 block, the key piece, columns 1 to 2, rows 1 to 2"
        mark = len(events)
        game.key("Right", "Down", "Right")
        wait_event("focus on the key piece", "object:state-changed:focused", key_piece, 1, mark)
        mark = len(events)
        game.key("Return", "Left")
        wait_event("the key piece at the exit", "object:property-change:accessible-name",
                   "2 by 2 block, the key piece, columns 0 to 1, rows 1 to 2", since=mark)
        mark = len(events)
        xdotool("key", "Return")
        said = "Congratulations, you did it!!!"
        app = game.app_frame.get_parent()

        # The box comes up beside the main window, and the reader finds its
        # text once the focus goes into it.
        def box():
            for top in children(app):
                if top.get_name() != "Ruvo" or top.get_role_name() != "frame":
                    if said in text_below(top):
                        return top
            return None
        found = wait_until("the congratulation box", box)
        # No window manager gives the box the focus, as a desktop would.
        for window in subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.process.pid)],
                                     check=True, capture_output=True, text=True).stdout.split():
            if window != game.window:
                xdotool("windowfocus", "--sync", window)

        def focused_in_box():
            for e in events[mark:]:
                if e[0] == "object:state-changed:focused" and e[1] == 1 and e[4] is not None:
                    node = e[4]
                    for _ in range(6):
                        node = node.get_parent()
                        if node is None:
                            break
                        if node == found:
                            return True
            return False
        wait_until("the focus in the congratulation box", focused_in_box)

        # Back in the main window the reader lands on the block under the
        # cursor, not merely on the board.
        mark = len(events)
        xdotool("key", "Return")
        game.key()
        wait_event("the focus back on the key piece", "object:state-changed:focused",
                   "2 by 2 block, the key piece, columns 0 to 1, rows 1 to 2", 1, mark)
    finally:
        game.close()
    print("screen reader: the congratulation box is read after a win")


def main():
    switch_on_accessibility()
    for kind in ("object:state-changed:focused", "object:state-changed:selected",
                 "object:property-change:accessible-name", "window:activate"):
        listener.register(kind)
    try:
        check_english()
        check_german()
        check_win()
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
