"""The update end to end on the product executable, as a user meets it: the
console asks for a check, shows its update dialog, and "Restart now" installs
the package and starts the program again; an install that ends without
installing is told in a toast; restarts leave no processes behind.

The executable is the build's `ovrix-desktop-test-key`: the product with a
throw-away update key made at build time compiled in instead of the release
key (nothing else differs). The release server, test CA and packages are those
of test_update.py; installing goes through fake pkexec and dpkg on PATH. The
many refusals and edge cases of the updater are covered cheaply there, on the
updater's test host; here one refusal shows that the product's own key is the
one that counts."""
import base64
import hashlib
import os
import shutil
import threading
import unittest

import dbus

import client
import harness
from test_update import FakeTools, ReleaseServer, product_keys

TEST_KEY_BIN = os.environ.get("OVRIX_TEST_KEY_BIN", "")
TEST_KEY_DIR = os.environ.get("OVRIX_TEST_KEY_DIR", "")
INSTANCE_NAME = "cn.quelt.ovrix.SingleInstance"


def children(pid):
    """The children of a process, with their states ("Z": ended, not waited for)."""
    kids = {}
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            for c in f.read().split():
                try:
                    with open("/proc/%s/stat" % c) as st:
                        kids[int(c)] = st.read().rsplit(")", 1)[1].split()[0]
                except OSError:
                    pass  # reaped meanwhile
    return kids


def name_owner(name):
    """(unique name, process id) of the owner of a well-known bus name, or None."""
    bus = dbus.SessionBus()
    try:
        owner = bus.get_name_owner(name)
    except dbus.DBusException:
        return None
    pid = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", "s", (owner,))
    return str(owner), int(pid)


