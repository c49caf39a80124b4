"""Gives a top-level window of this display the keyboard focus, as a window manager does when
a window appears (the test's display has none): XSetInputFocus on the window with that title."""

import ctypes
import ctypes.util

_x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                          ctypes.POINTER(ctypes.c_uint)]
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                  ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

_REVERT_TO_PARENT = 2
_CURRENT_TIME = 0
_ANY_PROPERTY_TYPE = 0


class Display:
    def __init__(self):
        self._display = _x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display")
        self._root = _x.XDefaultRootWindow(self._display)
        self._name = _x.XInternAtom(self._display, b"_NET_WM_NAME", 0)

    def _top_levels(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        found, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(found), ctypes.byref(count)):
            return []
        windows = [found[i] for i in range(count.value)]
        if found:
            _x.XFree(found)
        return windows

    def _title(self, window):
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x.XGetWindowProperty(self._display, window, self._name, 0, 4096, 0, _ANY_PROPERTY_TYPE,
                                 ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                                 ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
            return None
        title = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        _x.XFree(data)
        return title

    def focus(self, title):
        """True when a top-level window with that title was found and given the focus."""
        for window in self._top_levels():
            if self._title(window) == title:
                _x.XSetInputFocus(self._display, window, _REVERT_TO_PARENT, _CURRENT_TIME)
                _x.XSync(self._display, 0)
                return True
        return False
