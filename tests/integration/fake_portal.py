"""A fake xdg-desktop-portal for the tests: owns org.freedesktop.portal.Desktop
on the session bus and serves the Settings interface (the appearance
namespace's "color-scheme") and the GlobalShortcuts interface (sessions,
bound shortcuts, Activated/Deactivated). A control interface lets the test
change the colour scheme, press and release a bound shortcut, and read the
calls it received.

Run as a program: python3 fake_portal.py [color-scheme]; it prints "ready"."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
CONTROL = "cn.quelt.test.FakePortal"


def sender_path_part(sender):
    return sender.lstrip(":").replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal
        self.path = path
        self.shortcuts = []

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.log.append(["Close", self.path])
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, color_scheme):
        super().__init__(bus, PATH)
        self.bus = bus
        self.color_scheme = color_scheme
        self.log = []
        self.sessions = {}
        self.refuse_bind = False

    # ---- Settings ----

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        self.log.append(["ReadOne", namespace, key])
        if namespace == "org.freedesktop.appearance" and key == "color-scheme":
            return dbus.UInt32(self.color_scheme, variant_level=1)
        raise dbus.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    # ---- GlobalShortcuts ----

    def _respond(self, sender, token, code, results):
        path = "%s/request/%s/%s" % (PATH, sender_path_part(sender), token)
        request = Request(self.bus, path)

        def answer():
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.timeout_add(20, answer)
        return dbus.ObjectPath(path)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        token = str(options["handle_token"])
        session_path = "%s/session/%s/%s" % (PATH, sender_path_part(sender), options["session_handle_token"])
        self.sessions[session_path] = Session(self.bus, session_path, self)
        self.log.append(["CreateSession", session_path])
        return self._respond(sender, token, 0, {"session_handle": dbus.String(session_path, variant_level=1)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session_handle, shortcuts, parent_window, options, sender=None):
        bound = [[str(sid), {k: str(v) for k, v in props.items()}] for sid, props in shortcuts]
        self.log.append(["BindShortcuts", str(session_handle), bound])
        session = self.sessions.get(str(session_handle))
        if session is None or self.refuse_bind:
            return self._respond(sender, str(options["handle_token"]), 1, {})
        session.shortcuts = bound
        result = [(sid, {"description": dbus.String(p.get("description", ""), variant_level=1),
                         "trigger_description": dbus.String(p.get("preferred_trigger", ""), variant_level=1)})
                  for sid, p in bound]
        return self._respond(sender, str(options["handle_token"]), 0,
                             {"shortcuts": dbus.Array(result, signature="(sa{sv})", variant_level=1)})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    # ---- control ----

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def SetColorScheme(self, value):
        self.color_scheme = int(value)
        self.SettingChanged("org.freedesktop.appearance", "color-scheme", dbus.UInt32(value, variant_level=1))

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def RefuseBind(self, refuse):
        self.refuse_bind = bool(refuse)

    @dbus.service.method(CONTROL, in_signature="bs", out_signature="i")
    def Press(self, pressed, session_handle):
        """Activates (or deactivates) every shortcut bound in the session, or
        in every live session when session_handle is empty; the count."""
        count = 0
        for path, session in list(self.sessions.items()):
            if session_handle and path != session_handle:
                continue
            for sid, _ in session.shortcuts:
                signal = self.Activated if pressed else self.Deactivated
                signal(dbus.ObjectPath(path), sid, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))
                count += 1
        return count

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Log(self):
        return json.dumps(self.log)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def LiveSessions(self):
        return json.dumps(sorted(self.sessions))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del name, portal


if __name__ == "__main__":
    main()
