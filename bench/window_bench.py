#!/usr/bin/env python3
"""Opening a big patcher in a window, Kiv against Pd's editor (Debian's
puredata-gui; run as a program, never linked).

Both programs open the same generated patcher (a grid of "+ 1" boxes, each
corded to the next) on their own Xvfb display with openbox as the window
manager, and a fresh home. For each run it measures, from the exec:
  window   the patcher's window is mapped (found by its title);
  painted  the window's picture last changed, once it then stays unchanged
           and every process of the program uses no CPU for QUIET seconds
           (a window still blank while the program is busy painting does
           not count as settled).
Runs of the two programs alternate; the figures are medians, and the
ratio is kiv/pd. With --idle it also measures, after the window settled,
the CPU time and the context switches a second of the program's processes
over IDLE seconds (from /proc/PID/task/*/schedstat and /proc/PID/status).

    bench/window_bench.py [--kiv build/bench/bin/kiv] [--sizes 1000 10000]
                          [--runs 5] [--idle 10]

The window's picture is read straight from the X server (libX11 through
ctypes), so a grab costs milliseconds and the timing's resolution is about
that of the polling (a few ms).
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PEER = "/usr/bin/pd"
QUIET = 1.0        # seconds of an unchanged picture and little CPU that mean settled
BUSY = 0.2         # the share of one core a settled program may still use
TIMEOUT = 120.0    # seconds any one run may take
COLUMNS = 100      # boxes per row of the grid
STEP_X, STEP_Y = 60, 30
WINDOW = (1000, 700)
TICK = os.sysconf("SC_CLK_TCK")


# ---- the patchers ----

def grid(n):
    """(x, y) of each of n boxes, row by row."""
    return [(20 + (k % COLUMNS) * STEP_X, 20 + (k // COLUMNS) * STEP_Y) for k in range(n)]


def kiv_patcher(n):
    boxes = ", ".join(
        '{"box": {"kivclass": "newobj", "id": "b%d", "text": "+ 1", '
        '"numinlets": 2, "numoutlets": 1, "patching_rect": [%d.0, %d.0, 40.0, 22.0]}}'
        % (k, x, y) for k, (x, y) in enumerate(grid(n)))
    lines = ", ".join('{"patchline": {"source": ["b%d", 0], "destination": ["b%d", 0]}}'
                      % (k, k + 1) for k in range(n - 1))
    return ('{"patcher": {"fileversion": 1, "rect": [40.0, 40.0, %d.0, %d.0], '
            '"boxes": [%s], "lines": [%s]}}' % (WINDOW[0], WINDOW[1], boxes, lines))


def pd_patcher(n):
    out = ["#N canvas 40 40 %d %d 10;" % WINDOW]
    out += ["#X obj %d %d + 1;" % xy for xy in grid(n)]
    out += ["#X connect %d 0 %d 0;" % (k, k + 1) for k in range(n - 1)]
    return "\n".join(out) + "\n"


# ---- the X server ----

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("rest", ctypes.c_byte * 256)]


class Grabber:
    """Reads a window's picture from the server, as a digest."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(XWindowAttributes)]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.x = x
        # A window that goes away between two calls is an X error, not an exit.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        x.XSetErrorHandler(ctypes.cast(self.handler, ctypes.c_void_p))
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def digest(self, window):
        a = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(a)):
            return None
        image = self.x.XGetImage(self.display, window, 0, 0, a.width, a.height,
                                 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        i = image.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XDestroyImage(image)
        return hashlib.blake2b(data, digest_size=16).digest()


# ---- one display, one program ----

def descendants(pid):
    """pid and every process under it."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return out


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError):
            pass
    return total / TICK


def task_texts(pids, name):
    """The text of /proc/PID/task/TID/NAME for every thread of the
    processes; a thread gone meanwhile is passed over."""
    for p in pids:
        try:
            tasks = os.listdir("/proc/%d/task" % p)
        except OSError:
            continue
        for t in tasks:
            try:
                with open("/proc/%d/task/%s/%s" % (p, t, name)) as f:
                    yield f.read()
            except OSError:
                pass


def run_seconds(pids):
    """Seconds on a CPU of every thread of the processes, from the
    scheduler's own count (nanoseconds), finer than cpu_seconds' ticks."""
    total = 0
    for text in task_texts(pids, "schedstat"):
        try:
            total += int(text.split()[0])
        except (ValueError, IndexError):
            pass
    return total / 1e9


def context_switches(pids):
    """Of every thread of the processes: a process's own status counts only
    its first thread's."""
    total = 0
    for text in task_texts(pids, "status"):
        for line in text.splitlines():
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


class Display:
    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ)
        for sub in ("config", "data", "cache", "tmp"):
            os.makedirs(os.path.join(folder, "home", sub), exist_ok=True)
        home = os.path.join(folder, "home")
        self.env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                         "XDG_DATA_HOME": os.path.join(home, "data"),
                         "XDG_CACHE_HOME": os.path.join(home, "cache"),
                         "TMPDIR": os.path.join(home, "tmp")})
        self.env.pop("WAYLAND_DISPLAY", None)
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader, "rb") as r:
            number = r.readline().decode().strip()
        if not number:
            raise RuntimeError("Xvfb gave no display number")
        self.env["DISPLAY"] = ":" + number
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + TIMEOUT
        while "window id" not in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            if time.monotonic() > end:
                raise RuntimeError("the window manager did not start")
            time.sleep(0.02)
        self.grabber = Grabber(self.env["DISPLAY"])

    def x(self, *command):
        return subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def stop(process):
    for p in reversed(descendants(process.pid)):
        try:
            os.kill(p, signal.SIGTERM)
        except OSError:
            pass
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        for p in descendants(process.pid):
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass
        process.wait()


