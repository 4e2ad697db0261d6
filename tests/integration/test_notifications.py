"""Desktop notifications from the page reach the desktop's notification
service (python3-dbusmock's notification daemon on the private session bus),
with the body escaped whenever that service reads markup."""
import configparser
import glob
import os
import subprocess
import unittest

import dbus
import dbusmock

import harness

SHELL = harness.BRIDGE_SHELL


def installed_entry():
    """The desktop entry the package installs: its name without ".desktop"
    and its icon name."""
    [path] = glob.glob(os.path.join(harness.SOURCE_DIR, "packaging", "*.desktop"))
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(path, encoding="utf-8")
    return os.path.basename(path)[:-len(".desktop")], entry["Desktop Entry"]["Icon"]


class NotificationTest(harness.PageCalls, dbusmock.DBusTestCase):
    def setUp(self):
        self.daemon = None
        self.home = harness.Home()
        self.driver = None

    def start(self, capabilities=None):
        """The notification daemon (unless capabilities is False), then the shell."""
        if capabilities is not False:
            params = {"capabilities": capabilities} if capabilities else {}
            self.daemon, self.mock = self.spawn_server_template("notification_daemon", params,
                                                                stdout=subprocess.DEVNULL)
        self.driver = harness.start_bridge_shell(self.home)

    def tearDown(self):
        harness.end_shells(self.home, [self.driver], SHELL)
        if self.daemon:
            harness.stop_process(self.daemon)
        self.home.cleanup()

    def notifies(self):
        calls = self.mock.GetCalls(dbus_interface=dbusmock.MOCK_IFACE)
        return [[str(a) if isinstance(a, dbus.String) else a for a in args]
                for _, method, args in calls if method == "Notify"]

    def test_send_with_a_server_that_reads_markup(self):
        self.start()  # the template's capabilities include "body-markup"
        self.assertIs(self.ok("return await shell.notification.isPermissionGranted()"), True)
        self.assertEqual(self.ok("return await shell.notification.requestPermission()"), "granted")
        self.ok("await shell.notification.sendNotification("
                "{title: 'Visitor <Anna>', body: '<b>Hi</b> & <a href=\"x\">bye</a>'})")
        self.ok("await shell.notification.sendNotification('Only a title')")
        sent = harness.wait_until(lambda: len(self.notifies()) == 2 and self.notifies(), what="two notifications")
        app, replaces, icon, summary, body, actions, hints, timeout = sent[0]
        self.assertEqual(app, "ov-rix")
        # Notification centres find the program's name and icon by these.
        name, icon_name = installed_entry()
        for notification in sent:
            self.assertEqual(notification[2], icon_name)
            self.assertEqual(str(notification[6].get("desktop-entry")), name)
        self.assertEqual(replaces, 0)
        self.assertEqual(summary, "Visitor <Anna>")
        self.assertEqual(body, "&lt;b&gt;Hi&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;bye&lt;/a&gt;")
        self.assertEqual(list(actions), [])
        self.assertEqual(timeout, -1)
        self.assertEqual(sent[1][3], "Only a title")
        self.assertEqual(sent[1][4], "")

    def test_send_with_a_server_that_shows_plain_text(self):
        self.start(capabilities="body")
        self.ok("await shell.notification.sendNotification({title: 'New message', body: '<b>Hi</b> & bye'})")
        sent = harness.wait_until(lambda: self.notifies(), what="a notification")
        self.assertEqual(sent[0][4], "<b>Hi</b> & bye")

    def test_without_a_notification_service(self):
        self.start(capabilities=False)
        self.assertIs(self.ok("return await shell.notification.isPermissionGranted()"), False)
        self.assertEqual(self.ok("return await shell.notification.requestPermission()"), "denied")
        r = self.run_js("await shell.notification.sendNotification({title: 'x', body: 'y'})")
        self.assertFalse(r["ok"])
        self.assertIn("notification service", r["error"])


if __name__ == "__main__":
    unittest.main()
