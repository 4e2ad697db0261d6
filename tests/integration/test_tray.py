"""The tray on the real shell, as a status-area host sees it: a fake
StatusNotifierWatcher on the private session bus receives the item, and the
test reads and clicks its menu over com.canonical.dbusmenu.

Page events are emitted, and the shell's events to the page heard, through the
page's own shell object (`__OVRIX_SHELL__.event`) of the product executable."""
import http.server
import json
import os
import subprocess
import stat
import threading
import unittest

import client
import harness
import sni

TEST_BIN = harness.BIN
LOGIN_KEYS = ["token", "role", "user_name", "user_id", "tenant_name", "work_lang"]
ZH_CN = client.TRAY_LABELS["zh-CN"]
EN = client.TRAY_LABELS["en"]
pixels = client.pixels
badge = client.badge


class Reports(http.server.BaseHTTPRequestHandler):
    """Collects what the instrumented page posts while it logs out."""
    received = []

    def do_POST(self):  # noqa: N802
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        Reports.received.append(json.loads(body))
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()

    def log_message(self, *args):
        pass


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        # Runs the shell as a child so that its exit status can be read.
        self.status_file = os.path.join(self.home.root, "exit-status")
        wrapper = os.path.join(self.home.root, "shell")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\n"%s" "$@"\necho $? > "%s"\n' % (TEST_BIN, self.status_file))
        os.chmod(wrapper, 0o755)

        Reports.received = []
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Reports)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

        self.watcher = sni.FakeWatcher()
        self.driver = harness.WebDriver(self.home, binary=wrapper)

    def tearDown(self):
        self.driver.quit()
        # Only this test's shell: other tests run the same executable at the same time.
        for pid in harness.shell_pids(TEST_BIN, self.home):
            harness.terminate(pid)
        self.watcher.stop()
        self.server.shutdown()
        self.home.cleanup()

    def emit(self, event, payload):
        """Emits a page event through the console's own shell object."""
        self.driver.execute_async("window.__OVRIX_SHELL__.event.emit(arguments[0], arguments[1])"
                                  ".then(() => arguments[2](true), (e) => arguments[2](String(e)))", event, payload)

    def labels(self, item):
        return client.tray_labels(item)

    def marks(self, item):
        return client.tray_marks(item)

    def test_tray_menu_badge_availability_and_quit(self):
        d = self.driver
        item = sni.StatusItem(*self.watcher.wait_for_item())
        self.assertEqual(item.prop("Id"), "main-tray")
        self.assertEqual(item.prop("Status"), "Active")

        # Seven entries: open, separator, three check items (online marked), separator, quit.
        menu = item.menu()
        self.assertEqual([e.get("type", "standard") for e in menu],
                         ["standard", "separator", "standard", "standard", "standard", "separator", "standard"])
        self.assertEqual([e.get("toggle-type", "") for e in menu], ["", "", "checkmark", "checkmark", "checkmark", "", ""])
        self.assertEqual(self.labels(item), ZH_CN)
        self.assertEqual(self.marks(item), [1, 0, 0])
        self.assertTrue(all(e.get("enabled", True) and e.get("visible", True) for e in menu))

        # The plain logo, written into a private directory under the runtime directory.
        icon = item.icon_file()
        self.assertEqual(pixels(icon), badge(0))
        icon_dir = os.path.dirname(icon)
        self.assertEqual(os.path.dirname(icon_dir), self.home.env["XDG_RUNTIME_DIR"])
        self.assertEqual(stat.S_IMODE(os.stat(icon_dir).st_mode), 0o700)

        d.wait_for("document.readyState === 'complete' && location.href.startsWith('ovrix://localhost/')")
        d.execute_async("""
            const done = arguments[0];
            window.__heard = [];
            window.__OVRIX_SHELL__.event.listen('tray:set-availability', (e) => {
              window.__heard.push([e.event, JSON.stringify(e.payload)]);
            }).then(() => done(true), (e) => done(String(e)));""")

        # The labels follow the console's language.
        self.emit("app:lang", "en")
        harness.wait_until(lambda: self.labels(item) == EN, what="English labels")
        self.emit("app:lang", "zh-tw")  # codes compare exactly: simplified Chinese
        harness.wait_until(lambda: self.labels(item) == ZH_CN, what="simplified-Chinese labels")
        self.emit("app:lang", "en")
        harness.wait_until(lambda: self.labels(item) == EN, what="English labels again")

        # The tray keeps working while the window is out of sight ...
        window = harness.wait_until(lambda: harness.visible_window("ov-rix"), what="mapped window")
        harness.xdotool("windowunmap", window)
        harness.wait_until(lambda: not harness.visible_window("ov-rix"), what="unmapped window")

        # Twelve unread conversations: the "9+" badge.
        self.emit("app:unread", 12)
        harness.wait_until(lambda: pixels(item.icon_file()) == badge(10), what="the 9+ badge")
        self.emit("app:unread", 3)
        harness.wait_until(lambda: pixels(item.icon_file()) == badge(3), what="the badge 3")
        # Each size is there as drawn for it, and an icon theme searching the
        # item's path (as the status area does) gives the 22 px drawing for 22 px.
        name, theme_path = item.prop("IconName"), item.prop("IconThemePath")
        for size in (22, 24, 32):
            drawn = os.path.join(theme_path, "hicolor", "%dx%d" % (size, size), "apps", name + ".png")
            self.assertEqual(pixels(drawn), badge(3, size))
        self.assertEqual(client.themed_icon(theme_path, name, 22), os.path.join(theme_path, "hicolor", "22x22", "apps", name + ".png"))

        # ... and "open" brings it back.
        item.click(item.menu()[0]["id"])
        harness.wait_until(lambda: harness.visible_window("ov-rix"), what="the window shown again")

        # A number without an item of its own clears every mark.
        self.emit("app:availability", 7)
        harness.wait_until(lambda: self.marks(item) == [0, 0, 0], what="no mark")

        # Choosing "busy" tells the page and leaves exactly one mark; choosing
        # it again (the item first clears its own mark) keeps it.
        for heard in (1, 2):
            item.click(item.menu()[3]["id"])
            got = d.wait_for("window.__heard.length >= %d && window.__heard" % heard, what="tray:set-availability")
            self.assertEqual(got, [["tray:set-availability", "1"]] * heard)
            harness.wait_until(lambda: self.marks(item) == [0, 1, 0], what="the mark on busy")

        # Quit: the page loses its login keys, then the process ends with status 0.
        url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        d.execute("""
            const [url, keys] = arguments;
            for (const k of keys) localStorage.setItem(k, 'x');
            localStorage.setItem('server_addr', 'https://example.test');
            localStorage.setItem('lang', 'en');
            // Each removal reports the key and what is left, before the next one runs.
            const remove = Storage.prototype.removeItem;
            Storage.prototype.removeItem = function (key) {
              remove.call(this, key);
              const left = {};
              for (let i = 0; i < this.length; i++) left[this.key(i)] = this.getItem(this.key(i));
              try {
                const xhr = new XMLHttpRequest();
                xhr.open('POST', url, false);
                xhr.send(JSON.stringify({removed: key, left}));
              } catch (e) {}
            };""", url, LOGIN_KEYS)
        self.assertEqual(d.execute("return localStorage.length"), len(LOGIN_KEYS) + 2)
        item.click(item.menu()[6]["id"], timeout=None)
        harness.wait_until(lambda: os.path.exists(self.status_file) and open(self.status_file).read().strip(),
                           what="the shell's exit")
        self.assertEqual(open(self.status_file).read().strip(), "0")
        self.assertEqual([r["removed"] for r in Reports.received], LOGIN_KEYS)
        self.assertEqual(Reports.received[-1]["left"], {"server_addr": "https://example.test", "lang": "en"})