def open_run(command, title, folder, idle):
    """One run of one program: {window, painted[, idle_cpu, idle_switches]}."""
    d = Display(folder)
    try:
        start = time.monotonic()
        p = subprocess.Popen(command, env=d.env, cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = start + TIMEOUT
            window = None
            while window is None:
                if p.poll() is not None:
                    raise RuntimeError("%s ended before its window showed" % command[0])
                if time.monotonic() > end:
                    raise RuntimeError("no window titled like %s" % title)
                ids = d.x("xdotool", "search", "--onlyvisible", "--name", title).split()
                if ids:
                    window = int(ids[0])
                    shown = time.monotonic() - start
            last, changed = None, time.monotonic()
            samples = []  # (time, CPU seconds) over the last QUIET seconds
            while True:
                now = time.monotonic()
                if now > end:
                    raise RuntimeError("the window of %s never settled" % command[0])
                picture = d.grabber.digest(window)
                if picture != last:
                    last, changed = picture, now
                samples.append((now, cpu_seconds(descendants(p.pid))))
                while len(samples) > 1 and samples[1][0] <= now - QUIET:
                    samples.pop(0)
                busy = samples[-1][1] - samples[0][1]
                if (last is not None and now - changed >= QUIET and
                        now - samples[0][0] >= QUIET and busy <= BUSY * QUIET):
                    break
                time.sleep(0.003)
            result = {"window": shown, "painted": changed - start}
            if idle:
                pids = descendants(p.pid)
                c0, s0, t0 = run_seconds(pids), context_switches(pids), time.monotonic()
                time.sleep(idle)
                pids = descendants(p.pid)
                c1, s1, t1 = run_seconds(pids), context_switches(pids), time.monotonic()
                result["idle_cpu"] = 100.0 * (c1 - c0) / (t1 - t0)
                result["idle_switches"] = (s1 - s0) / (t1 - t0)
            return result
        finally:
            stop(p)
    finally:
        d.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kiv", default=os.path.join(ROOT, "build", "bench", "bin", "kiv"))
    ap.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle", type=float, default=0.0,
                    help="seconds of idle CPU and context switches measured after settling")
    ap.add_argument("--only", choices=["kiv", "pd"], help="run one program only")
    args = ap.parse_args()
    if not os.access(args.kiv, os.X_OK):
        sys.exit("window_bench: no program at %s; build the bench preset first" % args.kiv)
    have_peer = os.access(PEER, os.X_OK) and os.path.exists("/usr/bin/wish") \
        and os.path.isdir("/usr/lib/puredata/tcl")
    if not have_peer and args.only != "kiv":
        print("window_bench: Pd's editor (puredata-gui) is not installed; Kiv only")
    sides = [s for s in ("kiv", "pd") if (args.only in (None, s)) and (s == "kiv" or have_peer)]

    top = tempfile.mkdtemp(prefix="kiv-window-bench-")
    try:
        for n in args.sizes:
            name = "grid%d" % n
            files = {"kiv": os.path.join(top, name + ".kivpat"),
                     "pd": os.path.join(top, name + ".pd")}
            with open(files["kiv"], "w") as f:
                f.write(kiv_patcher(n))
            with open(files["pd"], "w") as f:
                f.write(pd_patcher(n))
            commands = {"kiv": [args.kiv, files["kiv"]],
                        "pd": [PEER, "-noaudio", "-nomidi", "-nrt", files["pd"]]}
            got = {s: [] for s in sides}
            for run in range(args.runs):
                for s in (sides if run % 2 == 0 else sides[::-1]):
                    folder = os.path.join(top, "%s-%s-%d" % (name, s, run))
                    got[s].append(open_run(commands[s], "^%s\\." % name, folder, args.idle))
            keys = ["window", "painted"] + (["idle_cpu", "idle_switches"] if args.idle else [])
            med = {s: {k: statistics.median(r[k] for r in got[s]) for k in keys} for s in sides}
            for k in keys:
                unit = {"window": "ms", "painted": "ms", "idle_cpu": "% CPU",
                        "idle_switches": "switches/s"}[k]
                scale = 1000.0 if unit == "ms" else 1.0
                digits = 3 if k == "idle_cpu" else 1
                cells = ["%s %9.*f %s" % (s, digits, med[s][k] * scale, unit) for s in sides]
                ratio = ""
                if len(sides) == 2 and med["pd"][k] > 0:
                    ratio = "  kiv/pd %.2f" % (med["kiv"][k] / med["pd"][k])
                print("%-8s %-14s %s%s" % (name, k, "   ".join(cells), ratio), flush=True)
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
