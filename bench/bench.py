"""The benchmark driver behind bench/run: makes the colouring pages, runs every measurement with
alternating runs, and prints one table of medians with min-max and ratios.

bench/run starts the X displays (one per viewer, so that the viewers' runs can alternate while each
keeps its own window) and the private CUPS scheduler, builds the programs, and calls this with their
names in the environment: BENCH_DISPLAYS (three display names), CUPS_SERVER and BENCH_CUPS_DIR.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent

SIZES = {"a": (1240, 1754), "b": (2480, 3508), "c": (7016, 9933)}
FORMATS = ["png-grey", "png-palette", "gif", "jpeg", "jpeg-grey"]
EXTENSIONS = {"png-grey": ".png", "png-palette": ".png", "gif": ".gif", "jpeg": ".jpg", "jpeg-grey": ".jpg"}
CHANNELS = {"png-grey": 1, "png-palette": 1, "gif": 1, "jpeg": 3, "jpeg-grey": 1}
PAGES = ["Butterfly", "Castle"]  # two portrait pages: Next alternates between them
VIEWERS = ["frimble", "feh", "nsxiv"]
# At start also the plainest Qt Widgets window showing the picture (bench/plain_qt_viewer.cpp): what
# Qt's own start costs. It takes turns with feh on feh's display.
START_VIEWERS = VIEWERS + ["plain-qt"]
DISPLAY_OF = {"frimble": 0, "feh": 1, "nsxiv": 2, "plain-qt": 1}
CAPTION = "Frimble Colouring Pictures"
CONCEALMENT = [6, 9, 7, 10, 8, 1, 3, 5, 2, 4]

# Restore and maximize at (b) in the reference run before decoded pictures were kept (docs/benchmarks.md),
# in ms: the resize target is half of these.
RESIZE_TODAY = {"png-grey": (66.2, 97.0), "png-palette": (54.0, 84.0), "gif": (129, 173), "jpeg": (68.7, 107),
                "jpeg-grey": (47.4, 79.6)}
START_LIMIT = {"a": {"feh": 1.3, "nsxiv": 1.0}, "b": {"feh": 0.7}}  # start -> visible, times the viewer's
MEMORY_LIMIT = {"a": 2.0, "b": 1.1, "c": 0.7}    # peak resident size at start, times nsxiv's


def log(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)


def conceal(data):
    data = bytearray(data)
    original = bytes(data[:11])
    for i in range(1, 11):
        data[i] = original[CONCEALMENT[i - 1]]
    return bytes(data)


# --- pictures -------------------------------------------------------------------------------------

def tiff_ifd(entries, at, next_ifd):
    """One big-endian IFD starting at offset at: entries are (tag, type, count, value bytes); values
    longer than four bytes follow it."""
    data_at = at + 2 + 12 * len(entries) + 4
    body, data = struct.pack(">H", len(entries)), b""
    for tag, kind, count, value in entries:
        if len(value) <= 4:
            body += struct.pack(">HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            body += struct.pack(">HHII", tag, kind, count, data_at + len(data))
            data += value + (b"\0" if len(value) % 2 else b"")
    return body + struct.pack(">I", next_ifd) + data


def phone_exif_segment(orientation, thumbnail):
    """An APP1 segment as a phone writes it: IFD0 with the Orientation, an Exif IFD with the usual
    exposure tags and a maker note, and IFD1 with a JPEG thumbnail."""
    def text(t):
        return t.encode() + b"\0"
    def rational(n, d):
        return struct.pack(">II", n, d)
    def short(v):
        return struct.pack(">H", v)
    def long_(v):
        return struct.pack(">I", v)
    ifd0 = lambda exif_at, ifd1_at: tiff_ifd([
        (0x010F, 2, 8, text("Frimble")), (0x0110, 2, 10, text("Phone 12x")), (0x0112, 3, 1, short(orientation)),
        (0x011A, 5, 1, rational(72, 1)), (0x011B, 5, 1, rational(72, 1)), (0x0128, 3, 1, short(2)),
        (0x0131, 2, 12, text("Camera 4.2.")), (0x0132, 2, 20, text("2026:12:17 10:00:00")),
        (0x8769, 4, 1, long_(exif_at))], 8, ifd1_at)
    maker_note = bytes((i * 7) % 256 for i in range(4096))
    exif = lambda at: tiff_ifd([
        (0x829A, 5, 1, rational(1, 120)), (0x829D, 5, 1, rational(18, 10)), (0x8827, 3, 1, short(100)),
        (0x9003, 2, 20, text("2026:12:17 10:00:00")), (0x9004, 2, 20, text("2026:12:17 10:00:00")),
        (0x920A, 5, 1, rational(430, 100)), (0x927C, 7, len(maker_note), maker_note),
        (0x9286, 7, 64, b"ASCII\0\0\0" + b" " * 56), (0xA002, 4, 1, long_(4032)), (0xA003, 4, 1, long_(3024))],
        at, 0)
    ifd1 = lambda at, thumb_at: tiff_ifd([
        (0x0103, 3, 1, short(6)), (0x011A, 5, 1, rational(72, 1)), (0x011B, 5, 1, rational(72, 1)),
        (0x0128, 3, 1, short(2)), (0x0201, 4, 1, long_(thumb_at)), (0x0202, 4, 1, long_(len(thumbnail)))], at, 0)
    exif_at = 8 + len(ifd0(0, 0))
    ifd1_at = exif_at + len(exif(exif_at))
    thumb_at = ifd1_at + len(ifd1(ifd1_at, 0))
    tiff = b"MM\0\x2a" + long_(8) + ifd0(exif_at, ifd1_at) + exif(exif_at) + ifd1(ifd1_at, thumb_at) + thumbnail
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


class PictureSet:
    """The two pages at one size and format: plain files for feh and nsxiv, concealed for the program."""

    def __init__(self, root, size, fmt):
        self.size, self.fmt = size, fmt
        self.dir = root / size / fmt
        self.plain = [self.dir / "plain" / (p + EXTENSIONS[fmt]) for p in PAGES]
        self.concealed = [self.dir / "concealed" / (p + ".rzz") for p in PAGES]
        self.label = f"({size}) {fmt}"

    def make(self, draw):
        stamp = self.dir / "stamp"
        if stamp.exists() and stamp.stat().st_mtime >= draw.stat().st_mtime and all(p.exists() for p in self.plain):
            return
        shutil.rmtree(self.dir, ignore_errors=True)
        (self.dir / "plain").mkdir(parents=True)
        (self.dir / "concealed").mkdir(parents=True)
        w, h = SIZES[self.size]
        for page, plain, concealed in zip(PAGES, self.plain, self.concealed):
            subprocess.run([str(draw), "--out", str(self.dir / "plain"), "--size", f"{w}x{h}", "--only", page,
                            "--format", self.fmt, "--plain"], check=True)
            concealed.write_bytes(conceal(plain.read_bytes()))
        stamp.write_text("")

    def app_dir(self, frimble, scratch):
        """A copy of the program with a Data folder of its own: the first page is the splash screen."""
        d = Path(tempfile.mkdtemp(prefix="app-", dir=scratch))
        shutil.copy2(frimble, d / "frimble")
        (d / "Data").mkdir()
        shutil.copy2(self.concealed[0], d / "Data" / "Splashscreen.rzz")
        shutil.copy2(self.concealed[1], d / "Data" / "Page.rzz")
        return d

    def app_dir_many(self, frimble, scratch, count):
        """A copy of the program whose Data folder holds count distinct files (each its own inode),
        the two pages by turns in the order the program steps through them: the splash screen first,
        then the directory's order."""
        d = Path(tempfile.mkdtemp(prefix="app-", dir=scratch))
        shutil.copy2(frimble, d / "frimble")
        data = d / "Data"
        data.mkdir()
        (data / "Splashscreen.rzz").touch()
        for i in range(1, count):
            (data / f"Page{i:02d}.rzz").touch()
        order = ["Splashscreen.rzz"] + [n for n in os.listdir(data) if n != "Splashscreen.rzz"]
        for i, name in enumerate(order):
            (data / name).write_bytes(self.concealed[i % 2].read_bytes())
        return d

    def plain_many(self, scratch, count):
        """count distinct plain files, the two pages by turns, in the order to hand to feh and nsxiv."""
        d = Path(tempfile.mkdtemp(prefix="plain-", dir=scratch))
        files = []
        for i in range(count):
            f = d / f"{i:02d}{EXTENSIONS[self.fmt]}"
            shutil.copyfile(self.plain[i % 2], f)
            files.append(f)
        return files


