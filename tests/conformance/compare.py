#!/usr/bin/env python3
"""Runs every conformance probe twice, natively (built on winapi/) and under
Wine (built with MinGW), and compares the two outputs line by line.

A probe writes lines "CASE = VALUE". Any difference fails, except where the
the table of accepted differences (docs/testing.md) names the probe and a pattern (shell
style, * and ?) matching the case, with its reason. A table entry that no
difference uses fails too, so table and suite cannot drift apart. For the
first unaccepted pixel difference of each probe both sides are run again to
dump that case's rows.

Wine gets a private prefix and home and a virtual X server of its own; nothing
is downloaded. Usage:

  compare.py --native DIR --wine DIR --differences docs/testing.md --work DIR NAME...
"""
import argparse
import fnmatch
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

TABLE_HEADER = re.compile(r"^\|\s*probe\s*\|\s*case\s*\|\s*reason\s*\|\s*$", re.IGNORECASE)
PIXELS = re.compile(r"^\d+x\d+ [0-9a-f]{16}$")


def say(text):
    print(f"conformance: {text}", flush=True)


def accepted_differences(document):
    """The rows (probe, pattern, reason) of the table whose header is
    | probe | case | reason |; each cell may be in backticks."""
    entries = []
    lines = open(document, encoding="utf-8").read().splitlines()
    for index, line in enumerate(lines):
        if not TABLE_HEADER.match(line):
            continue
        for row in lines[index + 2:]:
            if not row.startswith("|"):
                break
            cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
            if len(cells) != 3 or not all(cells):
                raise SystemExit(f"conformance: a row of the table of differences without probe, case and reason: {row}")
            probe, pattern, reason = (cell.strip("`") for cell in cells)
            entries.append({"probe": probe, "pattern": pattern, "reason": reason, "used": 0})
        return entries
    raise SystemExit(f"conformance: {document} has no table | probe | case | reason |")


def parse(text):
    """(case, value) per line; a line without ' = ' is a case of its own."""
    result = []
    for line in text.splitlines():
        case, _, value = line.partition(" = ")
        result.append((case, value))
    return result


