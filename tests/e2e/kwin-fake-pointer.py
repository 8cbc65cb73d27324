#!/usr/bin/python3
"""Clicks the first button at a point of KWin's screen, or presses and releases keys, with KWin's
fake input protocol (org_kde_kwin_fake_input), as a Wayland client of the display WAYLAND_DISPLAY
names.

KWin offers the protocol to a program that is not one of its own only when it runs with
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1. libwayland-client is driven through ctypes: the protocol has
requests only, so its interface is a table of their signatures.
usage: kwin-fake-pointer.py X Y
       kwin-fake-pointer.py key CODE...  (Linux input event codes: 28 is Return; several are pressed
                                         in order and released the other way round, as a chord)
"""
import ctypes
import sys
import time

BTN_LEFT = 0x110
# The requests of org_kde_kwin_fake_input version 4, in the protocol's order.
REQUESTS = [("authenticate", "ss"), ("pointer_motion", "ff"), ("button", "uu"), ("axis", "uf"),
            ("touch_down", "uff"), ("touch_motion", "uff"), ("touch_up", "u"), ("touch_cancel", ""),
            ("touch_frame", ""), ("pointer_motion_absolute", "2ff"), ("keyboard_key", "4uu")]
AUTHENTICATE, BUTTON, POINTER_MOTION_ABSOLUTE, KEYBOARD_KEY = 0, 2, 9, 10


class Message(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p),
                ("types", ctypes.POINTER(ctypes.c_void_p))]


class Interface(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int),
                ("method_count", ctypes.c_int), ("methods", ctypes.POINTER(Message)),
                ("event_count", ctypes.c_int), ("events", ctypes.POINTER(Message))]


GLOBAL = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p,
                          ctypes.c_uint32)
GLOBAL_REMOVE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)


class RegistryListener(ctypes.Structure):
    _fields_ = [("global_", GLOBAL), ("global_remove", GLOBAL_REMOVE)]


def fixed(value):
    return ctypes.c_int32(int(round(value * 256)))


def main():
    key = sys.argv[1] == "key"
    wl = ctypes.CDLL("libwayland-client.so.0")
    wl.wl_display_connect.restype = ctypes.c_void_p
    wl.wl_proxy_marshal_constructor.restype = ctypes.c_void_p
    wl.wl_proxy_marshal_constructor_versioned.restype = ctypes.c_void_p
    display = wl.wl_display_connect(None)
    if not display:
        sys.exit("kwin-fake-pointer.py: no Wayland display to connect to")

    no_types = (ctypes.c_void_p * 8)()
    messages = (Message * len(REQUESTS))(*[Message(n.encode(), s.encode(), no_types) for n, s in REQUESTS])
    fake_input = Interface(b"org_kde_kwin_fake_input", 4, len(REQUESTS), messages, 0, None)

    registry_interface = ctypes.c_void_p.in_dll(wl, "wl_registry_interface")
    registry = wl.wl_proxy_marshal_constructor(ctypes.c_void_p(display), ctypes.c_uint32(1),
                                               ctypes.byref(registry_interface), None)
    found = {}

    def on_global(_data, _registry, name, interface, version):
        if interface == b"org_kde_kwin_fake_input":
            found["name"], found["version"] = name, version

    listener = RegistryListener(GLOBAL(on_global), GLOBAL_REMOVE(lambda *_: None))
    wl.wl_proxy_add_listener(ctypes.c_void_p(registry), ctypes.byref(listener), None)
    wl.wl_display_roundtrip(ctypes.c_void_p(display))
    wanted = 4 if key else 2  # keys came with version 4
    if "name" not in found or found["version"] < wanted:
        sys.exit(f"kwin-fake-pointer.py: the compositor offers no org_kde_kwin_fake_input of version {wanted} or later")

    version = min(found["version"], 4)
    device = wl.wl_proxy_marshal_constructor_versioned(
        ctypes.c_void_p(registry), ctypes.c_uint32(0), ctypes.byref(fake_input), ctypes.c_uint32(version),
        ctypes.c_uint32(found["name"]), fake_input.name, ctypes.c_uint32(version), None)
    device = ctypes.c_void_p(device)
    wl.wl_proxy_marshal(device, ctypes.c_uint32(AUTHENTICATE), b"end-to-end tests", b"clicks of a test")
    # Each step in a round trip of its own, a moment apart, as a hand's would be: the window under
    # the pointer takes the pointer before the button goes down.
    if key:
        codes = [ctypes.c_uint32(int(code)) for code in sys.argv[2:]]
        steps = [(KEYBOARD_KEY, code, ctypes.c_uint32(1)) for code in codes]
        steps += [(KEYBOARD_KEY, code, ctypes.c_uint32(0)) for code in reversed(codes)]
    else:
        steps = [(POINTER_MOTION_ABSOLUTE, fixed(float(sys.argv[1])), fixed(float(sys.argv[2]))),
                 (BUTTON, ctypes.c_uint32(BTN_LEFT), ctypes.c_uint32(1)),
                 (BUTTON, ctypes.c_uint32(BTN_LEFT), ctypes.c_uint32(0))]
    for opcode, *arguments in steps:
        wl.wl_proxy_marshal(device, ctypes.c_uint32(opcode), *arguments)
        if wl.wl_display_roundtrip(ctypes.c_void_p(display)) < 0:
            sys.exit("kwin-fake-pointer.py: the compositor closed the connection")
        time.sleep(0.05)
    wl.wl_display_disconnect(ctypes.c_void_p(display))


if __name__ == "__main__":
    main()