# --- statistics -----------------------------------------------------------------------------------

def median(values):
    return statistics.median(values) if values else float("nan")


def summary(values, unit="ms", digits=None):
    """'median (min-max)' in the unit, or '-' when there is nothing."""
    if not values:
        return "-"
    m, lo, hi = median(values), min(values), max(values)
    if digits is None:
        digits = 0 if m >= 100 else 1 if m >= 10 else 2
    return f"{m:.{digits}f} ({lo:.{digits}f}-{hi:.{digits}f})"


def paired_ratios(a, b):
    return [x / y for x, y in zip(a, b) if y > 0]


def spread(values):
    m = median(values)
    return (max(values) - min(values)) / m if values and m > 0 else float("nan")


# --- X displays and viewers ----------------------------------------------------------------------

def env_for(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env["QT_QPA_PLATFORM"] = "xcb"
    for v in ["QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
              "QT_ENABLE_HIGHDPI_SCALING", "WAYLAND_DISPLAY"]:
        env.pop(v, None)
    return env


def run(cmd, display, **kw):
    out = subprocess.run(cmd, env=env_for(display), capture_output=True, text=True, **kw)
    if out.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed ({out.returncode}): {out.stderr.strip()}")
    return out.stdout


class Viewer:
    """One viewer running on one display, started and ended by pid."""

    def __init__(self, name, display, cmd, log_path):
        self.name, self.display, self.cmd = name, display, cmd
        self.log = open(log_path, "a")
        self.process = subprocess.Popen(cmd, env=env_for(display), stdout=self.log, stderr=self.log,
                                        stdin=subprocess.DEVNULL)

    def window(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"{self.name} ended before showing a window: {self.cmd}")
            args = ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)]
            if self.name == "frimble":
                args += ["--name", f"^{CAPTION}$"]
            out = subprocess.run(args, env=env_for(self.display), capture_output=True, text=True).stdout.split()
            best = None
            for wid in out:
                g = geometry(wid, self.display)
                if g and (best is None or g[2] * g[3] > best[1][2] * best[1][3]):
                    best = (wid, g)
            if best and (self.name != "frimble" or maximized(best[0], self.display, best[1])):
                return best
            time.sleep(0.05)
        raise RuntimeError(f"{self.name}: no window within {timeout} s")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def maximized(wid, display, g):
    """The window manager has maximized the window: the state says so (the program asks for it before
    the window maps) and the client area spans the screen's width."""
    state = subprocess.run(["xprop", "-id", wid, "_NET_WM_STATE"], env=env_for(display), capture_output=True,
                           text=True).stdout
    width = subprocess.run(["xdpyinfo"], env=env_for(display), capture_output=True, text=True).stdout
    m = re.search(r"dimensions:\s*(\d+)x", width)
    return ("_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state and
            m is not None and g[2] == int(m.group(1)))


def geometry(wid, display):
    """(x, y, w, h) of a window's client area on the screen, or None."""
    out = subprocess.run(["xwininfo", "-id", wid], env=env_for(display), capture_output=True, text=True).stdout
    if "IsViewable" not in out:
        return None
    num = lambda key: int(re.search(rf"{key}:\s*(-?\d+)", out).group(1))
    return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"))