class Runner:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.xvfb = None
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        home = os.path.join(self.work, "home")
        os.makedirs(home)
        base = dict(os.environ)
        base.update(LC_ALL="C", LANG="C")
        base.pop("LANGUAGE", None)
        base.pop("RUVO_PROBE_ROWS", None)
        self.native_env = dict(base, QT_QPA_PLATFORM="offscreen")
        self.native_env.pop("DISPLAY", None)
        self.wine_env = dict(base, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                             XDG_DATA_HOME=os.path.join(home, ".local/share"),
                             XDG_CACHE_HOME=os.path.join(home, ".cache"),
                             WINEPREFIX=os.path.join(self.work, "prefix"), WINEARCH="win64", WINEDEBUG="-all",
                             WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

    def start_wine(self):
        """Xvfb on a display number of its own, drawn at random (a number just
        given up by another test's server that is still shutting down could
        be taken from under it), then the prefix's first boot (started, not
        awaited: the native runs go on meanwhile)."""
        log = open(os.path.join(self.work, "xvfb.log"), "w")
        display = b""
        for _ in range(20):
            number = random.randrange(1000, 31000)
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            read, write = os.pipe()
            # -noreset: the server would reset whenever its last client
            # leaves, dropping a client it was letting in meanwhile.
            self.xvfb = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write), "-noreset", "-screen", "0",
                                          "800x600x24", "-nolisten", "tcp"], pass_fds=(write,), stdout=log,
                                         stderr=log)
            os.close(write)
            display = b""
            deadline = time.monotonic() + 30
            while not display.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                display += chunk
            os.close(read)
            if display.strip() or self.xvfb.poll() is None:
                break  # started, or silent (reported below)
        if not display.strip():
            raise SystemExit("conformance: Xvfb did not report its display")
        self.wine_env["DISPLAY"] = ":" + display.decode().strip()
        say(f"Xvfb on {self.wine_env['DISPLAY']}, preparing the Wine prefix")
        self.boot = subprocess.Popen(["wineboot", "-u"], env=self.wine_env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def wait_for_wine(self):
        try:
            self.boot.wait(timeout=300)
        except subprocess.TimeoutExpired:
            self.boot.kill()
            raise SystemExit("conformance: wineboot took longer than 300 s")
        subprocess.run(["wineserver", "-w"], env=self.wine_env, timeout=120)

    def stop(self):
        if "WINEPREFIX" in self.wine_env and os.path.isdir(self.wine_env["WINEPREFIX"]):
            subprocess.run(["wineserver", "-k"], env=self.wine_env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=30)

    def run(self, side, name, rows=None):
        """The probe's output on one side ('native' or 'wine'); None when it failed."""
        out = os.path.join(self.work, side, name + (".rows" if rows else ".txt"))
        os.makedirs(os.path.dirname(out), exist_ok=True)
        if side == "native":
            env = dict(self.native_env, RUVO_PROBE_OUT=out,
                       XDG_CONFIG_HOME=os.path.join(self.work, "native-config", name))
            command = [os.path.join(self.args.native, name)]
        else:
            env = dict(self.wine_env, RUVO_PROBE_OUT="Z:" + out.replace("/", "\\"))
            command = ["wine", os.path.join(self.args.wine, name + ".exe")]
        if rows:
            env["RUVO_PROBE_ROWS"] = rows
        started = time.monotonic()
        try:
            result = subprocess.run(command, env=env, cwd=self.work, timeout=300,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except subprocess.TimeoutExpired:
            say(f"{name} ({side}) did not end within 300 s")
            return None
        if not rows:
            say(f"{name} ({side}) ran in {time.monotonic() - started:.1f} s")
        if result.returncode != 0 or not os.path.exists(out):
            say(f"{name} ({side}) failed with code {result.returncode}: "
                f"{result.stdout.decode(errors='replace')[-2000:]}")
            return None
        return open(out, encoding="utf-8", errors="surrogateescape").read()


def show_rows(runner, name, case):
    """Both sides' rows of one pixel case around the pixels that differ."""
    def rows(side):
        text = runner.run(side, name, case) or ""
        return [line.split("|")[1] for line in text.splitlines() if line.startswith(case + " row ")]
    native, wine = rows("native"), rows("wine")
    if not native or len(native) != len(wine):
        say(f"{name}: no rows of '{case}' to compare")
        return
    differing = [(y, x) for y, (a, b) in enumerate(zip(native, wine)) for x in range(len(a)) if a[x] != b[x]]
    top, bottom = max(min(y for y, _ in differing) - 2, 0), min(max(y for y, _ in differing) + 2, len(native) - 1)
    left = max(min(x for _, x in differing) - 6, 0)
    right = min(max(x for _, x in differing) + 6, len(native[0]) - 1)
    say(f"{name}: '{case}', {len(differing)} pixels differ; rows {top} to {bottom}, columns {left} to {right} "
        "(native | Wine; '#' black, ' ' white, '.' untouched, '?' other)")
    for y in range(top, min(bottom, top + 60) + 1):
        a, b = native[y][left:right + 1], wine[y][left:right + 1]
        print(f"  {'*' if a != b else ' '}{y:4d} |{a}| |{b}|")


def compare(runner, name, native, wine, entries):
    """The number of unaccepted differences of one probe."""
    failures = 0
    accepted = 0
    shown_rows = False
    native_lines, wine_lines = parse(native), parse(wine)
    for index in range(max(len(native_lines), len(wine_lines))):
        if index >= len(native_lines) or index >= len(wine_lines):
            missing = "native" if index >= len(native_lines) else "Wine"
            extra = (wine_lines if missing == "native" else native_lines)[index]
            say(f"{name}: line {index + 1} only {'under Wine' if missing == 'native' else 'natively'}: "
                f"{extra[0]} = {extra[1]}")
            failures += 1
            continue
        (case, value), (wine_case, wine_value) = native_lines[index], wine_lines[index]
        if case != wine_case:
            say(f"{name}: line {index + 1} is '{case}' natively but '{wine_case}' under Wine")
            failures += 1
            continue
        if value == wine_value:
            continue
        entry = next((e for e in entries if e["probe"] == name and fnmatch.fnmatchcase(case, e["pattern"])), None)
        if entry:
            entry["used"] += 1
            accepted += 1
            continue
        say(f"{name}: {case}: native {value!r}, Wine {wine_value!r}")
        failures += 1
        if not shown_rows and PIXELS.match(value) and PIXELS.match(wine_value):
            shown_rows = True
            show_rows(runner, name, case)
    say(f"{name}: {len(native_lines)} lines, {accepted} accepted differences, {failures} unaccepted")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--differences", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("probes", nargs="+")
    args = parser.parse_args()
    args.native, args.wine = os.path.abspath(args.native), os.path.abspath(args.wine)

    entries = accepted_differences(args.differences)
    for entry in entries:
        if entry["probe"] not in args.probes:
            raise SystemExit(f"conformance: the table of differences names probe {entry['probe']}, which does not exist")
    for name in args.probes:
        if not os.access(os.path.join(args.native, name), os.X_OK):
            raise SystemExit(f"conformance: no native probe {name} in {args.native} (build the linux preset first)")
    missing = [tool for tool in ("wine", "wineboot", "wineserver", "Xvfb") if not shutil.which(tool)]
    if missing:
        setup = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "setup")
        say(f"{', '.join(missing)} missing: installing the project's packages")
        subprocess.run([setup], check=True)

    runner = Runner(args)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failures = 0
    try:
        runner.start_wine()
        natives = {name: runner.run("native", name) for name in args.probes}
        runner.wait_for_wine()
        for name in args.probes:
            wine = runner.run("wine", name)
            if natives[name] is None or wine is None:
                failures += 1
                continue
            failures += compare(runner, name, natives[name], wine, entries)
    finally:
        runner.stop()
    for entry in entries:
        if not entry["used"]:
            say(f"the entry {entry['probe']} '{entry['pattern']}' of the table of differences matches no difference: remove it")
            failures += 1
    if failures:
        say(f"FAILED: {failures} unaccepted differences or failures")
        return 1
    say("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
