"""What the shell asks of the desktop portal, against a fake portal on the
private session bus: the window follows the desktop's light/dark preference
(the real executable, read through WebDriver as the page's
prefers-color-scheme), and global shortcuts go through the GlobalShortcuts
portal as on a Wayland desktop (the portal backend driven by the portal probe,
since under Xvfb the program uses X11 key grabs)."""
import json
import os
import queue
import subprocess
import threading
import unittest

import dbus

import harness
import xwin

HERE = os.path.dirname(os.path.abspath(__file__))
DARK = "matchMedia('(prefers-color-scheme: dark)').matches"


class FakePortal:
    def __init__(self, color_scheme=0):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_portal.py"), str(color_scheme)],
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready"
        bus = dbus.SessionBus()
        self.control = dbus.Interface(bus.get_object("org.freedesktop.portal.Desktop",
                                                     "/org/freedesktop/portal/desktop"), "cn.quelt.test.FakePortal")

    def log(self):
        return json.loads(self.control.Log())

    def calls(self, name):
        return [c for c in self.log() if c[0] == name]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()


class PortalProbe:
    def __init__(self, env):
        self.proc = subprocess.Popen([xwin.PORTAL_PROBE], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        assert self.next() == "ready"

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def next(self, timeout=10):
        return self.lines.get(timeout=timeout)

    def none_within(self, seconds=1.0):
        try:
            line = self.lines.get(timeout=seconds)
        except queue.Empty:
            return True
        raise AssertionError("unexpected output %r" % line)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)


class ColorSchemeTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.portal = None
        self.driver = None

    def tearDown(self):
        if self.driver:
            self.driver.quit()
        for pid in harness.shell_pids():
            harness.terminate(pid)
        if self.portal:
            self.portal.stop()
        self.home.cleanup()

    def test_the_page_follows_the_desktops_preference(self):
        self.portal = FakePortal(color_scheme=1)
        self.driver = harness.WebDriver(self.home)
        self.driver.wait_for(DARK, what="dark at start")
        self.portal.control.SetColorScheme(2)
        self.driver.wait_for("!" + DARK, what="light after the change")
        self.portal.control.SetColorScheme(1)
        self.driver.wait_for(DARK, what="dark again")
        self.portal.control.SetColorScheme(0)  # no preference: the toolkit's default
        self.driver.wait_for("!" + DARK, what="default")
        self.assertIn(["ReadOne", "org.freedesktop.appearance", "color-scheme"], self.portal.log())

    def test_without_a_portal_the_default_stays(self):
        self.driver = harness.WebDriver(self.home)
        self.driver.wait_for("document.readyState === 'complete'")
        self.assertFalse(self.driver.execute("return " + DARK))


class PortalShortcutsTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.portal = FakePortal()
        self.probe = PortalProbe(self.home.env)

    def tearDown(self):
        self.probe.stop()
        self.portal.stop()
        self.home.cleanup()

    def bound(self):
        return [c for c in self.portal.calls("BindShortcuts")]

    def test_registers_through_the_portal_and_reports_one_press_per_hold(self):
        self.probe.send("grab CmdOrCtrl+Shift+K")
        self.assertEqual(self.probe.next(), "grabbed")
        harness.wait_until(self.bound, what="BindShortcuts")
        [[_, session, shortcuts]] = self.bound()
        self.assertEqual(len(shortcuts), 1)
        self.assertEqual(shortcuts[0][1], {"description": "ov-rix", "preferred_trigger": "CTRL+SHIFT+k"})

        self.assertEqual(self.portal.control.Press(True, session), 1)
        self.assertEqual(self.probe.next(), "pressed CmdOrCtrl+Shift+K")
        self.portal.control.Press(True, session)  # held: no second press
        self.probe.none_within(0.5)
        self.portal.control.Press(False, session)
        self.assertEqual(self.probe.next(), "released CmdOrCtrl+Shift+K")

    def test_unregistering_closes_the_session_and_a_new_one_replaces_it(self):
        self.probe.send("grab CmdOrCtrl+Shift+K")
        self.probe.next()
        harness.wait_until(self.bound, what="first bind")
        first = self.bound()[0][1]

        self.probe.send("ungrab")
        self.assertEqual(self.probe.next(), "ungrabbed")
        harness.wait_until(lambda: ["Close", first] in self.portal.log(), what="session closed")
        self.assertEqual(self.portal.control.Press(True, ""), 0)

        self.probe.send("grab Alt+F7")
        self.probe.next()
        harness.wait_until(lambda: len(self.bound()) == 2, what="second bind")
        second = self.bound()[1]
        self.assertNotEqual(second[1], first)
        self.assertEqual(second[2][0][1]["preferred_trigger"], "ALT+F7")
        self.portal.control.Press(True, second[1])
        self.assertEqual(self.probe.next(), "pressed Alt+F7")

    def test_a_refused_binding_leaves_no_shortcut(self):
        self.portal.control.RefuseBind(True)
        self.probe.send("grab CmdOrCtrl+Shift+K")
        self.probe.next()
        harness.wait_until(self.bound, what="bind attempt")
        session = self.bound()[0][1]
        harness.wait_until(lambda: ["Close", session] in self.portal.log(), what="refused session closed")
        self.assertEqual(json.loads(self.portal.control.LiveSessions()), [])


class NoPortalTest(unittest.TestCase):
    def test_without_a_portal_registration_is_silent_and_nothing_breaks(self):
        home = harness.Home()
        probe = PortalProbe(home.env)
        try:
            probe.send("grab CmdOrCtrl+Shift+K")
            self.assertEqual(probe.next(), "grabbed")  # the outcome comes later, and never
            probe.send("ungrab")
            self.assertEqual(probe.next(), "ungrabbed")
            probe.none_within(0.5)
            self.assertIsNone(probe.proc.poll())
        finally:
            probe.stop()
            home.cleanup()


if __name__ == "__main__":
    unittest.main()
