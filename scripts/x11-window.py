#!/usr/bin/python3
"""Small X11 chores for the package check and the guide's pictures, on an X server without a
window manager (Xvfb): wait for a window by its title, move it, take a PNG of the screen, ask a
window to close the way a window manager's close button does (WM_DELETE_WINDOW).

    x11-window.py wait TITLE [SECONDS]     prints the window id once a window shows TITLE
    x11-window.py move TITLE X Y           moves that window and raises it
    x11-window.py raise TITLE
    x11-window.py focus TITLE              gives that window the keyboard
    x11-window.py shot FILE.png [X Y W H]  the screen (or a part of it) as a PNG
    x11-window.py close TITLE              sends WM_DELETE_WINDOW
    x11-window.py click X Y                a left click at that point of the screen
    x11-window.py type TEXT                types the text, Korean included
    x11-window.py key COMBO                presses keys such as ctrl+a or Return
    x11-window.py click-on MAP NAME [SECONDS]
                                           a left click in the middle of the thing NAME once
                                           it shows and takes clicks
    x11-window.py wait-on MAP NAME STATE [SECONDS]
                                           waits until NAME is shown, gone, enabled or disabled

MAP is the file where the program, started with the test's hands in "map" mode
(tests/shell/program_driver.cpp), keeps where each of its buttons, named widgets and table cells
is on the screen: a script clicks a button by its text, never by a point that moves with the
layout.

Only libX11 and libXtst through ctypes, so that nothing beyond python3 is needed."""

import ctypes
import ctypes.util
import json
import struct
import sys
import time
import zlib

x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong

x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XMoveWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int]
x.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x.XKeycodeToKeysym.restype = ctypes.c_ulong
x.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


display = x.XOpenDisplay(None)
if not display:
    sys.exit("x11-window: no X display (DISPLAY is not set or the server is gone)")

# A window that goes while the tree is walked (a program still starting makes and drops some)
# fails the request about it; Xlib's default answer would end this script.
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ErrorHandler(lambda _display, _event: 0)
x.XSetErrorHandler.argtypes = [ErrorHandler]
x.XSetErrorHandler(ignore_errors)
root = x.XDefaultRootWindow(display)


def children(window):
    root_out, parent, kids, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent),
                        ctypes.byref(kids), ctypes.byref(count)):
        return []
    result = [kids[i] for i in range(count.value)]
    if kids:
        x.XFree(kids)
    return result


def title(window):
    utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
    for name in (b"_NET_WM_NAME", b"WM_NAME"):
        atom = x.XInternAtom(display, name, 0)
        kind, fmt, count, after, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x.XGetWindowProperty(display, window, atom, 0, 1024, 0, utf8 if name.startswith(b"_NET") else 0,
                                ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                ctypes.byref(after), ctypes.byref(data)) == 0 and data.value:
            text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
            x.XFree(data)
            if text:
                return text
    return ""


def find_all(wanted):
    found, pending = [], children(root)
    while pending:
        window = pending.pop(0)
        if wanted in title(window):
            found.append(window)
        pending.extend(children(window))
    return found


def find(wanted):
    found = find_all(wanted)
    return found[0] if found else None


