#!/usr/bin/env python3
"""Drives the real program as a user does: `kiv` under its own Xvfb display
with openbox as the window manager, fed only real X input (xdotool), checked
through the files it saves, the console's text and screenshots.

Each scenario runs in a fresh display and fresh HOME, XDG and TMPDIR folders.
No step waits a fixed time for the program: each polls for what it expects
(a window, the keyboard focus, boxes drawn, a file's contents, a console
line, the screen at rest) up to a bounded timeout, so a slow machine only makes a run slower;
the X server keeps the order of the events sent between two such checks. A failure names what was awaited and keeps the
scenario's folder: the program's output, the console and a screenshot.

    kiv_user.py --program build/test/bin/kiv --quit app/quit.kivpat SCENARIO
    kiv_user.py --list
"""

import argparse
import glob
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from itertools import accumulate

TIMEOUT = 30.0  # seconds any one awaited thing may take
QUIT_TIMEOUT = 60.0  # seconds the program may take to end once asked to
X_TOOL_TIMEOUT = 120  # seconds one X tool (xdotool, xprop, import) may take
MENU_HAND_PAUSE = 0.4  # seconds at least between a menu showing and a click on its item
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")

# The lines that open what the sanitizers write when they find a fault: an
# AddressSanitizer or LeakSanitizer report (a signal caught on any thread
# included) and UBSan's "runtime error:" line.
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: (Address|Leak|UndefinedBehavior)Sanitizer"
                              r"|^AddressSanitizer:DEADLYSIGNAL|: runtime error: ", re.M)


