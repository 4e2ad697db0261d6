"""A fake StatusNotifierWatcher and a small client of status-notifier items.

Tests of the tray run the shell on a private session bus (dbus-run-session)
where no desktop watches the status area. `FakeWatcher` starts this file as a
child process that owns "org.kde.StatusNotifierWatcher" and reports every
item that registers; `StatusItem` then reads the item's properties and talks
to its menu over com.canonical.dbusmenu, as a panel would:

    watcher = sni.FakeWatcher()          # before the shell starts
    ...start the shell...
    item = sni.StatusItem(*watcher.wait_for_item())
    item.menu()                          # [{"id": 1, "label": ..., "toggle-state": 1, ...}, ...]
    item.click(item.menu()[2]["id"])     # a dbusmenu "clicked" event
    item.icon_file()                     # the PNG the indicator shows
    sni.click_quit(watcher)              # the shell's "quit" (its menu's last entry)
    watcher.stop()
"""
import os
import queue
import subprocess
import sys
import threading

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"


class FakeWatcher:
    """Runs the watcher in a child process on the current session bus."""

    def __init__(self, timeout=20):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), "watch"],
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._expect("ready", timeout)

    def _read(self):
        for line in self.proc.stdout:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    def _expect(self, kind, timeout):
        while True:
            try:
                line = self._lines.get(timeout=timeout)
            except queue.Empty:
                raise AssertionError("the fake watcher reported no %r in time" % kind) from None
            if line is None:
                raise AssertionError("the fake watcher ended")
            words = line.split()
            if words and words[0] == kind:
                return words[1:]

    def wait_for_item(self, timeout=30):
        """(bus name, object path) of the next item that registers."""
        bus_name, path = self._expect("item", timeout)
        return bus_name, path

    def stop(self):
        import harness
        harness.stop_process(self.proc)
        self._reader.join(5)
        self.proc.stdout.close()


def _plain(value):
    """dbus-python values to plain Python values."""
    import dbus
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [_plain(v) for v in value]
    return value


class StatusItem:
    """A registered status-notifier item and its dbusmenu, read with blocking calls."""

    def __init__(self, bus_name, path):
        import dbus
        self.bus = dbus.SessionBus()
        self.bus_name = bus_name
        self.path = path
        self._item = self.bus.get_object(bus_name, path, introspect=False)

    def prop(self, name):
        import dbus
        return _plain(dbus.Interface(self._item, PROPS_IFACE).Get(ITEM_IFACE, name))

    def icon_file(self):
        """Path of the icon file named by IconName within IconThemePath."""
        name = self.prop("IconName")
        if os.path.isabs(name):
            return name
        return os.path.join(self.prop("IconThemePath"), name + ".png")

    def _menu(self):
        import dbus
        return dbus.Interface(self.bus.get_object(self.bus_name, self.prop("Menu"), introspect=False), MENU_IFACE)

    def menu(self):
        """The top-level entries in order: dicts of their properties plus "id"."""
        import dbus
        _revision, layout = self._menu().GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"))
        entries = []
        for child in layout[2]:
            child_id, props, _children = child
            entry = _plain(props)
            entry["id"] = int(child_id)
            entries.append(entry)
        return entries

    def click(self, entry_id, timeout=10):
        """Sends the dbusmenu "clicked" event to an entry; returns without waiting
        when `timeout` is None (e.g. for an entry that ends the program)."""
        import dbus
        args = (dbus.Int32(entry_id), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
        menu = self._menu()
        if timeout is None:
            menu.Event(*args, signature="isvu", ignore_reply=True)
            self.bus.flush()
        else:
            menu.Event(*args, signature="isvu", timeout=timeout)


def click_quit(watcher):
    """Clicks "quit", the last entry of the tray menu of the next item that
    registers with the watcher, without waiting for an answer."""
    item = StatusItem(*watcher.wait_for_item())
    item.click(item.menu()[-1]["id"], timeout=None)


class ProgramRuns:
    """For tests that start the product executable themselves and end it as a
    user does, through the tray's "quit". Needs `self.home`, `self.procs` (a
    list) and `self.watcher` (None until a watcher runs)."""

    def launch(self, env=None):
        """Starts the program; its standard error goes to a file of the
        home's (see toolkit_complaints)."""
        import harness
        # The program ends at once without a display: it is there before the program starts.
        harness.wait_until(lambda: harness.display_accepts() is True, what="the display taking clients")
        with open(os.path.join(self.home.root, "launch-%d.err" % len(self.procs)), "w") as err:
            p = subprocess.Popen([harness.BIN], env=env or self.home.env, stdout=subprocess.DEVNULL, stderr=err)
        self.procs.append(p)
        return p

    def launch_report(self, proc):
        """How a launched program stands, for a failure's message: running or
        its exit status, the end of its standard error, and whether the
        display takes clients now."""
        import harness
        i = self.procs.index(proc)
        with open(os.path.join(self.home.root, "launch-%d.err" % i), errors="replace") as f:
            err = f.read()[-2000:]
        state = "running" if proc.poll() is None else "exited with %s" % proc.returncode
        return "launch %d %s; standard error: %r; the display now: %s" % (i, state, err, harness.display_accepts())

    def toolkit_complaints(self):
        """What GTK, GDK or GLib complained about on the standard error of
        every program launched so far."""
        import harness
        lines = []
        for i in range(len(self.procs)):
            with open(os.path.join(self.home.root, "launch-%d.err" % i), errors="replace") as f:
                lines += harness.toolkit_complaints(f.read())
        return lines

    def launch_with_tray(self):
        """Launches the program with a status-area host on the bus, so that
        its tray item can be clicked."""
        self.watcher = FakeWatcher()
        return self.launch()

    def quit_from_tray(self, proc):
        """Clicks the tray's "quit"; returns the exit status."""
        click_quit(self.watcher)
        return proc.wait(30)


def _watch():
    import dbus
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, WATCHER_PATH)
            self.items = []
            self.hosts = []

        @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            if service.startswith("/"):
                bus_name, path = sender, service
            else:
                bus_name, path = service, "/StatusNotifierItem"
            self.items.append(bus_name + path)
            print("item", bus_name, path, flush=True)
            self.StatusNotifierItemRegistered(bus_name + path)

        @dbus.service.method(WATCHER_NAME, in_signature="s", out_signature="")
        def RegisterStatusNotifierHost(self, service):
            self.hosts.append(service)

        @dbus.service.signal(WATCHER_NAME, signature="s")
        def StatusNotifierItemRegistered(self, service):
            pass

        @dbus.service.signal(WATCHER_NAME, signature="s")
        def StatusNotifierItemUnregistered(self, service):
            pass

        @dbus.service.signal(WATCHER_NAME, signature="")
        def StatusNotifierHostRegistered(self):
            pass

        def _props(self):
            return {
                "ProtocolVersion": dbus.Int32(0),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            }

        @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self._props()[name]

        @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return self._props()

    watcher = Watcher()
    _name = dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del watcher, _name


if __name__ == "__main__" and sys.argv[1:] == ["watch"]:
    _watch()
