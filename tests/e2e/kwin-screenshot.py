#!/usr/bin/python3
"""Saves the whole of KWin's screen, W x H, as PNG through org.kde.KWin.ScreenShot2.

KWin writes the pixels to a pipe it is given and answers with their layout; KWin must run with
KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 to serve a program that is not one of its own.
usage: kwin-screenshot.py OUT.png W H
"""
import os
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def main():
    out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    data = bytearray()

    def read_all():
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                return
            data.extend(chunk)

    reader = threading.Thread(target=read_all, daemon=True)
    reader.start()
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        GLib.Variant("(iiuua{sv}h)", (0, 0, width, height, {}, index)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 30000, fds, None)
    # Our copy of the pipe's writing end goes with the list: KWin's copy alone ends the data.
    del fds
    meta = reply.unpack()[0]
    w, h, stride = meta["width"], meta["height"], meta["stride"]
    deadline = time.monotonic() + 30
    while len(data) < stride * h and time.monotonic() < deadline:
        time.sleep(0.02)
    if len(data) < stride * h:
        sys.exit(f"kwin-screenshot.py: {out}: KWin sent {len(data)} of {stride * h} bytes")
    # QImage's 32-bit formats lie in memory as B, G, R, A on this byte order.
    rows = b"".join(bytes(data[y * stride:y * stride + w * 4]) for y in range(h))
    subprocess.run(["/usr/bin/convert", "-size", f"{w}x{h}", "-depth", "8", "bgra:-", "-alpha", "off", out],
                   input=rows, check=True)


if __name__ == "__main__":
    main()