SCREEN = (1280, 1024)  # the display's width and height


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it answers something true; fails naming `what`."""
    end = time.monotonic() + timeout
    while True:
        got = probe()
        if got:
            return got
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)  # the poll's pace: the program keeps the machine between looks


def alike(a, b):
    """Whether two grabs of one area show the same: what differs, if
    anything, fits in a strip a text caret's width and a few lines high."""
    rows = [row for row in range(len(a)) if a[row] != b[row]]
    if not rows:
        return True
    if rows[-1] - rows[0] > 40:
        return False
    left, right = len(a[0]), 0
    for row in rows:
        changed = [i for i in range(len(a[row])) if a[row][i] != b[row][i]]
        left, right = min(left, changed[0] // 3), max(right, changed[-1] // 3)
    return right - left < 6


def sanitizer_report(output):
    """Where in a run's error output the first sanitizer report starts (the
    beginning of its line), or None when there is none."""
    found = SANITIZER_REPORT.search(output)
    return None if found is None else output.rfind("\n", 0, found.start()) + 1


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def stuck_where(pid):
    """What a process that does not end is doing, from /proc: each thread's
    name, kernel wait channel and system call, then the same for each of its
    children, so a hang's report says what it waits for."""
    lines = []

    def describe(pid, indent):
        base = "/proc/%d" % pid
        state = (read(base + "/stat").rsplit(")", 1)[-1].split() or ["gone"])[0]
        lines.append("%sprocess %d (%s) %s" % (indent, pid, state, read(base + "/cmdline")
                                                .replace("\0", " ").strip()))
        try:
            tasks = sorted(os.listdir(base + "/task"), key=int)
        except OSError:
            return []
        children = []
        for tid in tasks:
            task = "%s/task/%s" % (base, tid)
            lines.append("%s  thread %s %s: wchan %s, syscall %s" % (
                indent, tid, read(task + "/comm").strip(), read(task + "/wchan").strip(),
                read(task + "/syscall").split(" ")[0].strip()))
            children += [int(c) for c in read(task + "/children").split()]
        return children

    for child in describe(pid, ""):
        describe(child, "  ")
    if shutil.which("gdb"):
        try:
            lines.append(subprocess.run(
                ["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 40"],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                text=True, timeout=120).stdout)
        except subprocess.TimeoutExpired:
            lines.append("(gdb did not end)")
    return "\n".join(lines)


def patcher_json(path):
    """The saved document, or None while it is missing or half written."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)["patcher"]
    except (OSError, ValueError, KeyError):
        return None


def boxes_of(patcher):
    return [b["box"] for b in patcher.get("boxes", [])]


def box_with(patcher, text):
    for b in boxes_of(patcher):
        if b.get("text") == text:
            return b
    raise Failure("no box \"%s\" in the saved document" % text)


def cords_of(patcher):
    """The cords as (source text, outlet, destination text, inlet)."""
    texts = {b["id"]: b.get("text", "") for b in boxes_of(patcher)}
    out = set()
    for line in patcher.get("lines", []):
        p = line["patchline"]
        out.add((texts.get(p["source"][0]), p["source"][1],
                 texts.get(p["destination"][0]), p["destination"][1]))
    return out


def document(boxes, cords, locked):
    """A document of object and message boxes: (id, class, text, x, y, ins,
    outs), saved locked or unlocked."""
    return {"patcher": {
        "fileversion": 1, "rect": [80.0, 80.0, 640.0, 480.0], "locked": locked,
        "boxes": [{"box": {"kivclass": c, "text": t, "patching_rect": [x, y, 60.0, 22.0],
                           "id": i, "numinlets": ins, "numoutlets": outs}}
                  for (i, c, t, x, y, ins, outs) in boxes],
        "lines": [{"patchline": {"source": [s, o], "destination": [d, n]}}
                  for (s, o, d, n) in cords]}}


def read_ppm(path):
    """A screenshot saved as binary PPM: (width, height, rgb bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if int(fields[3]) != 255:
        raise Failure("the screenshot is not of 8-bit channels")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class Screen:
    """A picture of the whole display as rows of dark (1) and light (0)
    pixels, with each row's and column's running count of dark ones, so
    that the outline of a box can be looked for at every place at once."""

    def __init__(self, ppm_path):
        self.width, self.height, pixels = read_ppm(ppm_path)
        w, h = self.width, self.height
        # Dark: darker than a box's fill (a grey of about 220), as its
        # outline (about 145) is.
        self.pixels = pixels
        red, green, blue = pixels[0::3], pixels[1::3], pixels[2::3]
        dark = bytes(1 if r + g + b < 560 else 0 for r, g, b in zip(red, green, blue))
        self.rows = [[0] + list(accumulate(dark[y * w:(y + 1) * w])) for y in range(h)]
        self.cols = [[0] + list(accumulate(dark[x::w])) for x in range(w)]

    def dark(self, x, y):
        return self.cols[x][y + 1] - self.cols[x][y] == 1

    def count(self, test, x, y, w, h):
        """How many pixels of the rectangle pass the test (red, green, blue)."""
        p, n = self.pixels, 0
        for row in range(max(y, 0), min(y + h, self.height)):
            for col in range(max(x, 0), min(x + w, self.width)):
                i = 3 * (row * self.width + col)
                n += 1 if test(p[i], p[i + 1], p[i + 2]) else 0
        return n

    def dark_share(self, x, y, w, h):
        """The share of the rectangle's top and sides that is dark."""
        if x < 0 or y < 0 or x + w >= self.width or y + h >= self.height:
            return 1.0
        top = self.rows[y][x + w] - self.rows[y][x]
        left = self.cols[x][y + h] - self.cols[x][y]
        right = self.cols[x + w - 1][y + h] - self.cols[x + w - 1][y]
        return (top + left + right) / float(w + 2 * h)

    def outline(self, x, y, w, h):
        """How much a box's outline seems to start there: dark on its top
        and sides, light just outside them. The bottom is left out, since
        the program sets a box's height by its font."""
        h = min(h, 20) - 4
        return self.dark_share(x, y, w, h) - self.dark_share(x - 3, y - 3, w + 6, h + 3)


class Session:
    """One scenario's display, window manager, folders and program."""

    def __init__(self, program, name, keep):
        self.program = program
        self.name = name
        self.keep = keep
        self.folder = tempfile.mkdtemp(prefix="kiv-user-%s-" % name)
        self.home = os.path.join(self.folder, "home")
        for sub in ("config", "data", "cache", "tmp"):
            os.makedirs(os.path.join(self.home, sub))
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "TMPDIR": os.path.join(self.home, "tmp"),
            # As in the test program: the software renderer's worker threads
            # and its shader cache stay out of the sanitizers' way.
            "LP_NUM_THREADS": "0",
            "MESA_SHADER_CACHE_DISABLE": "true",
            # The leak check runs at exit: what the program leaks fails the
            # scenario. The system libraries that keep blocks for the
            # process's life are named in lsan.supp. GTK's accessibility
            # bridge (the web page box's toolkit loads it) is left out: its
            # blocks are made through a library without frame pointers, so
            # no suppression can name them, and the display has no
            # accessibility bus anyway.
            "ASAN_OPTIONS": "detect_leaks=1:intercept_tls_get_addr=0",
            "LSAN_OPTIONS": "suppressions=" + LEAK_SUPPRESSIONS,
            "NO_AT_BRIDGE": "1",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("DISPLAY", None)
        self.processes = []
        self.runs = []  # each start of the program: (process, its error output's path)
        self.kiv = None
        self.focus = None
        self.console_seen = False
        self.first_seen = {}  # window id: when `windows` first listed it
        self.shots = 0

    # ---- the display and the window manager ----

    def start_display(self):
        reader, writer = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.folder, "xvfb.txt"), "w"))
        os.close(writer)
        self.processes.append(xvfb)
        number = b""
        with os.fdopen(reader, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise Failure("Xvfb gave no display number: " +
                                  read(os.path.join(self.folder, "xvfb.txt")))
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(self.folder, "openbox.txt"), "w"))
        self.processes.append(wm)
        wait_for("the window manager", lambda: self.x(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK").find("window id") >= 0)

    def x(self, *command, check=False):
        """Runs an X tool on this display; its standard output. A tool that
        waits for the display (xdotool's --sync, a grab) and never hears back
        fails the scenario with its command rather than hanging it."""
        try:
            run = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, timeout=X_TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %d s" % (" ".join(command), X_TOOL_TIMEOUT))
        if check and run.returncode != 0:
            raise Failure("%s failed" % " ".join(command))
        return run.stdout

    # ---- the program ----

    def start(self, *documents):
        """Starts kiv with the documents named, the console mirrored to its
        standard error, which the scenario reads; with none, as a user
        starts it, with no mirror (a first document would be the mirror's
        message)."""
        arguments = list(documents)
        if arguments:
            mirror = os.path.join(self.folder, "mirror.txt")
            with open(mirror, "w") as f:
                f.write("kiv setmirrortoconsole 1;\n")
            arguments.insert(0, mirror)
        run = "" if not self.runs else "-%d" % (len(self.runs) + 1)
        self.out = os.path.join(self.folder, "kiv-out%s.txt" % run)
        self.err = os.path.join(self.folder, "kiv-console%s.txt" % run)
        self.kiv = subprocess.Popen([self.program] + arguments, env=self.env,
                                    cwd=self.folder, stdin=subprocess.DEVNULL,
                                    stdout=open(self.out, "w"), stderr=open(self.err, "w"))
        self.processes.append(self.kiv)
        self.runs.append((self.kiv, self.err))
        self.console_seen = False

    def console(self):
        return read(self.err)

    def wait_console(self, line):
        wait_for("the console line \"%s\"" % line,
                 lambda: ("\n" + line + "\n") in ("\n" + self.console()))

    def running(self):
        return self.kiv is not None and self.kiv.poll() is None

    def windows(self):
        """The program's visible windows: {id: title}. The moment each was
        first seen is kept (see `item_click`)."""
        ids = self.x("xdotool", "search", "--onlyvisible", "--class", "^Kiv$").split()
        now = time.monotonic()
        for w in ids:
            self.first_seen.setdefault(w, now)
        return {w: self.x("xdotool", "getwindowname", w).strip() for w in ids}

    def item_click(self, popup, x, y):
        """Clicks an item of the open popup menu no sooner than a hand can:
        the toolkit takes a button released within a quarter of a second of
        a menu's opening for the end of the press that opened it, and keeps
        the menu up. The pause counts from when the menu was first seen,
        which is after it opened, so a busy machine only lengthens it."""
        seen = self.first_seen.get(popup)
        if seen is not None:
            time.sleep(max(0.0, seen + MENU_HAND_PAUSE - time.monotonic()))  # a hand's pace
        self.click(x, y)

    def window(self, title, timeout=TIMEOUT):
        """Waits for the window whose title is `title` (an edited mark after
        it allowed); its id."""
        def find():
            for w, t in self.windows().items():
                if t == title or t.rstrip("* ").rstrip() == title:
                    return w
            return None
        if not self.running():
            raise Failure("the program ended before its window \"%s\" showed" % title)
        return wait_for("the window \"%s\"" % title, find, timeout)

    def new_window(self, before, title=None):
        """Waits for a window of the program that was not up before, other
        than its console (which may show late), with the title when one is
        given."""
        def find():
            for w, t in self.windows().items():
                if w not in before and t != "Kiv Console" and title in (None, t):
                    return w
            return None
        what = "a new window" + (" titled \"%s\"" % title if title is not None else "")
        return wait_for(what + " of the program", find)

    def menu(self, before):
        """Waits for a popup menu (a window named "menu") that was not up
        before; its id."""
        return self.new_window(before, "menu")

    def gone(self, window):
        wait_for("window %s to close" % window, lambda: window not in self.windows())

    def activate(self, window):
        """Brings the window to the front with the keyboard focus; the keys
        typed from now on go to it. The console opens at start-up, before
        the documents, but on a busy machine its window may map after
        theirs and take the focus back: it is awaited first."""
        if not self.console_seen:
            self.window("Kiv Console")
            self.console_seen = True
        self.focus = window
        # A window the program has just shown may not be viewable yet when
        # asked (the window manager is still mapping it): asked again then.
        for attempt in range(10):
            if attempt:
                time.sleep(0.3)  # the pace of a bounded retry, not a wait for an event
            # --sync waits for the activation without end; one that does not
            # come within a while is asked for again.
            try:
                if subprocess.run(["xdotool", "windowactivate", "--sync", window],
                                  env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
                    break
            except subprocess.TimeoutExpired:
                pass
        else:
            raise Failure("xdotool windowactivate --sync %s failed" % window)
        self.focused()

    def focused(self):
        """Waits until the window that should have the keyboard has it (a
        window the program opens by itself, its console, may take it first)."""
        def has():
            if self.x("xdotool", "getwindowfocus").strip() == self.focus:
                return True
            self.x("xdotool", "windowactivate", self.focus)
            return False
        if self.focus:
            wait_for("window %s to take the focus" % self.focus, has)

    def key(self, *keys):
        for key in keys:
            self.focused()
            self.x("xdotool", "key", key, check=True)

    def type(self, text, delay=100):
        """Types the text, a key every `delay` milliseconds: by default about
        ten keys a second, a brisk typist."""
        self.focused()
        self.x("xdotool", "type", "--delay", str(delay), "--", text, check=True)

    def click(self, x, y, count=1):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat",
               str(count), "--delay", "80", "1", check=True)

    def drag(self, x0, y0, x1, y1):
        """Presses at one place, moves in steps as a hand does, releases."""
        self.x("xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1", check=True)
        steps = 8
        for i in range(1, steps + 1):
            self.x("xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * i // steps),
                   str(y0 + (y1 - y0) * i // steps), check=True)
        self.x("xdotool", "mouseup", "1", check=True)

    def geometry(self, window):
        """The window's top left on the screen."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, window, x, y):
        """Moves the window's frame to x, y on the screen and waits until it
        is there and at rest, asking again meanwhile: a window the window
        manager is still placing may pass over the first request (and
        `xdotool windowmove --sync` would then wait for ever)."""
        def there():
            self.x("xdotool", "windowmove", window, str(x), str(y), check=True)
            # The client area lies inside the frame: below its title, within
            # its border.
            gx, gy = self.geometry(window)
            return 0 <= gx - x <= 10 and 0 <= gy - y <= 60
        wait_for("window %s moved to %d, %d" % (window, x, y), there)
        self.settled(window)

    def settled(self, window):
        """Waits until the window has stopped moving (a panel slides out
        as it opens): a click aimed at where it was read to be must find it
        there."""
        def place():
            out = self.x("xdotool", "getwindowgeometry", "--shell", window)
            return dict(line.split("=", 1) for line in out.split() if "=" in line)
        last = [place()]

        def still():
            time.sleep(0.3)  # the span over which "not moving" is judged
            now = place()
            same = now == last[0]
            last[0] = now
            return same
        wait_for("window %s to stop moving" % window, still)

    def screenshot(self, label):
        self.shots += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.shots, label))
        self.x("import", "-window", "root", path)
        return path

    def screen(self):
        path = os.path.join(self.folder, "screen.ppm")
        self.x("import", "-window", "root", "-depth", "8", path, check=True)
        return Screen(path)

    def grab(self, area=None):
        """What the area (x, y, width, height; the whole screen when None)
        shows: a row of rgb bytes per line of pixels."""
        x, y, w, h = area or (0, 0) + SCREEN
        x, y = max(x, 0), max(y, 0)
        w, h = max(min(w, SCREEN[0] - x), 1), max(min(h, SCREEN[1] - y), 1)
        path = os.path.join(self.folder, "grab.ppm")
        self.x("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8",
               path, check=True)
        with open(path, "rb") as f:
            pixels = f.read()[-w * h * 3:]
        return [pixels[row * 3 * w:(row + 1) * 3 * w] for row in range(h)]

    def still(self, area=None, quiet=0.3):
        """Waits until what the area shows has stopped changing (a window or
        a menu drawn in full, a slide or a fade ended): alike in every grab
        for `quiet` seconds. A text caret's blink is no change."""
        last = [self.grab(area), time.monotonic()]

        def unchanged():
            now = self.grab(area)
            if not alike(now, last[0]):
                last[0], last[1] = now, time.monotonic()
                return False
            return time.monotonic() - last[1] >= quiet
        wait_for("the screen to stop changing" if area is None else
                 "the area %s of the screen to stop changing" % (area,), unchanged)

    def redrawn(self, area, before, what):
        """Waits until the area shows something other than `before` (a grab
        of it taken before the input that changes it), then for it to be
        still."""
        wait_for(what, lambda: not alike(self.grab(area), before))
        self.still(area)

    def area(self, window):
        """The window's rectangle on the screen, (x, y, width, height)."""
        return self.geometry(window) + window_size(self, window)

    def locate(self, window, rects):
        """The boxes with the document's rectangles as they are drawn on the
        screen, (x, y, width, height) each: the canvas's origin is where the
        rectangles match outlines on the screen, looked for until the boxes
        are drawn; a box's height is its drawn left edge's."""
        # Several boxes are told from the window's own edges more surely
        # than one.
        assert len(rects) > 1
        wx, wy = self.geometry(window)
        rects = [tuple(int(round(v)) for v in r) for r in rects]
        found = [0.0, None]

        def match():
            screen = self.screen()
            best, where = 0.0, None
            for oy in range(wy - 40, wy + 240):
                for ox in range(wx - 10, wx + 90):
                    score = sum(screen.outline(ox + x, oy + y, w, h)
                                for (x, y, w, h) in rects) / len(rects)
                    if score > best:
                        best, where = score, (ox, oy)
            found[0], found[1] = max(found[0], best), screen
            return where if best >= 0.8 else None
        try:
            ox, oy = wait_for("the boxes drawn", match)
        except Failure:
            raise Failure("the boxes are not on the screen where the document has them "
                          "(best match %.2f)" % found[0])
        screen = found[1]
        drawn = []
        for (x, y, w, h) in rects:
            bottom = oy + y
            while bottom < oy + y + 3 * h and screen.dark(ox + x, bottom):
                bottom += 1
            drawn.append((ox + x, oy + y, w, bottom - (oy + y)))
        return drawn

    # ---- the end ----

    def end_programs(self):
        """Ends each start of the program still running as a desktop does,
        with SIGTERM (it quits as from its menu, on the display it ran on),
        and waits for it to end, so that its error output is read to its end:
        a memory error while it quits is a fault like any other. What went
        wrong: a run that did not end, ended with a failure status, or whose
        error output holds a sanitizer report (with the report)."""
        problems = []
        for process, err in self.runs:
            hung = False
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(QUIT_TIMEOUT)
                except subprocess.TimeoutExpired:
                    where = stuck_where(process.pid)
                    process.kill()
                    process.wait()
                    hung = True
                    problems.append("the program did not end within %d s of SIGTERM; "
                                    "where it was:\n%s" % (QUIT_TIMEOUT, where))
            output = read(err)
            at = sanitizer_report(output)
            if at is not None:
                problems.append("the program's error output (%s) holds a sanitizer report:\n%s"
                                % (os.path.basename(err), output[at:]))
            elif process.returncode != 0 and not hung:
                problems.append("the program ended with status %d" % process.returncode)
        return problems

    def console_before_report(self):
        """The console of the last start, up to a sanitizer report in it
        (which a failure shows on its own)."""
        output = self.console() if self.kiv else ""
        at = sanitizer_report(output)
        return output if at is None else output[:at]

    def close(self, failed):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if failed or self.keep:
            print("kept: " + self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def outlet(box):
    """A point on a drawn box's first outlet."""
    x, y, w, h = box
    return x + 4, y + h - 2


def inlet(box):
    x, y, w, h = box
    return x + 4, y + 2


def middle(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def reopen_headless(s, path, quit_patcher):
    """Runs the saved document headless; its console."""
    try:
        run = subprocess.run([s.program, "--headless", path, quit_patcher], env=s.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("the document reopened headless did not end")
    at = sanitizer_report(run.stdout)
    if at is not None:
        raise Failure("the document reopened headless ends with a sanitizer report:\n" +
                      run.stdout[at:])
    return run.stdout


def wait_saved(path, probe, what):
    """Waits until the document at path is saved and answers probe(); the
    saved document."""
    def saved():
        patcher = patcher_json(path)
        return patcher if patcher is not None and probe(patcher) else None
    return wait_for(what, saved)


# ---- scenarios ----

def choose_path(s, keys, path, title=None):
    """Opens a file chooser with `keys` and types `path` into it; the
    windows there were before and the chooser. With a title only the
    chooser of that title is taken: another window that shows late (a
    popup of the window the keys went to) must not get the path."""
    before = s.windows()
    s.key(keys)
    chooser = s.new_window(before, title)
    s.activate(chooser)
    s.key("ctrl+a")
    s.type(path)
    s.key("Return")
    return before, chooser


def save_as(s, name):
    """Saves the active window through File > Save As, typing the path of
    `name` in the session's folder into the chooser; the path."""
    path = os.path.join(s.folder, name)
    _, chooser = choose_path(s, "ctrl+shift+s", path, "Save As")
    s.gone(chooser)
    return path


def build_save_reopen(s, quit_patcher):
    """A patch built by typing boxes and dragging cords, saved through the
    Save As chooser, prints its sum when opened again headless."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    texts = ["loadbang", "t 3", "+ 5", "print"]
    for i, text in enumerate(texts):
        # A double-click on the empty canvas makes an object box there, open
        # for typing; a click elsewhere on the canvas ends the edit.
        s.click(wx + 60, wy + 110 + 70 * i, count=2)
        s.type(text)
        s.click(wx + 420, wy + 400)
    path = os.path.join(s.folder, "built.kivpat")
    before = s.windows()
    s.key("ctrl+shift+s")
    chooser = s.new_window(before)
    s.activate(chooser)
    title = s.windows().get(chooser, "")
    if title != "Save As":
        raise Failure("the save chooser's title is \"%s\", not \"Save As\"" % title)
    s.screenshot("save-as")
    s.key("ctrl+a")
    s.type(path)
    s.key("Return")
    s.gone(chooser)
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 4,
                         "the saved document with four boxes")
    found = sorted(b.get("text", "") for b in boxes_of(patcher))
    if found != sorted(texts):
        raise Failure("the saved boxes are %s, not %s" % (found, texts))
    window = s.window("built.kivpat")
    rects = [box_with(patcher, t)["patching_rect"] for t in texts]
    drawn = s.locate(window, rects)
    for a, b in zip(drawn, drawn[1:]):
        s.drag(*outlet(a), *inlet(b))
    s.screenshot("cords")
    s.key("ctrl+s")
    want = {("loadbang", 0, "t 3", 0), ("t 3", 0, "+ 5", 0), ("+ 5", 0, "print", 0)}
    wait_saved(path, lambda p: cords_of(p) == want, "the saved document with its three cords")
    out = reopen_headless(s, path, quit_patcher)
    if "print: 8\n" not in out:
        raise Failure("the document reopened headless did not print 8:\n" + out)


def message_box_prints(s, quit_patcher):
    """A click on the message box "3" of a locked window sends it through
    "+ 5" to "print", which prints 8 on the console (mirrored as the line's
    text alone)."""
    path = os.path.join(s.folder, "message.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "message", "3", 40, 40, 2, 1),
                            ("obj-2", "newobj", "+ 5", 40, 100, 2, 1),
                            ("obj-3", "newobj", "print", 40, 160, 1, 0)],
                           [("obj-1", 0, "obj-2", 0), ("obj-2", 0, "obj-3", 0)], 1), f)
    s.start(path)
    window = s.window("message.kivpat")
    s.activate(window)
    patcher = patcher_json(path)
    message = s.locate(window, [box_with(patcher, t)["patching_rect"] for t in ("3", "+ 5", "print")])[0]
    if "\n8\n" in s.console():
        raise Failure("8 was printed before the click")
    s.click(*middle(message))
    s.wait_console("8")


def edit_text_on_click(s, quit_patcher):
    """With "Edit Box Text on Click" set (here by a message box of the
    document, as a patch sets it), one click on a box that is not selected
    opens its text for typing."""
    path = os.path.join(s.folder, "onclick.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "message", "; kiv selecttextonclick_patching 1", 40, 40,
                             2, 1),
                            ("obj-2", "newobj", "print", 40, 160, 1, 0)], [], 1), f)
    s.start(path)
    window = s.window("onclick.kivpat")
    s.activate(window)
    patcher = patcher_json(path)
    message, printer = s.locate(window, [box_with(patcher, t)["patching_rect"] for t in
                                         ("; kiv selecttextonclick_patching 1", "print")])
    s.click(*middle(message))
    s.key("ctrl+e")
    s.still()
    x, y = middle(printer)
    area = (printer[0] - 4, printer[1] - 4, printer[2] + 60, printer[3] + 8)
    before = s.grab(area)
    s.click(x, y)
    s.redrawn(area, before, "the box's text open for typing after one click")
    s.key("ctrl+a")
    s.type("print clicked")
    s.click(x + 200, y + 150)
    s.key("ctrl+s")
    wait_saved(path, lambda p: any(b.get("text") == "print clicked" for b in boxes_of(p)),
               "the text typed after one click in the saved document")


def unlocked_fixture(s):
    """Opens a small document saved unlocked; its window and path."""
    path = os.path.join(s.folder, "edit.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "newobj", "loadbang", 40, 40, 1, 1),
                            ("obj-2", "newobj", "print", 40, 120, 1, 0)],
                           [("obj-1", 0, "obj-2", 0)], 0), f)
    s.start(path)
    window = s.window("edit.kivpat")
    s.activate(window)
    return window, path


def move_undo_redo(s, quit_patcher):
    """A dragged box is saved where it was dropped; Undo puts it back and
    Redo moves it again."""
    window, path = unlocked_fixture(s)
    x, y = middle(s.locate(window, [box_with(patcher_json(path), t)["patching_rect"]
                                    for t in ("print", "loadbang")])[0])
    s.drag(x, y, x + 150, y + 60)

    def saved(probe, what):
        s.key("ctrl+s")
        p = wait_saved(path, lambda p: probe(box_with(p, "print")["patching_rect"][:2]), what)
        return box_with(p, "print")["patching_rect"][:2]

    # Where a snapping grid puts the box is the program's choice; it must
    # have gone to the right and down.
    moved = saved(lambda at: at[0] > 140 and at[1] > 150, "the moved box saved to the right")
    s.key("ctrl+z")
    saved(lambda at: at == [40, 120], "the box saved back at 40 120 after Undo")
    s.key("ctrl+shift+z")
    saved(lambda at: at == moved, "the box saved at %s again after Redo" % moved)


def delete_all_undo(s, quit_patcher):
    """Select All and Delete leave an empty document; Undo brings the
    boxes and their cord back."""
    window, path = unlocked_fixture(s)
    s.key("ctrl+a", "Delete", "ctrl+s")
    wait_saved(path, lambda p: not boxes_of(p) and not p.get("lines"),
               "the document saved with no box after Select All and Delete")
    s.key("ctrl+z", "ctrl+s")
    wait_saved(path, lambda p: len(boxes_of(p)) == 2 and cords_of(p) ==
               {("loadbang", 0, "print", 0)}, "the boxes and their cord saved after Undo")


def edit_and_ask(s, keys):
    """Moves a box, then presses keys that should ask about the unsaved
    change; the question's window."""
    window, path = unlocked_fixture(s)
    x, y = middle(s.locate(window, [box_with(patcher_json(path), t)["patching_rect"]
                                    for t in ("print", "loadbang")])[0])
    s.drag(x, y, x + 100, y + 40)
    original = read(path)
    before = s.windows()
    s.key(keys)
    # A question is an alert, a window with no title.
    question = s.new_window(before, "")
    s.activate(question)
    s.screenshot("question")
    return window, path, question, original


def close_dirty_cancel(s, quit_patcher):
    """Closing an edited window asks first; Cancel keeps the window and
    leaves the file as it was."""
    window, path, question, original = edit_and_ask(s, "ctrl+w")
    s.key("Escape")
    s.gone(question)
    if window not in s.windows():
        raise Failure("Cancel did not keep the window")
    s.activate(window)
    if read(path) != original:
        raise Failure("Cancel changed the file")
    # The edit is still there to be asked about.
    before = s.windows()
    s.key("ctrl+w")
    s.new_window(before, "")


def quit_asks(s, quit_patcher):
    """Ctrl+Q with an edited window asks first: Cancel keeps the program,
    Don't Save ends it with status 0 and the file as it was."""
    window, path, question, original = edit_and_ask(s, "ctrl+q")
    s.key("Escape")
    s.gone(question)
    if not s.running() or window not in s.windows():
        raise Failure("Cancel did not keep the program and its window")
    s.activate(window)
    quit_dont_save(s, path, original)


def quit_dont_save(s, path, original):
    """Ctrl+Q, answered Don't Save: the program ends with status 0 and the
    file at path is still `original`."""
    before = s.windows()
    s.key("ctrl+q")
    s.activate(s.new_window(before, ""))
    s.key("ctrl+d")
    wait_for("the program to end", lambda: not s.running())
    if s.kiv.returncode != 0:
        raise Failure("the program ended with status %d" % s.kiv.returncode)
    if read(path) != original:
        raise Failure("Don't Save changed the file")


def typed_box_return(s, quit_patcher):
    """A box typed into a new window and ended with Return exists and stays
    selected: Delete then removes it."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.click(wx + 80, wy + 120, count=2)
    s.type("print")
    s.key("Return")
    s.screenshot("typed-return")
    path = save_as(s, "typed.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with one box")
    box_with(patcher, "print")
    s.key("Delete", "ctrl+s")
    wait_saved(path, lambda p: not boxes_of(p),
               "the document saved with no box after Delete on the box left selected")


def param_tester_typed(s, quit_patcher):
    """A "param_tester" typed into an object box is made, with no "No such
    object" on the console, and its saved patcher reads it back the same."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.click(wx + 80, wy + 120, count=2)
    s.type("param_tester")
    s.click(wx + 420, wy + 400)
    path = save_as(s, "tester.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with one box")
    box = box_with(patcher, "param_tester")
    s.screenshot("param-tester-typed")
    if "No such object" in s.console():
        raise Failure("the typed param_tester was not made:\n" + s.console())
    if box.get("numinlets") != 1:
        raise Failure("the typed param_tester has %s inlets, not its one" % box.get("numinlets"))
    out = reopen_headless(s, path, quit_patcher)
    if "No such object" in out:
        raise Failure("the saved param_tester was not made when read back:\n" + out)


def palette_boxes_typed(s, quit_patcher):
    """The palette boxes and the play circle are made by typing their class
    names into new boxes, and the saved document holds them as those
    classes."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    # Places clear of the boxes made before: a stripey box is 100 pixels
    # square.
    places = {"rectbar": (60, 60), "stripey": (60, 120), "clickscreen": (260, 60),
              "playcircle": (260, 140)}
    classes = tuple(places)
    for name, (x, y) in places.items():
        s.click(wx + x, wy + y, count=2)
        s.type(name)
        s.key("Return")
    s.screenshot("palette-boxes")
    path = save_as(s, "palette.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == len(classes),
                         "the saved document with the four boxes")
    made = sorted(b.get("kivclass", "") for b in boxes_of(patcher))
    if made != sorted(classes):
        raise Failure("the saved boxes are %s" % made)


def database_holds(s, name):
    """Whether the program's file database (read alongside it) lists a file
    of that name."""
    for file in glob.glob(os.path.join(s.home, "cache", "kiv", "kivdb-*.sqlite")):
        try:
            db = sqlite3.connect("file:%s?mode=ro" % file, uri=True, timeout=1)
            try:
                if db.execute("SELECT 1 FROM _things WHERE _filename = ?", (name,)).fetchone():
                    return True
            finally:
                db.close()
        except sqlite3.Error:
            pass
    return False


def query_list_typed(s, quit_patcher):
    """A "querylist" box typed into a new window is saved as that class at
    its own 100 by 100, shows the file database's files by kind in its
    sections (the dark rows fill the box), and in the locked window a click
    on a row makes that row's name the box's saved "selectedname"."""
    s.start()
    window = s.window("Untitled1")
    # The list's sections are filled once, with the first box, from what
    # the file database holds then: the box waits for the scan to have
    # read the examples, as a user opening the program a moment before has.
    wait_for("the file database holding the examples",
             lambda: database_holds(s, "average.kivpat"))
    s.activate(window)
    wx, wy = s.geometry(window)
    s.click(wx + 60, wy + 60, count=2)
    s.type("querylist")
    s.key("Return")
    path = save_as(s, "querylist.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with the list")
    box = boxes_of(patcher)[0]
    if box.get("kivclass") != "querylist" or box["patching_rect"][2:] != [100.0, 100.0]:
        raise Failure("the saved box is %r" % box)
    s.activate(window)
    # The box has no outline to find it by: it stands where the double click
    # was, give or take the grid; the middle of it is its for certain.
    area = (wx + 75, wy + 75, 70, 70)
    wait_for("the query list's rows drawn in its box",
             lambda: dark_count(s.screen(), *area) > area[2] * area[3] // 2)
    s.screenshot("query-list")
    # Locked, the list takes the click: the first section's header takes
    # the box's first row, its first item the second.
    # Locked, the window is drawn without its grid and the box's selection.
    before = s.grab(s.area(window))
    s.key("Escape", "ctrl+e")
    s.redrawn(s.area(window), before, "the window drawn locked")
    s.click(wx + 110, wy + 60 + 22 + 11)
    s.key("ctrl+s")
    saved = wait_saved(path, lambda p: boxes_of(p) and boxes_of(p)[0].get("selectedname"),
                       "the document saved with the clicked row's name")
    s.screenshot("query-list-selected")
    if not boxes_of(saved)[0]["selectedname"]:
        raise Failure("no row was selected")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def document_asks_for_server(s, quit_patcher):
    """A document that starts the remote-object server asks the user first;
    Escape refuses: a console line says so and nothing listens."""
    port = free_port()
    path = os.path.join(s.folder, "server.txt")
    with open(path, "w") as f:
        f.write("kiv startkivserver %d;\n" % port)
    s.start(path)
    question = s.new_window({}, "")
    s.activate(question)
    s.screenshot("server-question")
    s.key("Escape")
    s.gone(question)
    s.wait_console("startkivserver: not started: a document asked for the remote-object "
                   "server and the user did not allow it")
    if listening(port):
        raise Failure("something listens on port %d after the refusal" % port)


# The first row's Name cell in the parameter window, from the window's top
# left: the menu bar and the column header above the rows, the tool, "#" and
# "L" columns left of the Name column.
NAME_CELL = (110, 36)
# The fifth row's top and bottom, the same way.
FIFTH_ROW = (102, 116)


def parameter_window(s, quit_patcher):
    """The Window menu's Parameter Objects command (ctrl+shift+p) opens the
    window of a patcher holding five sliders in parameter mode, titled with
    the patcher's name; asked again it brings up the same window. A name
    typed into a cell renames the box's parameter, and Undo in the patcher
    names it back."""
    path = os.path.join(s.folder, "sliders.kivpat")
    boxes = []
    for i, name in enumerate(("Cutoff", "Resonance", "Gain", "Pan", "Time")):
        boxes.append({"box": {"kivclass": "slider", "id": "obj-%d" % (i + 1),
                              "patching_rect": [20.0 + 40 * i, 20.0, 20.0, 140.0],
                              "parameter_enable": 1,
                              "saved_attribute_attributes": {"valueof": {
                                  "parameter_type": 0, "parameter_longname": name,
                                  "parameter_order": i + 1}}}})
    with open(path, "w") as f:
        json.dump({"patcher": {"rect": [40.0, 40.0, 320.0, 220.0], "boxes": boxes,
                               "lines": []}}, f)
    s.start(path)
    window = s.window("sliders.kivpat")
    s.activate(window)
    before = s.windows()
    s.key("ctrl+shift+p")
    title = "Parameter Objects in sliders.kivpat"
    params = s.new_window(before, title)
    # Drawn: the table's empty rows below the five filled ones are light.
    x, y = s.geometry(params)

    def drawn():
        screen = s.screen()
        x0, x1, y0, y1 = x + 20, x + 600, y + 200, y + 260
        dark = sum(screen.rows[row][x1] - screen.rows[row][x0] for row in range(y0, y1))
        return dark < (x1 - x0) * (y1 - y0) * 0.05
    wait_for("the parameter window's table to be drawn", drawn)
    s.screenshot("parameter-window")
    s.activate(window)
    s.key("ctrl+shift+p")
    s.focus = params
    s.focused()
    others = [w for w, t in s.windows().items() if t == title]
    if others != [params]:
        raise Failure("asked again, the windows titled so are %s" % others)

    # A cell edited as a user does: a double-click on the first row's Name
    # opens its editor, the new name is typed and Return ends the edit. The
    # box takes it (saved with the patcher), and Undo in the patcher puts the
    # old name back.
    s.click(x + NAME_CELL[0], y + NAME_CELL[1], count=2)
    s.type("Filter")
    s.key("Return")
    # Return closed the editor: keys typed after it no longer reach the
    # name (an editor left open would take them and give them to the box
    # when the patcher takes the focus).
    s.type("zz")

    def longname(patcher):
        first = [b for b in boxes_of(patcher) if b.get("id") == "obj-1"][0]
        valueof = first.get("saved_attribute_attributes", {}).get("valueof", {})
        return valueof.get("parameter_longname")

    # The renamed parameter keeps its row, once it is registered under its
    # new name (by the time the patcher is saved): the fifth row still shows.
    def five_rows():
        screen = s.screen()
        x0, x1, y0, y1 = x + 20, x + 600, y + FIFTH_ROW[0], y + FIFTH_ROW[1]
        return sum(screen.rows[row][x1] - screen.rows[row][x0] for row in range(y0, y1)) > 40

    def saved_then_rows(name, what):
        s.activate(window)
        s.key("ctrl+s")
        wait_saved(path, lambda p: longname(p) == name, "the box saved " + what)
        s.activate(params)
        wait_for("the five rows to show with the box " + what, five_rows)
    saved_then_rows("Filter", "with its new name")
    s.screenshot("parameter-window-renamed")
    s.activate(window)
    s.key("ctrl+z")
    saved_then_rows("Cutoff", "with its old name after Undo")


def format_palette_colour(s, quit_patcher):
    """Edit > Format Palette over two selected panels: a colour chosen
    through the palette's background well colours both, the change is seen
    on the screen, and one Undo gives both their white back."""
    path = os.path.join(s.folder, "format.kivpat")
    boxes = [{"box": {"kivclass": "panel", "id": i, "bgcolor": [1.0, 1.0, 1.0, 1.0],
                      "bordercolor": [0.0, 0.0, 0.0, 1.0], "border": 1, "rounded": 0,
                      "patching_rect": [x, 120.0, 120.0, 40.0]}}
             for (i, x) in (("obj-1", 60.0), ("obj-2", 240.0))]
    with open(path, "w") as f:
        json.dump({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 640.0, 480.0],
                               "locked": 0, "boxes": boxes, "lines": []}}, f)
    s.start(path)
    window = s.window("format.kivpat")
    s.activate(window)
    rects = [b["box"]["patching_rect"] for b in boxes]
    drawn = s.locate(window, rects)
    ox, oy = drawn[0][0] - int(rects[0][0]), drawn[0][1] - int(rects[0][1])
    # The palette's strip lies over the canvas's top, 3 pixels in; its first
    # well (the panels' background) at (20, 7) in it, 20 pixels square.
    well = (ox + 3 + 30, oy + 3 + 17)
    strip = (ox, oy, 300, 40)
    before = s.grab(strip)
    s.key("ctrl+a", "ctrl+shift+t")
    s.redrawn(strip, before, "the format palette's strip drawn")
    s.screenshot("format-palette")
    # The popup opens centred under the well; its second row of swatches
    # lies about 80 pixels below the well's middle.
    popup = (well[0] - 100, well[1] + 20, 200, 100)
    before = s.grab(popup)
    s.click(*well)
    s.redrawn(popup, before, "the colour popup drawn under the well")
    s.screenshot("colour-popup")
    # Seen on the screen: the second panel's middle, white before, takes the
    # chosen colour (darker than a box's fill) at the click.
    inside = middle(drawn[1])
    s.click(well[0], well[1] + 80)
    wait_for("the second panel painted in the new colour", lambda: s.screen().dark(*inside))
    s.key("Escape")
    s.activate(window)

    def colours(p):
        return [tuple(b.get("bgcolor", [1.0, 1.0, 1.0, 1.0])) for b in boxes_of(p)]
    s.key("ctrl+s")
    wait_saved(path, lambda p: len(set(colours(p))) == 1 and colours(p)[0] != (1.0, 1.0, 1.0, 1.0),
               "both panels saved with the one new colour")
    s.screenshot("format-palette-coloured")
    s.key("ctrl+z", "ctrl+s")
    wait_saved(path, lambda p: colours(p) == [(1.0, 1.0, 1.0, 1.0)] * 2,
               "both panels saved white again after one Undo")
    wait_for("the second panel painted white again", lambda: not s.screen().dark(*inside))


def format_palette_object_box(s, quit_patcher):
    """Edit > Format Palette over an object box typed by the user: the
    palette's strip shows the style menu ("no style") at its left and a
    colour well for each of the box's colours after it."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_box(s, window, 60, 300, "print")
    wx, wy = s.geometry(window)
    strip = (wx, wy, 640, 80)
    before = s.grab(strip)
    s.key("ctrl+a", "ctrl+shift+t")
    s.redrawn(strip, before, "the format palette's strip drawn")
    s.still()
    s.screenshot("format-palette-object-box")

    def strip_corner():
        """The top left of the strip's dark grey, as drawn."""
        screen = s.screen()
        dark = lambda x, y: sum(screen.pixels[3 * (y * screen.width + x):][:3]) < 200
        for y in range(wy, wy + 80):
            if dark(wx + 100, y):
                x = wx + 100
                while x > wx - 10 and dark(x - 1, y + 5):
                    x -= 1
                return x, y
        return None
    sx, sy = wait_for("the format palette's strip", strip_corner)
    # Its style label (light text, 120 wide at 8, 7) reads the box's style;
    # the wells, 20 square at y 7, start at 130, 20 apart, lighter than the
    # strip's dark grey: the background's white and the text colour's
    # letter on a grey.
    screen = s.screen()
    light = lambda r, g, b: r + g + b > 600
    if screen.count(light, sx + 8, sy + 7, 120, 20) < 20:
        raise Failure("no style label drawn at the strip's left")
    lit = lambda r, g, b: r + g + b > 250
    for i in range(2):
        if screen.count(lit, sx + 130 + 40 * i, sy + 7, 20, 20) < 100:
            raise Failure("no colour well %d drawn in the strip" % (i + 1))
    # The text colour's well opens the colour popup under it.
    well = (sx + 180, sy + 17)
    popup = (well[0] - 105, well[1] + 10, 210, 60)
    before = s.grab(popup)
    s.click(*well)
    s.redrawn(popup, before, "the colour popup drawn under the well")
    s.still()
    s.screenshot("colour-popup-text-colour")
    s.key("Escape")


def dark_count(screen, x, y, w, h):
    """How many dark pixels the rectangle holds."""
    x, y = max(x, 0), max(y, 0)
    w, h = min(w, screen.width - x), min(h, screen.height - y)
    return sum(screen.rows[r][x + w] - screen.rows[r][x] for r in range(y, y + h))


def reference_sidebar(s, quit_patcher):
    """With a box selected, Shift-Cmd-R opens the window's sidebar on the
    documentation of that box: its name as the title over the list of its
    messages and attributes. With the clue window open, resting the mouse
    on a box shows that box's clue (its annotation) in it."""
    script = os.path.join(s.folder, "clue.txt")
    with open(script, "w") as f:
        f.write("kiv showclue;\n")
    path = os.path.join(s.folder, "ref.kivpat")
    doc = document([("obj-1", "newobj", "pack 0 0", 40, 40, 2, 1),
                    ("obj-2", "newobj", "print", 40, 160, 1, 0)], [("obj-1", 0, "obj-2", 0)], 0)
    # A box's clue is its annotation.
    doc["patcher"]["boxes"][1]["box"]["annotation"] = "Prints what the pack makes"
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(script, path)
    clue = s.window("Clue")
    window = s.window("ref.kivpat")
    s.activate(window)
    patcher = patcher_json(path)
    metro, printer = s.locate(window, [box_with(patcher, t)["patching_rect"]
                                       for t in ("pack 0 0", "print")])
    wx, wy = s.geometry(window)
    s.click(*middle(metro))
    # The drawer opens at the window's right: what it shows darkens that
    # side of the window.
    right = (wx + 420, wy, 400, 460)
    before = dark_count(s.screen(), *right)
    s.key("ctrl+shift+r")
    wait_for("the documentation drawn in the sidebar",
             lambda: dark_count(s.screen(), *right) > before + 400)
    s.still()
    s.screenshot("reference-sidebar")
    # The clue window's frame: where xwininfo places its top left.
    info = s.x("xwininfo", "-id", clue)
    corner = [int(line.split(":")[1]) for line in info.splitlines()
              if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y"))]
    area = (corner[0], corner[1], 140, 300) if len(corner) == 2 else (0, 0, 1280, 1024)
    before = dark_count(s.screen(), *area)
    s.x("xdotool", "mousemove", "--sync", str(middle(printer)[0]), str(middle(printer)[1]),
        check=True)
    wait_for("the clue of the box under the mouse",
             lambda: dark_count(s.screen(), *area) > before + 100)
    s.still()
    s.screenshot("clue-on-hover")


def project_window(s, quit_patcher):
    """A project document opened as a user opens one shows the project
    window: a header per category that has items and a row per item (the
    missing one in the error colour, the implicit one faded). A row's menu
    changes the item, a dragged row moves, and File > New Project... makes a
    project where the chooser says and opens its window. In a patcher,
    File > Show Dependencies (ctrl+shift+d) lists what the patcher needs:
    the abstraction its box names."""
    song = os.path.join(s.folder, "Song")
    for sub in ("patchers", "media", "data"):
        os.makedirs(os.path.join(song, sub))
    with open(os.path.join(song, "patchers", "main.kivpat"), "w") as f:
        json.dump({"patcher": {"rect": [40.0, 40.0, 320.0, 220.0], "boxes": [], "lines": [],
                               "dependency_cache": [{"name": "helper.kivpat"}]}}, f)
    with open(os.path.join(song, "patchers", "helper.kivpat"), "w") as f:
        json.dump({"patcher": {"rect": [40.0, 40.0, 320.0, 220.0], "boxes": [], "lines": []}}, f)
    with open(os.path.join(song, "media", "kick.wav"), "wb") as f:
        f.write(b"RIFF")
    with open(os.path.join(song, "data", "notes.txt"), "w") as f:
        f.write("a note\n")
    item = {"kind": "file", "local": 1}
    with open(os.path.join(song, "Song.kivproj"), "w") as f:
        json.dump({"name": "Song", "viewrect": [60.0, 60.0, 400.0, 360.0], "contents": {
            "patchers": {"main.kivpat": {"kind": "patcher", "local": 1, "toplevel": 1}},
            "media": {"kick.wav": dict(item, kind="audiofile"),
                      "gone.wav": dict(item, kind="audiofile")},
            "data": {"notes.txt": dict(item, kind="textfile")}}}, f)

    deps = os.path.join(s.folder, "deps.kivpat")
    with open(os.path.join(s.folder, "wrap.kivpat"), "w") as f:
        json.dump({"patcher": {"rect": [40.0, 40.0, 200.0, 120.0], "boxes": [], "lines": []}}, f)
    with open(deps, "w") as f:
        json.dump({"patcher": {"rect": [500.0, 80.0, 360.0, 200.0], "lines": [], "boxes": [
            {"box": {"kivclass": "newobj", "id": "obj-1", "text": "wrap",
                     "patching_rect": [20.0, 20.0, 60.0, 22.0]}}],
            "dependencies": [{"name": "notes.txt", "type": "TEXT"}]}}, f)
    device = conflicts_fixture(s.folder)
    s.start(os.path.join(song, "Song.kivproj"), deps, device)
    project = s.window("Song.kivproj")
    x, y = s.geometry(project)

    # Drawn: three headers and five rows of light text on the dark tree.
    def rows_drawn():
        screen = s.screen()
        return dark_count(screen, x + 10, y + 40, 370, 190) < 370 * 190 - 400
    wait_for("the project window's rows to be drawn", rows_drawn)
    s.screenshot("project-window")

    # Rows of 24 points from the window's top: Patchers, main, helper, Media,
    # kick, gone, Data, notes.
    def row(i):
        return x + 120, y + 11 + 24 * i

    document = os.path.join(song, "Song.kivproj")

    def contents():
        try:
            with open(document) as f:
                return json.load(f).get("contents", {})
        except (OSError, ValueError):
            return {}

    # The item menu of main.kivpat: its fifth entry stops it opening with
    # the project, which the document keeps.
    s.activate(project)
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(row(1)[0]), str(row(1)[1]), "click", "3",
        check=True)
    menu = s.menu(shown)
    s.still(s.area(menu))
    s.screenshot("project-item-menu")
    # The menu opens at the mouse: Open, Reveal in Finder, a separator,
    # Remove From Project, then the entry wanted, about 81 points down.
    s.item_click(menu, row(1)[0] + 60, row(1)[1] + 81)
    wait_for("main.kivpat no longer opened with the project",
             lambda: "toplevel" not in contents().get("patchers", {}).get("main.kivpat",
                                                                           {"toplevel": 1}))

    # kick.wav dragged onto gone.wav moves below it. The row is let go only
    # once the program shows it being dragged (its drag image, a window of
    # its own), however busy the machine is.
    (x0, y0), (x1, y1) = row(4), row(5)
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1", check=True)
    for step in range(1, 5):
        s.x("xdotool", "mousemove", "--sync", str(x0 + 4 * step), str(y0 + 2 * step), check=True)
    wait_for("the row's drag image",
             lambda: any(w not in shown for w in s.windows()))
    for step in range(1, 9):
        s.x("xdotool", "mousemove", "--sync", str(x0 + 16 + (x1 - x0 - 16) * step // 8),
            str(y0 + 8 + (y1 - y0 - 8) * step // 8), check=True)
    s.x("xdotool", "mouseup", "1", check=True)
    wait_for("kick.wav moved below gone.wav",
             lambda: list(contents().get("media", {})) == ["gone.wav", "kick.wav"])
    s.still()
    s.screenshot("project-row-dragged")

    # File > Show Item Details (the menu's fifteenth entry, about 300
    # points below the menu bar): the selected row's details below the tree,
    # which gives up 120 points of its height.
    shown = s.windows()
    s.click(x + 69, y - 13)
    menu = s.menu(shown)
    s.still(s.area(menu))
    s.screenshot("project-file-menu")
    s.item_click(menu, x + 117, y + 287)
    wait_for("the details pane drawn below the tree",
             lambda: dark_count(s.screen(), x + 10, y + 230, 370, 60) < 370 * 60 - 200)
    s.still()
    s.screenshot("project-details")

    # File > New Project... (shift+ctrl+n): the save chooser names the
    # project; its folder is made and its window opens.
    before = s.windows()
    s.key("ctrl+shift+n")
    chooser = s.new_window(before, None)
    s.activate(chooser)
    s.key("ctrl+a")
    s.type(os.path.join(s.folder, "Tune"))
    s.key("Return")
    s.new_window(before, "Tune.kivproj")
    wait_for("the new project's folder",
             lambda: os.path.isdir(os.path.join(s.folder, "Tune")))
    s.still()
    s.screenshot("new-project")

    patcher = s.window("deps.kivpat")
    s.activate(patcher)
    before = s.windows()
    s.key("ctrl+shift+d")
    viewer = s.new_window(before, "deps.kivpat Dependencies")
    vx, vy = s.geometry(viewer)

    def listed():
        screen = s.screen()
        return dark_count(screen, vx + 10, vy + 30, 290, 60) > 150
    wait_for("the dependency viewer to list the patcher's dependencies", listed)
    s.screenshot("dependency-viewer")
    explicit_entry_renamed(s, viewer, patcher, deps)
    conflicts_window(s)
    device_reopened(s)


def dependency_viewer_adds(s, quit_patcher):
    """The dependency viewer's toolbar adds entries to the patcher's own
    list: its first button a file entry, its second a folder entry; saved,
    the patcher keeps them after its own."""
    deps = os.path.join(s.folder, "adds.kivpat")
    with open(deps, "w") as f:
        json.dump({"patcher": {"rect": [300.0, 80.0, 360.0, 200.0], "lines": [], "boxes": [],
                               "dependencies": [{"name": "notes.txt", "type": "TEXT"}]}}, f)
    s.start(deps)
    patcher = s.window("adds.kivpat")
    s.activate(patcher)
    before = s.windows()
    s.key("ctrl+shift+d")
    viewer = s.new_window(before, "adds.kivpat Dependencies")
    s.settled(viewer)
    s.still(s.area(viewer))
    s.screenshot("dependency-viewer-toolbar")
    vx, vy = s.geometry(viewer)
    _, vh = window_size(s, viewer)
    # The bottom toolbar's buttons from the left: each shows its label's
    # first letters, mid grey on the toolbar's light grey.
    strip = (vx, vy + vh - 70, 240, 70)
    found = sorted(blobs(s, lambda r, g, b: 100 < r < 170 and abs(r - g) < 8 and abs(g - b) < 8,
                         strip, 4))
    # A button's two letters may be read as two pieces: one button per 20
    # pixels.
    buttons = []
    for blob in found:
        if not buttons or blob[0] - buttons[-1][2] > 12:
            buttons.append(list(blob))
        else:
            buttons[-1][2] = max(buttons[-1][2], blob[2])
    if len(buttons) < 2:
        raise Failure("the viewer's toolbar shows fewer than two buttons: %s in %s" % (found, strip))
    for (x0, y0, x1, y1) in buttons[:2]:
        s.click((x0 + x1) // 2, (y0 + y1) // 2)
        s.still(s.area(viewer))
    s.screenshot("dependency-viewer-added")
    s.activate(patcher)
    s.key("ctrl+s")
    wait_for("the added entries in the saved patcher", lambda: [
        d.get("name") for d in (patcher_json(deps) or {}).get("dependencies", [])] ==
        ["notes.txt", "Dependency_2", "Folder_3"])


def device_file(path, patcher):
    """Writes a device file: its kind chunk, then its patcher's text."""
    def chunk(kind, body):
        return kind.encode() + struct.pack("<I", len(body)) + body
    with open(path, "wb") as f:
        f.write(chunk("ampf", b"iiii") + chunk("ptch", json.dumps(patcher).encode()))


def device_reopened(s):
    """A device file opened with File > Open gets back the project it
    stored: its box finds the abstraction that only the project's search
    folder holds, and saved with ctrl+s the device file still carries the
    project (without a name) and its kind."""
    sounds = os.path.join(s.folder, "Sounds")
    os.makedirs(sounds)
    with open(os.path.join(sounds, "devhelper.kivpat"), "w") as f:
        json.dump({"patcher": {"rect": [40.0, 40.0, 200.0, 120.0], "boxes": [
            {"box": {"kivclass": "newobj", "id": "obj-1", "text": "inlet",
                     "patching_rect": [20.0, 20.0, 30.0, 22.0]}}], "lines": []}}, f)
    path = os.path.join(s.folder, "Synth.akvd")
    device_file(path, {"patcher": {
        "rect": [640.0, 560.0, 300.0, 160.0], "lines": [], "boxes": [
            {"box": {"kivclass": "newobj", "id": "obj-1", "text": "devhelper",
                     "patching_rect": [30.0, 30.0, 90.0, 22.0]}}],
        "project": {"version": 1, "contents": {}, "layout": {}, "readonly": 0,
                    "akvdtype": struct.unpack(">I", b"iiii")[0],
                    "searchpath": {"0": {"bootpath": sounds, "label": "",
                                         "recursive": 0, "enabled": 1}}}}})
    before, chooser = choose_path(s, "ctrl+o", path)
    device = s.new_window(before | {chooser: ""}, "Synth.akvd")
    s.activate(device)
    s.still(s.area(device))
    s.screenshot("device-reopened")
    if "devhelper" in s.console():
        raise Failure("the device's box did not find its abstraction: " + s.console())
    stamp = os.stat(path).st_mtime_ns
    s.key("ctrl+s")
    wait_for("the device saved again", lambda: os.stat(path).st_mtime_ns != stamp)

    def stored():
        with open(path, "rb") as f:
            data = f.read()
        if data[:12] != b"ampf\x04\0\0\0iiii" or data[12:16] != b"ptch":
            return None
        return json.loads(data[20:20 + struct.unpack("<I", data[16:20])[0]])["patcher"]
    project = wait_for("the saved device's project", lambda: (stored() or {}).get("project"))
    if "name" in project or project.get("searchpath", {}).get("0", {}).get("bootpath") != sounds:
        raise Failure("the saved device's project is %s" % project)


def write_collective(path, entries):
    """Writes a collective file: its header, the entries' bytes, then the
    directory of one record per entry, (name, type, flags, date, bytes)."""
    def chunk(kind, body):
        return kind.encode() + struct.pack(">I", 8 + len(body)) + body

    def number(kind, value):
        return chunk(kind, struct.pack(">I", value))

    def text(kind, value):
        raw = value.encode() + b"\0"
        return chunk(kind, raw + b"\0" * (-len(raw) % 4))
    data, records, offset = b"", b"", 16
    for name, kind, flags, date, content in entries:
        records += chunk("dire", number("type", struct.unpack(">I", kind.encode())[0]) +
                         text("fnam", name) + number("sz32", len(content)) +
                         number("of32", offset) + number("vers", 0) + number("flag", flags) +
                         number("mdat", date))
        data += content
        offset += len(content)
    with open(path, "wb") as f:
        f.write(b"kv@c" + struct.pack(">III", 16, 0, offset) + data + chunk("dlst", records))


def conflicts_fixture(folder):
    """A device collective whose patcher opens its conflicts window from a
    message box, and disk copies beside it: one older than the device's, one
    the same."""
    patcher = json.dumps(document([("obj-1", "message", "resolveconflicts", 40, 40, 1, 1),
                                   ("obj-2", "newobj", "thispatcher", 40, 100, 1, 2)],
                                  [("obj-1", 0, "obj-2", 0)], 1)).encode()
    device_date, disk_date = 1700000000, 1600000000
    for name, content, date in (("kick.txt", b"old kick", disk_date),
                                ("same.txt", b"same", device_date)):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(content)
        os.utime(path, (date, date))
    path = os.path.join(folder, "Echo.kvf")
    write_collective(path, [("Echo.kivpat", "JSON", 17, device_date, patcher),
                            ("kick.txt", "TEXT", 0, device_date, b"new kick, longer"),
                            ("same.txt", "TEXT", 0, device_date, b"same")])
    return path


def explicit_entry_renamed(s, viewer, patcher, deps):
    """The patcher's own entry, notes.txt, is renamed in place in the
    dependency viewer (a click on its name, Return, type, Return; the
    button before the name would choose a file instead); saved, the
    patcher keeps the new name."""
    vx, vy = s.geometry(viewer)
    s.activate(viewer)
    entry = (vx + 10, vy + 22, 290, 20)
    s.click(vx + 100, vy + 32)
    s.still(entry)
    before = s.grab(entry)
    s.key("Return")
    s.redrawn(entry, before, "the entry's name open for editing")
    s.key("ctrl+a")
    s.type("tune.txt")
    s.key("Return")
    s.still()
    s.screenshot("explicit-entry-renamed")
    s.activate(patcher)
    s.key("ctrl+s")
    wait_for("the renamed entry in the saved patcher", lambda: [
        d.get("name") for d in (patcher_json(deps) or {}).get("dependencies", [])] ==
        ["tune.txt"])


def conflicts_window(s):
    """The device opened from its collective: its message box sends
    "resolveconflicts", and the window lists the file whose disk copy
    differs (not the one that is the same), its action chosen by default;
    choosing "No Action" from the row's menu marks it unresolved in red."""
    device = s.window("Echo.kivpat")
    s.activate(device)
    x, y = s.geometry(device)
    before = s.windows()
    s.click(x + 80, y + 51)
    window = s.new_window(before, "Echo.kivpat Conflicts")
    cx, cy = s.geometry(window)

    def rows():
        return dark_count(s.screen(), cx + 10, cy + 24, 640, 24) > 100
    wait_for("the conflict's row", rows)
    s.screenshot("conflicts-window")

    def red():
        return s.screen().count(lambda r, g, b: r > 200 and g < 60 and b < 60,
                            cx + 360, cy + 24, 140, 24)
    if red() > 0:
        raise Failure("the conflict was unresolved before a choice")
    s.activate(window)
    shown = s.windows()
    s.click(cx + 420, cy + 35)
    pick_by_keys(s, window, s.menu(shown), ("Down",), "conflicts-action-menu")
    wait_for("the row marked unresolved in red", lambda: red() > 20)
    s.screenshot("conflicts-unresolved")


def menu_keys(s, menu, keys):
    """Walks the open menu (its window) with the keys, each once the one
    before it has been drawn: the highlight moved, or after Right the
    submenu open, which the keys after it walk. The menu walked last."""
    s.still(s.area(menu))
    for key in keys:
        shown = s.windows()
        area = s.area(menu)
        before = s.grab(area)
        s.x("xdotool", "key", key, check=True)
        if key == "Right":
            menu = s.menu(shown)
            s.still(s.area(menu))
        else:
            s.redrawn(area, before, "the menu to take the key %s" % key)
    return menu


def pick_by_keys(s, window, menu, keys, label):
    """Walks the open menu with the keys, shows it, chooses the item with
    Return and gives the window the keyboard again."""
    menu_keys(s, menu, keys)
    s.screenshot(label)
    s.x("xdotool", "key", "Return", check=True)
    s.activate(window)


def quick_reference_menu(s, quit_patcher):
    """A right click on a box shows its menu with the box's commands and the
    quick reference of its object: choosing a message there makes a box
    that sends it, 30 above the box and wired to its left inlet."""
    window, path, pack = open_two_boxes(s, "quickref.kivpat", ("pack 0 0", 80, 160, 2, 1),
                                        ("print", 80, 300, 1, 0))
    x, y = middle(pack)
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3", check=True)
    # The last item is the messages' submenu; its first two are "anything"
    # and "bang".
    pick_by_keys(s, window, s.menu(shown), ("Up", "Right", "Down"),
                 "quick-reference-menu")
    s.key("ctrl+s")

    def made():
        saved = patcher_json(path)
        if not saved:
            return None
        for b in boxes_of(saved):
            if b.get("kivclass") == "button":
                return saved, b
        return None
    saved, button = wait_for("a button box in the saved document", made)
    bx, by = button["patching_rect"][:2]
    if (bx, by) != (80.0, 130.0):
        raise Failure("the button is at %s, not 30 above the box" % button["patching_rect"][:2])
    wired = [l for l in saved.get("lines", [])
             if l["patchline"]["source"][0] == button["id"]
             and l["patchline"]["destination"] == ["obj-1", 0]]
    if not wired:
        raise Failure("the button does not feed the box's left inlet: %s" % saved.get("lines"))
    s.still()
    s.screenshot("quick-reference-made")


def inlet_menu(s, quit_patcher):
    """A right click on a box's inlet shows the inlet's menu: the messages
    that inlet understands under "Messages"; the one chosen makes a box
    above that is wired to that inlet."""
    window, path, pack = open_two_boxes(s, "inletmenu.kivpat", ("pack 0 0", 80, 160, 2, 1),
                                        ("print", 80, 300, 1, 0))
    x, y = inlet(pack)
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3", check=True)
    # Under the header the messages stand in order: the second is "bang".
    pick_by_keys(s, window, s.menu(shown), ("Down", "Down"), "inlet-menu")
    s.key("ctrl+s")

    def wired():
        saved = patcher_json(path)
        lines = saved.get("lines", []) if saved else []
        return [l for l in lines if l["patchline"]["destination"] == ["obj-1", 0]] or None
    wait_for("a new box wired to the inlet in the saved document", wired)
    s.still()
    s.screenshot("inlet-menu-made")


# ---- the run-only program's editor pieces ----

def runtime_program(program):
    """Kiv Runtime, built beside the main program."""
    return os.path.join(os.path.dirname(program), "kivruntime")


def module_box(box_id, x, y, inner_boxes, inner_lines):
    """A sub-patcher box in module mode, 160 by 90, holding its patcher."""
    return {"box": {"kivclass": "bpatcher", "id": box_id, "embed": 1, "modulemode": 1,
                    "patching_rect": [x, y, 160.0, 90.0],
                    "patcher": {"fileversion": 1, "rect": [0.0, 0.0, 160.0, 90.0],
                                "boxes": [{"box": b} for b in inner_boxes],
                                "lines": [{"patchline": {"source": a, "destination": d}}
                                          for (a, d) in inner_lines]}}}


def place_tag_objects(s, program):
    """The tag objects the modules read their ports' tags from: test
    externals in a folder the program is told to search; the script that
    tells it."""
    built = os.path.join(os.path.dirname(os.path.dirname(program)), "tests", "externals")
    folder = os.path.join(s.folder, "tagports")
    for name in ("tagin.kvo", "tagout.kvo"):
        shutil.copytree(os.path.join(built, name), os.path.join(folder, name))
    script = os.path.join(s.folder, "tagports.txt")
    with open(script, "w") as f:
        f.write("kiv setsearchpath %s;\n" % folder)
    return script


def runtime_modules_and_presets(s, quit_patcher):
    """In Kiv Runtime two module-mode sub-patcher boxes are joined by
    dragging from the outlet pad of one onto the other: while the drag is
    under way the inlet that takes it lights up, and once released what the
    first module sends reaches the second. Resting the mouse on a bubble of
    a preset box rings it and shows its number."""
    script = place_tag_objects(s, s.program)
    s.program = runtime_program(s.program)
    source = module_box("mod-a", 40, 40, [
        {"kivclass": "message", "id": "m", "text": "joined",
         "patching_rect": [20.0, 24.0, 50.0, 22.0], "numinlets": 1, "numoutlets": 1},
        {"kivclass": "newobj", "id": "t", "text": "tagout @tags audio",
         "patching_rect": [20.0, 50.0, 110.0, 22.0], "numinlets": 1, "numoutlets": 1},
        {"kivclass": "outlet", "id": "o", "patching_rect": [20.0, 80.0, 20.0, 20.0]}],
        [(["m", 0], ["t", 0]), (["t", 0], ["o", 0])])
    sink = module_box("mod-b", 300, 220, [
        {"kivclass": "inlet", "id": "i", "patching_rect": [20.0, 4.0, 20.0, 20.0]},
        {"kivclass": "newobj", "id": "t", "text": "tagin @tags audio",
         "patching_rect": [20.0, 30.0, 110.0, 22.0], "numinlets": 1, "numoutlets": 1},
        {"kivclass": "newobj", "id": "p", "text": "print module",
         "patching_rect": [20.0, 56.0, 110.0, 22.0], "numinlets": 1}],
        [(["i", 0], ["t", 0]), (["t", 0], ["p", 0])])
    preset = {"box": {"kivclass": "preset", "id": "pre", "patching_rect": [40.0, 340.0, 120.0, 40.0],
                      "bubblesize": 14, "spacing": 4}}
    path = os.path.join(s.folder, "modules.kivpat")
    with open(path, "w") as f:
        json.dump({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 640.0, 480.0],
                               "locked": 1, "boxes": [source, sink, preset], "lines": []}}, f)
    s.start(script, path)
    # The program asks before it runs native code from a folder a document
    # added: the user allows it.
    ask = s.new_window(set(), "")
    dx, dy = s.geometry(ask)
    s.click(dx + 245, dy + 178)
    window = s.window("modules.kivpat")
    s.x("xdotool", "windowactivate", "--sync", window)
    a, b = s.locate(window, [(40, 40, 160, 90), (300, 220, 160, 90)])
    ox, oy = a[0] - 40, a[1] - 40
    # The source's one outlet pad sits at its foot's left; the sink's inlet
    # pad at its top's left.
    pad = (ox + 40 + 9, oy + 40 + 90 - 9)
    near = (ox + 300 + 12, oy + 220 + 14)
    s.x("xdotool", "mousemove", "--sync", str(pad[0]), str(pad[1]), "mousedown", "1", check=True)
    for i in range(1, 9):
        s.x("xdotool", "mousemove", "--sync", str(pad[0] + (near[0] - pad[0]) * i // 8),
            str(pad[1] + (near[1] - pad[1]) * i // 8), check=True)
    s.still()
    s.screenshot("module-drag")
    s.x("xdotool", "mouseup", "1", check=True)
    # A click on the message box inside the first module now reaches the
    # second module's print.
    s.click(ox + 40 + 6 + 20 + 20, oy + 40 + 18 + 24 + 10)
    wait_for("the second module's print", lambda: "joined" in s.console().split())
    s.x("xdotool", "mousemove", "--sync", str(ox + 600), str(oy + 400), check=True)
    s.still()
    s.screenshot("modules-joined")
    # The third bubble of the preset box: margin 3, then 18 per slot.
    bubble = (ox + 40 + 3 + 2 * 18 + 7, oy + 340 + 3 + 7)
    area = (bubble[0] - 10, bubble[1] - 10, 40, 20)
    before = dark_count(s.screen(), *area)
    s.x("xdotool", "mousemove", "--sync", str(bubble[0]), str(bubble[1]), check=True)
    wait_for("the hovered bubble ringed and its number beside it",
             lambda: dark_count(s.screen(), *area) > before + 30)
    s.still()
    s.screenshot("preset-hover")
def open_two_boxes(s, name, first, second):
    """Opens an unlocked document of two object boxes, each (text, x, y,
    ins, outs); its window, its path and the first box as drawn."""
    path = os.path.join(s.folder, name)
    with open(path, "w") as f:
        json.dump(document([("obj-%d" % (i + 1), "newobj") + b
                            for i, b in enumerate((first, second))], [], 0), f)
    s.start(path)
    window = s.window(name)
    s.activate(window)
    drawn = s.locate(window, [box_with(patcher_json(path), b[0])["patching_rect"]
                              for b in (first, second)])[0]
    return window, path, drawn


def clue_area(s, clue):
    """Where the clue window's text shows: its frame's top left, as
    xwininfo places it, and the width and height its text takes."""
    info = s.x("xwininfo", "-id", clue)
    corner = [int(line.split(":")[1]) for line in info.splitlines()
              if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y"))]
    return (corner[0], corner[1], 140, 300) if len(corner) == 2 else (0, 0) + SCREEN


def menu_hover_help(s, quit_patcher):
    """With the clue window open, walking a box's menu to an attribute of
    its quick reference shows that attribute's help in the clue window
    while the item is highlighted, before anything is chosen."""
    script = os.path.join(s.folder, "clue.txt")
    with open(script, "w") as f:
        f.write("kiv showclue;\n")
    path = os.path.join(s.folder, "hover.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "message", "hello", 480, 300, 1, 1),
                            ("obj-2", "newobj", "print", 480, 400, 1, 0)], [], 0), f)
    s.start(script, path)
    clue = s.window("Clue")
    window = s.window("hover.kivpat")
    s.activate(window)
    patcher = patcher_json(path)
    message = s.locate(window, [box_with(patcher, t)["patching_rect"]
                                for t in ("hello", "print")])[0]
    # The boxes stand right of the clue window, so that neither it nor the
    # box's menus cover the other.
    area = clue_area(s, clue)
    s.still(area)
    before = dark_count(s.screen(), *area)
    x, y = middle(message)
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3", check=True)
    # From the foot: the messages' submenu, then the attributes' one, whose
    # first item ("bgcolor", labelled "Background Color") Right highlights.
    menu_keys(s, s.menu(shown), ("Up", "Up", "Right"))
    wait_for("the highlighted attribute's help in the clue window",
             lambda: dark_count(s.screen(), *area) > before + 100)
    s.screenshot("menu-hover-help")
    s.x("xdotool", "key", "Escape", "Escape", "Escape", check=True)


def message_completion(s, quit_patcher):
    """Typing the first word into a message box joined to "pack 0 0" lists
    the messages "pack" understands that begin with it and fills the best
    one in ("sen" becomes "send"), which the box keeps when the typing
    ends."""
    path = os.path.join(s.folder, "complete.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "message", "1", 200, 120, 1, 1),
                            ("obj-2", "newobj", "pack 0 0", 200, 260, 2, 1)],
                           [("obj-1", 0, "obj-2", 0)], 0), f)
    s.start(path)
    window = s.window("complete.kivpat")
    s.activate(window)
    patcher = patcher_json(path)
    message = s.locate(window, [box_with(patcher, t)["patching_rect"]
                                for t in ("1", "pack 0 0")])[0]
    s.click(*middle(message), count=2)
    s.key("ctrl+a")
    shown = s.windows()
    s.type("sen")
    popup = s.new_window(shown)
    s.still(s.area(popup))
    s.screenshot("message-completion")
    wx, wy = s.geometry(window)
    s.click(wx + 500, wy + 400)
    s.key("ctrl+s")
    wait_saved(path, lambda p: [b.get("text") for b in boxes_of(p)
                                if b.get("kivclass") == "message"] == ["send"],
               "the message box saved with the completed \"send\"")


def box_modify_menu(s, quit_patcher):
    """In an unlocked patcher the round button at the left of the box under
    the mouse pops up the box's modify menu, headed by its class: the box's
    commands from the interface definition, whose Duplicate copies it."""
    window, path, box = open_two_boxes(s, "modify.kivpat", ("pack 0 0", 200, 160, 2, 1),
                                       ("print", 200, 300, 1, 0))
    x, y = middle(box)
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
    # The button: 16 pixels square, centred on the box's left edge.
    bx, by = box[0] + 1, box[1] + box[3] // 2
    s.x("xdotool", "mousemove", "--sync", str(bx + 4), str(by), check=True)
    s.x("xdotool", "mousemove", "--sync", str(bx), str(by), check=True)
    s.still()
    s.screenshot("modify-button")
    shown = s.windows()
    s.x("xdotool", "click", "1", check=True)
    menu = s.menu(shown)
    # Inspector, Reference, then (past the separator) Cut, Copy, Duplicate.
    pick_by_keys(s, window, menu, ("Down",) * 5, "modify-menu")
    s.key("ctrl+s")
    wait_saved(path, lambda p: sum(b.get("text") == "pack 0 0" for b in boxes_of(p)) == 2,
               "the box duplicated from its modify menu")


def runtime_circle_menu(s, quit_patcher):
    """In Kiv Runtime, resting the mouse on the left edge of a box brings up
    a ring of six segments beside it; the segment under the pointer lights
    up with its menu's title under the ring, and a click on it pops up that
    menu, whose Duplicate copies the box."""
    s.program = runtime_program(s.program)
    window, path, box = open_two_boxes(s, "ring.kivpat", ("print ring", 200, 160, 1, 0),
                                       ("t b", 200, 300, 1, 1))
    left, mid = box[0], box[1] + box[3] // 2
    # The ring is 36 across, its centre 14.5 pixels left of the box; its
    # second segment (clockwise from 12 o'clock) lies to the right of it.
    segment = (left - 14 + 12, mid)
    ring = ring_spot(s, left, mid)
    for step in range(1, 5):
        s.x("xdotool", "mousemove", "--sync", str(left + 4 - (left + 4 - segment[0]) * step // 4),
            str(mid), check=True)
    s.redrawn(*ring, "the ring drawn with the segment under the pointer lit")
    s.screenshot("circle-menu-segment")
    shown = s.windows()
    s.x("xdotool", "click", "1", check=True)
    # Cut, Copy, Duplicate under the "Edit" title.
    pick_by_keys(s, window, s.menu(shown), ("Down", "Down", "Down"), "circle-menu-open")
    s.key("ctrl+s")
    wait_saved(path, lambda p: sum(b.get("text") == "print ring" for b in boxes_of(p)) == 2,
               "the duplicated box in the saved document")
    s.still()
    s.screenshot("circle-menu-chosen")


def ring_spot(s, left, mid):
    """Moves the mouse onto the menu spot of the box whose left edge and
    middle are given (its left 8 pixels in its middle half): the ring is
    made there at once, but drawn only once the pointer moves onto it. The
    ring's area and a grab of it before."""
    area = (left - 34, mid - 20, 40, 40)
    before = s.grab(area)
    s.x("xdotool", "mousemove", "--sync", str(left + 4), str(mid), check=True)
    return area, before


def runtime_box_drawing(s, quit_patcher):
    """In Kiv Runtime an unlocked patcher fills its boxes' ports in the
    patcher's port colour, rings a box that belongs to the presentation in
    salmon and dashes a signal cord. Resting the mouse on a toolbar button
    shows its caption in a dark bubble below the toolbar."""
    s.program = runtime_program(s.program)
    path = os.path.join(s.folder, "drawing.kivpat")
    boxes = [("obj-1", "newobj", "t b", 60, 60, 1, 2),
             ("obj-2", "newobj", "print drawn", 60, 200, 1, 0),
             ("obj-3", "newobj", "biquad~", 260, 60, 6, 1),
             ("obj-4", "newobj", "biquad~", 260, 200, 6, 1)]
    doc = document(boxes, [("obj-1", 0, "obj-2", 0), ("obj-3", 0, "obj-4", 0)], 0)
    for b in doc["patcher"]["boxes"]:
        if b["box"]["id"] == "obj-2":
            b["box"]["presentation"] = 1
            b["box"]["presentation_rect"] = [20.0, 20.0, 100.0, 22.0]
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(path)
    window = s.window("drawing.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    salmon = lambda r, g, b: r > g + 15 and r > b + 15

    def ringed():
        screen = s.screen()
        return screen.count(salmon, wx + 40, wy + 150, 160, 120) > 40 or None
    wait_for("the presentation box ringed in salmon", ringed)
    s.still()
    s.screenshot("runtime-boxes")

    # The drawer that opened with the window grew it to the right without
    # moving it from where the window manager put it.
    if s.geometry(window) != (wx, wy):
        raise Failure("the window moved from %s to %s as its drawer opened"
                      % ((wx, wy), s.geometry(window)))
    # The lock button: the first of the toolbar along the window's foot.
    _, height = window_size(s, window)
    button = (wx + 18, wy + height - 21)
    white = lambda r, g, b: r > 200 and g > 200 and b > 200
    # The bubble hangs just below the window's foot, over the empty desktop:
    # the first rows under the toolbar with nothing white in them.
    shot = s.screen()
    foot = wy + height - 60
    while foot < wy + height + 60 and shot.count(white, wx, foot, 200, 1) > 0:
        foot += 1
    below = (wx, foot, 200, 60)
    before = shot.count(white, *below)
    s.x("xdotool", "mousemove", "--sync", str(button[0] + 30), str(button[1] - 40), check=True)
    s.x("xdotool", "mousemove", "--sync", str(button[0]), str(button[1]), check=True)
    wait_for("the button's caption below the toolbar",
             lambda: s.screen().count(white, *below) > before + 20 or None)
    s.still()
    s.screenshot("runtime-toolbar-caption")


def runtime_module_panel(s, quit_patcher):
    """A Kiv Runtime module whose patcher holds a box named "editorpanel"
    shows an expand button beside its delete button; a click on it opens
    that box's area in a panel under the module, and a second click closes
    it again."""
    s.program = runtime_program(s.program)
    module = module_box("mod", 60, 60, [
        {"kivclass": "comment", "id": "c", "text": "module body",
         "patching_rect": [20.0, 24.0, 100.0, 20.0]},
        {"kivclass": "panel", "id": "ed", "varname": "editorpanel",
         "bgcolor": [0.9, 0.5, 0.2, 1.0], "patching_rect": [200.0, 200.0, 150.0, 60.0]}], [])
    path = os.path.join(s.folder, "panel.kivpat")
    with open(path, "w") as f:
        json.dump({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 640.0, 480.0],
                               "locked": 1, "boxes": [module], "lines": []}}, f)
    s.start(path)
    window = s.window("panel.kivpat")
    s.activate(window)
    box = s.locate(window, [(60, 60, 160, 90)] * 2)[0]
    # The expand button: 12 across, 30 from the module's right, 3 down.
    expand = (box[0] + 160 - 30 + 6, box[1] + 3 + 6)
    s.x("xdotool", "mousemove", "--sync", str(expand[0]), str(expand[1]), check=True)
    s.still()
    s.screenshot("module-expand-button")
    before = set(s.windows())
    s.click(*expand)
    panel = s.new_window(before)
    px, py = s.geometry(panel)
    if abs(py - (box[1] + 90)) > 12 or abs(px - box[0]) > 12:
        raise Failure("the panel is at %d, %d, not under the module at %d, %d"
                      % (px, py, box[0], box[1] + 90))
    s.still()
    s.screenshot("module-panel-open")
    s.activate(window)
    s.click(*expand)
    s.gone(panel)
    s.still()
    s.screenshot("module-panel-closed")


def runtime_ring_encapsulate(s, quit_patcher):
    """In Kiv Runtime the ring's Patcher segment offers Encapsulate: chosen
    on a box that sits between two others, it moves the box into a new p
    box whose inlet and outlet carry the two cords, and what the first box
    sends still reaches the last."""
    s.program = runtime_program(s.program)
    path = os.path.join(s.folder, "wrap.kivpat")
    with open(path, "w") as f:
        json.dump(document([("m", "message", "bang", 200, 80, 2, 1),
                            ("t", "newobj", "t b", 200, 180, 1, 1),
                            ("p", "newobj", "print wrapped", 200, 280, 1, 0)],
                           [("m", 0, "t", 0), ("t", 0, "p", 0)], 0), f)
    s.start(path)
    window = s.window("wrap.kivpat")
    s.activate(window)
    drawn = s.locate(window, [(200, 80, 60, 22), (200, 180, 60, 22), (200, 280, 60, 22)])
    message, box = drawn[0], drawn[1]
    left, mid = box[0], box[1] + box[3] // 2
    ring = ring_spot(s, left, mid)
    # The third segment (clockwise from 12 o'clock) lies below right of the
    # ring's centre, 14.5 pixels left of the box.
    segment = (left - 14 + 6, mid + 10)
    for step in range(1, 5):
        s.x("xdotool", "mousemove", "--sync",
            str(left + 4 - (left + 4 - segment[0]) * step // 4),
            str(mid + (segment[1] - mid) * step // 4), check=True)
    s.redrawn(*ring, "the ring drawn with the segment under the pointer lit")
    s.screenshot("ring-patcher-segment")
    shown = s.windows()
    s.x("xdotool", "click", "1", check=True)
    # Object Search, Format Palette, Encapsulate under the "Patcher" title.
    pick_by_keys(s, window, s.menu(shown), ("Down", "Down", "Down"),
                 "ring-encapsulate-menu")
    s.key("ctrl+s")

    def wrapped(p):
        boxes = boxes_of(p)
        sub = [b for b in boxes if b.get("text") == "p"]
        return (len(sub) == 1 and not any(b.get("text") == "t b" for b in boxes) and
                sorted(b.get("kivclass") for b in boxes_of(sub[0]["patcher"]))
                == ["inlet", "newobj", "outlet"] and
                cords_of(p) == {("bang", 0, "p", 0), ("p", 0, "print wrapped", 0)})
    wait_saved(path, wrapped, "the box moved into a p box with an inlet and an outlet")
    s.still()
    s.screenshot("ring-encapsulated")
    s.key("ctrl+e")
    s.click(message[0] + 20, message[1] + 10)
    # The console's mirror carries the printed message without its prefix.
    s.wait_console("bang")


def runtime_window_bars(s, quit_patcher):
    """A Kiv Runtime window whose patcher has its status bar on shows the
    hover help of the box under the mouse in a bar under the patcher; a
    click on a message that turns the bar off shrinks the window by the
    bar's height, and one that turns it on grows it back."""
    s.program = runtime_program(s.program)
    path = os.path.join(s.folder, "bars.kivpat")
    doc = document([("off", "message", "statusbarvisible 0", 40, 40, 2, 1),
                    ("on", "message", "statusbarvisible 1", 40, 90, 2, 1),
                    ("this", "newobj", "thispatcher", 40, 160, 1, 2),
                    ("hint", "newobj", "print hinted", 240, 40, 1, 0)],
                   [("off", 0, "this", 0), ("on", 0, "this", 0)], 1)
    doc["patcher"]["statusbarvisible"] = 1
    for b in doc["patcher"]["boxes"]:
        b["box"]["patching_rect"][2] = 120.0
        if b["box"]["id"] == "hint":
            b["box"]["annotation"] = "Prints every message it gets"
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(path)
    window = s.window("bars.kivpat")
    s.activate(window)
    off, on, hint = s.locate(window, [(40, 40, 120, 22), (40, 90, 120, 22),
                                      (240, 40, 120, 22)])
    _, height = window_size(s, window)
    wx, wy = s.geometry(window)
    # Hover help shows in the bar along the window's foot (under the
    # patcher, over the bottom toolbar): its text darkens the bar's left.
    band = [(wx + 6, y, 300, 14) for y in range(wy + height - 80, wy + height - 10, 2)]
    empty = s.screen()
    s.x("xdotool", "mousemove", "--sync", str(hint[0] + 30), str(hint[1] + 10), check=True)
    def bar_text():
        screen = s.screen()
        return any(dark_count(screen, *r) > dark_count(empty, *r) + 40 for r in band)
    wait_for("the hover help in the status bar", bar_text)
    s.screenshot("status-bar-hover")
    s.click(off[0] + 20, off[1] + 10)
    wait_for("the window shrunk by the status bar",
             lambda: window_size(s, window)[1] == height - 20)
    s.still()
    s.screenshot("status-bar-hidden")
    s.click(on[0] + 20, on[1] + 10)
    wait_for("the window grown back by the status bar",
             lambda: window_size(s, window)[1] == height)
    s.still()
    s.screenshot("status-bar-shown")


def runtime_cord_menu_button(s, quit_patcher):
    """In an unlocked Kiv Runtime window, resting the mouse on a cord shows
    a round blue menu button on the middle of the cord; a click on it pops
    up the cord's menu, whose Delete removes the cord."""
    s.program = runtime_program(s.program)
    path = os.path.join(s.folder, "cord.kivpat")
    with open(path, "w") as f:
        json.dump(document([("t", "newobj", "t b", 200, 80, 1, 1),
                            ("p", "newobj", "print", 200, 280, 1, 0)],
                           [("t", 0, "p", 0)], 0), f)
    s.start(path)
    window = s.window("cord.kivpat")
    s.activate(window)
    top, bottom = s.locate(window, [(200, 80, 60, 22), (200, 280, 60, 22)])
    # The cord runs straight down from the top box's outlet, at its left:
    # the dark column half way down.
    cy = (top[1] + top[3] + bottom[1]) // 2
    screen = s.screen()
    columns = [x for x in range(top[0] - 5, top[0] + 30) if screen.dark(x, cy)]
    if not columns:
        raise Failure("no cord drawn between the boxes")
    cx = (columns[0] + columns[-1]) // 2
    area = (cx - 20, cy - 20, 40, 40)

    def blue():
        # Sky blue, lighter while the mouse is over the button.
        return s.screen().count(lambda r, g, b: b > 200 and g > 180 and b - r > 60, *area)
    if blue() > 10:
        raise Failure("a menu button shows before the mouse rests on the cord")
    s.x("xdotool", "mousemove", "--sync", str(cx - 6), str(cy), check=True)
    s.x("xdotool", "mousemove", "--sync", str(cx), str(cy), check=True)
    wait_for("the menu button on the cord", lambda: blue() > 40)
    s.still()
    s.screenshot("cord-menu-button")
    shown = s.windows()
    s.x("xdotool", "click", "1", check=True)
    menu = s.menu(shown)
    s.still(s.area(menu))
    s.screenshot("cord-menu-button-menu")
    pick_by_keys(s, window, menu, ("Down",), "cord-menu-button-delete")
    s.key("ctrl+s")
    wait_saved(path, lambda p: not cords_of(p) and len(boxes_of(p)) == 2,
               "the cord deleted from its menu")
    wait_for("the menu button gone with its cord", lambda: blue() < 10)
    s.screenshot("cord-menu-button-deleted")


def runtime_drawer_tabs(s, quit_patcher):
    """In Kiv Runtime the sidebar drawer carries a row of tab buttons over
    what it shows, the shown tab's button pressed; a click on another tab
    shows that one in the drawer."""
    s.program = runtime_program(s.program)
    window, _, box = open_two_boxes(s, "tabs.kivpat", ("print", 60, 60, 1, 0),
                                    ("print b", 60, 160, 1, 0))
    s.click(*middle(box))
    width = shut_width(s, window)
    s.key("ctrl+shift+r")
    wait_for("the drawer open", lambda: window_size(s, window)[0] > width + 200)
    s.settled(window)
    s.still(s.area(window))
    s.screenshot("drawer-tabs")
    # The bar spans the drawer's top, level with the canvas's, under a dark
    # rule; its five labels are the wide runs of dark columns across its
    # middle.
    # The fourth is the console's, "Kiv".
    wx, _ = s.geometry(window)
    left, top = wx + window_size(s, window)[0] - 400, box[1] - 60
    screen = s.screen()
    rule = next((y for y in range(top - 10, top + 10)
                 if sum(screen.dark(x, y) for x in range(left, left + 400)) > 360), None)
    if rule is None:
        raise Failure("no bar at the drawer's top")
    inked = [x for x in range(left, left + 400)
             if any(screen.dark(x, y) for y in range(rule + 8, rule + 13))]
    words = []
    for x in inked:
        if words and x - words[-1][1] <= 8:
            words[-1][1] = x
        else:
            words.append([x, x])
    # The buttons' one-pixel edges are no labels.
    words = [w for w in words if w[1] - w[0] > 3]
    if len(words) != 5:
        raise Failure("the drawer's bar shows %d labels, not 5" % len(words))
    body = (left + 20, top + 60, 360, 200)
    dark_before = screen.dark_share(*body)
    s.click((words[3][0] + words[3][1]) // 2, rule + 10)
    # The console's light page takes the place of the reference's dark one.
    wait_for("the console in the drawer", lambda: s.screen().dark_share(*body) < dark_before / 2)
    s.still()
    s.screenshot("drawer-tabs-console")


def runtime_basic_objects_button(s, quit_patcher):
    """In Kiv Runtime the Basic Objects button of an unlocked patcher's
    toolbar opens the Object Explorer in the window's sidebar drawer with
    the object classes under their categories; dragging the first
    category's second icon, the message, into the patcher makes a message
    box there, and the saved document holds it."""
    s.program = runtime_program(s.program)
    window, path, _ = open_two_boxes(s, "basic.kivpat", ("t b", 200, 160, 1, 1),
                                     ("print", 200, 260, 1, 0))
    wx, wy = s.geometry(window)
    width = shut_width(s, window)
    # The toolbar along the window's foot: Basic Objects is its sixth
    # button.
    s.click(wx + 211, wy + 477)
    wait_for("the drawer open", lambda: window_size(s, window)[0] > width + 200)
    # The explorer's first category header and its icons below it.
    icon = (wx + width + 133, wy + 123)
    wait_for("the explorer's icons", lambda: dark_count(s.screen(), icon[0] - 80, icon[1] - 20,
                                                        160, 40) > 60)
    s.screenshot("basic-objects-explorer")
    s.drag(icon[0], icon[1], wx + 300, wy + 300)
    s.activate(window)
    s.key("ctrl+s")
    made = wait_saved(path, lambda p: len(boxes_of(p)) == 3, "the saved document with three boxes")
    kinds = sorted(b.get("kivclass", "") for b in boxes_of(made))
    if kinds != ["message", "newobj", "newobj"]:
        raise Failure("the saved boxes are %s" % kinds)


def runtime_find_field(s, quit_patcher):
    """In Kiv Runtime Cmd-F opens the find bar at the top of the patcher
    with a plain white rounded field that takes what is typed, and the bar
    counts the boxes whose text holds it."""
    s.program = runtime_program(s.program)
    window, _, first = open_two_boxes(s, "find.kivpat", ("print", 60, 60, 1, 0),
                                      ("t b", 60, 160, 1, 1))
    wx, _ = s.geometry(window)
    # The field: the bar's left, where the canvas began before the bar.
    field = (wx + 8, first[1] - 60, 140, 24)

    def white():
        return s.screen().count(lambda r, g, b: r > 250 and g > 250 and b > 250, *field)
    s.key("ctrl+f")
    wait_for("the find bar's white field", lambda: white() > 1500)
    s.type("print")
    wait_for("the typed text in the field", lambda: dark_count(s.screen(), *field) > 30)
    s.still()
    s.screenshot("find-field")


def runtime_object_palette(s, quit_patcher):
    """In Kiv Runtime a double click on an empty place of an unlocked
    patcher opens the object palette below it, the program's own palette
    files' icons drawn under their tabs; a click on an icon puts an object
    of its class where the double click was, and the palette goes."""
    s.program = runtime_program(s.program)
    path = os.path.join(s.folder, "palette.kivpat")
    boxes = (("t b", 200, 160, 1, 1), ("print first", 200, 300, 1, 0))
    with open(path, "w") as f:
        json.dump(document([("obj-%d" % (i + 1), "newobj") + b for i, b in enumerate(boxes)],
                           [], 0), f)
    s.start(path)
    window = s.window("palette.kivpat")
    s.activate(window)
    box = s.locate(window, [box_with(patcher_json(path), b[0])["patching_rect"]
                            for b in boxes])[0]
    origin = (box[0] - 200, box[1] - 160)
    at = (420, 200)
    before = s.windows()
    s.click(origin[0] + at[0], origin[1] + at[1], count=2)
    palette = s.new_window(before)
    s.settled(palette)
    s.still(s.area(palette))
    s.screenshot("object-palette-open")
    # The shipped palette holds eleven items in its model's 554 by 256: two
    # rows of eight cells 64 apart, from 12 in and 40 down, each icon 52
    # wide. Every cell of an item shows its picture (dark strokes on the
    # palette's light grey); the cells after the last item show nothing.
    px, py = s.geometry(palette)
    screen = s.screen()

    def cell(k):
        return (px + (k % 8) * 64 + 12, py + (k // 8) * 64 + 40, 52, 52)
    blank = [k for k in range(11) if dark_count(screen, *cell(k)) < 20]
    if blank:
        raise Failure("the palette's cells %s show no icon" % blank)
    if dark_count(screen, *cell(12)) >= 20:
        raise Failure("a cell past the palette's last item shows something")
    # Unnumbered items follow the numbered ones: "print" is the eleventh.
    x, y, w, h = cell(10)
    s.click(x + w // 2, y + h // 2)
    s.gone(palette)
    s.activate(window)
    s.key("ctrl+s")
    made = wait_saved(path, lambda p: any(b.get("text") == "print" for b in boxes_of(p)),
                      "the palette's print object in the saved document")
    where = box_with(made, "print")["patching_rect"][:2]
    if abs(where[0] - at[0]) > 1 or abs(where[1] - at[1]) > 1:
        raise Failure("the new object is at %s, not where the double click was (%s)"
                      % (where, at))
    s.still()
    s.screenshot("object-palette-made")


def object_list_menu(s, quit_patcher):
    """An object box being typed into shows the round button at its left;
    pressing it opens the object list, a submenu per category, and the
    class chosen there is put into the box."""
    path = os.path.join(s.folder, "objectlist.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "newobj", "print", 80, 160, 1, 0),
                            ("obj-2", "newobj", "t b", 80, 300, 1, 1)], [], 0), f)
    s.start(path)
    window = s.window("objectlist.kivpat")
    s.activate(window)
    printer = s.locate(window, [box_with(patcher_json(path), t)["patching_rect"]
                                for t in ("print", "t b")])[0]
    x, y = middle(printer)
    area = (printer[0] - 4, printer[1] - 4, printer[2] + 8, printer[3] + 8)
    before = s.grab(area)
    s.click(x, y, count=2)
    s.redrawn(area, before, "the box open for typing")
    # The button's centre: 2.5 pixels right of the box's left edge.
    bx, by = printer[0] + 2, printer[1] + printer[3] // 2
    s.x("xdotool", "mousemove", "--sync", str(bx), str(by), check=True)
    s.still()
    s.screenshot("object-list-button")
    # The menu opens under the pointer, which leaves at once, before the
    # menu is there to follow it: the keys alone choose.
    shown = s.windows()
    s.x("xdotool", "click", "1", "mousemove", str(bx + 300), str(by + 200), check=True)
    # The program's own categories: down to "Math", into it, down to "abs".
    category, item = shipped_object_list_place("Math", "abs")
    pick_by_keys(s, window, s.menu(shown),
                 ("Down",) * category + ("Right",) + ("Down",) * (item - 1), "object-list-menu")
    s.key("Return", "ctrl+s")
    saved = wait_saved(path, lambda p: any(b.get("text") == "abs" for b in boxes_of(p)),
                       "a box of the chosen class in the saved document")
    if any(b.get("text") == "print" for b in boxes_of(saved)):
        raise Failure("the chosen class did not replace the box's text")
    s.still()
    s.screenshot("object-list-chosen")


def shipped_object_list_place(category, name):
    """Where the object list shows a class of the program's own categories
    (the start-up file of "oblist" lines): the category's place among the
    categories and the class's place in it, both from 1, both sorted without
    regard to case as the list sorts them."""
    listed = {}
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "resources", "init", "kiv-objectlist.txt")) as f:
        for line in f:
            words = line.rstrip().rstrip(";").split()
            if len(words) == 4 and words[:2] == ["kiv", "oblist"]:
                listed.setdefault(words[2], []).append(words[3])
    categories = sorted(listed, key=str.lower)
    return (categories.index(category) + 1,
            sorted(listed[category], key=str.lower).index(name) + 1)


def drop_palette(s, window, button):
    """Clicks a palette's toolbar button (its place in the window); the
    popup window that drops out of it."""
    before = s.windows()
    wx, wy = s.geometry(window)
    s.click(wx + button[0], wy + button[1])
    return s.new_window(before)


def open_ui_objects(s, window):
    """Drops the "UI Objects" palette out of the window's toolbar; the
    middle of its first icon, the slider, once drawn. The Controls tab and
    its icons are drawn in the tab's orange: the label on top, the icons a
    row below it."""
    popup = drop_palette(s, window, UI_OBJECTS_BUTTON)
    wait_for("the popup's icons drawn", lambda: first_icon(s, popup))
    # The popup grows out of its button: icons seen mid-way stand elsewhere
    # once it has grown, so they are looked for again at rest.
    s.still()
    return first_icon(s, popup)


def palette_popup_pick(s, quit_patcher):
    """The toolbar's "UI Objects" button drops its palette out of the window;
    releasing the mouse on its first icon, the slider, makes a slider box
    in the patcher, and the saved document holds it."""
    path = os.path.join(s.folder, "pick.kivpat")
    doc = document([("obj-1", "newobj", "print", 40, 40, 1, 0),
                    ("obj-2", "newobj", "pack 0 0", 200, 40, 2, 1)], [], 0)
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(path)
    window = s.window("pick.kivpat")
    s.activate(window)
    s.locate(window, [b["patching_rect"] for b in boxes_of(patcher_json(path))])
    wx, wy = s.geometry(window)
    first = open_ui_objects(s, window)
    s.screenshot("palette-popup")
    s.click(*first)
    s.still()
    s.screenshot("palette-popup-picked")
    # A click outside the popup dismisses it; the window keeps the keys.
    s.click(wx + 500, wy + 60)
    s.activate(window)
    s.key("ctrl+s")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 3,
                         "the saved document with the new box")
    made = sorted(b.get("kivclass", "") for b in boxes_of(patcher))
    if "slider" not in made:
        raise Failure("the saved boxes are %s" % made)


def palette_popup_escape(s, quit_patcher):
    """In a new window the toolbar's "UI Objects" palette drops out as its
    bubble alone: on a desktop without a compositor no black margin shows
    around the bubble or beside its arrow. Escape closes it where the key
    arrives, and the window goes on: the palette opens again and its slider
    makes a box that the saved document holds, the palette closed again by
    Escape."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    popup = drop_palette(s, window, UI_OBJECTS_BUTTON)
    wait_for("the popup's icons drawn", lambda: first_icon(s, popup))
    px, py = s.geometry(popup)
    pw, ph = window_size(s, popup)
    s.screenshot("palette-popup-bubble")
    black = lambda r, g, b: r + g + b < 40
    # The arrow's strip under the bubble, its corners and its sides: the
    # canvas and the toolbar show there, not black.
    shown = s.screen().count(black, px, py, pw, ph)
    if shown > 12:
        raise Failure("%d black pixels in the popup's window (%dx%d at %d,%d)"
                      % (shown, pw, ph, px, py))
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)
    if not s.running():
        raise Failure("the program ended after Escape")
    s.screenshot("palette-popup-escaped")
    before = s.windows()
    s.click(*open_ui_objects(s, window))
    popup = s.new_window(before)
    # Picking leaves the palette up; Escape closes it once more.
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)
    s.activate(window)
    path = save_as(s, "escaped.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with the slider")
    made = [b.get("kivclass", "") for b in boxes_of(patcher)]
    if made != ["slider"]:
        raise Failure("the saved boxes are %s" % made)


def first_icon(s, popup):
    """The middle of the leftmost icon drawn in the Controls orange inside
    the popup window, or None while none is drawn."""
    s.x("import", "-window", "root", "-depth", "8", os.path.join(s.folder, "popup.ppm"),
        check=True)
    with open(os.path.join(s.folder, "popup.ppm"), "rb") as f:
        header = [f.readline() for _ in range(3)]
        pixels = f.read()
    width = int(header[1].split()[0])
    px, py = s.geometry(popup)
    orange = []
    for y in range(max(py - 40, 0), py + 200):
        for x in range(max(px - 40, 0), px + 300):
            i = (y * width + x) * 3
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r > 220 and 160 < g < 230 and b < 120:
                orange.append((x, y))
    if not orange:
        return None
    top = min(y for _, y in orange)
    icons = [(x, y) for (x, y) in orange if y > top + 20]
    if not icons:
        return None
    left = min(x for x, _ in icons)
    first = [(x, y) for (x, y) in icons if x < left + 20]
    return (sum(x for x, _ in first) // len(first), sum(y for _, y in first) // len(first))


# The toolbar's "UI Objects" button, the last of the bottom toolbar, from
# the top left of a window 640 by 480.
UI_OBJECTS_BUTTON = (247, 476)
BASIC_OBJECTS_BUTTON = (211, 476)
def object_search_popup(s, quit_patcher):
    """Edit > Object Search (Ctrl+Shift+F) in an unlocked window opens the
    object search popup at the pointer: typing narrows its list, Return
    makes the first class found as a box where the pointer was, and the
    popup goes."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(wx + 140), str(wy + 120), check=True)
    before = s.windows()
    s.key("ctrl+shift+f")
    popup = wait_for("the object search popup", lambda: next(
        (w for w in s.windows() if w not in before and w != window), None))
    area = s.area(popup)
    s.still(area)
    s.screenshot("object-search-open")
    # The popup has the keyboard: the keys go to it, not to the window.
    before = s.grab(area)
    s.x("xdotool", "type", "--delay", "100", "prin", check=True)
    s.redrawn(area, before, "the popup's list narrowed by the keys")
    s.screenshot("object-search-typed")
    s.x("xdotool", "key", "Return", check=True)
    s.gone(popup)
    s.activate(window)
    s.still()
    s.screenshot("object-search-made")
    path = save_as(s, "search.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with one box")
    box = boxes_of(patcher)[0]
    if box.get("text") != "print":
        raise Failure("the box made is %s, not print" % box)
    x, y = box["patching_rect"][:2]
    if abs(x - 140) > 30 or abs(y - 120) > 60:
        raise Failure("the box is at %s, not where the pointer was" % box["patching_rect"][:2])


# The menu bar's "Window" title from the top left the window manager gives a
# patcher window (the menu bar lies above that point).
WINDOW_MENU = (258, -8)
# The play button of the first row, from the top left of the browser panel.
PLAY_BUTTON = (131, 70)


def open_browser_panel(s, name, downs, label, *messages):
    """Opens an empty unlocked document of that name (after the message
    files), its window moved so that the browser panel has room at its left,
    and chooses with the keys the Window menu's item `downs` places down:
    the document's path, its window and the panel's window."""
    path = os.path.join(s.folder, name)
    with open(path, "w") as f:
        json.dump(document([], [], 0), f)
    s.start(*messages, path)
    window = s.window(name)
    # The panel slides out at the window's left: room for it on the screen.
    s.move(window, 400, 200)
    return path, window, browse_menu_item(s, window, downs, label)


def browse_audio_play(s, quit_patcher):
    """A sound file the file database knows shows as a row of Window >
    Browse Audio with a play button; a click on the button plays the file
    and the button shows it playing, a second click pauses it."""
    sounds = os.path.join(s.folder, "sounds")
    os.makedirs(sounds)
    frames = 44100 * 6  # inside the duration slider's first range
    data = b"\0\0" * frames
    with open(os.path.join(sounds, "tone.wav"), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" +
                struct.pack("<I", len(data)) + data)
    # The folder joins the search path, and so the file database.
    messages = os.path.join(s.folder, "searchpath.txt")
    with open(messages, "w") as f:
        f.write("kiv setsearchpath %s;\n" % sounds)
    # Console, then past the separator (Parameter Objects is off without
    # parameters) Browse Audio.
    _, _, panel = open_browser_panel(s, "audio.kivpat", 2, "browse-audio", messages)
    px, py = s.geometry(panel)
    # The row's play button: at the left of the first row of the results,
    # its play sign drawn once the row is there.
    bx, by = px + PLAY_BUTTON[0], py + PLAY_BUTTON[1]
    idle = wait_for("the row's play button", lambda: drawn_button(s, bx, by))
    s.screenshot("browse-audio-panel")
    s.click(bx, by)
    # Playing, the button shows a pause sign in place of the play sign,
    # and the ring round it fills as the file plays.
    playing = wait_for("the pause sign after the click",
                       lambda: (lambda p: p if p[1] != idle[1] else None)(button_pixels(s, bx, by)))
    wait_for("the ring to show the file's progress",
             lambda: button_pixels(s, bx, by)[0] != playing[0])
    s.screenshot("browse-audio-playing")
    errors = [line for line in s.console().splitlines() if "sfplay~" in line]
    if errors:
        raise Failure("the player says: %s" % errors)
    # A second click pauses: the play sign again.
    s.click(bx, by)
    wait_for("the play sign again", lambda: button_pixels(s, bx, by)[1] == idle[1])


def drawn_button(s, x, y):
    """The button's pixels once something is drawn in its middle (more than
    a plain background), else None."""
    pixels = button_pixels(s, x, y)
    return pixels if len(set(pixels[1][i:i + 3] for i in range(0, len(pixels[1]), 3))) > 1 else None


def button_pixels(s, x, y):
    """The pixels of the round button centred at x, y: the whole button,
    and its middle (the play or pause sign) alone."""
    path = os.path.join(s.folder, "button.ppm")
    s.x("import", "-window", "root", "-crop", "20x20+%d+%d" % (x - 10, y - 10), "-depth", "8",
        path, check=True)
    with open(path, "rb") as f:
        data = f.read()
    pixels = data[-20 * 20 * 3:]
    middle = b"".join(pixels[(row * 20 + 6) * 3:(row * 20 + 14) * 3] for row in range(6, 14))
    return pixels, middle
def open_explorer(s):
    """Starts the program and opens the floating Object Explorer over its
    new patcher window with Window > Object Explorer's key (Ctrl+Shift+L);
    the patcher's and the explorer's windows."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    before = s.windows()
    s.key("ctrl+shift+l")
    explorer = s.new_window(before, "Object Explorer")
    ex, ey = s.geometry(explorer)
    icon = (ex + EXPLORER_SECOND_ICON[0] - 24, ey + EXPLORER_SECOND_ICON[1] - 20, 48, 40)
    wait_for("the explorer's icons drawn", lambda: dark_count(s.screen(), *icon) > 20)
    s.still(s.area(explorer))
    return window, explorer


def explorer_drag_into_patcher(s, quit_patcher):
    """Window > Object Explorer (Ctrl+Shift+L) in an unlocked window opens
    the floating Object Explorer; dragging its second icon, the message, into
    the patcher makes a message box there, and the saved document holds it."""
    window, explorer = open_explorer(s)
    wx, wy = s.geometry(window)
    s.screenshot("explorer-open")
    s.activate(explorer)
    ex, ey = s.geometry(explorer)
    drop = (wx + 500, wy + 110, 140, 80)
    before = s.grab(drop)
    s.drag(ex + EXPLORER_SECOND_ICON[0], ey + EXPLORER_SECOND_ICON[1], wx + 560, wy + 150)
    s.redrawn(drop, before, "the message box drawn where the icon was dropped")
    s.screenshot("explorer-dragged")
    s.activate(window)
    path = save_as(s, "explorer.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with one box")
    made = [b.get("kivclass", "") for b in boxes_of(patcher)]
    if made != ["message"]:
        raise Failure("the saved boxes are %s" % made)


# Inside the explorer's window, from the top left of its canvas: the second
# icon under the first header (cells 56 wide).
EXPLORER_SECOND_ICON = (82 + 56, 118)


def explorer_filter_typed(s, quit_patcher):
    """Typing into the Object Explorer's filter field narrows its icons as
    the keys come: after "loadb" the only icon left is loadbang's, and
    dragging the first icon into the patcher makes a loadbang box."""
    window, explorer = open_explorer(s)
    wx, wy = s.geometry(window)
    s.activate(explorer)
    ex, ey = s.geometry(explorer)
    s.click(ex + EXPLORER_FILTER[0], ey + EXPLORER_FILTER[1])
    s.type("loadb")
    # Narrowed: nothing drawn right of the first icon along its row.
    wait_for("the icons narrowed to one", lambda: dark_count(
        s.screen(), ex + EXPLORER_SECOND_ICON[0] - 24, ey + EXPLORER_SECOND_ICON[1] - 20,
        300, 40) == 0)
    s.screenshot("explorer-filter-typed")
    s.drag(ex + EXPLORER_SECOND_ICON[0] - 56, ey + EXPLORER_SECOND_ICON[1], wx + 560, wy + 150)
    s.activate(window)
    # An object box made by a drag may open for typing: a click on the
    # empty canvas ends that before the document is saved.
    s.click(wx + 100, wy + 300)
    path = save_as(s, "explorer_filter.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with one box")
    made = [b.get("text", b.get("kivclass", "")) for b in boxes_of(patcher)]
    if made != ["loadbang"]:
        raise Failure("the saved boxes are %s" % made)


# The filter field, right of the item count on the row below the tags.
EXPLORER_FILTER = (300, 36)


def find_average_row(s, name, label):
    """Opens Window > Browse Collections over an empty document of that name
    and types "aver" into the panel's search field until the shipped
    "Patchers" collection shows one row, average.kivpat: the document's
    path, its window and the row's point."""
    # Console, Browse Audio, Images, Videos, Snippets, then Collections.
    path, window, panel = open_browser_panel(s, name, 6, label)
    s.activate(panel)
    px, py = s.geometry(panel)
    first, second = (px + RESULT_ROW[0], py + RESULT_ROW[1]), (px + RESULT_ROW[0],
                                                              py + RESULT_ROW[1] + 20)
    # The collection lists the patchers before the field is typed into.
    wait_for("the collection's rows", lambda: row_shown(s, *second))
    s.screenshot(label + "-panel")
    s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
    s.type("aver")
    # The file database may still be reading the examples: each key typed
    # asks again.
    tries = [0]

    def one_row():
        if row_shown(s, *first) and not row_shown(s, *second):
            return True
        tries[0] += 1
        if tries[0] % 8 == 0:
            s.key("BackSpace")
            s.type("r")
        return False
    wait_for("one row for \"aver\"", one_row)
    s.screenshot(label + "-found")
    return path, window, first


def saved_abstraction(s, path, window):
    """Saves the window's document with Ctrl+S; the one box it then holds,
    which must be the abstraction average.kivpat."""
    s.activate(window)
    s.key("ctrl+s")
    saved = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved document with a box")
    texts = [b.get("text", "") for b in boxes_of(saved)]
    if texts != ["average.kivpat"]:
        raise Failure("the box made is %s" % texts)
    return boxes_of(saved)[0]


def browse_examples_search(s, quit_patcher):
    """Window > Browse Collections lists the shipped "Patchers" collection,
    whose search finds every patcher file, the examples among them. Typing
    "aver" in the panel's search field leaves one row, average.kivpat; a
    double click on it opens the example in its own window (dragging the row
    is what places it as a box): the document the panel slid out of is saved
    with no box."""
    path, window, first = find_average_row(s, "examples.kivpat", "browse-collections")
    before = s.windows()
    s.click(first[0], first[1], count=2)
    example = s.new_window(before, "average.kivpat")
    s.activate(example)
    s.screenshot("browse-examples-opened")
    s.activate(window)
    # Saved anew, so that what is read is what the window holds now.
    saved = wait_saved(save_as(s, "examples-after.kivpat"), lambda p: True, "the document saved")
    if boxes_of(saved):
        raise Failure("the double click made %s" % [b.get("text") for b in boxes_of(saved)])


def browse_row_dragged(s, quit_patcher):
    """The average.kivpat row of Window > Browse Collections, dragged with
    the mouse onto the patcher's canvas, makes the box that opens it there,
    an abstraction, where the mouse let go; the panel shrinks out of the way
    during the drag and is gone after it."""
    path, window, first = find_average_row(s, "dragged.kivpat", "browse-drag")
    wx, wy = s.geometry(window)
    # Well right of the panel, which lies over the canvas's left side.
    to = (wx + DRAG_DROP[0], wy + DRAG_DROP[1])
    drop = (to[0] - 80, to[1] - 60, 200, 120)
    before = s.grab(drop)
    s.drag(first[0], first[1], to[0], to[1])
    s.redrawn(drop, before, "the abstraction's box drawn where the row was dropped")
    s.screenshot("browse-drag-dropped")
    box = saved_abstraction(s, path, window)
    x, y = box["patching_rect"][:2]
    cx, cy = DRAG_DROP[0], DRAG_DROP[1] - CANVAS_TOP
    if abs(x - cx) > 40 or abs(y - cy) > 40:
        raise Failure("the box is at %s, not near the drop at %s" % ([x, y], [cx, cy]))


# Where the row is dropped, from the window's top left, and the canvas's
# top there (below the toolbar).
DRAG_DROP = (420, 220)
CANVAS_TOP = 40


def snippet_named_by_keys(s, quit_patcher):
    """Edit > Save as Snippet over a selected box opens the snippet strip at
    the window's foot with its name field taking the keys at once: a name
    typed without a click and Return save the snippet under that name, in
    the Snippets folder of the documents folder the desktop names (a
    German desktop's xdg-user-dirs names "Dokumente" in user-dirs.dirs)."""
    documents = os.path.join(s.home, "Dokumente")
    os.makedirs(documents)
    with open(os.path.join(s.home, "config", "user-dirs.dirs"), "w") as f:
        f.write('# This file is written by xdg-user-dirs-update\n'
                'XDG_DESKTOP_DIR="$HOME/Schreibtisch"\n'
                'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n')
    path = os.path.join(s.folder, "snippet.kivpat")
    with open(path, "w") as f:
        json.dump(document([("obj-1", "newobj", "print", 40, 40, 1, 0)], [], 0), f)
    s.start(path)
    window = s.window("snippet.kivpat")
    s.activate(window)
    s.key("ctrl+a")
    menu_bar_ready(s, window)
    wx, wy = s.geometry(window)
    shown = s.windows()
    s.click(wx + EDIT_MENU[0], wy + EDIT_MENU[1])
    menu = s.menu(shown)
    s.still(s.area(menu))
    s.screenshot("snippet-menu")
    width, height = window_size(s, window)
    foot = (wx, wy + height - 80, width, 80)
    before = s.grab(foot)
    s.item_click(menu, wx + EDIT_MENU[0] + 20, wy + SAVE_AS_SNIPPET_ITEM)
    s.redrawn(foot, before, "the snippet strip at the window's foot")
    s.screenshot("snippet-strip")
    # No click on the field: the keys go to it, not to the canvas.
    s.type("keyedname")
    s.key("Return")

    def saved():
        for root, _, files in os.walk(s.folder):
            for name in files:
                if name.startswith("keyedname"):
                    return os.path.join(root, name)
        return None

    snippet = wait_for("a snippet file named as typed", saved)
    s.screenshot("snippet-saved")
    expected = os.path.join(documents, "Kiv 7", "Snippets")
    if os.path.dirname(snippet) != expected:
        raise Failure("the snippet was saved in %s, not in %s" % (snippet, expected))


# From the patcher window's top left: the Edit menu's title, and the height
# of its Save as Snippet item.
EDIT_MENU = (118, -8)
SAVE_AS_SNIPPET_ITEM = 175


def solid_png(path, size, rgb):
    """Writes a PNG of one colour, size by size pixels."""
    raw = b"".join(b"\0" + bytes(rgb) * size for _ in range(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def browse_images_views(s, quit_patcher):
    """Window > Browse Images over a folder of one red picture, its name
    typed into the search field, shows it as a thumbnail in a grid; a click
    on the panel's "View by Name" shows the rows as a list of names with the
    filter tabs instead, and "View by Image" brings the thumbnail back. A
    vector drawing beside it, smaller than a cell, shows as a thumbnail
    too, drawn to the cell's size."""
    pictures = os.path.join(s.folder, "pictures")
    os.makedirs(pictures)
    solid_png(os.path.join(pictures, "crimson.png"), 48, (255, 0, 0))
    with open(os.path.join(pictures, "emerald.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">'
                '<rect width="16" height="16" fill="#00c800"/></svg>')
    messages = os.path.join(s.folder, "searchpath.txt")
    with open(messages, "w") as f:
        f.write("kiv setsearchpath %s;\n" % pictures)
    # Console, Browse Audio, then Browse Images.
    _, _, panel = open_browser_panel(s, "images.kivpat", 3, "browse-images", messages)
    s.activate(panel)
    px, py = s.geometry(panel)
    wait_for("the view switch drawn", lambda: row_shown(s, px + 24, py + VIEW_SWITCH[1]))
    # The shipped pictures come first: the name leaves the red one alone.
    s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
    s.type("crimson")

    def thumbnail(rgb=(255, 0, 0)):
        """A thumbnail's place when it is drawn inside the panel."""
        found = colour_bounds(s, rgb)
        if found and px <= found[0] < px + 240 and found[1] >= py + VIEW_SWITCH[1]:
            return found
        return None

    def found_once(name, rgb):
        tries = [0]

        def found():
            # The file database may still be reading the new folder: the
            # last key typed again asks once more.
            if thumbnail(rgb):
                return True
            tries[0] += 1
            if tries[0] % 8 == 0:
                s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
                s.key("ctrl+a")
                s.type(name)
            return False
        return found

    wait_for("the picture's thumbnail in the grid", found_once("crimson", (255, 0, 0)))
    s.screenshot("browse-images-grid")
    row = (px + RESULT_ROW[0], py + IMAGE_LIST_ROW)
    s.click(px + 180, py + VIEW_SWITCH[1])
    wait_for("the picture's name in the list", lambda: row_shown(s, *row))
    wait_for("the filter tabs at the list's left",
             lambda: row_shown(s, px + 10, py + IMAGE_LIST_ROW))
    wait_for("the thumbnail gone", lambda: not thumbnail())
    s.screenshot("browse-images-list")
    s.click(px + 60, py + VIEW_SWITCH[1])
    wait_for("the thumbnail back in the grid", thumbnail)
    s.screenshot("browse-images-grid-again")
    s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
    s.key("ctrl+a")
    s.type("emerald")
    wait_for("the drawing's thumbnail in the grid", found_once("emerald", (0, 200, 0)))
    x, y, w, h = thumbnail((0, 200, 0))
    if w < 40 or h < 40:
        raise Failure("the drawing's thumbnail is %d by %d, not drawn to its cell" % (w, h))
    s.screenshot("browse-images-drawing")
    # All the pictures again, the shipped drawings first: a picture to look
    # at, once their thumbnails have had a moment to be made.
    s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
    s.key("ctrl+a")
    s.key("BackSpace")
    # The thumbnails come one by one as they are made: the panel is taken
    # once none has come for a while.
    s.still(s.area(panel), quiet=1.0)
    s.screenshot("browse-images-shipped")


# In the browser panel, from its top left: the height of the view switch
# under the search field, and the middle of the first results row below the
# switch and the option row.
VIEW_SWITCH = (0, 43)
IMAGE_LIST_ROW = 54 + 29 + 11


def row_shown(s, x, y):
    """Whether a results row with text is drawn at the point: its light
    text stands out of the dark rows and ground."""
    path = os.path.join(s.folder, "row.ppm")
    s.x("import", "-window", "root", "-crop", "100x12+%d+%d" % (x, y - 6), "-depth", "8", path,
        check=True)
    with open(path, "rb") as f:
        pixels = f.read()[-100 * 12 * 3:]
    return any(sum(pixels[i:i + 3]) > 3 * 170 for i in range(0, len(pixels), 3))


# In the browser panel, from its top left: its search field, and the left
# of the first results row (the collections' tabs take the first 120 pixels).
SEARCH_FIELD = (160, 14)
RESULT_ROW = (126, 41)


def colour_bounds(s, rgb):
    """Where the colour (r, g, b) starts on the screen: the first row that
    holds it, as (x, y, width, height) with the width of that row's run and
    the height down to the last row holding it; None when there is none."""
    path = os.path.join(s.folder, "colour.ppm")
    s.x("import", "-window", "root", "-depth", "8", path, check=True)
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pixels, width = data[pos + 1:], int(fields[1])
    want = bytes(rgb)
    rows = [i // (3 * width) for i in range(0, len(pixels), 3 * width)
            if want in pixels[i:i + 3 * width]]
    if not rows:
        return None
    xs = []
    for y in (rows[0],):
        line = pixels[y * 3 * width:(y + 1) * 3 * width]
        xs += [x for x in range(width) if line[3 * x:3 * x + 3] == want]
    if not xs:
        return None
    return min(xs), rows[0], max(xs) - min(xs) + 1, rows[-1] - rows[0] + 1


def web_page_box(s, quit_patcher):
    """A locked window with a "jweb" box showing a page from a file: URL.
    The page shows in the box; a click on its "kivmessage:play/1" link makes
    the box send "kivmessage play 1" to "print" (and the page turns yellow);
    a click in its text field and typing send the field's text through the
    page's script bridge."""
    page = os.path.join(s.folder, "page.html")
    with open(page, "w") as f:
        f.write("<html><head><title>Fixture</title></head>"
                "<body style='margin:0;background:#ff00ff'>"
                "<a id='play' href='kivmessage:play/1' style='position:absolute;left:0;top:0;"
                "width:160px;height:60px;display:block;background:#00ffff'"
                " onclick=\"document.body.style.background='#ffff00'\"></a>"
                "<input id='f' style='position:absolute;left:20px;top:100px;width:200px;"
                "height:30px;font-size:20px'>"
                "<script>document.getElementById('f').addEventListener('input', function (e) {"
                " kiv.outlet('typed', e.target.value); });</script></body></html>")
    url = "file://" + page
    path = os.path.join(s.folder, "web.kivpat")
    doc = document([("obj-2", "newobj", "print", 40, 320, 1, 0)], [("obj-1", 0, "obj-2", 0)], 1)
    doc["patcher"]["boxes"].insert(0, {"box": {
        "kivclass": "jweb", "id": "obj-1", "url": url, "numinlets": 1, "numoutlets": 1,
        "patching_rect": [40.0, 40.0, 320.0, 240.0]}})
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(path)
    window = s.window("web.kivpat")
    s.activate(window)
    link = wait_for("the page's link drawn in the box", lambda: colour_bounds(s, (0, 255, 255)))
    if abs(link[2] - 160) > 2:
        raise Failure("the link is drawn %s, not 160 wide" % (link,))
    wait_for("the page's background drawn", lambda: colour_bounds(s, (255, 0, 255)))
    s.screenshot("web-page-shown")
    ox, oy = link[0], link[1]  # the page's top left on the screen
    if "kivmessage play 1" in s.console():
        raise Failure("the link's message was sent before the click")
    s.click(ox + 80, oy + 30)
    s.wait_console("kivmessage play 1")
    wait_for("the page turned yellow", lambda: colour_bounds(s, (255, 255, 0)))
    s.click(ox + 60, oy + 115)
    s.type("abc")
    s.wait_console("typed abc")
    s.screenshot("web-page-typed")


# ---- lessons and tours ----

def window_size(s, window):
    out = s.x("xdotool", "getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])


def tour_stop(label, hole_x):
    """A stop patcher: "prev" and "next" buttons and a mask hole at hole_x."""
    return {"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "boxes": [
        {"box": {"kivclass": "comment", "id": "obj-1", "text": label,
                 "patching_rect": [20.0, 20.0, 200.0, 20.0]}},
        {"box": {"kivclass": "tourbutton", "id": "prev", "identifier": "prev",
                 "patching_rect": [20.0, 150.0, 60.0, 30.0]}},
        {"box": {"kivclass": "tourbutton", "id": "next", "identifier": "next",
                 "patching_rect": [200.0, 150.0, 60.0, 30.0]}},
        {"box": {"kivclass": "tourmask", "id": "mask",
                 "patching_rect": [float(hole_x), 60.0, 100.0, 60.0]}}], "lines": []}}


def lessons_and_tour(s, quit_patcher):
    """A two-stop tour ("showtour") shows its first stop under the overlay
    with that stop's hole clear; its "next" button moves to the second stop
    (the hole moves) and "prev" back again. Help > Lessons then opens the
    lesson browser in a window's drawer."""
    patchers = os.path.join(s.folder, "tour")
    os.makedirs(patchers)
    for name, hole in (("one.kivpat", 20), ("two.kivpat", 180)):
        with open(os.path.join(patchers, name), "w") as f:
            json.dump(tour_stop(name, hole), f)
    with open(os.path.join(patchers, "two.kivtour"), "w") as f:
        json.dump({"title": "Two stops", "size": [500, 400],
                   "overlaycolor": [0.0, 0.0, 0.0, 0.7],
                   "stops": [{"id": "first", "patcher": "one.kivpat"},
                             {"id": "second", "patcher": "two.kivpat"}]}, f)
    script = os.path.join(s.folder, "tour.txt")
    with open(script, "w") as f:
        f.write("kiv setsearchpath %s;\nkiv showtour two.kivtour;\n" % patchers)
    path = os.path.join(s.folder, "doc.kivpat")
    doc = document([], [], 1)
    doc["patcher"]["rect"] = [40.0, 40.0, 640.0, 540.0]
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(script, path)

    # The tour window (its geometry's top is below the menu bar): the stop,
    # 300 by 200, is centred in the 500 by 376 under the bar; the stop's
    # hole is clear, the rest dark.
    tour = s.window("Two stops")
    s.activate(tour)
    tx, ty = s.geometry(tour)
    ox, oy = tx + 100, ty + 88
    holes = {"first": (ox + 70, oy + 90), "second": (ox + 230, oy + 90)}

    def clear_hole():
        screen = s.screen()
        light = [name for name, (x, y) in holes.items() if not screen.dark(x, y)]
        return light[0] if len(light) == 1 else None
    wait_for("the first stop's hole", lambda: clear_hole() == "first")
    # A stop slides in: its buttons are clicked once it has come to rest.
    s.still(s.area(tour))
    s.screenshot("tour-first-stop")
    for button, stop in (("next", "second"), ("prev", "first"), ("next", "second")):
        s.click(ox + (230 if button == "next" else 50), oy + 165)
        wait_for("the %s stop after \"%s\"" % (stop, button), lambda: clear_hole() == stop)
        s.still(s.area(tour))
    s.screenshot("tour-second-stop")
    s.key("ctrl+w")
    s.gone(tour)

    window = s.window("doc.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    width = shut_width(s, window)

    def drawer_open():
        w, _ = window_size(s, window)
        return w if w > width + 200 else None
    help_lessons(s, window, drawer_open)
    # The browser's dark background fills the drawer (the program's package
    # folders hold no lessons for it to list), the window's right 400 once
    # the drawer has slid fully out.
    wait_for("the browser drawn in the drawer", lambda: s.screen().dark_share(
        wx + window_size(s, window)[0] - 350, wy + 50, 300, 300) > 0.9)
    s.still()
    s.screenshot("lesson-browser")


HELP_MENU = (325, -12)  # the Help menu in the bar above a window's top left


def help_lessons(s, window, opened):
    """Help > Lessons (the menu's last item) in the window, until opened()
    answers: while the program still takes another window for the front
    one, the item shows disabled and the keys land elsewhere, so the menu is
    closed and asked again. The window has the keyboard again afterwards;
    opened()'s answer is returned."""
    for attempt in range(6):
        s.activate(window)
        menu_bar_ready(s, window)
        wx, wy = s.geometry(window)
        before = s.windows()
        s.click(wx + HELP_MENU[0], wy + HELP_MENU[1])
        s.menu(before)
        s.x("xdotool", "key", "Up", check=True)
        s.x("xdotool", "key", "Return", check=True)
        try:
            got = wait_for("the lessons' drawer", opened, timeout=6)
            s.activate(window)
            return got
        except Failure:
            s.x("xdotool", "key", "Escape", check=True)
            s.x("xdotool", "key", "Escape", check=True)
    raise Failure("Help > Lessons did not open the lesson browser")


def pixels_of(s):
    """The whole screen as (width, height, rgb bytes)."""
    path = os.path.join(s.folder, "pixels.ppm")
    s.x("import", "-window", "root", "-depth", "8", path, check=True)
    return read_ppm(path)


def blobs(s, test, area, least):
    """The places of the rectangle area (x, y, width, height) where at least
    `least` touching pixels pass test(r, g, b): one (left, top, right,
    bottom) each, top first."""
    width, height, px = pixels_of(s)
    ax, ay, aw, ah = area
    hits = set()
    for y in range(max(ay, 0), min(ay + ah, height)):
        row = y * width
        for x in range(max(ax, 0), min(ax + aw, width)):
            i = 3 * (row + x)
            if test(px[i], px[i + 1], px[i + 2]):
                hits.add((x, y))
    found = []
    while hits:
        todo = [hits.pop()]
        xs, ys = [], []
        while todo:
            x, y = todo.pop()
            xs.append(x)
            ys.append(y)
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in hits:
                    hits.remove(n)
                    todo.append(n)
        if len(xs) >= least:
            found.append((min(xs), min(ys), max(xs), max(ys)))
    return sorted(found, key=lambda b: (b[1], b[0]))


def near(rgb, tolerance=6):
    return lambda r, g, b: (abs(r - rgb[0]) <= tolerance and abs(g - rgb[1]) <= tolerance
                            and abs(b - rgb[2]) <= tolerance)


def fixture_lessons(s):
    """Two lessons in a package of the user's own Packages folder (where
    the program finds packages besides its own): "Fixture Lesson" (level
    intro, three steps over a one-second movie, its start patcher and
    movie in the package; listed before every numbered lesson, the shipped
    one too) and "Second Lesson" (intermediate, no files)."""
    package = os.path.join(s.home, "Documents", "Kiv 7", "Packages", "fixturelessons")
    for sub in ("lessons", "patchers", "media"):
        os.makedirs(os.path.join(package, sub))
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "movie",
                             "colours.mp4"), os.path.join(package, "media", "fixturemovie.mp4"))
    start = document([("obj-1", "newobj", "print started", 60, 60, 1, 0)], [], 0)
    with open(os.path.join(package, "patchers", "fixture-start.kivpat"), "w") as f:
        json.dump(start, f)
    lessons = {
        "fixture.kivlesson": {
            "metadata": {"title": "Fixture Lesson", "description": "Three steps of a movie",
                         "level": "intro", "sequence": -1, "id": "fixture"},
            "files": {"start_patcher": "fixture-start.kivpat", "movie": "fixturemovie.mp4"},
            "steps": [{"start": 0, "stop": 300, "description": "The first step.", "comment": "one"},
                      {"start": 300, "stop": 600, "description": "The second step.",
                       "comment": "two"},
                      {"start": "0:0:60", "description": "The last step.", "comment": "three"}]},
        "second.kivlesson": {
            "metadata": {"title": "Second Lesson", "description": "Listed, never opened",
                         "level": "intermediate", "sequence": 1, "id": "second"}}}
    for name, lesson in lessons.items():
        with open(os.path.join(package, "lessons", name), "w") as f:
            json.dump(lesson, f)


def history_file(s):
    return os.path.join(s.home, "config", "Orvane", "Kiv 7", "kivcalendar.json")


def lesson_window(s, before, start_patcher, lesson):
    """Waits for the lesson's patcher window, titled by its start patcher or
    by the lesson (its step popups are windows of their own, untitled), and
    gives it the keyboard."""
    titles = (start_patcher, "lesson " + lesson)
    window = wait_for("the lesson's window", lambda: next(
        (w for w, t in s.windows().items() if w not in before and t.rstrip("* ") in titles),
        None))
    s.activate(window)
    return window


def lesson_range_bar(s):
    """The lesson's range bar, its blue half transparent over the dark
    ground from the step's start to its stop, when one is drawn."""
    found = blobs(s, near((62, 101, 139), 3), (0, 0, 1280, 1024), 150)
    bars = [f for f in found if f[3] - f[1] < 40 and f[2] - f[0] > 10]
    return bars[0] if len(bars) == 1 else None


def lesson_browser_steps(s, quit_patcher):
    """Help > Lessons lists the lessons of a package in the user's Packages
    folder: a level bar square and a row for each. A click on the first row
    opens that lesson's patcher with the lesson window in its drawer; the
    window's next and previous buttons move the step range along the time
    line and back, and a click on the scrubber near its end seeks to the last
    step, which records the lesson completed in the calendar history."""
    fixture_lessons(s)
    path = os.path.join(s.folder, "doc.kivpat")
    doc = document([], [], 1)
    doc["patcher"]["rect"] = [40.0, 40.0, 540.0, 640.0]
    with open(path, "w") as f:
        json.dump(doc, f)
    s.start(path)
    window = s.window("doc.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    # The rows: the first (even) in the lighter of the two greys, the second
    # in the darker, each 100 high.
    def listed():
        area = (wx, wy, 1280 - wx, 1024 - wy)
        light = blobs(s, near((61, 61, 61), 1), area, 4000)
        dark = blobs(s, near((51, 51, 51), 1), area, 4000)
        return light[0] if light and dark and dark[0][1] > light[0][1] else None
    first = help_lessons(s, window, listed)
    # The level bars: a grey square of "not started" for each level's lesson,
    # the lesson the program ships among the intro ones.
    squares = blobs(s, near((127, 127, 127), 2), (first[0], wy, first[2] - first[0], first[1] - wy),
                    100)
    if len(squares) != 3:
        raise Failure("the level bars show %d squares, not 3: %s" % (len(squares), squares))
    s.screenshot("lesson-browser-listed")

    before = s.windows()
    s.click(first[0] + 40, first[1] + 50)
    lesson_window(s, before, "fixture-start.kivpat", "Fixture Lesson")

    def range_bar():
        return lesson_range_bar(s)
    step1 = wait_for("the first step's range bar", range_bar)
    s.screenshot("lesson-first-step")
    scale = step1[2] - step1[0]  # 300 ms of the time line
    start = step1[0]  # where the time line starts
    line_y = (step1[1] + step1[3]) // 2
    # The time line spans the view less 100 on each side; the previous-step
    # button's middle lies 75 left of its start, the next-step button's 25
    # right of its end.
    line_end = start + round(scale * 1000 / 300)
    prev_button = (start - 100 + 25, line_y)
    next_button = (line_end + 100 - 75, line_y)

    def bar_at(left):
        def probe():
            bar = range_bar()
            return bar if bar and abs(bar[0] - left) <= 3 else None
        return probe

    def click_line(x, y):
        # The range box's hint ("Scrub Video") shows after the pointer rests
        # on it and may cover the bar being read: the hand moves off the
        # lesson window after each click, as it would to watch.
        s.click(x, y)
        s.x("xdotool", "mousemove", "--sync", "1275", "1019", check=True)
    click_line(*next_button)
    wait_for("the second step's range bar", bar_at(start + scale))
    s.screenshot("lesson-second-step")
    click_line(*prev_button)
    wait_for("the first step's range bar again", bar_at(start))
    if "completed_lesson" in read(history_file(s)):
        raise Failure("the lesson was recorded completed before its last step")
    # The scrubber lies over the time line: a click at nine tenths seeks into
    # the last step.
    click_line(start + round(scale * 900 / 300), line_y)
    wait_for("the last step's range bar", bar_at(start + 2 * scale))
    wait_for("the lesson recorded completed in the history",
             lambda: "completed_lesson" in read(history_file(s)))
    s.screenshot("lesson-last-step")


def calendar_month(s, quit_patcher):
    """Days of the current month with history are filled in the calendar
    window that the sidebar toolbar's calendar button opens: a day of
    opened documents or projects in the activity blue (today's too, for the
    document the program was just given), a day with a completed lesson in
    the success green; its "Stream View" tab shows the files by day in place
    of the grid, "Grid View" the grid again; a second press closes the
    window."""
    path = os.path.join(s.folder, "doc.kivpat")
    doc = document([], [], 0)
    doc["patcher"]["rect"] = [40.0, 40.0, 640.0, 540.0]
    with open(path, "w") as f:
        json.dump(doc, f)
    today = time.localtime()
    # Days other than today, which the opening of the document itself adds.
    days = [d for d in (3, 10, 17, 24) if d != today.tm_mday][:3]

    def entry(day, kind, name):
        when = time.mktime((today.tm_year, today.tm_mon, day, 12, 0, 0, 0, 0, -1))
        return {"timestring": "%d" % when, "pathname": path, "name": name, "kind": kind,
                "type": "lesson" if "lesson" in kind else "JSON"}
    key = lambda day: "%d-%02d-%02d" % (today.tm_year, today.tm_mon, day)
    history = {key(days[0]): [entry(days[0], "document", "doc.kivpat")],
               key(days[1]): [entry(days[1], "lesson", "A lesson"),
                              entry(days[1], "completed_lesson", "A lesson")],
               key(days[2]): [entry(days[2], "project", "doc.kivpat")]}
    os.makedirs(os.path.dirname(history_file(s)), exist_ok=True)
    with open(history_file(s), "w") as f:
        json.dump(history, f)
    s.start(path)
    window = s.window("doc.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    ww, wh = window_size(s, window)
    # The sidebar toolbar along the view's right edge (left of the drawer,
    # out from the start), above the bottom toolbar: the calendar button is
    # its last item, a little month of grey cells.
    shut = shut_width(s, window)
    ww, wh = window_size(s, window)
    strip = (wx + shut - 34, wy, 34, wh - 60)
    wait_for("the sidebar toolbar drawn",
             lambda: blobs(s, near((214, 214, 214), 3), strip, 2000))
    # The button's days are 2 by 3 cells, told from the other icons' strokes
    # and the window's edge by that shape; it has at least 28 of them.
    def day_cells():
        found = blobs(s, lambda r, g, b: r + g + b < 3 * 170, strip, 1)
        cells = [c for c in found if (c[2] - c[0], c[3] - c[1]) == (1, 2)]
        return cells if len(cells) >= 28 else None
    cells = wait_for("the calendar button drawn", day_cells)
    button = ((min(c[0] for c in cells) + max(c[2] for c in cells)) // 2,
              (min(c[1] for c in cells) + max(c[3] for c in cells)) // 2)
    s.screenshot("calendar-button")
    s.click(*button)

    # The window drops out under the view's top right: 240 wide, the month
    # grid's days with history filled in the activity blue or, with a
    # completed lesson, the success green.
    area = (wx + shut - 400, wy, ww - shut + 400, 400)
    blue, green = (76, 127, 204), (76, 178, 89)

    def cells(colour):
        # A day's number (and today's mark) can split its fill into
        # pieces, which lie within one another or touch: those are one cell.
        # Two filled days of one column (today's and a week on) are a grid
        # line apart and stay two.
        found = blobs(s, near(colour, 3), area, 10)
        merged = []
        for (x0, y0, x1, y1) in found:
            for i, (a0, b0, a1, b1) in enumerate(merged):
                if x0 <= a1 + 1 and a0 <= x1 + 1 and y0 <= b1 + 1 and b0 <= y1 + 1:
                    merged[i] = (min(x0, a0), min(y0, b0), max(x1, a1), max(y1, b1))
                    break
            else:
                merged.append((x0, y0, x1, y1))
        return [c for c in merged if (c[2] - c[0]) * (c[3] - c[1]) >= 300]

    # The window slides out: its cells are read once two looks agree.
    last = [None]

    def filled():
        b = cells(blue)
        g = cells(green)
        now = (b, g) if len(b) == 3 and len(g) == 1 else None
        stable = now is not None and now == last[0]
        last[0] = now
        return now if stable else None
    try:
        days_blue, days_green = wait_for("three blue days and a green one", filled)
    except Failure:
        s.screenshot("calendar-shown")
        raise
    s.screenshot("calendar-shown")
    # The grid's cells are a seventh of its 240 wide.
    for (x0, y0, x1, y1) in days_blue + days_green:
        if not 28 <= x1 - x0 <= 36 or not 28 <= y1 - y0 <= 36:
            raise Failure("a filled day is %dx%d, not a cell" % (x1 - x0, y1 - y0))
    # The tabs over the grid: "Stream View" is the right half of the top
    # 30 pixels. The grid's leftmost column is the window's left edge and
    # its first row begins a little under the tabs.
    grid = blobs(s, near((51, 51, 56), 3), area, 2000)
    if not grid:
        raise Failure("the calendar window's background is not to be found")
    top, left = grid[0][1], grid[0][0]
    s.click(left + 180, top + 15)
    # The stream lists the files by day: the green and blue days go, and
    # rows of text (light on the dark stripes) come.
    wait_for("the stream view in place of the month grid",
             lambda: not cells(green) and not cells(blue))
    body = (left, top + 30, 240, 240)
    wait_for("the stream's rows of text",
             lambda: blobs(s, lambda r, g, b: r + g + b > 3 * 180, body, 8))
    s.still(body)
    s.screenshot("calendar-stream")
    s.click(left + 60, top + 15)
    wait_for("the month grid again under its tab", lambda: len(cells(green)) == 1)
    s.click(*button)
    wait_for("the calendar window closed by a second press",
             lambda: not blobs(s, near(green, 3), area, 300))


# ---- journeys: what a new user does from a fresh home, by real input only ----

# -- journeys of the editor: typing, editing commands, saving and windows --

# Where the menu bar's titles are, across from the top left the window
# manager gives a patcher window (the bar lies above that point).
MENU_TITLES = {"Kiv": 21, "File": 68, "Edit": 118, "Options": 180, "Window": 258, "Help": 325}
MENU_BAR_Y = -8
# The font the menus are drawn in, as ImageMagick names it: a label's ink
# is measured against this font's rendering of the text it should read.
MENU_FONT = "Liberation-Sans"


def shipped_menu(s, menu):
    """The labels of a menu of the interface definition the program ships
    beside itself (share/kiv), in order: "-" for a separator, and None for
    an item the program fills in when the menu opens."""
    path = os.path.join(os.path.dirname(s.program), "..", "share", "kiv", "interfaces",
                        "kivinterface.json")
    with open(path, encoding="utf-8") as f:
        face = json.load(f)["interface"]
    commands = {c["message"]: c for c in face["commands"]}
    for m in face["menus"]:
        if m["id"] == menu:
            return ["-" if c == "-" else
                    None if "enummsg" in commands[c] and not commands[c].get("flags", 0) & 8
                    else commands[c]["label"] for c in m["commands"]]
    raise Failure("the interface definition has no menu \"%s\"" % menu)


def menu_rows(s, popup):
    """The items of an open menu as drawn, top first: each (top, bottom,
    left, right, enabled) of its label's ink (the shortcut at the right
    left out); None while the menu is not on the screen."""
    out = s.x("xdotool", "getwindowgeometry", "--shell", popup)
    g = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if "X" not in g:
        return None
    x0, y0, w, h = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
    width, height, px = pixels_of(s)

    def shade(x, y):
        i = 3 * (y * width + x)
        return px[i] + px[i + 1] + px[i + 2]

    # Text, live or greyed, is darker than the separators' faint lines.
    bands, top = [], None
    for y in range(y0, min(y0 + h, height)):
        ink = any(shade(x, y) < 470 for x in range(x0 + 8, min(x0 + w - 8, width)))
        if ink and top is None:
            # A greyed descender may stand a pixel apart from its letters.
            if bands and y - bands[-1][1] <= 3:
                top = bands.pop()[0]
            else:
                top = y
        elif not ink and top is not None:
            bands.append((top, y))
            top = None
    rows = []
    for top, bottom in bands:
        columns = [x for x in range(x0 + 4, min(x0 + w - 4, width))
                   if any(shade(x, y) < 470 for y in range(top, bottom))]
        # The label's words lie closer together than the label and its
        # shortcut or submenu arrow.
        left = right = columns[0]
        for x in columns[1:]:
            if x - right > 8:
                break
            right = x
        darkest = min(shade(x, y) for y in range(top, bottom) for x in range(left, right + 1))
        rows.append((top, bottom, left, right, darkest < 200))
    return rows


def menu_bar_ready(s, window):
    """Waits until the window has stopped changing its place and size: the
    toolkit closes an open menu of a window that is moved or resized under
    it, and a new window may still be growing by its drawer as it opens, as
    a hand would see before it goes for a menu."""
    s.settled(window)


def open_menu(s, window, title, labels):
    """Opens the menu of that title in the window's menu bar; the menu's
    window and its rows, once it is drawn with as many items as `labels`
    has (None in it stands for any number of items)."""
    for attempt in range(4):
        s.activate(window)
        menu_bar_ready(s, window)
        wx, wy = s.geometry(window)
        before = s.windows()
        # The bar may take a click that comes as a menu of it is closing
        # for the end of that menu: the pointer leaves the bar, and the
        # title is clicked again.
        s.x("xdotool", "mousemove", "--sync", str(wx + 300), str(wy + 300), check=True)
        s.click(wx + MENU_TITLES[title], wy + MENU_BAR_Y)
        try:
            popup = wait_for("the %s menu" % title, lambda: next(
                (w for w, t in s.windows().items() if w not in before and t == "menu"), None),
                timeout=5)
        except Failure:
            s.x("xdotool", "key", "Escape", check=True)
            continue
        return drawn_menu(s, before, labels, title, popup)
    raise Failure("a click on the menu bar's %s did not open its menu" % title)


def drawn_menu(s, before, labels, what, popup=None):
    if popup is None:
        popup = s.new_window(before, "menu")
    fixed = len([l for l in labels if l not in ("-", None)])
    last = [None]

    def steady():
        rows = menu_rows(s, popup)
        same = rows and rows == last[0]
        last[0] = rows
        if not same:
            return None
        if None in labels:
            return rows if len(rows) >= fixed else None
        return rows if len(rows) == fixed else None
    try:
        rows = wait_for("the %s menu drawn with its %d items" % (what, fixed), steady)
    except Failure:
        raise Failure("the %s menu shows %s items, not %d" % (
            what, len(last[0]) if last[0] else "no", fixed))
    return popup, rows


def choose_row(s, popup, row):
    """Clicks the menu item; the menu closes."""
    top, bottom, left, right, enabled = row
    s.item_click(popup, left + 6, (top + bottom) // 2)
    s.gone(popup)


TEXT_WIDTHS = {}


def text_width(text):
    """The ink width of the text in the menu font at 100 points."""
    if text not in TEXT_WIDTHS:
        run = subprocess.run(["convert", "-font", MENU_FONT, "-pointsize", "100",
                              "label:" + text, "-trim", "-format", "%w", "info:"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=X_TOOL_TIMEOUT)
        if run.returncode != 0 or not run.stdout.strip().isdigit():
            raise Failure("ImageMagick could not measure \"%s\" in %s" % (text, MENU_FONT))
        TEXT_WIDTHS[text] = int(run.stdout)
    return TEXT_WIDTHS[text]


def reads(rows, known, index, text):
    """Whether the label of row `index` is as wide as `text` drawn in the
    menu font: the font's size on the screen is found from the rows whose
    labels are known ({index: text}). Two labels of different words differ
    in width, so a label that reads an internal name ("removeobject") where
    words ("Delete") belong fails."""
    pairs = [(rows[i][3] - rows[i][2] + 1, text_width(t)) for i, t in known.items()]
    scale = sum(m * r for m, r in pairs) / float(sum(r * r for m, r in pairs))
    measured = rows[index][3] - rows[index][2] + 1
    expected = scale * text_width(text)
    return abs(measured - expected) <= max(3.0, 0.05 * expected), measured, expected


def expect_label(rows, known, index, text, what):
    ok, measured, expected = reads(rows, known, index, text)
    if not ok:
        raise Failure("%s is %d pixels wide, not the %.0f of \"%s\"" % (what, measured,
                                                                          expected, text))


def menu_known(labels, rows, dynamic=()):
    """The rows whose labels the interface definition gives, {index: text},
    less those the program names as it goes (`dynamic`)."""
    items = [l for l in labels if l != "-"]
    return {i: t for i, t in enumerate(items) if t is not None and t not in dynamic
            and i < len(rows)}


def choose(s, window, title, menu, label):
    """Chooses the item of that label (as the interface definition names
    it) from the menu bar's menu; fails when it is greyed."""
    labels = shipped_menu(s, menu)
    popup, rows = open_menu(s, window, title, labels)
    index = [l for l in labels if l != "-"].index(label)
    if not rows[index][4]:
        raise Failure("%s > %s is greyed" % (title, label))
    choose_row(s, popup, rows[index])


def edit_menu_check(s, window, index, text):
    """Opens the Edit menu, checks that item `index` (Undo 0, Redo 1) is
    live and reads `text`, and closes the menu again with Escape; the menu's
    rows."""
    labels = shipped_menu(s, "edit")
    popup, rows = open_menu(s, window, "Edit", labels)
    s.screenshot("edit-menu-" + text.replace(" ", "-").lower())
    if not rows[index][4]:
        raise Failure("Edit > %s is greyed" % text)
    expect_label(rows, menu_known(labels, rows, ("Undo", "Redo")), index, text,
                 "the Edit menu's item %d" % index)
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)
    return rows


def type_box(s, window, x, y, text, key=None):
    """Makes a box at x, y of the window, typed into, as a user does: with
    the key command `key` under the pointer, or else a double-click on the
    empty canvas (an object box); a click on the empty canvas far off ends
    the typing."""
    wx, wy = s.geometry(window)
    if key:
        s.x("xdotool", "mousemove", "--sync", str(wx + x), str(wy + y), check=True)
        s.key(key)
    else:
        s.click(wx + x, wy + y, count=2)
    s.type(text)
    s.click(wx + 420, wy + 400)


def save_count(s, path, count, what):
    """Saves with Ctrl+S; the document once saved with `count` boxes."""
    s.key("ctrl+s")
    return wait_saved(path, lambda p: len(boxes_of(p)) == count,
                      "the document saved with %d boxes %s" % (count, what))


def journey_message_prints(s, quit_patcher):
    """A message box "1 2 3" made with the "m" key and typed into, joined
    to "print" and clicked in the locked window: the console window lists
    "print: 1 2 3", and the message box is wide enough for its text (one
    line, as tall as the object box beside it)."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_box(s, window, 60, 60, "1 2 3", key="m")
    type_box(s, window, 60, 160, "print")
    s.screenshot("typed")
    path = save_as(s, "message.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 2,
                         "the saved document with its two boxes")
    message = box_with(patcher, "1 2 3")
    if message.get("kivclass") != "message":
        raise Failure("the \"m\" key made a %s box, not a message box" % message.get("kivclass"))
    window = s.window("message.kivpat")
    rects = [message["patching_rect"], box_with(patcher, "print")["patching_rect"]]
    drawn = s.locate(window, rects)
    (mx, my, mw, _), (_, _, _, ph) = drawn
    screen = s.screen()
    # The message box's corners are round: its height is its left edge's
    # dark run through the middle of where one line would be.
    edge = max((x for x in range(mx, mx + 3)), key=lambda x: screen.dark(x, my + ph // 2))
    top = bottom = my + ph // 2
    while top > my - 5 and screen.dark(edge, top - 1):
        top -= 1
    while bottom < my + 4 * ph and screen.dark(edge, bottom + 1):
        bottom += 1
    mh = bottom - my + 1
    if abs(mh - ph) > 3 or message["patching_rect"][3] > ph + 3:
        raise Failure("the message box is %d pixels tall beside the object box's %d: its "
                      "text wraps (%s)" % (mh, ph, message["patching_rect"]))
    # Its text keeps clear of its right edge.
    ink = [x for x in range(mx + 2, mx + mw - 1)
           if any(screen.dark(x, y) for y in range(my + 3, my + mh - 3))]
    if not ink or ink[-1] >= mx + mw - 3:
        raise Failure("the message box's text reaches its right edge (%s)" % (drawn[0],))
    drawn[0] = (mx, my, mw, mh)
    s.drag(*outlet(drawn[0]), *inlet(drawn[1]))
    s.key("ctrl+s")
    wait_saved(path, lambda p: cords_of(p) == {("1 2 3", 0, "print", 0)},
               "the document saved with the cord from the message to print")
    s.key("ctrl+e")
    if "print: 1 2 3" in console_rows(s):
        raise Failure("the console listed \"print: 1 2 3\" before the click")
    s.activate(window)
    s.click(*middle(drawn[0]))
    wait_printed(s, "print: 1 2 3")
    s.screenshot("printed")


def journey_edit_commands(s, quit_patcher):
    """Undo, Redo, Select All, Delete, Copy, Paste, Duplicate and moving a
    box, each from the Edit menu and from its key, change the saved
    document; the Undo and Redo items name the step in words."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_box(s, window, 60, 60, "loadbang")
    type_box(s, window, 60, 160, "print")
    path = save_as(s, "edit.kivpat")
    window = s.window("edit.kivpat")
    s.activate(window)
    save_count(s, path, 2, "as typed")

    # Select All and Delete by key; Undo from the menu, Redo by both.
    s.key("ctrl+a", "Delete")
    save_count(s, path, 0, "after Select All and Delete")
    edit_menu_check(s, window, 0, "Undo Delete")
    choose(s, window, "Edit", "edit", "Undo")
    save_count(s, path, 2, "after Edit > Undo")
    edit_menu_check(s, window, 1, "Redo Delete")
    choose(s, window, "Edit", "edit", "Redo")
    save_count(s, path, 0, "after Edit > Redo")
    s.key("ctrl+z")
    save_count(s, path, 2, "after Ctrl+Z")
    s.key("ctrl+shift+z")
    save_count(s, path, 0, "after Ctrl+Shift+Z")
    s.key("ctrl+z")
    save_count(s, path, 2, "after a second Ctrl+Z")

    # Select All, Copy and Paste from the menu, then by key.
    choose(s, window, "Edit", "edit", "Select All")
    choose(s, window, "Edit", "edit", "Copy")
    choose(s, window, "Edit", "edit", "Paste")
    save_count(s, path, 4, "after Edit > Paste")
    edit_menu_check(s, window, 0, "Undo Paste")
    s.key("ctrl+z")
    save_count(s, path, 2, "after undoing the paste")
    s.key("ctrl+a", "ctrl+c", "ctrl+v")
    save_count(s, path, 4, "after Ctrl+C and Ctrl+V")
    s.key("ctrl+z")
    save_count(s, path, 2, "after undoing the second paste")

    # Duplicate by key, then from the menu.
    s.key("ctrl+a", "ctrl+d")
    save_count(s, path, 4, "after Ctrl+D")
    edit_menu_check(s, window, 0, "Undo Duplicate")
    s.key("ctrl+z")
    save_count(s, path, 2, "after undoing Ctrl+D")
    s.key("ctrl+a")
    choose(s, window, "Edit", "edit", "Duplicate")
    save_count(s, path, 4, "after Edit > Duplicate")
    s.key("ctrl+z")
    save_count(s, path, 2, "after undoing Edit > Duplicate")

    # Delete from the menu (its Clear item).
    s.key("ctrl+a")
    choose(s, window, "Edit", "edit", "Clear")
    save_count(s, path, 0, "after Edit > Clear")
    edit_menu_check(s, window, 0, "Undo Delete")
    s.key("ctrl+z")
    patcher = save_count(s, path, 2, "after undoing Edit > Clear")

    # A box dragged, then moved by the arrow key; each step undone.
    start = box_with(patcher, "print")["patching_rect"][:2]
    drawn = s.locate(window, [box_with(patcher, t)["patching_rect"] for t in ("print", "loadbang")])
    wx, wy = s.geometry(window)
    s.click(wx + 420, wy + 400)
    x, y = middle(drawn[0])
    s.drag(x, y, x + 150, y + 60)
    s.key("ctrl+s")
    wait_saved(path, lambda p: box_with(p, "print")["patching_rect"][0] > start[0] + 100,
               "the dragged box saved to the right")
    edit_menu_check(s, window, 0, "Undo Move Box")
    choose(s, window, "Edit", "edit", "Undo")
    s.key("ctrl+s")
    wait_saved(path, lambda p: box_with(p, "print")["patching_rect"][:2] == start,
               "the box saved back where it was after Edit > Undo")
    # A click on a selected box would open it for typing: the selection
    # goes first.
    s.click(wx + 420, wy + 400)
    s.click(x, y)
    s.key("Right")
    s.key("ctrl+s")
    wait_saved(path, lambda p: box_with(p, "print")["patching_rect"][0] > start[0],
               "the box saved to the right after the Right arrow key")
    edit_menu_check(s, window, 0, "Undo Move")
    s.key("ctrl+z")
    s.key("ctrl+s")
    wait_saved(path, lambda p: box_with(p, "print")["patching_rect"][:2] == start,
               "the box saved back where it was after Ctrl+Z")


def open_recent_item(s, window, item, text, shot):
    """Opens File > Open Recent from the window and checks that its row
    `item` (-1 the last) reads `text`: the submenu and its rows."""
    labels = shipped_menu(s, "file")
    popup, rows = open_menu(s, window, "File", labels)
    s.screenshot("file-menu")
    index = [l for l in labels if l != "-"].index("Open Recent")
    if not rows[index][4]:
        raise Failure("File > Open Recent is greyed after a save")
    before = s.windows()
    top, bottom, left, right, enabled = rows[index]
    s.item_click(popup, left + 6, (top + bottom) // 2)
    sub, recent = drawn_menu(s, before, [None], "Open Recent")
    s.screenshot(shot)
    expect_label(recent + rows, {len(recent) + i: t for i, t in
                                 menu_known(labels, rows).items()}, item % len(recent), text,
                 "item %d of Open Recent" % item)
    return sub, recent


def journey_save_reopen_recent(s, quit_patcher):
    """A patch saved and closed is listed, live, in File > Open Recent and
    reopens from there with its boxes and cord; closing it with an unsaved
    change asks first; Quit asks about the unsaved window before it closes
    any window."""
    s.start()
    first = s.window("Untitled1")
    s.activate(first)
    type_box(s, first, 60, 60, "loadbang")
    type_box(s, first, 60, 160, "print")
    path = save_as(s, "recent.kivpat")
    first = s.window("recent.kivpat")
    s.activate(first)
    patcher = save_count(s, path, 2, "as typed")
    drawn = s.locate(first, [box_with(patcher, t)["patching_rect"] for t in ("loadbang", "print")])
    s.drag(*outlet(drawn[0]), *inlet(drawn[1]))
    s.key("ctrl+s")
    want = {("loadbang", 0, "print", 0)}
    saved = wait_saved(path, lambda p: cords_of(p) == want, "the document saved with its cord")

    # A second window to reach the menus from; the first closes from its
    # File menu, with nothing to ask.
    before = s.windows()
    s.key("ctrl+n")
    second = s.new_window(before, "Untitled2")
    choose(s, first, "File", "file", "Close")
    s.gone(first)

    sub, recent = open_recent_item(s, second, 0, "recent.kivpat", "open-recent")
    before = s.windows()
    choose_row(s, sub, recent[0])
    reopened = s.new_window(before, "recent.kivpat")
    s.activate(reopened)
    # Reopened with its boxes and cord: they are drawn where they were
    # saved, and a change saved writes them all again.
    drawn = s.locate(reopened, [box_with(saved, t)["patching_rect"]
                                for t in ("loadbang", "print")])
    s.screenshot("reopened")
    was = box_with(saved, "print")["patching_rect"][0]
    # A document opens locked: unlocked to be edited.
    s.key("ctrl+e")
    s.click(*middle(drawn[1]))
    s.key("Right", "ctrl+s")
    wait_saved(path, lambda p: len(boxes_of(p)) == 2 and cords_of(p) == want and
               box_with(p, "print")["patching_rect"][0] > was,
               "the reopened document saved again with both boxes, the cord and the move")

    # An unsaved change: Close asks; Cancel keeps the window.
    s.key("Right")
    original = read(path)
    before = s.windows()
    choose(s, reopened, "File", "file", "Close")
    question = s.new_window(before, "")
    s.activate(question)
    s.screenshot("close-question")
    s.key("Escape")
    s.gone(question)
    if reopened not in s.windows():
        raise Failure("Cancel did not keep the window")

    # Quit with the unsaved window and a clean one: asked before either
    # window closes; Cancel keeps both and the program, Don't Save ends it.
    s.activate(second)
    before = s.windows()
    choose(s, second, "File", "file", "Quit")
    question = s.new_window(before, "")
    still = s.windows()
    if second not in still or reopened not in still:
        raise Failure("Quit closed a window before asking about the unsaved one")
    s.activate(question)
    s.screenshot("quit-question")
    s.key("Escape")
    s.gone(question)
    if not s.running() or second not in s.windows() or reopened not in s.windows():
        raise Failure("Cancel did not keep the program and both windows")
    s.activate(reopened)
    quit_dont_save(s, path, original)


def journey_windows(s, quit_patcher):
    """Three new patchers open each offset from the last; an example opened
    from Help > Examples and every patcher are listed in the Window menu;
    File > Close closes the front window only; a window made small keeps its
    whole menu bar on it."""
    s.start()
    windows = [s.window("Untitled1")]
    s.activate(windows[0])
    for n in (2, 3):
        before = s.windows()
        s.key("ctrl+n")
        windows.append(s.new_window(before, "Untitled%d" % n))
        s.activate(windows[-1])
    places = [s.geometry(w) for w in windows]
    s.screenshot("three-windows")
    for a, b in zip(places, places[1:]):
        if b[0] - a[0] < 10 or b[1] - a[1] < 10:
            raise Failure("the new windows open at %s: each not offset from the last" % places)

    # The first example of Help > Examples.
    labels = shipped_menu(s, "help")
    popup, rows = open_menu(s, windows[-1], "Help", labels)
    index = [l for l in labels if l != "-"].index("Examples")
    before = s.windows()
    top, bottom, left, right, enabled = rows[index]
    s.item_click(popup, left + 6, (top + bottom) // 2)
    sub, examples = drawn_menu(s, before, [None], "Examples")
    before = s.windows()
    choose_row(s, sub, examples[0])
    example = s.new_window(before)
    example_title = s.windows()[example]
    s.activate(example)

    # The Window menu lists the four windows (and may list the console).
    labels = shipped_menu(s, "window")
    popup, rows = open_menu(s, windows[0], "Window", labels)
    s.screenshot("window-menu")
    fixed = len([l for l in labels if l not in ("-", None)])
    listed = rows[fixed:]
    titles = ["Untitled1", "Untitled2", "Untitled3", example_title]
    known = menu_known(labels, rows)
    for title in titles:
        if not any(reads(rows, known, fixed + i, title)[0] for i in range(len(listed))):
            raise Failure("the Window menu lists no \"%s\" among its %d windows" %
                          (title, len(listed)))
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)

    # File > Close in the second window closes that one.
    s.activate(windows[1])
    choose(s, windows[1], "File", "file", "Close")
    s.gone(windows[1])
    for w in (windows[0], windows[2], example):
        if w not in s.windows():
            raise Failure("File > Close in Untitled2 closed another window too")

    # Made small, a window keeps every title of its menu bar: Help opens.
    small = windows[2]
    s.x("xdotool", "windowsize", "--sync", small, "150", "120")
    s.activate(small)
    s.screenshot("small-window")
    labels = shipped_menu(s, "help")
    popup, rows = open_menu(s, small, "Help", labels)
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)


JOURNEYS_EDITING = (journey_message_prints, journey_edit_commands, journey_save_reopen_recent,
                    journey_windows)


# -- journeys of the inspector, the format palette, help and the reference --

# The sidebar toolbar's Reference button, from the top right of a patcher
# window (its second button, under the inspector's).
REFERENCE_BUTTON = (-19, 95)


def typed_box(s, window, x, y, text):
    """Makes an object box at (x, y) of the window's canvas as a user does:
    a double-click on the empty canvas, the text typed, a click on the
    empty canvas to end the edit."""
    wx, wy = s.geometry(window)
    s.click(wx + x, wy + y, count=2)
    s.type(text)
    s.click(wx + 420, wy + 380)


def error_rows(s):
    """How many pixels of the console window are in the pink that marks an
    error line."""
    console = s.window("Kiv Console")
    front = s.focus
    s.activate(console)
    cx, cy = s.geometry(console)
    width, height = window_size(s, console)
    pink = lambda r, g, b: r > 200 and r - g > 25 and abs(g - b) < 12
    count = s.screen().count(pink, cx, cy, width, height)
    if front:
        s.activate(front)
    return count


# The drawer a new window opens with, its console in it (the "drawerwidth"
# setting), in pixels; and the width past which a window of a 640-wide
# patcher has it out.
NEW_DRAWER = 400
DRAWER_OUT = 700


def shut_width(s, window):
    """A new patcher window opens with its drawer out: waits until it is out
    and the window at rest, and answers the window's width less the
    drawer's, the width the window has with the drawer shut."""
    wait_for("the new window's drawer out", lambda: window_size(s, window)[0] > DRAWER_OUT)
    s.settled(window)
    return window_size(s, window)[0] - NEW_DRAWER


def reference_shown(s, window, width):
    """The sidebar drawer is out (the window wider than `width`) and the
    reference drawn in it: its dark list fills most of the drawer."""
    w, _ = window_size(s, window)
    if w < width + 200:
        return False
    wx, wy = s.geometry(window)
    return s.screen().dark_share(wx + w - 300, wy + 60, 250, 200) > 0.8


def press_reference(s, window, width):
    """Presses the sidebar toolbar's Reference button, which stands along
    the right edge of the window as wide as `width` (its width with the
    drawer shut; the drawer opens right of the toolbar)."""
    wx, wy = s.geometry(window)
    s.click(wx + width + REFERENCE_BUTTON[0], wy + REFERENCE_BUTTON[1])


def select_by_band(s, window, x0, y0, x1, y1):
    """Selects what lies in the rectangle by dragging a band over it from
    the empty canvas."""
    wx, wy = s.geometry(window)
    s.drag(wx + x0, wy + y0, wx + x1, wy + y1)


def journey_palette_reference(s, quit_patcher):
    """With Edit > Format Palette showing and a box selected, the toolbar's
    Reference button pressed again and again shows the box's reference in
    the sidebar each time; the palette follows the selection as it changes;
    nothing is lost: the patcher saves with its box afterwards."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    width = shut_width(s, window)
    typed_box(s, window, 100, 100, "+ 5")
    select_by_band(s, window, 40, 60, 200, 150)
    s.key("ctrl+shift+t")
    # The palette's dark strip over the canvas's top, between the box's
    # colour wells and its font menu.
    wait_for("the format palette shown", lambda: s.screen().count(
        lambda r, g, b: r + g + b < 200, wx + 230, wy + 14, 80, 12) > 0.9 * 80 * 12)
    s.screenshot("format-palette")
    for attempt in range(4):
        press_reference(s, window, width)
        wait_for("the reference shown after press %d" % (attempt + 1),
                 lambda: s.running() and reference_shown(s, window, width))
    s.screenshot("reference-pressed")
    # The selection goes and comes back while the palette shows: it builds
    # its controls again each time.
    for attempt in range(2):
        s.click(wx + 300, wy + 330)
        select_by_band(s, window, 40, 60, 200, 150)
        press_reference(s, window, width)
        wait_for("the reference shown after a new selection",
                 lambda: s.running() and reference_shown(s, window, width))
    s.screenshot("reference-reselected")
    s.activate(window)
    path = save_as(s, "palette.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved patcher with its box")
    box_with(patcher, "+ 5")


def help_documentation(s, window):
    """Help > Kiv Documentation (the menu's first item) in the window; the
    documentation window that opens. As with Help > Lessons, a menu asked
    while the program still takes another window for the front one is
    closed and asked again."""
    for attempt in range(6):
        s.activate(window)
        menu_bar_ready(s, window)
        wx, wy = s.geometry(window)
        before = s.windows()
        s.click(wx + HELP_MENU[0], wy + HELP_MENU[1])
        s.menu(before)
        s.x("xdotool", "key", "Down", check=True)
        s.x("xdotool", "key", "Return", check=True)
        try:
            return s.new_window(before, "Documentation: Kiv Reference")
        except Failure:
            s.x("xdotool", "key", "Escape", check=True)
            s.x("xdotool", "key", "Escape", check=True)
    raise Failure("Help > Kiv Documentation opened no documentation window")


def menu_shown(s):
    return "menu" in s.windows().values()


def box_menu(s, window, box, keys, label):
    """A right click on the box, then the keys through its menu, Return."""
    x, y = middle(box)
    wait_for("no menu open", lambda: not menu_shown(s))
    shown = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3", check=True)
    pick_by_keys(s, window, s.menu(shown), keys, label)


def reference_text_shown(s, window):
    """The reference's details pane at the foot of the drawer shows the
    page's text, light on dark (the inspector has no such pane)."""
    wx, wy = s.geometry(window)
    w, h = window_size(s, window)
    return s.screen().count(lambda r, g, b: r + g + b > 600,
                            wx + w - 380, wy + h - 130, 360, 100) > 300


def journey_help_and_reference(s, quit_patcher):
    """Help > Kiv Documentation opens the documentation window on the index
    of the shipped reference pages (its title is the page's); the box menu's
    Reference item on a "+" box shows that box's page in the sidebar; the
    box menu's quick reference makes a box that sends the chosen message;
    and none of it writes an error to the console."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    width = shut_width(s, window)
    typed_box(s, window, 100, 160, "+ 5")
    errors = error_rows(s)
    docs = help_documentation(s, window)
    dx, dy = s.geometry(docs)
    # The index: a heading and a row per page, dark text over much of the
    # white page.
    wait_for("the index drawn", lambda: s.screen().count(
        lambda r, g, b: r + g + b < 450, dx + 20, dy + 40, 500, 400) > 3000)
    s.screenshot("documentation-index")
    # Done with it, the user closes the documentation window.
    s.activate(docs)
    s.key("ctrl+w")
    s.gone(docs)
    s.activate(window)
    path = save_as(s, "help.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved patcher")
    window = s.window("help.kivpat")
    s.activate(window)
    # The box lies where it was typed, its left part under the click.
    plus = (wx + 100, wy + 160, 20, 16)
    # The box menu, from its foot: the messages' submenu, then Reference.
    box_menu(s, window, plus, ("Up", "Up"), "box-menu-reference")
    wait_for("the reference of \"+\" in the sidebar",
             lambda: reference_shown(s, window, width) and reference_text_shown(s, window))
    s.screenshot("reference-of-plus")
    # The quick reference: the messages' submenu, its second message. The
    # box is still selected from the first right click.
    box_menu(s, window, plus, ("Up", "Right", "Down"), "quick-reference")
    s.key("ctrl+s")

    def made(p):
        return len(boxes_of(p)) == 2 and any(
            l["patchline"]["destination"] == [box_with(p, "+ 5")["id"], 0]
            for l in p.get("lines", []))
    wait_saved(path, made, "the quick reference's box wired into the \"+\"")
    s.screenshot("quick-reference-made")
    if error_rows(s) > errors:
        raise Failure("the console shows an error line")


# The inspector in the sidebar drawer, from the top right of the widened
# window: its Layout tab, and the value column of its rows (24 apart).
INSPECTOR_LAYOUT_TAB = (-252, 17)
INSPECTOR_VALUE = (-209, 72)
INSPECTOR_LABEL = (-362, 72)
INSPECTOR_ROW = 24
# Rows of a object box's Layout tab.
LAYOUT_PATCHING_SIZE, LAYOUT_TEXTCOLOR = 8, 13


def inspector_set(s, window, row, value):
    """Types a value into the inspector's row: a double-click on its value
    opens the cell for typing, Return sets it."""
    wx, wy = s.geometry(window)
    w, _ = window_size(s, window)
    s.click(wx + w + INSPECTOR_VALUE[0], wy + INSPECTOR_VALUE[1] + INSPECTOR_ROW * row, count=2)
    s.key("ctrl+a")
    s.type(value)
    s.key("Return")


def readable(s, x, y, w, h):
    """How many pixels of the rectangle stand out from its commonest colour
    by more than a third of the range: the strokes of a legible text."""
    width, height, px = pixels_of(s)
    cells = [tuple(px[3 * (r * width + c):3 * (r * width + c) + 3])
             for r in range(y, y + h) for c in range(x, x + w)]
    ground = max(set(cells), key=cells.count)
    return sum(1 for p in cells if abs(sum(p) - sum(ground)) > 255)


def journey_inspector(s, quit_patcher):
    """Ctrl+I on a selected box shows the inspector in the sidebar; a size
    typed into its Layout rows and a colour chosen through its text colour's
    well change the box on the screen at once; the row set keeps a readable
    label; and
    Ctrl+I while a new box is being typed keeps what was typed."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    width = shut_width(s, window)
    typed_box(s, window, 100, 160, "+ 5")
    # The box's outline: its left edge just left of where it was typed.
    path = save_as(s, "inspect.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved patcher")
    window = s.window("inspect.kivpat")
    s.activate(window)
    bx, by, bw, bh = box_with(patcher, "+ 5")["patching_rect"]
    # Where the canvas's origin lies on the screen: the box's outline is found
    # around the place it was typed.
    screen = s.screen()
    left = next((x for x in range(wx + 90, wx + 110) if screen.dark(x, wy + 168)), None)
    if left is None:
        raise Failure("the box is not drawn where it was typed")
    ox = left - int(bx)
    mid_y = wy + 168
    s.click(left + 8, mid_y)
    s.key("ctrl+i")
    wait_for("the inspector in the sidebar", lambda: window_size(s, window)[0] > width + 200)
    s.settled(window)
    w, _ = window_size(s, window)
    s.click(wx + w + INSPECTOR_LAYOUT_TAB[0], wy + INSPECTOR_LAYOUT_TAB[1])
    s.screenshot("inspector-layout")
    right = ox + int(bx) + 80 - 1

    def right_edge():
        screen = s.screen()
        return any(screen.dark(x, mid_y) for x in range(right - 2, right + 3))
    if right_edge():
        raise Failure("the box already reaches 80 wide before its size is set")
    inspector_set(s, window, LAYOUT_PATCHING_SIZE, "80 20")
    wait_for("the box drawn 80 wide", right_edge)
    # The text colour's row is a colour well: a click opens its popup of
    # swatches under it, and the red of its second row, about 60 pixels
    # below the well and one column right of it, colours the box's text.
    well = (wx + w + INSPECTOR_VALUE[0], wy + INSPECTOR_VALUE[1] + INSPECTOR_ROW * LAYOUT_TEXTCOLOR)
    popup = (well[0] - 100, well[1] + 20, 200, 100)
    before = s.grab(popup)
    s.click(*well)
    s.redrawn(popup, before, "the colour popup drawn under the text colour's well")
    s.screenshot("inspector-colour-popup")
    s.click(well[0] + 34, well[1] + 62)
    coloured = lambda r, g, b: max(r, g, b) - min(r, g, b) > 80
    wait_for("the box's text drawn in the chosen colour", lambda: s.screen().count(
        coloured, left + 2, mid_y - 8, 40, 16) > 8)
    s.key("Escape")
    s.activate(window)
    s.screenshot("inspector-changed")
    # The row just set stays selected: its label must still read.
    label = (wx + w + INSPECTOR_LABEL[0], wy + INSPECTOR_LABEL[1] - 8 +
             INSPECTOR_ROW * LAYOUT_TEXTCOLOR, 90, 16)
    if readable(s, *label) < 20:
        raise Failure("the selected row's label does not stand out from its background")
    # A new box being typed, then Ctrl+I: the text stays in the box.
    s.activate(window)
    s.click(wx + 300, wy + 380, count=2)
    s.type("print hello")
    s.key("ctrl+i")
    s.click(wx + 420, wy + 300)
    s.screenshot("typed-then-inspector")
    s.key("ctrl+s")

    def saved(p):
        texts = sorted(b.get("text", "") for b in boxes_of(p))
        return texts == ["+ 5", "print hello"]
    patcher = wait_saved(path, saved, "the patcher saved with \"print hello\" kept")
    plus = box_with(patcher, "+ 5")
    colour = plus.get("textcolor") or [0.0, 0.0, 0.0, 1.0]
    if plus["patching_rect"][2] != 80.0 or not (colour[0] > 0.6 and max(colour[1:3]) < 0.3):
        raise Failure("the box saved as %s" % plus)


JOURNEYS_HELP = (journey_inspector, journey_palette_reference, journey_help_and_reference)


# -- journeys of the file browser, lessons, tours and the calendar --


def browse_menu_item(s, window, downs, label):
    """Chooses with the keys the Window menu's item `downs` places down in
    the window, as in open_browser_panel: the browser panel's window, once
    it has slid out."""
    s.activate(window)
    menu_bar_ready(s, window)
    wx, wy = s.geometry(window)
    before = s.windows()
    s.click(wx + WINDOW_MENU[0], wy + WINDOW_MENU[1])
    menu_keys(s, s.menu(before), ("Down",) * downs)
    s.screenshot(label + "-menu")
    # The panel is the window that shows after the menu's.
    shown = s.windows()
    s.x("xdotool", "key", "Return", check=True)
    panel = s.new_window(shown)
    s.settled(panel)
    return panel


def search_until(s, panel, text, found):
    """Types the text into the browser panel's search field until found()
    answers: the file database may still be reading a folder, and each key
    typed asks again. found()'s answer."""
    px, py = s.geometry(panel)
    s.activate(panel)
    s.click(px + SEARCH_FIELD[0], py + SEARCH_FIELD[1])
    s.type(text)
    tries = [0]

    def probe():
        got = found()
        if got:
            return got
        tries[0] += 1
        if tries[0] % 8 == 0:
            s.key("BackSpace")
            s.type(text[-1])
        return None
    return wait_for("the browser's rows for \"%s\"" % text, probe)


def tone_wav(path, seconds):
    """A sound file of the user's own: a quiet 440 Hz tone, 16-bit mono."""
    import math
    import wave
    rate = 22050
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(int(rate * seconds))))


def browse_saved_document(s, name, text, search):
    """In the first window a box typed, the patcher saved by typing only its
    name into Save As (it lands in the user's documents folder) and closed;
    from a second window Window > Browse Collections, with `search` typed
    until one row shows: that window and the point of the row."""
    window = s.window("Untitled1")
    s.activate(window)
    type_box(s, window, 60, 110, text)
    # Save As starts in the documents folder: the name alone is typed.
    _, chooser = choose_path(s, "ctrl+shift+s", name, "Save As")
    s.gone(chooser)
    path = os.path.join(s.home, "Documents", name)
    wait_saved(path, lambda p: [b.get("text") for b in boxes_of(p)] == [text],
               "the patcher saved in the documents folder with its box")
    s.window(name)
    # Another window to browse from, the saved one closed.
    s.activate(window)
    before = s.windows()
    s.key("ctrl+n")
    other = s.new_window(before, "Untitled2")
    s.activate(window)
    s.key("ctrl+w")
    s.gone(window)
    # The panel slides out at the window's left: room for it on the screen.
    s.move(other, 400, 200)
    s.activate(other)
    # Console, Browse Audio, Images, Videos, Snippets, then Collections.
    panel = browse_menu_item(s, other, 6, "browse-collections")
    px, py = s.geometry(panel)
    first = (px + RESULT_ROW[0], py + RESULT_ROW[1])
    second = (first[0], first[1] + 20)
    search_until(s, panel, search, lambda: row_shown(s, *first) and not row_shown(s, *second))
    return other, first


def journey_browser_finds_saved(s, quit_patcher):
    """A new patcher saved by typing only its name into Save As lands in the
    user's documents folder; Window > Browse Collections finds it by name in
    the shipped "Patchers" collection with no folder set up, and the row's
    menu opens it in its window again. A sound file of the user's own in
    ~/Music shows in Window > Browse Audio once part of its name is typed,
    and its play button plays it."""
    music = os.path.join(s.home, "Music")
    os.makedirs(music)
    tone_wav(os.path.join(music, "dawnchorus.wav"), 5)
    s.start()
    other, first = browse_saved_document(s, "foundagain.kivpat", "print found", "foundag")
    s.screenshot("browse-collections-found")
    # The row's menu: its one item, Open.
    before = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(first[0] + 20), str(first[1]), "click", "3",
        check=True)
    menu = s.new_window(before)
    s.screenshot("browse-row-menu")
    s.x("xdotool", "key", "Down", check=True)
    s.x("xdotool", "key", "Return", check=True)
    reopened = s.new_window(before | {menu: ""}, "foundagain.kivpat")
    s.activate(reopened)
    s.screenshot("browse-opened")

    # Console, then past the separator (Parameter Objects is off) Browse Audio.
    s.move(reopened, 400, 200)
    panel = browse_menu_item(s, reopened, 2, "browse-audio")
    px, py = s.geometry(panel)
    bx, by = px + PLAY_BUTTON[0], py + PLAY_BUTTON[1]
    search_until(s, panel, "dawn", lambda: row_shown(s, bx + 20, by))
    s.screenshot("browse-audio-found")
    idle = button_pixels(s, bx, by)
    s.click(bx, by)
    # Playing, the button shows a pause sign in place of the play sign.
    wait_for("the pause sign on the row's button", lambda: button_pixels(s, bx, by)[1] != idle[1])
    s.screenshot("browse-audio-playing")
    errors = [line for line in s.console().splitlines() if "sfplay~" in line]
    if errors:
        raise Failure("the player says: %s" % errors)


def help_item(s, window, ups, label):
    """Opens the window's Help menu and chooses the item `ups` places up
    from its foot (1: Lessons, the last), with the keys."""
    s.activate(window)
    menu_bar_ready(s, window)
    wx, wy = s.geometry(window)
    before = s.windows()
    s.click(wx + HELP_MENU[0], wy + HELP_MENU[1])
    menu_keys(s, s.menu(before), ("Up",) * ups)
    s.screenshot(label + "-menu")
    s.x("xdotool", "key", "Return", check=True)


def open_first_lesson(s, window):
    """Help > Lessons in the window, then a click on the first lesson's row
    (the shipped "Your First Patch" from a fresh home): the windows there
    were before the click, the lesson's window and its first step's range
    bar once the drawer has stopped sliding out."""
    s.activate(window)
    wx, wy = s.geometry(window)

    # The lesson's row: the first (even) row in the lighter grey, 100 high.
    def listed():
        rows = blobs(s, near((61, 61, 61), 1), (wx, wy, 1280 - wx, 1024 - wy), 4000)
        return rows[0] if rows else None
    row = help_lessons(s, window, listed)
    s.screenshot("lessons-listed")
    before = s.windows()
    s.click(row[0] + 40, row[1] + 50)
    lesson = lesson_window(s, before, "firstpatch-start.kivpat", "Your First Patch")
    # The same bar twice running: the drawer has stopped sliding out.
    seen = [None]

    def steady_bar():
        bar = lesson_range_bar(s)
        steady = bar is not None and bar == seen[0]
        seen[0] = bar
        return bar if steady else None
    step1 = wait_for("the first step's range bar", steady_bar)
    s.screenshot("lesson-first-step")
    return before, lesson, step1


def journey_lessons_tour_calendar(s, quit_patcher):
    """From a fresh home, Help > Lessons lists the lesson the program ships,
    "Your First Patch"; a click on it opens its start patcher with the
    lesson in the drawer, and its next-step button follows it two steps
    along the time line. Help > Guided Tour starts the shipped tour, whose
    "Next" moves to its second stop; Help > Calendar shows today, when the
    lesson reached its last step, in the success green."""
    s.start()
    window = s.window("Untitled1")
    wx, wy = s.geometry(window)
    _, _, step1 = open_first_lesson(s, window)
    range_bar = lambda: lesson_range_bar(s)
    # Three steps of three seconds: the first bar is a third of the time
    # line; the next-step button's middle lies 25 right of the line's end.
    scale = step1[2] - step1[0]
    start, line_y = step1[0], (step1[1] + step1[3]) // 2
    next_button = (start + 3 * scale + 100 - 75, line_y)
    for step in (1, 2):
        s.click(*next_button)
        wait_for("step %d's range bar" % (step + 1), lambda: (lambda bar: bar and abs(
            bar[0] - (start + step * scale)) <= 3)(range_bar()))
        s.screenshot("lesson-step-%d" % (step + 1))

    # The guided tour: two items above Lessons.
    before = s.windows()
    help_item(s, window, 3, "guided-tour")
    tour = s.new_window(before, "Welcome to Kiv")
    s.activate(tour)
    tx, ty = s.geometry(tour)
    # The stop, 500 by 300, is centred under the menu bar: its hole, 460 by
    # 200 at 20 20, is clear of the overlay (white behind the text), its
    # title at the hole's top, its "Next" button below the hole's right.
    def hole():
        found = blobs(s, near((255, 255, 255), 2), (tx, ty, 560, 380), 20000)
        return found[0] if found else None
    hx, hy = wait_for("the tour stop's hole", hole)[:2]
    title = (hx + 10, hy + 10, 300, 30)

    def title_pixels():
        path = os.path.join(s.folder, "title.ppm")
        s.x("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (title[2], title[3], title[0],
                                                                   title[1]), "-depth", "8",
            path, check=True)
        with open(path, "rb") as f:
            return f.read()
    wait_for("the first stop's title", lambda: dark_count(s.screen(), *title) > 30)
    s.screenshot("tour-first-stop")
    first_title = title_pixels()
    s.click(hx - 20 + 425, hy - 20 + 265)
    wait_for("the second stop's title", lambda: title_pixels() != first_title and dark_count(
        s.screen(), *title) > 30)
    s.still(s.area(tour))  # the stop's slide has ended
    s.screenshot("tour-second-stop")
    s.key("ctrl+w")
    s.gone(tour)

    # The calendar: one item above Lessons, under the toolbar at the right
    # of the window's canvas (left of the open drawer). The lesson's last
    # step was reached: today holds a completed lesson, in the success green.
    help_item(s, window, 2, "calendar")
    ww, wh = window_size(s, window)
    area = (wx, wy, ww, 400)
    try:
        wait_for("today filled in the calendar",
                 lambda: len(blobs(s, near((76, 178, 89), 3), area, 300)) == 1)
    finally:
        s.screenshot("calendar")


JOURNEYS_BROWSING = (journey_browser_finds_saved, journey_lessons_tour_calendar)


# -- journeys of projects, web pages and the run-only program --


def built_sum_patcher(s, name):
    """In a new patcher of Kiv, a user types loadbang, "t 3", "+ 5" and
    print, saves the patcher through Save As, joins the boxes by dragging
    cords and saves again; the path."""
    window = s.window("Untitled1")
    s.activate(window)
    texts = ["loadbang", "t 3", "+ 5", "print"]
    type_boxes(s, window, [(t, 60, 110 + 70 * i) for i, t in enumerate(texts)])
    path = save_as(s, name)
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 4,
                         "the saved patcher with its four boxes")
    window = s.window(name)
    drawn = s.locate(window, [box_with(patcher, t)["patching_rect"] for t in texts])
    for a, b in zip(drawn, drawn[1:]):
        s.drag(*outlet(a), *inlet(b))
    s.key("ctrl+s")
    want = {("loadbang", 0, "t 3", 0), ("t 3", 0, "+ 5", 0), ("+ 5", 0, "print", 0)}
    wait_saved(path, lambda p: cords_of(p) == want, "the saved patcher with its three cords")
    s.screenshot("sum-patcher-built")
    return path


def quit_program(s):
    """Quits the program from its keys and waits for it to end well."""
    s.key("ctrl+q")
    wait_for("the program to end", lambda: not s.running(), QUIT_TIMEOUT)
    if s.kiv.returncode != 0:
        raise Failure("the program ended with status %d" % s.kiv.returncode)


def project_document(folder, name):
    """The project document's dictionary, or None while it is missing or
    half written."""
    try:
        with open(os.path.join(folder, name + ".kivproj"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def project_rows(s, window):
    """Which rows of the project window's tree show text: the light text of
    a row (24 points high from the window's top) past the file icon."""
    x, y = s.geometry(window)
    width, _ = window_size(s, window)
    screen = s.screen()
    light = lambda r, g, b: r > 200 and g > 200 and b > 200
    return [screen.count(light, x + 32, y + 24 * i + 4, min(width, 300) - 40, 16) > 15
            for i in range(8)]


def popup_entry(s, before, index, label):
    """Clicks the entry `index` (from 0) of the menu the program has just
    popped up, a window of its own that was not there `before`, once it
    shows, and waits for the menu to go; its entries are 20 points apart
    below a margin."""
    menu = s.new_window(before)
    s.settled(menu)
    x, y = s.geometry(menu)
    s.screenshot(label)
    s.click(x + 40, y + 12 + 20 * index)
    # What the entry opens is told from the menu only once the menu is gone.
    s.gone(menu)


def journey_project_make_add_reopen(s, quit_patcher):
    """A user with a patcher of their own makes a project with File > New
    Project..., adds that patcher through the "+" of the empty project
    window and a new patcher through the menu of its Patchers header, saves
    with Save in the project window, closes it and opens the project again:
    the project's document in its folder lists both patchers, and the
    reopened window shows both rows. Save there saves the project: no
    chooser asks for a patcher's name, and no "Untitled.kivpat" is made."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_boxes(s, window, [("print tools", 60, 110)])
    tools = save_as(s, "tools.kivpat")
    s.activate(window)
    wait_saved(tools, lambda p: len(boxes_of(p)) == 1, "the user's own patcher saved")

    # File > New Project...: the chooser names the project; its folder is
    # made and its window opens, empty, with the "+".
    folder = os.path.join(s.folder, "Song")
    before, chooser = choose_path(s, "ctrl+shift+n", folder)
    project = s.new_window(before | {chooser: ""}, "Song.kivproj")
    s.activate(project)
    s.settled(project)
    s.screenshot("new-project")
    x, y = s.geometry(project)
    width, height = window_size(s, project)

    # A click on the "+" offers to add files: "Add Existing File..." first.
    before = s.windows()
    s.click(x + width // 2, y + height // 2)
    popup_entry(s, before, 0, "plus-menu")
    opener = s.new_window(before)
    s.activate(opener)
    s.key("ctrl+a")
    s.type(tools)
    s.key("Return")
    s.gone(opener)

    def patchers():
        return list(((project_document(folder, "Song") or {}).get("contents") or {})
                    .get("patchers", {}))
    wait_for("tools.kivpat in the project's document", lambda: "tools.kivpat" in patchers())
    s.activate(project)
    wait_for("the Patchers header and the patcher's row drawn",
             lambda: project_rows(s, project)[:3] == [True, True, False])
    s.screenshot("existing-added")

    # The Patchers header's menu: "Add New File..." is its second entry; the
    # chooser proposes "New File.kivpat" in the project's patchers folder.
    before = s.windows()
    s.x("xdotool", "mousemove", "--sync", str(x + 120), str(y + 12), "click", "3", check=True)
    popup_entry(s, before, 1, "header-menu")
    saver = s.new_window(before)
    s.activate(saver)
    s.screenshot("new-file-chooser")
    s.key("Return")
    s.gone(saver)
    made = os.path.join(folder, "patchers", "New File.kivpat")
    wait_for("New File.kivpat in the project's document", lambda: "New File.kivpat" in patchers())
    if patcher_json(made) is None:
        raise Failure("the new patcher is not a patcher document in the project's patchers "
                      "folder: %s" % sorted(os.listdir(folder)))
    # The new patcher opens, unlocked, to be edited: a box typed into it is
    # saved in the project's folder.
    newpatcher = s.window("New File.kivpat")
    s.activate(newpatcher)
    type_boxes(s, newpatcher, [("print new", 60, 110)])
    s.key("ctrl+s")
    wait_saved(made, lambda p: len(boxes_of(p)) == 1, "the new patcher saved with its box")
    s.activate(project)
    wait_for("both patchers' rows drawn",
             lambda: project_rows(s, project)[:4] == [True, True, True, False])

    # Save in the project window writes the project's document.
    document = os.path.join(folder, "Song.kivproj")
    stamp = os.stat(document).st_mtime_ns
    before = s.windows()
    s.key("ctrl+s")
    wait_for("the project's document saved by Save",
             lambda: os.stat(document).st_mtime_ns != stamp)
    s.screenshot("project-saved")
    asked = [t for w, t in s.windows().items() if w not in before]
    # The session's folder holds the home and every folder a chooser showed.
    untitled = glob.glob(os.path.join(s.folder, "**", "Untitled*.kivpat"), recursive=True)
    if asked or untitled:
        raise Failure("Save in the project window opened %s and made %s" % (asked, untitled))
    saved = project_document(folder, "Song")
    if sorted(saved.get("contents", {}).get("patchers", {})) != ["New File.kivpat",
                                                                 "tools.kivpat"]:
        raise Failure("the saved project holds %s" % saved.get("contents"))

    # Closed, the project window goes; the new patcher is closed too.
    s.key("ctrl+w")
    s.gone(project)
    s.activate(newpatcher)
    s.key("ctrl+w")
    s.gone(newpatcher)

    # Opened again from File > Open, the project shows both patchers.
    s.activate(window)
    before, chooser = choose_path(s, "ctrl+o", document)
    project = s.new_window(before | {chooser: ""}, "Song.kivproj")
    s.activate(project)
    wait_for("both patchers' rows drawn in the reopened project",
             lambda: project_rows(s, project)[:4] == [True, True, True, False])
    s.screenshot("project-reopened")

    # Closed again, the project is listed in File > Open Recent after the
    # recent patchers, and opens from there.
    s.key("ctrl+w")
    s.gone(project)
    s.activate(window)
    sub, recent = open_recent_item(s, window, -1, "Song.kivproj", "open-recent-project")
    before = s.windows()
    choose_row(s, sub, recent[-1])
    project = s.new_window(before, "Song.kivproj")
    s.activate(project)
    wait_for("both patchers' rows drawn in the project opened from Open Recent",
             lambda: project_rows(s, project)[:4] == [True, True, True, False])
    s.screenshot("project-from-recent")


def journey_web_page(s, quit_patcher):
    """A user writes a page of their own and shows it in a patcher: a "jweb"
    box typed with the page's file address draws the page in its box, and
    still does once the patcher is locked."""
    page = os.path.join(s.home, "page.html")
    with open(page, "w") as f:
        f.write("<html><head><title>My Page</title></head>"
                "<body style='margin:0;background:#ff00ff'>"
                "<div style='position:absolute;left:0;top:0;width:160px;height:60px;"
                "background:#00ffff'></div><p style='margin-top:80px'>Hello</p></body></html>")
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.click(wx + 60, wy + 60, count=2)
    s.type("jweb @url file://" + page)
    s.key("Return")

    # The page's parts, in their colours, where the box is: the block 160
    # by 60 at its top left, over the page's background.
    area = (wx, wy, 640, 480)

    def drawn():
        blocks = [b for b in blobs(s, near((0, 255, 255), 2), area, 2000)
                  if abs(b[2] - b[0] + 1 - 160) <= 3 and abs(b[3] - b[1] + 1 - 60) <= 3]
        return blocks[0] if blocks and blobs(s, near((255, 0, 255), 2), area, 20000) else None
    block = wait_for("the page drawn in the box", drawn)
    s.screenshot("web-page-unlocked")
    if not (wx + 40 <= block[0] <= wx + 120 and wy + 40 <= block[1] <= wy + 140):
        raise Failure("the page is drawn at %s, not in the box at the double click" % (block,))
    s.activate(window)
    s.key("ctrl+e")
    wait_for("the page drawn in the locked patcher", drawn)
    s.screenshot("web-page-locked")


def journey_runtime_opens_saved(s, quit_patcher):
    """A patch a user built and saved in Kiv (loadbang, "t 3", "+ 5", print)
    opened with File > Open in Kiv Runtime runs there: its console shows the
    sum."""
    s.start()
    path = built_sum_patcher(s, "sum.kivpat")
    s.activate(s.window("sum.kivpat"))
    quit_program(s)
    s.program = runtime_program(s.program)
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    before, chooser = choose_path(s, "ctrl+o", path)
    opened = s.new_window(before | {chooser: ""}, "sum.kivpat")
    s.activate(opened)
    s.screenshot("runtime-opened")
    wait_printed(s, "print: 8")
    s.screenshot("runtime-console")


JOURNEYS_PROJECTS = (journey_project_make_add_reopen, journey_web_page,
                     journey_runtime_opens_saved)


# -- journeys of the everyday boxes: a first patch, fast typing, styles --


def console_rows(s):
    """What the Kiv Console shows, as its rows copied the way a user copies
    them (Select All, Copy: "name: text" lines) and read off the clipboard;
    the keyboard goes back to the window that had it."""
    back = s.focus
    console = s.window("Kiv Console")
    s.activate(console)
    # A click on a row gives the list the keyboard.
    cx, cy = s.geometry(console)
    s.click(cx + 100, cy + 40)
    s.key("ctrl+a", "ctrl+c")
    run = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         timeout=20)
    if back:
        s.activate(back)
    return run.stdout.splitlines()


def wait_printed(s, line):
    """Waits until the console shows the row `line` ("name: text")."""
    wait_for("the console row \"%s\"" % line, lambda: line in console_rows(s))


def boxes_by_class(patcher, kivclass):
    """The saved boxes of one class, top first."""
    found = [b for b in boxes_of(patcher) if b.get("kivclass") == kivclass]
    return sorted(found, key=lambda b: b["patching_rect"][1])


def type_boxes(s, window, places):
    """Makes one object box for each (text, x, y), as type_box does."""
    for text, x, y in places:
        type_box(s, window, x, y, text)


def journey_first_patch(s, quit_patcher):
    """A first patch from a fresh home: a number box, "+ 5" and a second
    number box typed into a new patcher and connected; locked, a drag on
    the first number and then 12 typed into it show the sum in the second
    (which a print passes on to the console: 15, then 17)."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_boxes(s, window, [("number", 60, 80), ("+ 5", 60, 150), ("number", 60, 220),
                           ("print sum", 60, 290)])
    path = save_as(s, "first.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 4, "the saved patch of four boxes")
    numbers = boxes_by_class(patcher, "number")
    if len(numbers) != 2:
        raise Failure("the typed number boxes were saved as %s" %
                      sorted(b.get("kivclass") for b in boxes_of(patcher)))
    order = [numbers[0], box_with(patcher, "+ 5"), numbers[1], box_with(patcher, "print sum")]
    window = s.window("first.kivpat")
    drawn = s.locate(window, [b["patching_rect"] for b in order])
    for a, b in zip(drawn, drawn[1:]):
        s.drag(*outlet(a), *inlet(b))
    s.key("ctrl+s")
    wait_saved(path, lambda p: len(p.get("lines", [])) == 3, "the patch saved with its three cords")
    s.key("ctrl+e")
    # Upwards is more: ten pixels up from 0 make 10, and the sum 15.
    x, y = middle(drawn[0])
    s.drag(x - 10, y, x - 10, y - 10)
    wait_printed(s, "sum: 15")
    s.screenshot("dragged")
    s.click(x, y)
    s.type("12")
    s.key("Return")
    wait_printed(s, "sum: 17")
    s.screenshot("typed")


def dark_at(s, x, y):
    """The pixel at (x, y) on the screen is darker than a box's light fill."""
    r, g, b = pixel(s, x, y)
    return r + g + b < 3 * 120


def pixel(s, x, y):
    width, height, px = pixels_of(s)
    i = 3 * (y * width + x)
    return px[i], px[i + 1], px[i + 2]


def journey_styles_on_boxes(s, quit_patcher):
    """A message box, a comment and a number box typed into a new patcher
    take the factory style "dusk" chosen from the format palette's style
    menu (all three turn dark on the screen and are saved with the style);
    then a colour from the palette's well colours the number box alone."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    # The new-box keys put each box under the pointer, open for typing.
    wx, wy = s.geometry(window)
    for key, text, y in (("m", "hello", 80), ("c", "a note", 150), ("i", "", 220)):
        s.x("xdotool", "mousemove", "--sync", str(wx + 60), str(wy + y), check=True)
        s.key(key)
        if text:
            s.type(text)
        s.click(wx + 480, wy + 420)
    path = save_as(s, "styled.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 3, "the saved patch of three boxes")
    order = [box_with(patcher, "hello"), box_with(patcher, "a note"),
             boxes_by_class(patcher, "number")[0]]
    window = s.window("styled.kivpat")
    # A comment draws no outline: it is found from where the other two are.
    found = s.locate(window, [order[0]["patching_rect"], order[2]["patching_rect"]])
    ox = found[0][0] - int(order[0]["patching_rect"][0])
    oy = found[0][1] - int(order[0]["patching_rect"][1])
    cx, cy, cw, ch = (int(v) for v in order[1]["patching_rect"])
    drawn = [found[0], (ox + cx, oy + cy, cw, ch), found[1]]
    s.key("ctrl+a", "ctrl+shift+t")
    # The palette's strip lies over the canvas's top, 3 pixels in: its style
    # menu first (from 8 to 128, 7 down, 20 high), then the colour wells.
    menu = (ox + 3 + 48, oy + 3 + 17)
    wait_for("the format palette's strip", lambda: dark_at(s, ox + 3 + 4, oy + 3 + 4))
    s.screenshot("palette")
    s.click(*menu)
    wait_for("the style menu", lambda: dark_at(s, menu[0] + 45, menu[1] + 30))
    s.screenshot("style-menu")
    # The enabled items: Define New Style, then the factory styles in order
    # of name ("dusk" first).
    s.key("Down", "Down", "Return")
    number = drawn[2]
    inside = (number[0] + number[2] - 6, number[1] + number[3] // 2)
    wait_for("the number box painted in the style's dark fill", lambda: dark_at(s, *inside))
    # Inside the message box's rounded rectangle, below its text.
    mx, my, mw, mh = (int(v) for v in order[0]["patching_rect"])
    wait_for("the message box painted dark", lambda: dark_at(s, ox + mx + mw // 2, oy + my + mh - 5))
    s.screenshot("styled")
    s.key("ctrl+s")
    wait_saved(path, lambda p: all(b.get("style") == "dusk" for b in boxes_of(p)),
               "every box saved with the style dusk")
    # A colour of its own for the number box: the palette's first well (the
    # boxes' background), a swatch of its popup's second row.
    s.click(*middle(number))
    well = (ox + 3 + 130 + 10, oy + 3 + 17)
    s.click(*well)
    def swatch():
        rgb = pixel(s, well[0], well[1] + 80)
        return max(rgb) - min(rgb) > 60
    wait_for("the colour popup's swatches", swatch)
    s.screenshot("colour-popup")
    before = pixel(s, *inside)
    s.click(well[0], well[1] + 80)
    s.key("Escape")
    s.activate(window)
    wait_for("the number box painted in the chosen colour", lambda: pixel(s, *inside) != before)
    s.screenshot("coloured")
    s.key("ctrl+s")
    saved = wait_saved(path, lambda p: "bgcolor" in boxes_by_class(p, "number")[0],
                       "the number box saved with a colour of its own")
    if boxes_by_class(saved, "message")[0].get("bgcolor"):
        raise Failure("the colour went to the message box too")


def journey_fast_typing(s, quit_patcher):
    """Keys typed at 5 ms each are all kept: a 60-character object box text
    is saved as typed, and a number typed as fast into a locked number box
    goes out whole."""
    text = "pack 10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 1600"
    assert len(text) == 60, len(text)
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.click(wx + 60, wy + 80, count=2)
    s.type(text, delay=5)
    s.click(wx + 480, wy + 420)
    type_boxes(s, window, [("number", 60, 200), ("print typed", 60, 280)])
    path = save_as(s, "fast.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 3, "the saved patch of three boxes")
    box_with(patcher, text)
    number = boxes_by_class(patcher, "number")[0]
    window = s.window("fast.kivpat")
    drawn = s.locate(window, [number["patching_rect"], box_with(patcher, "print typed")["patching_rect"]])
    s.drag(*outlet(drawn[0]), *inlet(drawn[1]))
    s.key("ctrl+e")
    s.click(*middle(drawn[0]))
    s.type("-9081726354", delay=5)
    s.key("Return")
    wait_printed(s, "typed: -9081726354")


def button_toggle_clicked(s, quit_patcher):
    """A button and a toggle put in a new patcher with their keys, each
    into a print: locked, a click on the button prints a bang, clicks on
    the toggle print 1 and then 0 and draw its cross."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    for key, y in (("b", 80), ("t", 200)):
        s.x("xdotool", "mousemove", "--sync", str(wx + 60), str(wy + y), check=True)
        s.key(key)
    type_boxes(s, window, [("print b", 60, 140), ("print t", 60, 260)])
    path = save_as(s, "buttons.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 4, "the saved patch of four boxes")
    order = [boxes_by_class(patcher, "button")[0], box_with(patcher, "print b"),
             boxes_by_class(patcher, "toggle")[0], box_with(patcher, "print t")]
    window = s.window("buttons.kivpat")
    drawn = s.locate(window, [b["patching_rect"] for b in order])
    s.drag(*outlet(drawn[0]), *inlet(drawn[1]))
    s.drag(*outlet(drawn[2]), *inlet(drawn[3]))
    s.key("ctrl+s")
    wait_saved(path, lambda p: len(p.get("lines", [])) == 2, "the patch saved with its two cords")
    s.key("ctrl+e")
    s.click(*middle(drawn[0]))
    wait_printed(s, "b: bang")
    toggle = drawn[2]
    x, y = middle(toggle)
    # The cross runs through the toggle's middle.
    wait_for("the toggle drawn off", lambda: not dark_at(s, x, y))
    s.click(x, y)
    wait_printed(s, "t: 1")
    wait_for("the toggle's cross drawn", lambda: dark_at(s, x, y))
    s.screenshot("toggle-on")
    s.click(x, y)
    wait_printed(s, "t: 0")
    wait_for("the toggle's cross gone", lambda: not dark_at(s, x, y))


# The Layout tab's rows of an object box and of a message box: the font
# size, and the object box's "color".
LAYOUT_NEWOBJ_COLOR, LAYOUT_NEWOBJ_FONTSIZE = 1, 4
LAYOUT_MESSAGE_FONTSIZE = 4


def text_inked(s, box, right):
    """Whether the box's text reaches `right` pixels into it: dark pixels
    of its middle row between its left edge and there."""
    x, y, w, h = box
    screen = s.screen()
    return any(screen.dark(c, y + r) or dark_at(s, c, y + r)
               for c in range(x + right - 6, x + right) for r in range(h // 3, 2 * h // 3))


def font_grows(s, window, path, saved, drawn, row, size):
    """Types the font size into the selected box's Layout row; the box is
    saved at that size wider and taller than `saved` and draws the last
    character of its text, which stands in its right part. Its rectangle
    on the screen."""
    text, (_, _, w0, h0) = saved["text"], saved["patching_rect"]
    inspector_set(s, window, row, "%g" % size)
    s.key("ctrl+s")

    def grown(p):
        b = box_with(p, text)
        return b.get("fontsize") == size and b["patching_rect"][2] > 1.4 * w0 and \
            b["patching_rect"][3] > h0
    patcher = wait_saved(path, grown, "\"%s\" saved at %g points, wider and taller" % (text, size))
    _, _, w, h = (int(v) for v in box_with(patcher, text)["patching_rect"])
    big = (drawn[0], drawn[1], w, h)
    wait_for("\"%s\" drawn whole in the grown box" % text, lambda: text_inked(s, big, w - 6))
    return big


def journey_font_size_grows_box(s, quit_patcher):
    """A larger font size typed into the inspector's Layout tab grows the
    box with its text: an object box "+ 5" at 20 points and a message box
    "1 2 3" at 18 are saved wider and taller and draw their whole text; the
    object box's "color" row draws its outline in that colour."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    typed_box(s, window, 100, 160, "+ 5")
    type_box(s, window, 100, 260, "1 2 3", key="m")
    path = save_as(s, "fonts.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 2, "the saved patcher of two boxes")
    window = s.window("fonts.kivpat")
    s.activate(window)
    drawn = s.locate(window, [box_with(patcher, t)["patching_rect"] for t in ("+ 5", "1 2 3")])
    wx, wy = s.geometry(window)
    width = shut_width(s, window)
    s.click(*middle(drawn[0]))
    s.key("ctrl+i")
    wait_for("the inspector in the sidebar", lambda: window_size(s, window)[0] > width + 200)
    s.settled(window)
    w, _ = window_size(s, window)
    s.click(wx + w + INSPECTOR_LAYOUT_TAB[0], wy + INSPECTOR_LAYOUT_TAB[1])
    big = font_grows(s, window, path, box_with(patcher, "+ 5"), drawn[0], LAYOUT_NEWOBJ_FONTSIZE,
                     20.0)
    s.screenshot("object-box-20pt")
    inspector_set(s, window, LAYOUT_NEWOBJ_COLOR, "1 0 0 1")
    # Unselected, the outline is no longer under the selection's frame.
    s.activate(window)
    s.click(wx + 420, wy + 380)
    red = lambda r, g, b: r > 170 and g < 90 and b < 90
    wait_for("the object box's outline drawn red", lambda: s.screen().count(
        red, big[0] - 2, big[1] - 2, big[2] + 4, big[3] + 4) > 2 * big[2])
    s.screenshot("object-box-red")
    # The message box: selected, the inspector shows its rows.
    s.activate(window)
    s.click(*middle(drawn[1]))
    font_grows(s, window, path, box_with(patcher, "1 2 3"), drawn[1], LAYOUT_MESSAGE_FONTSIZE,
               18.0)
    s.screenshot("message-box-18pt")


def journey_right_click_locked(s, quit_patcher):
    """In a locked patcher a right click on a button is a popup click only:
    the button does not fire (nothing printed) and its menu shows; a left
    click still fires it."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(wx + 60), str(wy + 80), check=True)
    s.key("b")
    type_boxes(s, window, [("print cord", 60, 160)])
    path = save_as(s, "right.kivpat")
    s.activate(window)
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 2, "the saved patch of two boxes")
    order = [boxes_by_class(patcher, "button")[0], box_with(patcher, "print cord")]
    window = s.window("right.kivpat")
    drawn = s.locate(window, [b["patching_rect"] for b in order])
    s.drag(*outlet(drawn[0]), *inlet(drawn[1]))
    s.key("ctrl+s")
    wait_saved(path, lambda p: len(p.get("lines", [])) == 1, "the patch saved with its cord")
    s.key("ctrl+e")
    before = set(s.windows())
    x, y = middle(drawn[0])
    s.x("xdotool", "mousemove", "--sync", str(x), str(y), "click", "3", check=True)
    menu = s.menu(before)
    s.still()
    s.screenshot("locked-right-click")
    s.key("Escape")
    s.gone(menu)
    if "cord: bang" in console_rows(s):
        raise Failure("a right click on the locked button fired it")
    s.activate(window)
    s.click(x, y)
    wait_printed(s, "cord: bang")
    if console_rows(s).count("cord: bang") != 1:
        raise Failure("the button fired more than once")


def locked_number(s, window, text):
    """Makes a number box with the "i" key near the window's top left
    corner, locks the patcher and types `text` into the box."""
    wx, wy = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(wx + 60), str(wy + 80), check=True)
    s.key("i")
    s.click(wx + 420, wy + 380)
    s.key("ctrl+e")
    s.click(wx + 80, wy + 90)
    s.type(text)
    s.key("Return")


# The value cells of the Preferences window's two default folder rows (the
# first two of "Files and Folders"), right of their "choose" buttons, from
# the window's top left: x, y, width, height of the text's line.
PREFS_FOLDER_VALUES = ((398, 110, 220, 12), (398, 134, 220, 12))


def light_right(s, area):
    """The rightmost column of the area (x, y, width, height) holding light
    pixels (the text of a dark row), or None."""
    width, height, px = pixels_of(s)
    x, y, w, h = area
    for col in range(x + w - 1, x - 1, -1):
        if any(sum(px[3 * (r * width + col):3 * (r * width + col) + 3]) > 450
               for r in range(y, y + h)):
            return col
    return None


def journey_small_expectations(s, quit_patcher):
    """What users expect of small things: Escape closes About and
    Preferences and takes the calendar down; Preferences shows the default
    folders of projects as full path names (a first project's folder, not
    "<unknown>"), and quitting neither makes those folders nor writes them
    into the saved preferences; Save As of a new "Untitled2" proposes
    "Untitled2.kivpat" (Return alone saves it into Documents); a 7-digit
    number in a default-width number box is not cut off at the box's edge."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    for label in ("About Kiv", "Preferences..."):
        before = s.windows()
        choose(s, window, "Kiv", "kiv", label)
        dialog = s.new_window(before)
        s.activate(dialog)
        s.still(s.area(dialog))
        s.screenshot(label.split()[0].lower())
        if label == "Preferences...":
            # A path in the documents folder runs past the cell's width;
            # "<unknown>" would end a third of the way.
            dx, dy = s.geometry(dialog)
            for (x, y, w, h) in PREFS_FOLDER_VALUES:
                right = light_right(s, (dx + x, dy + y, w, h))
                if right is None or right - (dx + x) < 150:
                    raise Failure("a default folder row of Preferences shows no full path name")
        s.key("Escape")
        s.gone(dialog)
        s.activate(window)
    area = s.area(window)
    s.still(area)
    shown = s.grab(area)
    choose(s, window, "Help", "help", "Calendar")
    s.redrawn(area, shown, "the calendar shown over the window")
    s.screenshot("calendar")
    s.activate(window)
    s.key("Escape")
    wait_for("the calendar taken down by Escape", lambda: alike(s.grab(area), shown))

    # A number box with a 7-digit number, locked.
    locked_number(s, window, "1234567")
    s.still(area)
    s.screenshot("seven-digits")
    path = save_as(s, "digits.kivpat")
    s.activate(window)
    number = boxes_by_class(wait_saved(path, lambda p: len(boxes_of(p)) == 1,
                                       "the saved number box"), "number")[0]
    box = s.locate(s.window("digits.kivpat"), [number["patching_rect"],
                                               number["patching_rect"]])[0]
    x, y, w, h = box
    # Inside the border, the last pixels before the right edge stay clear:
    # a number cut there ran its digits into the edge.
    screen = s.screen()
    if any(screen.dark(c, y + r) for c in range(x + w - 4, x + w - 1) for r in range(3, h - 3)):
        raise Failure("the number's digits run into the box's right edge")

    # Save As of a new window proposes its own name.
    before = s.windows()
    s.key("ctrl+n")
    second = s.new_window(before, "Untitled2")
    s.activate(second)
    before = s.windows()
    s.key("ctrl+shift+s")
    chooser = s.new_window(before, "Save As")
    s.activate(chooser)
    s.still(s.area(chooser))
    s.screenshot("save-as-untitled2")
    s.key("Return")
    s.gone(chooser)
    saved = os.path.join(s.home, "Documents", "Untitled2.kivpat")
    wait_for("Untitled2.kivpat saved into Documents", lambda: os.path.exists(saved))

    # Quitting, with everything saved, asks nothing; the folders only shown
    # are neither made nor stored.
    s.activate(s.window("Untitled2.kivpat"))
    s.key("ctrl+q")
    wait_for("the program to end", lambda: not s.running())
    kiv = os.path.join(s.home, "Documents", "Kiv 7")
    for folder in ("Projects", "Kiv for Tarsk Devices"):
        if os.path.exists(os.path.join(kiv, folder)):
            raise Failure("quitting made the folder \"%s\"" % folder)
    stored = read(os.path.join(s.home, "config", "Orvane", "Kiv 7", "kivpreferences.kivpref"))
    if not stored or "folder\"" in stored:
        raise Failure("the saved preferences hold a default folder no one named")


def ink_rows(s, area):
    """The first and last rows of the area (x, y, width, height) holding
    near-black pixels (a box's text) other than those of lines across it
    (a box's edges), or None."""
    width, height, px = pixels_of(s)
    x, y, w, h = area
    rows = []
    for r in range(y, y + h):
        dark = sum(1 for c in range(x, x + w)
                   if sum(px[3 * (r * width + c):3 * (r * width + c) + 3]) < 300)
        if 0 < dark < 0.8 * w:
            rows.append(r)
    return (rows[0], rows[-1]) if rows else None


def journey_small_expectations_two(s, quit_patcher):
    """A number box given a value, selected, deleted and brought back by
    Undo holds its value again, drawn as before the delete. A long object
    box text is shown while it is typed as it is drawn once typed: its
    descenders (g, p, y) are not cut off at the bottom of the box. The
    caption of a toolbar button the pointer rests on goes when a new window
    opens."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    # Where the box stands, clear of the toolbar's Undo and Redo.
    area = (wx + 30, wy + 50, 200, 80)
    locked_number(s, window, "42")
    s.key("ctrl+e")
    s.still(area)
    shown = s.grab(area)
    s.click(wx + 80, wy + 90)
    s.still(area)
    s.screenshot("number-selected")
    s.key("Delete")
    s.redrawn(area, shown, "the number box deleted")
    s.screenshot("number-deleted")
    s.key("ctrl+z")
    s.still(area)
    s.screenshot("number-undone")
    # Unselected again, the box is drawn as it was before the delete.
    s.click(wx + 420, wy + 380)
    wait_for("the number box back with its value, drawn as before",
             lambda: alike(s.grab(area), shown))

    # A box's text from its left edge to short of its end (where the caret
    # stands while it is typed), from above to below the box.
    s.click(wx + 60, wy + 200, count=2)
    s.type("print gggg yyyy pppp jjjj qqqq gypsy jumping quickly typing glyphs")
    text = (wx + 66, wy + 194, 240, 34)
    s.still(text)
    typed = ink_rows(s, text)
    s.screenshot("long-text-typed")
    s.click(wx + 420, wy + 380)
    s.still(text)
    drawn = wait_for("the typed box drawn", lambda: ink_rows(s, text))
    s.screenshot("long-text-drawn")
    if typed is None or abs(typed[0] - drawn[0]) > 1 or abs(typed[1] - drawn[1]) > 1:
        raise Failure("while typed the box's text spans the rows %s, drawn it spans %s"
                      % (typed, drawn))

    # The pointer rests on the toolbar's lock button: its caption ("Lock")
    # shows above it, over the canvas's left edge, where the next window,
    # opened by a key, leaves the canvas in sight.
    caption = (wx + 2, wy + 438, 16, 16)
    canvas = s.grab(caption)
    s.x("xdotool", "mousemove", "--sync", str(wx + 16), str(wy + 476), check=True)
    wait_for("the lock button's caption", lambda: not alike(s.grab(caption), canvas))
    s.screenshot("lock-caption")
    before = s.windows()
    s.key("ctrl+n")
    s.activate(s.new_window(before, "Untitled2"))
    wait_for("the caption gone once a new window opened",
             lambda: alike(s.grab(caption), canvas))
    s.screenshot("caption-gone")


def menu_opens_at_one_click(s, window, title, what):
    """One click on the title in the window's menu bar opens its menu, which
    Escape closes again."""
    menu_bar_ready(s, window)
    wx, wy = s.geometry(window)
    before = s.windows()
    s.click(wx + MENU_TITLES[title], wy + MENU_BAR_Y)
    try:
        popup = s.menu(before)
    except Failure:
        raise Failure("one click on %s after %s did not open its menu" % (title, what))
    s.still(s.area(popup))
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)


def journey_menu_opens_at_once(s, quit_patcher):
    """After another window was used (a row of the console clicked, a row
    of Preferences clicked, a menu of Preferences' own bar opened), one
    click on a title of the patcher window's menu bar opens that menu."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    console = s.window("Kiv Console")
    cx, cy = s.geometry(console)
    s.click(cx + 100, cy + 40)
    menu_opens_at_one_click(s, window, "File", "the console")
    before = s.windows()
    choose(s, window, "Kiv", "kiv", "Preferences...")
    prefs = s.new_window(before)
    # Apart, so that neither window covers the other's menu bar.
    s.move(prefs, 620, 560)
    s.activate(prefs)
    s.still(s.area(prefs))
    px, py = s.geometry(prefs)
    s.click(px + 200, py + 60)
    menu_opens_at_one_click(s, window, "Edit", "Preferences")
    menu_opens_at_one_click(s, prefs, "Edit", "the patcher's menu")
    menu_opens_at_one_click(s, window, "Help", "Preferences' menu")
    s.screenshot("menus-used")


def journey_palette_boxes_apart(s, quit_patcher):
    """Two sliders picked one after the other from the toolbar's "UI
    Objects" palette stand clear of each other and of the "print" box
    typed first where picked boxes go (the middle of the canvas), as
    saved."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    type_box(s, window, 284, 304, "print")
    path = save_as(s, "apart.kivpat")
    wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the patcher saved with its print box")
    window = s.window("apart.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    first = open_ui_objects(s, window)
    for _ in range(2):
        s.click(*first)
        s.still()
    s.screenshot("two-picked")
    s.click(wx + 500, wy + 60)
    s.activate(window)
    s.key("ctrl+s")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 3, "the two picked boxes saved")
    boxes = boxes_of(patcher)
    if sorted(b.get("kivclass", "") for b in boxes) != ["newobj", "slider", "slider"]:
        raise Failure("the saved boxes are %s" % boxes)
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            (x0, y0, w0, h0), (x1, y1, w1, h1) = a["patching_rect"], b["patching_rect"]
            if x0 < x1 + w1 and x1 < x0 + w0 and y0 < y1 + h1 and y1 < y0 + h0:
                raise Failure("two boxes overlap: %s and %s" % (a, b))


def basic_icons(s, popup):
    """The middles of the icons the "Basic Objects" palette shows, left to
    right: each a column of near-black strokes on the popup's grey."""
    px, py = s.geometry(popup)
    pw, ph = window_size(s, popup)
    screen = s.screen()
    p, w = screen.pixels, screen.width
    dots = [(x, y) for y in range(py, min(py + ph, screen.height))
            for x in range(px, min(px + pw, w))
            if p[3 * (y * w + x)] + p[3 * (y * w + x) + 1] + p[3 * (y * w + x) + 2] < 60]
    columns = []
    for x in sorted(set(x for x, _ in dots)):
        if columns and x - columns[-1][-1] <= 4:
            columns[-1].append(x)
        else:
            columns.append([x])
    middles = []
    for c in columns:
        ys = [y for x, y in dots if c[0] <= x <= c[-1]]
        middles.append(((c[0] + c[-1]) // 2, (min(ys) + max(ys)) // 2))
    return middles


def journey_palette_message_typed(s, quit_patcher):
    """A message box picked from the toolbar's "Basic Objects" palette
    opens for typing, as one made with the "m" key does: "hello" typed
    right after goes into it, and the saved document holds it."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    path = save_as(s, "typed.kivpat")
    s.activate(window)
    wait_saved(path, lambda p: boxes_of(p) == [], "the empty patcher saved")
    window = s.window("typed.kivpat")
    s.activate(window)
    wx, wy = s.geometry(window)
    popup = drop_palette(s, window, BASIC_OBJECTS_BUTTON)
    wait_for("the Basic Objects icons drawn", lambda: len(basic_icons(s, popup)) >= 4)
    s.still()
    s.screenshot("basic-objects")
    # Its icons: object box, message box, comment, number box.
    s.click(*basic_icons(s, popup)[1])
    s.still()
    s.type("hello")
    s.screenshot("message-typed")
    # One click on the canvas takes the palette away and ends the typing.
    s.click(wx + 500, wy + 60)
    s.gone(popup)
    s.activate(window)
    s.key("ctrl+s")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the message box saved")
    box = boxes_of(patcher)[0]
    if box.get("kivclass") != "message" or box.get("text") != "hello":
        raise Failure("the saved box is %s" % box)


JOURNEYS_BOXES = (journey_first_patch, journey_styles_on_boxes, journey_fast_typing,
                  button_toggle_clicked, journey_font_size_grows_box, journey_right_click_locked,
                  journey_small_expectations, journey_small_expectations_two,
                  journey_palette_boxes_apart, journey_palette_message_typed,
                  journey_menu_opens_at_once)


# -- journeys of what a new user meets first: comments, a lesson, the browser --


def ink_bounds(s, x, y, w, h):
    """Where the rectangle holds dark ink (text on the light canvas):
    (left, top, right, bottom), or None."""
    screen = s.screen()
    cols = [c for c in range(x, x + w) if screen.cols[c][y + h] - screen.cols[c][y] > 0]
    rows = [r for r in range(y, y + h) if screen.rows[r][x + w] - screen.rows[r][x] > 0]
    return (cols[0], rows[0], cols[-1], rows[-1]) if cols and rows else None


def one_line(ink):
    """Whether ink bounds are those of "hello comment" on one line: wider
    than a few letters, no taller than one line."""
    return ink is not None and ink[2] - ink[0] > 50 and ink[3] - ink[1] < 20


def journey_comment_width(s, quit_patcher):
    """A comment made with the "c" key in an unlocked patcher grows with
    what is typed into it, on one line; ended by a click on the empty
    canvas it is saved as wide as its text and one line high."""
    s.start()
    window = s.window("Untitled1")
    s.activate(window)
    wx, wy = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(wx + 60), str(wy + 80), check=True)
    s.key("c")
    s.type("hello comment")
    # Still typed into: the text runs on along one line, well past the
    # few pixels a new box starts with.
    area = (wx + 40, wy + 40, 360, 200)
    wait_for("the comment's text drawn along one line while typed",
             lambda: one_line(ink_bounds(s, *area)))
    s.screenshot("comment-typed")
    s.click(wx + 420, wy + 400)
    path = save_as(s, "comment.kivpat")
    patcher = wait_saved(path, lambda p: len(boxes_of(p)) == 1, "the saved patcher with its comment")
    comment = box_with(patcher, "hello comment")
    if comment.get("kivclass") != "comment":
        raise Failure("the \"c\" key made a %s box, not a comment" % comment.get("kivclass"))
    x, y, w, h = comment["patching_rect"]
    if w < 50 or h > 30:
        raise Failure("the comment is saved %g wide and %g high: its text does not stand on "
                      "one line" % (w, h))
    window = s.window("comment.kivpat")
    s.activate(window)
    s.screenshot("comment-saved")
    ink = ink_bounds(s, *area)
    if not one_line(ink) or ink[2] - ink[0] > w:
        raise Failure("the saved comment is drawn over %s, not on one line within its %g "
                      "pixels" % (ink, w))


def caption_strip(s, bar):
    """The lesson movie's caption line, some 90 pixels above the time line
    (the range bar `bar`, whose left is the time line's start on step 1)."""
    left, line_y = bar[0] - 100, (bar[1] + bar[3]) // 2
    return s.grab((left, line_y - 102, 390, 26))


def unlike(a, b):
    """How many pixels of two grabs of one area differ by more than a coded
    movie's noise: the strokes of a text that is in one and not the other."""
    n = 0
    for ra, rb in zip(a, b):
        for i in range(0, len(ra), 3):
            if abs(ra[i] + ra[i + 1] + ra[i + 2] - rb[i] - rb[i + 1] - rb[i + 2]) > 150:
                n += 1
    return n


def journey_lesson_keeps_keys(s, quit_patcher):
    """Help > Lessons, from a fresh home with no lesson server set, lists
    "Your First Patch" and says nothing about remote lessons. While the
    lesson's bubble shows beside its patcher, that patcher keeps the
    keyboard: a click on its canvas and "n" make a box that is typed into,
    Ctrl+E locks it, Ctrl+M brings the console and the Edit menu opens.
    Stepping the lesson's movie shows one caption at a time."""
    s.start()
    window = s.window("Untitled1")
    before, lesson, step1 = open_first_lesson(s, window)
    said = [r for r in console_rows(s) if r.startswith("remote lessons")]
    if said:
        raise Failure("opening the lesson list says %s" % said)
    # The bubble: an untitled window of its own (one per step shown).
    bubble = lambda: any(w not in before and w != lesson and t == ""
                         for w, t in s.windows().items())
    wait_for("the lesson's bubble", bubble)
    s.activate(lesson)
    lx, ly = s.geometry(lesson)
    # A click on the empty canvas, below the lesson's boxes: the keys stay
    # with the patcher, not the bubble.
    s.click(lx + 300, ly + 330)
    if s.x("xdotool", "getwindowfocus").strip() != lesson:
        raise Failure("a click on the lesson's canvas gives the keyboard to window %s" %
                      s.x("xdotool", "getwindowfocus").strip())
    s.x("xdotool", "key", "n", check=True)
    s.x("xdotool", "type", "--delay", "100", "print made", check=True)
    s.click(lx + 420, ly + 400)
    # Locked, the canvas shows no grid: an empty stretch of it turns white.
    empty = (lx + 450, ly + 150, 150, 100)
    grid = lambda: s.screen().count(lambda r, g, b: r + g + b < 740, *empty)
    if grid() < 20:
        raise Failure("the unlocked lesson patcher shows no grid")
    s.x("xdotool", "key", "ctrl+e", check=True)
    wait_for("the lesson patcher locked by Ctrl+E", lambda: grid() < 5)
    s.screenshot("lesson-box-made")
    if not bubble():
        raise Failure("the lesson's bubble closed")
    # Three steps of three seconds; the next-step button lies 25 right of
    # the time line's end. Step 2 shown from its start, then from its
    # middle (a click on the time line there): the same caption.
    scale = step1[2] - step1[0]
    start, line_y = step1[0], (step1[1] + step1[3]) // 2
    s.click(start + 3 * scale + 100 - 75, line_y)
    wait_for("step 2's range bar", lambda: (lambda bar: bar and abs(
        bar[0] - (start + scale)) <= 3)(lesson_range_bar(s)))
    s.still((start - 100, line_y - 102, 390, 26))
    at_start = caption_strip(s, step1)
    s.screenshot("lesson-step-2")
    s.click(start + scale + scale // 2, line_y)
    s.still((start - 100, line_y - 102, 390, 26))
    mid = caption_strip(s, step1)
    if unlike(at_start, mid) > 40:
        raise Failure("step 2's caption at its start is not the one its middle shows: "
                      "two captions drawn over each other")
    popup, _ = open_menu(s, lesson, "Edit", shipped_menu(s, "edit"))
    s.screenshot("lesson-edit-menu")
    s.x("xdotool", "key", "Escape", check=True)
    s.gone(popup)
    # Ctrl+M shows the console in the drawer, where the lesson was: light
    # rows over the lesson's dark ground.
    ww, wh = window_size(s, lesson)
    drawer = (lx + ww - 300, ly + 200, 200, 200)
    light = lambda r, g, b: r + g + b > 600
    if s.screen().count(light, *drawer) > 0.5 * 200 * 200:
        raise Failure("the lesson's drawer is not dark before Ctrl+M")
    s.x("xdotool", "key", "ctrl+m", check=True)
    wait_for("the console in the drawer after Ctrl+M",
             lambda: s.screen().count(light, *drawer) > 0.5 * 200 * 200)
    if not bubble():
        raise Failure("the lesson's bubble closed")
    path = save_as(s, "mylesson.kivpat")
    wait_saved(path, lambda p: "print made" in [b.get("text") for b in boxes_of(p)],
               "the lesson's patcher saved with the box typed into it")


def journey_browser_double_click_opens(s, quit_patcher):
    """A patcher saved as mine.kivpat through Save As is found in Window >
    Browse Collections by typing "mine"; a double click on its row opens it
    in its window, as the row menu's Open does, and makes no box in the
    patcher the browser slid out of."""
    s.start()
    other, first = browse_saved_document(s, "mine.kivpat", "print mine", "mine")
    s.screenshot("browse-mine-found")
    before = s.windows()
    s.click(first[0] + 20, first[1], count=2)
    opened = s.new_window(before, "mine.kivpat")
    s.activate(opened)
    s.screenshot("browse-mine-opened")
    s.activate(other)
    path = save_as(s, "other.kivpat")
    saved = wait_saved(path, lambda p: True, "the patcher the browser was opened from, saved")
    if boxes_of(saved):
        raise Failure("the double click made %s in the patcher" %
                      [b.get("text") for b in boxes_of(saved)])


JOURNEYS_FIRST_STEPS = (journey_comment_width, journey_lesson_keeps_keys,
                        journey_browser_double_click_opens)


SCENARIOS = {f.__name__: f for f in (build_save_reopen, message_box_prints, move_undo_redo,
                                    delete_all_undo, close_dirty_cancel, quit_asks,
                                    typed_box_return, param_tester_typed,
                                    document_asks_for_server,
                                    parameter_window, palette_boxes_typed, query_list_typed,
                                    format_palette_colour, format_palette_object_box, reference_sidebar,
                                    project_window, quick_reference_menu, menu_hover_help, inlet_menu,
                                    message_completion,
                                    runtime_modules_and_presets, object_list_menu,
                                    palette_popup_pick, palette_popup_escape,
                                    object_search_popup,
                                    browse_audio_play, explorer_drag_into_patcher,
                                    explorer_filter_typed,
                                    web_page_box, runtime_circle_menu, runtime_box_drawing,
                                    runtime_object_palette, box_modify_menu, edit_text_on_click,
                                    dependency_viewer_adds,
                                    lessons_and_tour,
                                    browse_examples_search, lesson_browser_steps,
                                    calendar_month, browse_row_dragged,
                                    browse_images_views, snippet_named_by_keys,
                                    runtime_window_bars, runtime_ring_encapsulate,
                                    runtime_module_panel, runtime_cord_menu_button,
                                    runtime_drawer_tabs, runtime_find_field,
                                    runtime_basic_objects_button) +
             JOURNEYS_EDITING + JOURNEYS_HELP + JOURNEYS_BROWSING + JOURNEYS_PROJECTS +
             JOURNEYS_BOXES + JOURNEYS_FIRST_STEPS}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the kiv program to drive")
    parser.add_argument("--quit", help="the patcher that ends a headless run")
    parser.add_argument("--keep", action="store_true", help="keep the folder after a pass")
    parser.add_argument("--list", action="store_true", help="list the scenarios")
    parser.add_argument("scenario", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    if args.scenario not in SCENARIOS or not args.program or not args.quit:
        parser.error("a --program, a --quit and one of: " + ", ".join(SCENARIOS))
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "import"):
        if shutil.which(tool) is None:
            print("missing: %s (scripts/install-deps installs it)" % tool)
            return 1
    session = Session(os.path.abspath(args.program), args.scenario, args.keep)
    failed = True
    try:
        try:
            session.start_display()
            SCENARIOS[args.scenario](session, os.path.abspath(args.quit))
            failed = False
        except Exception as e:  # a failed step, or the driver's own fault
            print("FAILED %s: %s" % (args.scenario, e if isinstance(e, Failure) else repr(e)))
            if "DISPLAY" in session.env:
                print("screenshot: " + session.screenshot("failure"))
                print("windows: %s" % session.windows())
        # Passed or not, the program is ended and what it wrote read.
        for problem in session.end_programs():
            failed = True
            print("FAILED %s: %s" % (args.scenario, problem))
        if failed:
            print("---- console ----\n" + session.console_before_report())
    finally:
        session.close(failed)
    if not failed:
        print("passed: " + args.scenario)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
