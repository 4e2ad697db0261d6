"""X11 helpers for the window tests: a real close request (WM_DELETE_WINDOW),
window geometry, and a second X client that holds a key grab on the root
window (python3-xlib)."""
import os
import subprocess
import time

from Xlib import X, XK, display, error, protocol

import harness

PORTAL_PROBE = os.path.join(harness.BUILD_DIR, "tests", "ovrix-portal-probe")

MODS = {"ctrl": X.ControlMask, "shift": X.ShiftMask, "alt": X.Mod1Mask, "super": X.Mod4Mask}


def window_ids(name="ov-rix", pid=None):
    """Mapped windows with exactly this name (of that process, when given)."""
    # Without --all, xdotool matches windows that meet any one of the conditions.
    args = ["search", "--onlyvisible"] + (["--all", "--pid", str(pid)] if pid else []) + ["--name", "^%s$" % name]
    return harness.xdotool(*args).stdout.split()


def is_mapped(wid):
    d = display.Display()
    try:
        return d.create_resource_object("window", int(wid)).get_attributes().map_state == X.IsViewable
    finally:
        d.close()


def wait_mapped(wid, mapped=True, timeout=20):
    harness.wait_until(lambda: is_mapped(wid) == mapped, timeout=timeout,
                       what="window %s %s" % (wid, "mapped" if mapped else "unmapped"))


def close_request(wid):
    """What a window manager's close button sends: WM_DELETE_WINDOW."""
    d = display.Display()
    try:
        w = d.create_resource_object("window", int(wid))
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=w, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        d.sync()
    finally:
        d.close()


def geometry(wid):
    """(x, y, width, height) of the window relative to the root window."""
    d = display.Display()
    try:
        w = d.create_resource_object("window", int(wid))
        g = w.get_geometry()
        pos = w.translate_coords(d.screen().root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)
    finally:
        d.close()


def focus(wid):
    harness.xdotool("windowfocus", "--sync", str(wid))


def press(combo):
    harness.xdotool("key", "--clearmodifiers", combo)


def has_focus(wid):
    """True when the X keyboard focus is on the window or inside it."""
    d = display.Display()
    try:
        root = d.screen().root.id
        f = d.get_input_focus().focus
        while not isinstance(f, int) and f.id != root:
            if f.id == int(wid):
                return True
            f = f.query_tree().parent
        return False
    finally:
        d.close()


def focus_root():
    """Takes the keyboard focus away from every application window."""
    d = display.Display()
    try:
        d.set_input_focus(d.screen().root, X.RevertToParent, X.CurrentTime)
        d.sync()
    finally:
        d.close()


class KeyGrabber:
    """Another X client: holds passive grabs of key combinations on the root
    window (for every lock-modifier combination, as a desktop would)."""

    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.KeyPressMask | X.KeyReleaseMask)

    def _parse(self, combo):
        *mods, key = combo.lower().split("+")
        mask = 0
        for m in mods:
            mask |= MODS[m]
        keycode = self.d.keysym_to_keycode(XK.string_to_keysym(key))
        return keycode, mask

    def grab(self, combo):
        """True when the grab was granted, False when another client holds it."""
        keycode, mask = self._parse(combo)
        catcher = error.CatchError(error.BadAccess)
        for locks in (0, X.LockMask, X.Mod2Mask, X.LockMask | X.Mod2Mask):
            self.root.grab_key(keycode, mask | locks, False, X.GrabModeAsync, X.GrabModeAsync, onerror=catcher)
        self.d.sync()
        if catcher.get_error():
            self.ungrab(combo)
            return False
        return True

    def ungrab(self, combo):
        keycode, mask = self._parse(combo)
        for locks in (0, X.LockMask, X.Mod2Mask, X.LockMask | X.Mod2Mask):
            self.root.ungrab_key(keycode, mask | locks)
        self.d.sync()

    def key_presses(self, wait=1.0):
        """Key presses received within `wait` seconds."""
        count = 0
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            while self.d.pending_events():
                if self.d.next_event().type == X.KeyPress:
                    count += 1
            time.sleep(0.05)
        return count

    def close(self):
        self.d.close()


def free(combo):
    """True when no client holds the combination (we could grab it)."""
    g = KeyGrabber()
    try:
        ok = g.grab(combo)
        if ok:
            g.ungrab(combo)
        return ok
    finally:
        g.close()


def window_manager(env):
    """Starts openbox on the test's display and waits until it manages windows."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def running():
        d = display.Display()
        try:
            return d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
        finally:
            d.close()

    harness.wait_until(running, what="window manager")
    return wm


def net_wm_state(wid):
    """The window's _NET_WM_STATE atoms, by name."""
    d = display.Display()
    try:
        prop = d.create_resource_object("window", int(wid)).get_full_property(d.intern_atom("_NET_WM_STATE"),
                                                                              X.AnyPropertyType)
        return {d.get_atom_name(a) for a in (prop.value if prop else [])}
    finally:
        d.close()


def frame_position(wid):
    """(x, y) of the window manager's frame around the window: the position
    the program itself reports and keeps."""
    d = display.Display()
    try:
        prop = d.create_resource_object("window", int(wid)).get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"),
                                                                              X.AnyPropertyType)
    finally:
        d.close()
    left, _right, top, _bottom = prop.value if prop else (0, 0, 0, 0)
    x, y, _, _ = geometry(wid)
    return (x - left, y - top)


def set_maximized(wid, on):
    """Asks the window manager to maximize or restore the window, as its title bar button does."""
    d = display.Display()
    try:
        root = d.screen().root
        w = d.create_resource_object("window", int(wid))
        ev = protocol.event.ClientMessage(window=w, client_type=d.intern_atom("_NET_WM_STATE"), data=(32, [
            1 if on else 0, d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
            d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"), 1, 0]))
        root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        d.sync()
    finally:
        d.close()


class OtherWindow:
    """A plain window of another client, which takes the focus when it maps."""

    def __init__(self):
        self.d = display.Display()
        root = self.d.screen().root
        self.w = root.create_window(300, 300, 400, 300, 0, self.d.screen().root_depth)
        self.w.set_wm_name("other")
        self.w.map()
        self.d.sync()
        self.id = str(self.w.id)

    def close(self):
        self.d.close()


def user_time(wid):
    """_NET_WM_USER_TIME of the window, or of the helper window that GTK may
    keep it on; 0 when neither has one."""
    d = display.Display()
    try:
        windows = [d.create_resource_object("window", int(wid))]
        helper = windows[0].get_full_property(d.intern_atom("_NET_WM_USER_TIME_WINDOW"), X.AnyPropertyType)
        if helper:
            windows.append(d.create_resource_object("window", helper.value[0]))
        times = [0]
        for w in windows:
            prop = w.get_full_property(d.intern_atom("_NET_WM_USER_TIME"), X.AnyPropertyType)
            if prop:
                times.append(prop.value[0])
        return max(times)
    finally:
        d.close()
