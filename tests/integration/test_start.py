"""The built executable starts, maps its window "ov-rix", the embedded
console mounts inside it, and the process stays up until told to exit. The
shipped executable has no automation mode and opens no inspector."""
import os
import signal
import socket
import subprocess
import threading
import unittest

import harness
import xwin

PRODUCT = os.environ.get("OVRIX_PRODUCT_BIN", "")
MOUNTED = "!!document.querySelector('#app') && !!document.querySelector('#app').__vue_app__"


def _name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def tcp_sockets(pids):
    """(state, local port, remote port) of every TCP socket the processes hold."""
    inodes = set()
    for pid in pids:
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                try:
                    target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
                except OSError:
                    continue
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            pass
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                cols = line.split()
                if cols[9] in inodes:
                    found.append((cols[3], int(cols[1].split(":")[1], 16), int(cols[2].split(":")[1], 16)))
    return found


class StartTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.driver = harness.WebDriver(self.home)
        self.drivers = []

    def tearDown(self):
        # Waited for: the next test counts the shells on this display.
        harness.end_shells(self.home, self.drivers + [self.driver], wait=15)
        self.home.cleanup()

    def test_window_maps_and_console_mounts(self):
        d = self.driver
        mounted = d.wait_for(MOUNTED, what="console mount")
        self.assertTrue(mounted)
        self.assertTrue(d.url().startswith("ovrix://localhost/"), d.url())
        # The module script ran under the policy the shell sent.
        self.assertEqual(d.execute("return document.scripts.length"), 1)
        # The console mounts once its language is in force: the page carries the
        # language and direction, the title follows it, and the language chunk
        # was loaded on demand under the same policy.
        lang = d.execute("return document.documentElement.getAttribute('lang')")
        self.assertIn(lang, ("zh-CN", "zh-TW", "en", "ar", "es", "ja", "ko", "ru", "fr", "de"))
        self.assertEqual(d.execute("return localStorage.getItem('lang')"), lang)
        self.assertIn(d.execute("return document.documentElement.getAttribute('dir')"), ("ltr", "rtl"))
        d.wait_for("document.title.startsWith('ov-rix ')", what="translated title")
        harness.wait_until(lambda: harness.visible_window("ov-rix"), what="mapped window")

        pids = harness.shell_pids()
        self.assertEqual(len(pids), 1)
        # Its start-up has run to the end (the last step grabs the global
        # shortcut), and afterwards it still answers: a second launch is
        # handed over to it and ends.
        harness.wait_until(lambda: not xwin.free("ctrl+shift+k"), what="the global shortcut")
        second = subprocess.run([harness.BIN], env=self.home.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(harness.shell_pids(), pids, "the shell must stay up")
        self.assertTrue(os.path.exists("/proc/%d" % pids[0]))

    def test_a_crashed_page_is_loaded_again_then_offered_to_retry(self):
        d = self.driver
        d.wait_for(MOUNTED, what="console mount")
        pid = harness.shell_pids()[0]
        inspector = [e for e in harness._environ(pid) if e.startswith(b"WEBKIT_INSPECTOR_SERVER=")][0]
        target = inspector.split(b"=", 1)[1].decode()

        def web_processes():
            return [p for p in harness.process_tree(pid)[1:] if _name(p) == "WebKitWebProces"]

        def crash(d):
            d.execute("window.__before = true")
            web = web_processes()
            self.assertEqual(len(web), 1, web)
            os.kill(web[0], signal.SIGKILL)
            # WebDriver's session ends with the page's process: a new one
            # attaches to the running program.
            harness.wait_until(lambda: len(web_processes()) == 1 and web[0] not in harness.process_tree(pid),
                               what="a new web process")
            again = harness.WebDriver(self.home, target=target)
            self.drivers.append(again)
            return again

        # The first end: the console is loaded again by itself.
        d = crash(d)
        d.wait_for(MOUNTED + " && !window.__before", what="the console loaded again")
        # Another end soon after: a plain page whose link loads it again.
        d = crash(d)
        d.wait_for("!!document.getElementById('retry') && !window.__OVRIX_SHELL__", what="the retry page")
        self.assertIn("The page stopped unexpectedly.", d.execute("return document.body.innerText"))
        d.click("#retry")
        d.wait_for(MOUNTED, what="the console after retry")
        self.assertTrue(d.url().startswith("ovrix://localhost/"), d.url())
        self.assertEqual(harness.shell_pids(), [pid], "the program itself goes on")


class ProductTest(unittest.TestCase):
    """The product started the way the tests start theirs, with the
    automation switch and both inspector variables set."""

    def setUp(self):
        self.home = harness.Home()
        self.http_port = harness.free_port()
        self.home.env["OVRIX_TEST_AUTOMATION"] = "1"
        self.home.env["WEBKIT_INSPECTOR_HTTP_SERVER"] = "127.0.0.1:%d" % self.http_port
        self.driver = None

    def tearDown(self):
        if self.driver:
            harness.stop_process(self.driver)
        harness.end_shells(self.home, binary=PRODUCT, wait=15)
        self.home.cleanup()

    def test_no_inspector_port_and_no_automation_session(self):
        port = harness.free_port()
        self.driver = harness.subprocess.Popen(["WebKitWebDriver", "--port=%d" % port], env=self.home.env,
                                               stdout=harness.subprocess.DEVNULL,
                                               stderr=harness.subprocess.DEVNULL)
        d = harness.WebDriver.__new__(harness.WebDriver)
        d.base = "http://127.0.0.1:%d" % port
        harness.wait_until(d._ready, timeout=20, what="WebKitWebDriver")
        answer = {}

        def new_session():
            caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": PRODUCT, "args": []}}}}
            try:
                answer["session"] = d._call("POST", "/session", caps, timeout=120)
            except Exception as e:  # noqa: BLE001 - refused or dropped: no session
                answer["error"] = e

        threading.Thread(target=new_session, daemon=True).start()
        # WebDriver started the product with its inspector address; the
        # product runs, shows its window and its web process exists.
        pid = harness.wait_until(lambda: harness.shell_pids(PRODUCT, home=self.home), what="the product")[0]
        inspector = [e for e in harness._environ(pid) if e.startswith(b"WEBKIT_INSPECTOR_SERVER=")]
        self.assertEqual(len(inspector), 1, "started by WebDriver with its inspector address")
        webdriver_port = int(inspector[0].rsplit(b":", 1)[1])
        harness.wait_until(lambda: harness.visible_window("ov-rix"), what="mapped window")
        harness.wait_until(lambda: len(harness.process_tree(pid)) >= 3, what="the web and network processes")

        tree = harness.process_tree(pid)
        sockets = tcp_sockets(tree)
        self.assertEqual([s for s in sockets if s[0] == "0A"], [], "no listening socket")
        self.assertEqual([s for s in sockets if webdriver_port in (s[1], s[2])], [], "no connection to WebDriver")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.http_port), timeout=5).close()
        # The processes the product started have no inspector variable either.
        for child in tree[1:]:
            self.assertEqual([e for e in harness._environ(child) if e.startswith(b"WEBKIT_INSPECTOR")], [])
        self.assertNotIn("session", answer)


if __name__ == "__main__":
    unittest.main()