def wait(wanted, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        window = find(wanted)
        if window:
            return window
        time.sleep(0.2)
    sys.exit(f"x11-window: no window titled {wanted!r} within {seconds} s")


def shot(path, left=0, top=0, width=None, height=None):
    width = width or x.XDisplayWidth(display, 0) - left
    height = height or x.XDisplayHeight(display, 0) - top
    image_ptr = x.XGetImage(display, root, left, top, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    if not image_ptr:
        sys.exit("x11-window: could not read the screen")
    image = XImage.from_address(image_ptr)
    if image.bits_per_pixel != 32:
        sys.exit(f"x11-window: {image.bits_per_pixel} bits per pixel are not handled")
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = []
    for y in range(height):
        line = raw[y * image.bytes_per_line:y * image.bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]  # BGRX to RGB
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        out.write(chunk(b"IEND", b""))


def close(window):
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XSync(display, 0)


def click(left, top):
    xtst.XTestFakeMotionEvent(display, -1, left, top, 0)
    x.XSync(display, 0)
    time.sleep(0.05)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x.XSync(display, 0)


def press(keycodes):
    for code in keycodes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(keycodes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x.XSync(display, 0)
    time.sleep(0.03)


def key(combo):
    names = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
    codes = []
    for part in combo.split("+"):
        keysym = x.XStringToKeysym(names.get(part, part).encode())
        codes.append(x.XKeysymToKeycode(display, keysym))
    press(codes)


def type_text(text):
    # A character on the keyboard map is typed with its own key (and Shift where it sits on the
    # shifted level). Any other one, Korean among them, goes through one spare key code mapped
    # to that character's keysym, as a keyboard for it would send: no input method is needed.
    # The client learns of each new mapping asynchronously, hence the pauses around it.
    low, high = ctypes.c_int(), ctypes.c_int()
    x.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    spare = high.value
    shift = x.XKeysymToKeycode(display, x.XStringToKeysym(b"Shift_L"))
    for ch in text:
        keysym = ord(ch) if ord(ch) < 0x100 else 0x1000000 + ord(ch)
        code = x.XKeysymToKeycode(display, keysym) if ch.isascii() else 0
        if code:
            shifted = x.XKeycodeToKeysym(display, code, 0) != keysym
            press([shift, code] if shifted else [code])
            continue
        mapping = (ctypes.c_ulong * 1)(keysym)
        x.XChangeKeyboardMapping(display, spare, 1, mapping, 1)
        x.XSync(display, 0)
        time.sleep(0.2)
        press([spare])
        time.sleep(0.1)


def place_in(map_file, name):
    try:
        with open(map_file, encoding="utf-8") as places:
            return json.load(places).get(name)
    except (OSError, ValueError):
        return None  # not written yet, or replaced while it was read


def wait_on(map_file, name, state, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        place = place_in(map_file, name)
        if {"shown": place is not None, "gone": place is None,
                "enabled": place is not None and place[4],
                "disabled": place is not None and not place[4]}[state]:
            return place
        time.sleep(0.1)
    sys.exit(f"x11-window: {name!r} not {state} within {seconds} s")


def main(args):
    if not args:
        sys.exit(__doc__)
    command, rest = args[0], args[1:]
    if command == "wait":
        print(wait(rest[0], float(rest[1]) if len(rest) > 1 else 30.0))
    elif command == "move":
        wait(rest[0], 10)
        # Browsers title a hidden leader window too; moving that as well does no harm.
        for window in find_all(rest[0]):
            x.XMoveWindow(display, window, int(rest[1]), int(rest[2]))
            x.XRaiseWindow(display, window)
        x.XSync(display, 0)
    elif command == "raise":
        x.XRaiseWindow(display, wait(rest[0], 10))
        x.XSync(display, 0)
    elif command == "focus":
        wait(rest[0], 10)
        # A browser's hidden leader window, titled too, cannot take the keyboard: the X server
        # refuses that one, and the shown window keeps it.
        for window in find_all(rest[0]):
            x.XSetInputFocus(display, window, 2, 0)  # RevertToParent, CurrentTime
            x.XSync(display, 0)
    elif command == "shot":
        shot(rest[0], *(int(v) for v in rest[1:5]))
    elif command == "close":
        close(wait(rest[0], 10))
    elif command == "click":
        click(int(rest[0]), int(rest[1]))
    elif command == "type":
        type_text(rest[0])
    elif command == "key":
        key(rest[0])
    elif command == "click-on":
        left, top, width, height, _ = wait_on(rest[0], rest[1], "enabled",
                                              float(rest[2]) if len(rest) > 2 else 30.0)
        click(left + width // 2, top + height // 2)
    elif command == "wait-on":
        wait_on(rest[0], rest[1], rest[2], float(rest[3]) if len(rest) > 3 else 30.0)
    else:
        sys.exit(__doc__)


main(sys.argv[1:])