class ProductUpdateTest(FakeTools, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = product_keys("ovrix-update-keys-")
        cls.dir = cls.keys.dir

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.server = ReleaseServer(self.keys)
        self.home = harness.Home()
        self.make_tools(self.home.root)
        self.pkexec("run")
        self.tool("dpkg", 'echo "dpkg $*" >> "$LOG"; stat -c %a "$2" "${2%/*}" >> "$REC/modes"; '
                          'cp "$2" "$REC/installed"')
        os.makedirs(self.home.data_dir)
        with open(os.path.join(self.home.data_dir, "settings.json"), "w") as f:
            f.write('{"server_addr": "%s/"}' % self.server.base)
        env = self.home.env
        env["PATH"] = self.bin + ":/usr/bin:/bin"
        env["TMPDIR"] = self.tmp
        env["SSL_CERT_FILE"] = self.keys.ca
        env.pop("CURL_CA_BUNDLE", None)
        self.drivers = []

    def tearDown(self):
        harness.end_shells(self.home, reversed(self.drivers), TEST_KEY_BIN, wait=30)
        self.server.stop()
        self.home.cleanup()

    def pkexec(self, how):
        """pkexec that runs the command ("run") or answers the user's cancel."""
        self.tool("pkexec", 'echo "pkexec $1 $2" >> "$LOG"; ' +
                  (self.RUN_AS_ROOT if how == "run" else "exit 126"))

    def start(self):
        """Starts the program through WebDriver, with the console in English."""
        d = harness.WebDriver(self.home, binary=TEST_KEY_BIN)
        self.drivers.append(d)
        client.console_in_english(d)
        return d

    def offer(self, d):
        """Asks for a check and waits for the update dialog. The program's
        first periodic check, 30 s after its start, may come before, during
        or after it: the dialog is the same and the package is downloaded
        once."""
        client.request_update_check(d)
        d.wait_for("document.querySelector('.ui-dlg')", what="the update dialog")

    def restart_now(self, d):
        try:
            d.click(".ui-dlg .ui-btn-primary")
        except harness.WebDriverError:
            pass  # the program may be gone before the click is answered

    def test_restart_now_installs_the_package_and_starts_the_program_again(self):
        pkg = self.keys.packages["2.0.0"]
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg, key="product"))
        self.server.answers = [(200, answer)]
        d = self.start()

        # First the user cancels the authentication: the console says so and
        # the program goes on.
        self.pkexec("cancel")
        self.offer(d)
        shown = client.dialog(d)
        self.assertEqual(shown["title"], "Update available")
        self.assertEqual(shown["message"],
                         "Version 2.0.0 has been downloaded in the background. Restart to apply.\nRelease 2.0.0")
        self.assertEqual(shown["buttons"], ["Later", "Restart now"])
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])
        self.assertEqual(self.tool_log(), [], "nothing is installed before the user agrees")
        self.restart_now(d)
        cancelled = "The update was not installed: authentication was cancelled. It will be offered again later."
        d.wait_for("[...document.querySelectorAll('.ui-toast.is-error')].some((t) => t.textContent.includes(%r))"
                   % cancelled, what="the cancelled install's notice")
        self.assertEqual(self.tool_log(), ["pkexec /bin/sh -c"])
        os.remove(self.log)

        # Then it goes through.
        self.pkexec("run")
        self.offer(d)
        before = name_owner(INSTANCE_NAME)
        pid = before[1]
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            cmdline = f.read()
        inspector = [e for e in harness._environ(pid) if e.startswith(b"WEBKIT_INSPECTOR_SERVER=")][0]
        inspector = inspector.split(b"=", 1)[1].decode()
        old_children = set(children(pid))
        # The restarted program's first periodic check comes 30 s after its
        # start, whenever that is: held at its answer until the program has
        # been seen without an offer.
        held = self.server.answer_hold = threading.Event()
        self.restart_now(d)

        # The program started again in the same process, from the same
        # executable with the same arguments: a new connection to the session
        # bus holds the single-instance name ...
        after = harness.wait_until(lambda: (lambda o: o if o and o != before else None)(name_owner(INSTANCE_NAME)),
                                   what="the restarted program on the bus")
        self.assertEqual(after[1], pid)
        self.assertEqual(os.readlink("/proc/%d/exe" % pid), TEST_KEY_BIN)
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            self.assertEqual(f.read(), cmdline)

        # ... after dpkg had installed root's own copy of the package ...
        copy = self.tool_log()[-1].split()[-1]
        self.assertEqual(self.tool_log(), ["pkexec /bin/sh -c", "dpkg -i " + copy])
        self.assertEqual(os.path.dirname(os.path.dirname(copy)), self.root_tmp)
        with open(os.path.join(self.record, "modes")) as f:
            self.assertEqual(f.read(), "600\n700\n")
        with open(os.path.join(self.record, "installed"), "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).digest(), hashlib.sha256(pkg).digest())

        # ... and the console is mounted again.
        again = harness.WebDriver(self.home, target=inspector)
        self.drivers.append(again)
        again.wait_for(client.MOUNTED, what="the console mounted again")
        self.assertIsNone(client.dialog(again))
        self.assertTrue(self.temporaries_gone())

        # A second update and restart. The web engine's processes of the
        # images before are waited for once they end: none is left behind,
        # running or as a zombie. The check asked for joins the periodic one
        # or is joined by it, or the later of the two offers the package the
        # earlier downloaded.
        client.console_in_english(again)
        client.request_update_check(again)
        held.set()
        again.wait_for("document.querySelector('.ui-dlg')", what="the second update dialog")
        second = name_owner(INSTANCE_NAME)
        old_children |= set(children(pid))
        self.restart_now(again)
        harness.wait_until(lambda: (lambda o: o and o != second)(name_owner(INSTANCE_NAME)),
                           what="the program restarted a second time")
        third = harness.WebDriver(self.home, target=inspector)
        self.drivers.append(third)
        third.wait_for(client.MOUNTED, what="the console mounted after the second restart")
        harness.wait_until(lambda: not (old_children & set(children(pid))), timeout=60,
                           what="the earlier images' processes waited for")
        self.assertNotIn("Z", children(pid).values(), children(pid))

    def test_the_first_periodic_check_and_a_requested_one_download_once(self):
        # The program's own first check, 30 s after its start, is held at its
        # answer until the console listens; it downloads the release and
        # offers it; the user then asks for a check, which finds the same
        # release while the offer is on screen and offers the package in hand.
        pkg = self.keys.packages["2.0.0"]
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg, key="product"))
        self.server.answers = [(200, answer)]
        held = self.server.answer_hold = threading.Event()
        d = self.start()
        client.hear_update_events(d)
        harness.wait_until(lambda: self.server.answer_requests(), timeout=120, what="the first periodic check")
        held.set()
        d.wait_for("window.__heard.length === 1", what="the periodic check's offer")
        d.wait_for("document.querySelector('.ui-dlg')", what="the update dialog")
        client.request_update_check(d)
        d.wait_for("window.__heard.length === 2", what="the requested check's offer")
        self.assertEqual(d.execute("return window.__heard"), ["update:ready", "update:ready"])
        self.assertEqual(len(self.server.answer_requests()), 2)
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])
        self.assertEqual(client.dialog(d)["buttons"], ["Later", "Restart now"])

    def test_only_the_test_build_carries_the_test_key(self):
        with open(os.path.join(harness.BUILD_DIR, "CMakeCache.txt")) as f:
            release = [l.split("=", 1)[1] for l in f.read().splitlines() if l.startswith("OVRIX_UPDATER_PUBKEY:")][0]
        test_key = base64.b64encode(open(os.path.join(TEST_KEY_DIR, "test.pub"), "rb").read()).decode()
        for binary, present, absent in ((harness.BIN, release, test_key), (TEST_KEY_BIN, test_key, release)):
            with open(binary, "rb") as f:
                data = f.read()
            self.assertIn(present.encode(), data, binary)
            self.assertNotIn(absent.encode(), data, binary)

    def test_a_package_not_signed_with_the_built_in_key_gives_no_dialog(self):
        pkg = self.keys.packages["2.0.0"]
        # Signed by the updater tests' own release key, which this executable does not trust.
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg, key="release"))
        served = self.server.served[path] = threading.Event()
        self.server.answers = [(200, answer), (204, None)]
        d = self.start()
        client.hear_update_events(d)
        client.request_update_check(d)
        self.assertTrue(served.wait(60), "the package was downloaded")
        # A later check finds nothing newer and says so; nothing came before
        # it. (A request while the first check still verifies joins it and,
        # like it, hears nothing: ask again until a check of its own answers.)
        harness.wait_until(lambda: client.request_update_check(d) or d.execute("return window.__heard.length > 0"),
                           interval=0.5, what="update:none")
        d.wait_for("[...document.querySelectorAll('.ui-toast')].some((t) => "
                   "t.textContent.includes('You are on the latest version'))", what="the up-to-date notice")
        self.assertEqual(set(d.execute("return window.__heard")), {"update:none"})
        self.assertIsNone(client.dialog(d))
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])
        self.assertEqual(self.tool_log(), [])


if __name__ == "__main__":
    unittest.main()