class LaunchedProgramCase(unittest.TestCase):
    """A test that starts the program itself (self.procs) in a private home,
    with a status-area host (self.watcher) when it makes one."""

    def setUp(self):
        self.home = harness.Home()
        self.procs = []
        self.watcher = None

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        if self.watcher:
            self.watcher.stop()
        self.home.cleanup()


class TrayImageFolderTest(sni.ProgramRuns, LaunchedProgramCase):
    """Without a private runtime directory the tray's images go into a fresh
    folder under the temporary directory: made for the run, it goes with it."""

    def setUp(self):
        super().setUp()
        self.tmp = os.path.join(self.home.root, "tmp")
        os.makedirs(self.tmp)

    def folders(self):
        return [n for n in os.listdir(self.tmp) if n.startswith("cn.quelt.ovrix-tray-")]

    def test_the_folder_made_for_the_run_is_removed_at_its_end(self):
        env = dict(self.home.env)
        del env["XDG_RUNTIME_DIR"]
        env["TMPDIR"] = self.tmp
        # Quit from the tray, then a termination signal: both end through the loop.
        for end in ("quit", "signal"):
            self.watcher = sni.FakeWatcher()
            proc = self.launch(env)
            item = sni.StatusItem(*self.watcher.wait_for_item())
            made = self.folders()
            self.assertEqual(len(made), 1, made)
            self.assertEqual(os.path.dirname(item.icon_file()), os.path.join(self.tmp, made[0]))
            # Another program's folder of the same kind is none of ours.
            other = os.path.join(self.tmp, "cn.quelt.ovrix-tray-Other1")
            os.makedirs(other, exist_ok=True)
            if end == "quit":
                item.click(item.menu()[-1]["id"], timeout=None)
                self.assertEqual(proc.wait(30), 0)
            else:
                proc.terminate()
                self.assertEqual(proc.wait(30), 0)
            self.assertEqual(self.folders(), ["cn.quelt.ovrix-tray-Other1"], end)
            os.rmdir(other)
            self.watcher.stop()
            self.watcher = None
        self.assertEqual(self.toolkit_complaints(), [])


class TrayStartRaceTest(LaunchedProgramCase):
    """The tray library looks up the session bus and watches the status-area
    name at once; when the name is found first, its item never registers.
    A preload shim makes its first bus lookup answer late."""

    def test_the_item_appears_although_the_bus_answered_late(self):
        env = dict(self.home.env)
        env["LD_PRELOAD"] = os.environ["OVRIX_SLOW_INDICATOR_BUS"]
        self.watcher = sni.FakeWatcher()  # the status area runs already
        err = os.path.join(self.home.root, "stderr")
        with open(err, "w") as f:
            p = subprocess.Popen([harness.BIN], env=env, stdout=subprocess.DEVNULL, stderr=f)
        self.procs.append(p)
        item = sni.StatusItem(*self.watcher.wait_for_item())
        self.assertEqual(item.prop("Id"), "main-tray")
        self.assertEqual(item.prop("Status"), "Active")
        # Its menu works: "quit" ends the program.
        item.click(item.menu()[-1]["id"], timeout=None)
        self.assertEqual(p.wait(30), 0)
        with open(err) as f:
            # The fixture did cause the race the tray recovers from.
            self.assertIn("g_dbus_proxy_new: assertion", f.read())


if __name__ == "__main__":
    unittest.main()