def frimble_layout(g):
    """The panel region and the Next button's middle for the main window's client area g, placed as
    the window's resize handler places them."""
    x, y, cw, ch = g
    exit_top = ch - 40 - 20
    row = exit_top - 100
    # The panel's inside: its border is drawn in the window's active or inactive colours, which the
    # picture does not decide.
    panel = (x + 20 + 3, y + 15 + 3, cw - 40 - 6, row - 30 - 6)
    next_button = (x + cw // 2 + 10 + 60, y + row + 20)
    return panel, next_button


def region_text(r):
    return ",".join(str(v) for v in r)


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = Path(args.build)
        self.bin = self.build / "bin"
        self.displays = os.environ["BENCH_DISPLAYS"].split()
        self.scratch = Path(tempfile.mkdtemp(prefix="frimble-bench-"))
        self.logdir = self.build / "bench-logs"
        self.logdir.mkdir(exist_ok=True)
        self.xwatch = str(self.bin / "xwatch")
        self.results = {}
        self.picture_root = self.build / "bench-pictures"
        self.sets = [PictureSet(self.picture_root, s, f) for s in args.sizes for f in args.formats]
        self.runs = args.runs
        self.load = []
        self.step_runs = None

    def quiet_ms(self, pset):
        return 3000 if pset.size == "c" else 1200

    def timeout_s(self, pset):
        return 120 if pset.size == "c" else 30

    def viewer_cmd(self, name, pset, app_dir, panel_size, plain=None):
        w, h = panel_size
        plain = plain or pset.plain
        if name == "frimble":
            return [str(app_dir / "frimble")]
        if name == "feh":
            return ["feh", "-g", f"{w}x{h}+0+0", "--scale-down"] + [str(p) for p in plain]
        if name == "plain-qt":
            return [str(self.bin / "plain_qt_viewer"), "-g", f"{w}x{h}", str(plain[0])]
        return ["nsxiv", "-b", "-g", f"{w}x{h}+0+0", "-s", "d"] + [str(p) for p in plain]

    def start_viewer(self, i, name, pset, app_dir, plain=None):
        return Viewer(name, self.displays[i], self.viewer_cmd(name, pset, app_dir, self.panel_size, plain),
                      self.logdir / f"{name}.log")

    def settle(self, display, region, pset, viewer=None):
        pid = ["--pid", str(viewer.process.pid)] if viewer else []
        return run([self.xwatch, "settle", "--quiet", str(self.quiet_ms(pset)), "--timeout",
                    str(self.timeout_s(pset)), "--region", region_text(region)] + pid, display).strip()

    def region_of(self, name, g):
        return frimble_layout(g)[0] if name == "frimble" else g

    def settled_viewer(self, i, name, pset, v):
        """Waits for viewer v's window and for its picture to stand still. Its picture's region, and
        for the program the click on Next (None for the others, which step by key)."""
        _, g = v.window(self.timeout_s(pset))
        self.settle(self.displays[i], self.region_of(name, g), pset, v)
        _, g = v.window()
        if name != "frimble":
            return g, None
        region, (bx, by) = frimble_layout(g)
        return region, f"click:{bx},{by}"

    # --- discovery: where the program's panel is, so the other viewers get a window of its size ---

    def discover(self):
        pset = self.sets[0]
        app = pset.app_dir(self.bin / "frimble", self.scratch)
        v = Viewer("frimble", self.displays[0], [str(app / "frimble")], self.logdir / "frimble.log")
        try:
            wid, g = v.window()
            self.settle(self.displays[0], g, pset, v)
            wid, g = v.window()
        finally:
            v.stop()
        panel, _ = frimble_layout(g)
        self.panel_size = (panel[2] + 6, panel[3] + 6)
        self.screen = run(["xdpyinfo"], self.displays[0])
        self.screen = re.search(r"dimensions:\s*(\S+)", self.screen).group(1)
        log(f"screen {self.screen}, program's client area {g[2]}x{g[3]}, panel {panel[2]}x{panel[3]}")

    # --- 1. in-process show ---

    def show(self):
        files = [str(p.concealed[0]) for p in self.sets]
        out = run([str(self.bin / "bench_show"), "--runs", str(self.runs), "--warmup", "2"] + files,
                  self.displays[0], timeout=3600)
        for line, pset in zip(out.splitlines(), self.sets):
            self.results.setdefault(pset.label, {})["show"] = json.loads(line)

    # --- 1b. a phone's picture, stood upright ---

    def upright(self):
        """The first page at (b) and (c) as a phone stores it when held upright (turned a quarter
        anticlockwise, EXIF Orientation 6, with a thumbnail and a maker note), against the same page
        stored upright; ImageMagick writes both alike. Cold show at (b) by bench_show; the decode's peak
        memory and libexif's share of it by bench_upright, a process of its own for each file."""
        draw = self.bin / "draw_pictures"
        for size in ("b", "c"):
            pset = PictureSet(self.picture_root, size, "jpeg")
            pset.make(draw)
            d = self.picture_root / size / "upright"
            d.mkdir(exist_ok=True)
            common = ["-type", "TrueColor", "-quality", "90", "-sampling-factor", "2x2"]
            stored, turned, thumb = d / "upright.jpg", d / "turned.jpg", d / "thumb.jpg"
            if size == "b":
                subprocess.run(["/usr/bin/convert", str(pset.plain[0])] + common + [str(stored)], check=True)
                subprocess.run(["/usr/bin/convert", str(pset.plain[0]), "-rotate", "270"] + common + [str(turned)],
                               check=True)
            else:
                # ImageMagick's policy leaves it too little memory to turn 70 megapixels: the page is drawn
                # landscape instead, at the turned size, for the decode's peak alone.
                w, h = SIZES[size]
                shutil.copyfile(pset.plain[0], stored)
                subprocess.run([str(draw), "--out", str(d), "--size", f"{h}x{w}", "--only", PAGES[0],
                                "--format", "jpeg", "--plain"], check=True)
                (d / (PAGES[0] + ".jpg")).rename(turned)
            subprocess.run(["/usr/bin/convert", "-define", "jpeg:size=320x320", str(turned), "-thumbnail", "160x120",
                            "-quality", "75", str(thumb)], check=True)
            data = turned.read_bytes()
            turned.write_bytes(data[:2] + phone_exif_segment(6, thumb.read_bytes()) + data[2:])
            files = []
            for f in (stored, turned):
                files.append(d / (f.stem + ".rzz"))
                files[-1].write_bytes(conceal(f.read_bytes()))
            result = self.results.setdefault(f"({size}) jpeg upright", {})
            if size == "b":
                out = run([str(self.bin / "bench_show"), "--runs", str(self.runs), "--warmup", "2"]
                          + [str(f) for f in files], self.displays[0], timeout=3600)
                result["shows"] = [json.loads(line) for line in out.splitlines()]
            result["decode"] = [json.loads(subprocess.run([str(self.bin / "bench_upright"), "--runs", str(self.runs),
                                                           str(f)], check=True, capture_output=True,
                                                          text=True).stdout) for f in files]

    # --- 2. start -> splash visible, and peak memory ---

    def start(self):
        for pset in self.sets:
            log(f"start: {pset.label}")
            app = pset.app_dir(self.bin / "frimble", self.scratch)
            expected = {}
            # A viewer that cannot show this picture (one that gives up on its size, say) leaves its row
            # saying so; the others are measured all the same.
            failed = {}
            for name in START_VIEWERS:
                try:
                    expected[name] = self.final_content(DISPLAY_OF[name], name, pset, app)
                except RuntimeError as e:
                    failed[name] = str(e)
                    log(f"start: {name} cannot show {pset.label}: {e}")
            samples = {n: [] for n in START_VIEWERS}
            memory = {n: [] for n in START_VIEWERS}
            for r in range(self.runs + 1):
                for name in START_VIEWERS:
                    if name in failed:
                        continue
                    i = DISPLAY_OF[name]
                    region, h = expected[name]
                    cmd = [self.xwatch, "start", "--region", region_text(region), "--until", h, "--timeout",
                           str(self.timeout_s(pset)), "--hold", "300", "--log", str(self.logdir / f"{name}.log"),
                           "--"] + self.viewer_cmd(name, pset, app, self.panel_size)
                    for attempt in range(3):
                        out = subprocess.run(cmd, env=env_for(self.displays[i]), capture_output=True, text=True)
                        m = re.search(r"visible_ms=(\S+) hwm_kb=(\S+)", out.stdout)
                        if out.returncode == 0 and m:
                            break
                        log(f"start of {name} on {pset.label}: no final picture ({out.stdout.strip()} "
                            f"{out.stderr.strip()}); learning it again")
                        expected[name] = self.final_content(i, name, pset, app)
                        region, h = expected[name]
                        cmd[cmd.index("--region") + 1] = region_text(region)
                        cmd[cmd.index("--until") + 1] = h
                    else:
                        failed[name] = f"start of {name} on {pset.label} failed three times"
                        samples[name], memory[name] = [], []
                        continue
                    if r > 0:  # the first round warms the caches
                        samples[name].append(float(m.group(1)))
                        memory[name].append(int(m.group(2)) / 1024.0)
            res = self.results.setdefault(pset.label, {})
            res["start"] = samples
            res["memory"] = memory
            res["start-failed"] = failed

    def final_content(self, i, name, pset, app):
        """Where the viewer shows its start picture and what that region holds once all is done: the
        same after two settlings in a row."""
        v = self.start_viewer(i, name, pset, app)
        try:
            wid, g = v.window(self.timeout_s(pset))
            last = None
            for _ in range(6):
                self.settle(self.displays[i], self.region_of(name, g), pset, v)
                wid, g = v.window()
                region = self.region_of(name, g)
                h = run([self.xwatch, "hash", region_text(region)], self.displays[i]).strip()
                if last == (region, h):
                    return last
                last = (region, h)
            raise RuntimeError(f"{name} on {pset.label}: the start picture never settled")
        finally:
            v.stop()

    # --- 3. Next -> visible ---

    def collection_size(self):
        """Distinct files in the Next collection: learning's two steps, a first round of runs + 1
        timed steps onto pictures not shown before, an even count so that the pages keep alternating
        when the program and feh wrap around."""
        count = self.runs + 4
        return count + count % 2

    def next(self):
        count = self.collection_size()
        first = count - 3  # timed steps of the first round: pictures 3 .. count-1
        second = self.runs + 1
        for pset in self.sets:
            log(f"next: {pset.label}")
            app = pset.app_dir_many(self.bin / "frimble", self.scratch, count)
            plain = pset.plain_many(self.scratch, count)
            viewers, targets = [], []
            try:
                for i, name in enumerate(VIEWERS):
                    viewers.append(self.start_viewer(i, name, pset, app, plain))
                for i, (name, v) in enumerate(zip(VIEWERS, viewers)):
                    region, action = self.settled_viewer(i, name, pset, v)
                    if name == "feh":
                        action = "key:space"
                    elif name == "nsxiv":
                        # nsxiv does not wrap around: after the last picture it walks back.
                        action = f"key:n*{count - 1},p"
                    targets.append(f"{self.displays[i]}/{region_text(region)}/{action}/{v.process.pid}")
                out = run([self.xwatch, "cycle", "--samples", str(first + second), "--memory-after", str(count - 1),
                           "--quiet", str(self.quiet_ms(pset)), "--timeout", str(self.timeout_s(pset))] + targets,
                          self.displays[0], timeout=7200)
            finally:
                for v in viewers:
                    v.stop()
                shutil.rmtree(app, ignore_errors=True)
                shutil.rmtree(plain[0].parent, ignore_errors=True)
            samples, later, stepped = {}, {}, {}
            lines = out.splitlines()
            times = [l for l in lines if l.startswith("target")]
            memory = [l for l in lines if l.startswith("memory")]
            for line, name in zip(times, VIEWERS):
                t = [float(x) for x in line.split(":")[1].split()]
                samples[name] = t[1:first]   # the first timed step warms up
                later[name] = t[first + 1:]
            for line, name in zip(memory, VIEWERS):
                kb = line.split(":")[1].split()
                stepped[name] = [int(k) / 1024.0 for k in kb] if len(kb) == 2 else None
            res = self.results.setdefault(pset.label, {})
            res["next"], res["next-later"], res["stepped"] = samples, later, stepped

    # --- burst: 100 Next clicks 25 ms apart, time from the last click to the last picture ---

    BURST_CLICKS = 100
    BURST_EVERY_MS = 25
    BURST_LAST_PAGE = "Flower"  # the burst's last picture, like no other in the collection

    def burst_collection(self, pset, draw):
        """Plain and concealed files for the burst: the two pages by turns, and at the index the
        clicks lead to a third page, so that the last picture is told from every one before it."""
        d = Path(tempfile.mkdtemp(prefix="burst-", dir=self.scratch))
        w, h = SIZES[pset.size]
        subprocess.run([str(draw), "--out", str(d), "--size", f"{w}x{h}", "--only", self.BURST_LAST_PAGE,
                        "--format", pset.fmt, "--plain"], check=True)
        last = d / (self.BURST_LAST_PAGE + EXTENSIONS[pset.fmt])
        count = self.BURST_CLICKS + 2
        sources = [pset.plain[i % 2] for i in range(count)]
        sources[self.BURST_CLICKS] = last
        plain = d / "plain"
        plain.mkdir()
        files = []
        for i, src in enumerate(sources):
            f = plain / f"{i:03d}{EXTENSIONS[pset.fmt]}"
            shutil.copyfile(src, f)
            files.append(f)
        app = d / "app"
        (app / "Data").mkdir(parents=True)
        shutil.copy2(self.bin / "frimble", app / "frimble")
        data = app / "Data"
        (data / "Splashscreen.rzz").touch()
        for i in range(1, count):
            (data / f"Page{i:03d}.rzz").touch()
        order = ["Splashscreen.rzz"] + [n for n in os.listdir(data) if n != "Splashscreen.rzz"]
        for name, src in zip(order, sources):
            (data / name).write_bytes(conceal(src.read_bytes()))
        return d, app, files

    def burst(self):
        draw = self.bin / "draw_pictures"
        for pset in self.sets:
            log(f"burst: {pset.label}")
            d, app, plain = self.burst_collection(pset, draw)
            samples = {name: [] for name in VIEWERS}
            try:
                # The first run of each viewer learns the last picture's content; the rest are timed.
                final = {}
                for run_index in range(self.runs + 1):
                    for i, name in enumerate(VIEWERS):
                        v = self.start_viewer(i, name, pset, app, plain)
                        try:
                            region, action = self.settled_viewer(i, name, pset, v)
                            if action is None:
                                action = "key:space" if name == "feh" else "key:n"
                            cmd = [self.xwatch, "burst", "--region", region_text(region), "--samples",
                                   str(self.BURST_CLICKS), "--every", str(self.BURST_EVERY_MS), "--quiet",
                                   str(self.quiet_ms(pset)), "--timeout", "600", "--pid", str(v.process.pid)]
                            if name in final:
                                out = run(cmd + ["--until", final[name], action], self.displays[i], timeout=900)
                                samples[name].append(float(out.strip().split("=")[1]))
                            else:
                                out = run(cmd + [action], self.displays[i], timeout=900)
                                final[name] = out.strip().split("=")[1]
                        finally:
                            v.stop()
            finally:
                shutil.rmtree(d, ignore_errors=True)
            self.results.setdefault(pset.label, {})["burst"] = samples

    def burst_table(self):
        lines = [f"Burst: {self.BURST_CLICKS} clicks on Next (space for feh, n for nsxiv) {self.BURST_EVERY_MS} ms "
                 "apart; time from the last click until the region holds the picture the clicks lead to.",
                 f"{'picture':18} {'frimble':>22} {'feh':>22} {'nsxiv':>22} {'fr/faster':>12}"]
        for p in self.sets:
            b = self.results.get(p.label, {}).get("burst")
            if not b or not b["frimble"]:
                continue
            faster = [min(x, y) for x, y in zip(b["feh"], b["nsxiv"])]
            lines.append(f"{p.label:18} {summary(b['frimble']):>22} {summary(b['feh']):>22} "
                         f"{summary(b['nsxiv']):>22} {summary(paired_ratios(b['frimble'], faster), digits=2):>12}")
        return lines

    def burst_targets(self):
        out = []
        for p in self.sets:
            b = self.results.get(p.label, {}).get("burst")
            if b and b["frimble"]:
                m = median(b["frimble"])
                out.append(f"{p.label}: last picture of a burst of {self.BURST_CLICKS} Next clicks within 1 s of "
                           f"the last click: {m:.0f} ms {'met' if m <= 1000 else 'MISSED'}")
        return out

    # --- 4. resize: restore and maximize, the program alone ---

    def resize(self):
        # At (c) one format stands for all: each cycle reads the page twice, and the table has enough.
        for pset in [p for p in self.sets if p.size != "c" or p.fmt == "png-grey"]:
            log(f"resize: {pset.label}")
            app = pset.app_dir(self.bin / "frimble", self.scratch)
            v = self.start_viewer(0, "frimble", pset, app)
            try:
                wid, g = v.window(self.timeout_s(pset))
                self.settle(self.displays[0], self.region_of("frimble", g), pset, v)
                target = f"{self.displays[0]}/0,0,{self.screen.replace('x', ',')}/maximize:{wid}/{v.process.pid}"
                # Restore and maximize alternate; each is one sample, and the first pair warms up.
                out = run([self.xwatch, "cycle", "--samples", str(2 * self.runs + 2), "--quiet",
                           str(self.quiet_ms(pset)), "--timeout", str(self.timeout_s(pset)), target],
                          self.displays[0], timeout=3600)
            finally:
                v.stop()
            times = [float(t) for t in out.split(":")[1].split()][2:]
            self.results.setdefault(pset.label, {})["resize"] = {"restore": times[0::2], "maximize": times[1::2]}

    # --- 5. print ---

    def print_(self):
        cups_dir = os.environ.get("BENCH_CUPS_DIR")
        if not cups_dir:
            log("print: no CUPS scheduler, skipped")
            return
        harness = REPO / "tests" / "cups" / "cups-harness.sh"
        between = f"'{harness}' wait-idle '{cups_dir}' && '{harness}' purge '{cups_dir}'"
        sets = [p for p in self.sets if p.size in ("a", "b")]
        files = [str(p.concealed[0]) for p in sets]
        if not files:
            return
        # The PDF pass-through queue, and a driverless IPP printer taking raster only (LPDEST picks it).
        for key, queue in (("print", "frimble"), ("print-raster", "frimble-raster")):
            env = env_for(self.displays[0])
            env["QT_QPA_PLATFORM"] = "offscreen"
            env["LPDEST"] = queue
            out = subprocess.run([str(self.bin / "bench_print"), "--runs", str(self.runs), "--warmup", "1",
                                  "--between", between] + files, env=env, check=True, capture_output=True,
                                 text=True, timeout=3600).stdout
            for line, pset in zip(out.splitlines(), sets):
                self.results.setdefault(pset.label, {})[key] = json.loads(line)

    def print_table(self):
        """Part 5's rows: per queue, each picture's medians with min-max."""
        lines = []
        for key, queue in (("print", "PDF queue"), ("print-raster", "driverless IPP raster queue")):
            lines.append(f"5. Print, from the dialog's acceptance to the job handed to CUPS (private cupsd, {queue})")
            lines.append(f"{'picture':18} {'begin+layout':>16} {'end (send)':>18} {'total':>18}")
            for p in self.sets:
                r = self.results.get(p.label, {}).get(key)
                if r:
                    lines.append(f"{p.label:18} {summary(r['begin'], digits=2):>16} {summary(r['end']):>18} "
                                 f"{summary(r['total']):>18}")
            lines.append("")
        return lines

    def print_targets(self, p, r, verdict):
        """At (b), every format on both queues handed to CUPS within half a second."""
        lines = []
        for key, queue in (("print", "PDF queue"), ("print-raster", "IPP raster queue")):
            pr = r.get(key)
            if pr and p.size == "b":
                t = median(pr["total"]) / 1000
                lines.append(f"{p.label}: print handed to CUPS ({queue}) <= 0.5 s: {t:.2f} s {verdict(t <= 0.5)}")
        return lines

    # --- 6. start-up steps, in-process ---

    def steps(self):
        """The program's start on the sample collection, its steps timed from inside by a preloaded
        library (bench/StartSteps.cpp), the visible picture from outside as in part 2. With
        --baseline, that build of the program starts by turns with this one, on the same display."""
        log("steps: the sample collection")
        programs = [("this build", self.bin / "frimble")]
        if self.args.baseline:
            programs.append(("baseline", Path(self.args.baseline).resolve()))
        self.step_runs = {}
        for label, program in programs:
            app = Path(tempfile.mkdtemp(prefix="app-", dir=self.scratch))
            shutil.copy2(program, app / "frimble")
            shutil.copytree(REPO / "data" / "Data", app / "Data")
            region, h = self.final_content(0, "frimble", self.sets[0], app)
            self.step_runs[label] = {"app": app, "region": region, "hash": h, "runs": []}
        for r in range(self.runs + 1):
            for label, program in programs:
                self.step_start(label, r)
        for label, _ in programs:
            shutil.rmtree(self.step_runs[label]["app"], ignore_errors=True)

    def step_start(self, label, r):
        """One start of one build; the first round warms the caches and is not kept."""
        s = self.step_runs[label]
        app, region, h, runs = s["app"], s["region"], s["hash"], s["runs"]
        pset = self.sets[0]
        steps_log = self.scratch / f"steps-{r}.log"
        steps_log.unlink(missing_ok=True)
        cmd = [self.xwatch, "start", "--region", region_text(region), "--until", h, "--timeout",
               str(self.timeout_s(pset)), "--hold", "300", "--log", str(self.logdir / "frimble.log"), "--",
               "env", f"LD_PRELOAD={self.bin / 'libstartsteps.so'}", f"BENCH_STEPS_LOG={steps_log}",
               str(app / "frimble")]
        out = subprocess.run(cmd, env=env_for(self.displays[0]), capture_output=True, text=True)
        m = re.search(r"visible_ms=(\S+) hwm_kb=(\S+)", out.stdout)
        if out.returncode != 0 or not m:
            log(f"steps: run {r} saw no final picture ({out.stdout.strip()} {out.stderr.strip()})")
            return
        if r > 0:
            run_steps = self.parse_steps(steps_log.read_text())
            run_steps["visible (ms from exec)"] = float(m.group(1))
            run_steps["peak resident (MB)"] = int(m.group(2)) / 1024.0
            runs.append(run_steps)

    @staticmethod
    def parse_steps(text):
        """Each start-up step's time (ms from exec) or length, from the preloaded library's lines."""
        lines = []
        for line in text.splitlines():
            f = line.split(maxsplit=4)
            if len(f) >= 3:
                lines.append((f[0], float(f[1]), int(f[2]), float(f[3]) if len(f) > 3 else 0.0,
                              f[4] if len(f) > 4 else ""))
        def first(name):
            return next((l for l in lines if l[0] == name), None)
        out = {}
        main, qapp, show, exec_, resize = first("main"), first("qapplication"), first("show"), first("exec"), \
            first("resize")
        paint, flush = first("paint"), first("flush")
        icons = [l for l in lines if l[0] == "icon"]
        if main:
            out["exec -> main"] = main[1]
        if qapp:
            out["QApplication"] = qapp[3]
            out["  of which the platform plugin (dlopen)"] = sum(
                l[3] for l in lines if l[0] == "dlopen" and "/platforms/" in l[4] and l[1] < qapp[1] + qapp[3])
        if icons:
            out["  window icon read (7 files)"] = sum(l[3] for l in icons)
        if show and qapp:
            out["QApplication -> show (main window built; the icon too where it comes first)"] = show[1] - (qapp[1] + qapp[3])
        if show:
            out["showMaximized"] = show[3]
        if exec_ and resize:
            out["event loop -> maximized size"] = resize[1] - exec_[1]
        if paint:
            begin = first("begin")
            out["first paint"] = paint[3]
            out["  of which fontconfig"] = sum(l[3] for l in lines if l[0] == "fontconfig"
                                               and paint[1] <= l[1] <= paint[1] + paint[3])
            if begin:
                out["  page faults in it (count)"] = float(paint[2] - begin[2])
        if flush:
            out["first flush ends (ms from exec)"] = flush[1] + flush[3]
        loaded = [l for l in lines if l[0] == "dlopen" and l[4].startswith("/")]
        out["libraries loaded at run time (count)"] = float(len(loaded))
        out["  their dlopen time"] = sum(l[3] for l in loaded)
        out["fontconfig, all calls"] = sum(l[3] for l in lines if l[0] == "fontconfig")
        return out

    def steps_table(self):
        labels = list(self.step_runs)
        n = len(self.step_runs[labels[0]]["runs"])
        lines = [f"6. Start-up steps on the sample collection, in-process (times in ms; medians of {n} starts"
                 + (", the builds by turns)" if len(labels) > 1 else ")"),
                 f"{'step':48} " + " ".join(f"{l:>22}" for l in labels)]
        names = []
        for label in labels:
            for r in self.step_runs[label]["runs"]:
                for k in r:
                    if k not in names:
                        names.append(k)
        for k in names:
            cells = []
            for label in labels:
                values = [r[k] for r in self.step_runs[label]["runs"] if k in r]
                cells.append(f"{summary(values, digits=0 if 'count' in k else None):>22}")
            lines.append(f"{k:48} " + " ".join(cells))
        return "\n".join(lines)

    # --- the table ---

    def table(self):
        lines = []
        add = lines.append
        n = self.runs
        add(f"Frimble benchmarks: medians of {n} runs after a warm-up, (min-max); times in ms, memory in MB.")
        add(f"Screen {self.screen} (Xvfb, 24 bit, openbox); the program's picture panel is "
            f"{self.panel_size[0]}x{self.panel_size[1]}, feh and nsxiv get a window of that size.")
        add(f"Machine: {os.cpu_count()} cores; load average {self.load[0]} before, {self.load[-1]} after.")
        add("Ratios are medians of the ratios of runs that alternated in this invocation.")
        add("")

        add("1. Show, in-process (from the Next click to the end of its paint, on Xvfb). A one-picture collection:")
        add("   cold: the file is replaced by a fresh copy (a new inode) before each Next, so it is read and decoded;")
        add("   warm: Next again with the file unchanged (what a kept decoded picture saves shows here).")
        add("   read, reveal, decode, scale and paint are the cold show's steps.")
        hdr = f"{'picture':18} {'read':>14} {'reveal':>14} {'decode':>16} {'scale':>16} {'paint':>14} " \
              f"{'show cold':>18} {'show warm':>18} {'bare decode':>16} {'cold/bare':>16}"
        add(hdr)
        for p in self.sets:
            s = self.results.get(p.label, {}).get("show")
            if not s:
                continue
            add(f"{p.label:18} {summary(s['read']):>14} {summary(s['reveal'], digits=3):>14} "
                f"{summary(s['decode']):>16} {summary(s['scale']):>16} {summary(s['paint']):>14} "
                f"{summary(s['show']):>18} {summary(s.get('warm', [])):>18} {summary(s['bare']):>16} "
                f"{summary(paired_ratios(s['show'], s['bare']), digits=2):>16}")
        add("")

        add("2. Outside the process, under Xvfb: time until the region holds its final picture (X damage + grabs)")
        add(f"   Next: a collection of {self.collection_size()} distinct files, the two pages by turns. 'next' is the first round "
            "(each step onto a picture not shown before);")
        add("   'after 1st' is Next once every picture has been shown (the program and feh go round again, nsxiv walks back).")
        add("   Start: the two-picture collection, the splash screen shown first.")
        add(f"{'picture':18} {'next frimble':>16} {'next feh':>16} {'next nsxiv':>16} {'fr/faster':>14}  "
            f"{'after 1st frimble':>18} {'after 1st feh':>16} {'after 1st nsxiv':>16} {'fr/faster':>14}  "
            f"{'start frimble':>18} {'start feh':>16} {'start nsxiv':>16} {'fr/feh':>14} {'fr/nsxiv':>14}  "
            f"{'start plain Qt':>16} {'fr/plain Qt':>14}")
        for p in self.sets:
            r = self.results.get(p.label, {})
            st = r.get("start")
            cells = [f"{p.label:18}"]
            for key in ("next", "next-later"):
                nx = r.get(key)
                if nx:
                    faster = [min(a, b) for a, b in zip(nx["feh"], nx["nsxiv"])]
                    cells += [f"{summary(nx['frimble']):>16}", f"{summary(nx['feh']):>16}",
                              f"{summary(nx['nsxiv']):>16}",
                              f"{summary(paired_ratios(nx['frimble'], faster), digits=2):>14}"]
                else:
                    cells += [f"{'-':>16}"] * 3 + [f"{'-':>14}"]
            if st:
                cells += [f" {summary(st['frimble']):>18}", f"{summary(st['feh']):>16}", f"{summary(st['nsxiv']):>16}",
                          f"{summary(paired_ratios(st['frimble'], st['feh']), digits=2):>14}",
                          f"{summary(paired_ratios(st['frimble'], st['nsxiv']), digits=2):>14}"]
                if st.get("plain-qt"):
                    cells += [f" {summary(st['plain-qt']):>16}",
                              f"{summary(paired_ratios(st['frimble'], st['plain-qt']), digits=2):>14}"]
            add(" ".join(cells))
            for name, reason in (r.get("start-failed") or {}).items():
                add(f"{'':18} start {name}: could not show this picture ({reason})")
        add("")

        add("3. Resize, the program alone: restore and maximize, each reading the picture anew (whole screen settled)")
        add(f"{'picture':18} {'restore':>16} {'maximize':>16}")
        for p in self.sets:
            r = self.results.get(p.label, {}).get("resize")
            if r:
                add(f"{p.label:18} {summary(r['restore']):>16} {summary(r['maximize']):>16}")
        add("")

        add("4. Resident memory, MB. At start: the peak (VmHWM) once the start picture is visible, median of the runs.")
        add(f"   After stepping: VmRSS / VmHWM once every picture of the Next collection has been shown once (one run).")
        add(f"{'picture':18} {'frimble':>10} {'feh':>10} {'nsxiv':>10} {'pixels':>10} {'fr/nsxiv':>10}  "
            f"{'stepped frimble':>16} {'stepped feh':>14} {'stepped nsxiv':>14} {'rss fr/nsxiv':>12} {'plain Qt':>10}")
        def pair(m):
            return f"{m[0]:.1f}/{m[1]:.1f}" if m else "-"
        for p in self.sets:
            res = self.results.get(p.label, {})
            r, stepped = res.get("memory"), res.get("stepped") or {}
            if not r and not stepped:
                continue
            w, h = SIZES[p.size]
            pixels = w * h * CHANNELS[p.fmt] / 2**20
            cells = [f"{p.label:18}"]
            if r:
                fr, fe, ns = (median(r[v]) for v in VIEWERS)
                cells.append(f"{fr:10.1f} {fe:10.1f} {ns:10.1f} {pixels:10.1f} {fr / ns:10.2f}")
            else:
                cells.append(" ".join([f"{'-':>10}"] * 3) + f" {pixels:10.1f} {'-':>10}")
            fr_s, ns_s = stepped.get("frimble"), stepped.get("nsxiv")
            ratio = f"{fr_s[0] / ns_s[0]:.2f}" if fr_s and ns_s else "-"
            cells.append(f" {pair(fr_s):>16} {pair(stepped.get('feh')):>14} {pair(ns_s):>14} {ratio:>12}")
            if r and r.get("plain-qt"):
                cells.append(f"{median(r['plain-qt']):10.1f}")
            add(" ".join(cells))
        add("")

        for line in self.print_table():
            add(line)

        if self.step_runs:
            add(self.steps_table())
            add("")

        ups = [(size, self.results.get(f"({size}) jpeg upright")) for size in ("b", "c")]
        if any(u for _, u in ups):
            add("7. A phone's picture: the page stored turned with EXIF Orientation 6 (thumbnail, maker note), against")
            add("   the same page stored upright. Cold show in-process as in 1; decode and the EXIF read (libexif) by")
            add("   themselves; peak: how far the resident peak grew over the first decode, in MB (at most 448 MiB).")
            add("   as stored: the same bytes with the EXIF header spoilt, so the turn's own cost shows.")
            add(f"{'picture':24} {'show cold':>18} {'decode':>16} {'as stored':>16} {'exif read':>16} {'peak':>8}")
            for size, u in ups:
                if not u:
                    continue
                for i, name in enumerate(("stored upright", "orientation 6")):
                    show = u.get("shows", [None, None])[i]
                    dec = u["decode"][i]
                    add(f"({size}) {name:20} {summary(show['show']) if show else '-':>18} "
                        f"{summary(dec['decode']):>16} {summary(dec['as_stored']):>16} "
                        f"{summary(dec['exif'], digits=4):>16} "
                        f"{dec['peak_growth_mb']:8.1f}")
            add("")

        if any(self.results.get(p.label, {}).get("burst") for p in self.sets):
            lines += self.burst_table() + [""]
        add("Targets (ratios of medians of paired runs in this invocation; 'today' is the reference run in docs/benchmarks.md)")
        for line in self.targets() + self.burst_targets():
            add("  " + line)
        add("")
        add("Noise: largest (max-min)/median " + self.noise())
        return "\n".join(lines)

    def targets(self):
        out = []
        def verdict(ok):
            return "met" if ok else "MISSED"
        def faster_ratio(nx):
            return median(paired_ratios(nx["frimble"], [min(a, b) for a, b in zip(nx["feh"], nx["nsxiv"])]))
        for p in self.sets:
            r = self.results.get(p.label, {})
            for key, what in (("next", "first round"), ("next-later", "after the first round")):
                nx = r.get(key)
                if nx:
                    ratio = faster_ratio(nx)
                    out.append(f"{p.label}: Next ({what}) <= 0.5 x the faster of feh and nsxiv: {ratio:.2f} "
                               f"{verdict(ratio <= 0.5)}")
            rs = r.get("resize")
            if rs and p.size == "b" and p.fmt in RESIZE_TODAY:
                for i, part in enumerate(("restore", "maximize")):
                    today = RESIZE_TODAY[p.fmt][i]
                    ratio = median(rs[part]) / today
                    out.append(f"{p.label}: {part} <= 0.5 x today's {today:g} ms: {median(rs[part]):.1f} ms, "
                               f"{ratio:.2f} {verdict(ratio <= 0.5)}")
            st = r.get("start")
            if st and p.size in START_LIMIT:
                for other, limit in START_LIMIT[p.size].items():
                    if not st.get(other) or not st.get("frimble"):
                        out.append(f"{p.label}: start -> visible <= {limit} x {other}: not measured")
                        continue
                    ratio = median(paired_ratios(st["frimble"], st[other]))
                    out.append(f"{p.label}: start -> visible <= {limit} x {other}: {ratio:.2f} "
                               f"{verdict(ratio <= limit)}")
            mem = r.get("memory")
            if mem and mem.get("frimble") and mem.get("nsxiv") and p.size in MEMORY_LIMIT:
                limit = MEMORY_LIMIT[p.size]
                ratio = median(mem["frimble"]) / median(mem["nsxiv"])
                out.append(f"{p.label}: peak RSS at start <= {limit} x nsxiv: {ratio:.2f} {verdict(ratio <= limit)}")
            stepped = r.get("stepped") or {}
            if stepped.get("frimble") and stepped.get("nsxiv"):
                ratio = stepped["frimble"][0] / stepped["nsxiv"][0]
                out.append(f"{p.label}: RSS after stepping through every picture <= nsxiv: {ratio:.2f} "
                           f"{verdict(ratio <= 1.0)}")
            out.extend(self.print_targets(p, r, verdict))
        for size in ("b", "c"):
            u = self.results.get(f"({size}) jpeg upright")
            if not u:
                continue
            if u.get("shows"):
                ratio = median(paired_ratios(u["shows"][1]["show"], u["shows"][0]["show"]))
                out.append(f"({size}) jpeg orientation 6: cold show <= 1.3 x stored upright: {ratio:.2f} "
                           f"{verdict(ratio <= 1.3)}")
            peak = u["decode"][1]["peak_growth_mb"]
            out.append(f"({size}) jpeg orientation 6: decode peak < 448 MiB: {peak:.1f} MB {verdict(peak < 448)}")
        return out

    def noise(self):
        worst = []
        for label, r in self.results.items():
            for part in ("next", "start"):
                for v, values in r.get(part, {}).items():
                    worst.append((spread(values), f"{part} {v} {label}"))
            s = r.get("show")
            if s:
                worst.append((spread(s["show"]), f"show {label}"))
                worst.append((spread(s["bare"]), f"bare {label}"))
        worst = [w for w in worst if w[0] == w[0]]
        if not worst:
            return "-"
        worst.sort(reverse=True)
        typical = median([w[0] for w in worst])
        return f"{worst[0][0]:.2f} ({worst[0][1]}), typical {typical:.2f}"

    def loadavg(self):
        self.load.append(" ".join(Path("/proc/loadavg").read_text().split()[:3]))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--sizes", default="a,b,c")
    parser.add_argument("--formats", default=",".join(FORMATS))
    parser.add_argument("--parts", default="show,start,next,resize,print,steps,upright")  # and burst
    parser.add_argument("--json", help="also write the raw results here")
    parser.add_argument("--baseline", help="steps: another build's frimble, started by turns with this one")
    args = parser.parse_args()
    args.sizes = args.sizes.split(",")
    args.formats = args.formats.split(",")
    parts = args.parts.split(",")

    bench = Bench(args)
    bench.loadavg()
    try:
        draw = bench.bin / "draw_pictures"
        for p in bench.sets:
            p.make(draw)
        bench.discover()
        for part in ["show", "start", "next", "burst", "resize", "print", "steps", "upright"]:
            if part in parts:
                log(f"part: {part}")
                getattr(bench, "print_" if part == "print" else part)()
        bench.loadavg()
        if args.json:
            Path(args.json).write_text(json.dumps(bench.results, indent=1))
        print(bench.table())
    finally:
        shutil.rmtree(bench.scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
