"""The page-shell bridge in a real web view: the embedded page reaches the
granted services, is refused the rest and anything outside the scopes; a page
of another origin, loaded in the window or framed inside the console, gets
nothing; events go page -> native -> page; page and shell share one settings
instance. Runs bridge_shell (the program's services around the fixture
console)."""
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import unittest

import harness

SHELL = harness.BRIDGE_SHELL
LOCAL_PAGE = "ovrix://localhost/index.html"

# What the page's bodies may use besides `shell`: sleep(ms), and ask(event,
# payload, answer), which emits an event and answers the payload of the answer.
ASK = """const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function ask(event, payload, answer) {
  let got;
  const unlisten = await shell.event.listen(answer, (e) => { got = e.payload; });
  await shell.event.emit(event, payload);
  for (let i = 0; i < 400 && got === undefined; i++) await sleep(25);
  unlisten();
  return got;
}"""

# A page of another origin. The frame does what it is told by its parent and
# reports back; a fetch that the bridge refuses fails as a whole.
FRAME = b"""<!DOCTYPE html><html><body>frame<script>
window.addEventListener('message', async (e) => {
  const {id, path, body} = e.data;
  let outcome;
  try {
    const r = await fetch('ipc://localhost/' + path, {method: 'POST', body});
    outcome = {status: r.status, text: await r.text()};
  } catch (err) {
    outcome = {error: String(err)};
  }
  parent.postMessage({id, outcome}, '*');
});
</script></body></html>"""
PAGE = b"<!DOCTYPE html><html><head><title>elsewhere</title></head><body>another origin</body></html>"


class Site(http.server.ThreadingHTTPServer):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = FRAME if self.path.startswith("/frame") else PAGE
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Site.Handler)
        self.base = "http://127.0.0.1:%d" % self.server_address[1]
        threading.Thread(target=self.serve_forever, daemon=True).start()


class BridgeTest(harness.PageCalls, unittest.TestCase):
    PRELUDE = ASK

    def setUp(self):
        self.home = harness.Home()
        self.root = self.home.root
        self.homedir = self.home.env["HOME"]
        # Temporary files go to a directory of their own, so that the rest of
        # the test's tree lies outside every directory of the file scope.
        tmp = os.path.join(self.root, "tmp")
        os.makedirs(tmp)
        self.home.env["TMPDIR"] = tmp
        os.makedirs(os.path.join(self.homedir, "Downloads"))
        with open(os.path.join(self.home.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.outside = os.path.join(self.root, "outside")
        os.makedirs(self.outside)
        self.site = Site()
        self.home.env["OVRIX_TEST_FRAME_SRC"] = self.site.base
        # The default handler of http, https and mailto addresses notes every address it is given.
        self.opened_urls = self.home.fake_browser(("http", "https", "mailto"))
        self.driver = None
        self.clicks = 0

    def start(self):
        self.driver = harness.start_bridge_shell(self.home)

    def on_click(self, body):
        """Runs an async body (with `shell`) in the handler of a button that
        the user clicks (a real press, harness.real_click); answers {ok} or
        {ok: false, error}. Each button stands where the pointer is not (xdotool's
        synchronous move waits long for a move that does not happen)."""
        self.clicks += 1
        self.driver.execute("""document.getElementById('by-click')?.remove();
            const b = document.createElement('button');
            b.id = 'by-click'; b.textContent = 'by click';
            b.style.cssText = 'position:fixed;left:%dpx;top:0;width:160px;height:60px;z-index:2147483647';
            window.__byClick = undefined;
            b.onclick = () => {
              const shell = window.__OVRIX_SHELL__;
              (async () => { %s })().then(
                () => { window.__byClick = {ok: true}; },
                (e) => { window.__byClick = {ok: false, error: String((e && e.message) || e)}; });
            };
            document.body.appendChild(b);""" % (self.clicks % 2 * 200, body))
        self.driver.real_click("#by-click")
        return self.driver.wait_for("window.__byClick", what="the click's outcome")

    def tearDown(self):
        harness.end_shells(self.home, [self.driver], SHELL)
        self.site.shutdown()
        self.home.cleanup()

    # ---- the embedded page ----

    def test_granted_operations_work(self):
        self.start()
        self.assertEqual(self.ok("return await shell.app.getName()"), "ov-rix")
        self.assertEqual(self.ok("return await shell.app.getVersion()"), "1.0.1")
        self.assertEqual(self.ok("return await shell.app.getIdentifier()"), "cn.quelt.ovrix")
        self.assertTrue(self.ok("return await shell.window.isVisible()"))
        self.ok("await shell.window.toggleMaximize()")
        self.ok("await shell.window.startDragging()")
        self.assertEqual(self.ok("return await shell.window.title()"), "ov-rix")
        # What the console looks for is there.
        names = self.ok("""return [typeof shell.invoke, typeof shell.event.listen, typeof shell.event.emit,
            typeof shell.event.emitTo, typeof shell.store.load, typeof shell.notification.sendNotification,
            typeof shell.opener.openUrl, typeof shell.dialog.save, typeof shell.fs.writeFile,
            typeof shell.clipboard.writeText, typeof shell.autostart.enable, typeof shell.window.startDragging,
            typeof shell.webview.clearAllBrowsingData]""")
        self.assertEqual(set(names), {"function"})

    def test_operations_outside_the_table_are_refused(self):
        self.start()
        cases = {
            "await shell.webview.clearAllBrowsingData()": "not allowed: webview.clear_all_browsing_data",
            "await shell.invoke('window', 'set_size', {width: 10, height: 10})": "not allowed: window.set_size",
            "await shell.process.exit(0)": "not allowed: process.exit",
            "await shell.globalShortcut.register('Ctrl+K')": "not allowed: global_shortcut.register",
            "await shell.updater.check()": "not allowed: updater.check",
            "await shell.windowState.saveWindowState()": "not allowed: window_state.save_window_state",
            "await shell.invoke('fs', 'scope_app_dirs')": "not allowed: fs.scope_app_dirs",
            "await shell.invoke('clipboard', 'read_text')": "not allowed: clipboard.read_text",
            "await shell.invoke('nothing', 'here')": "not allowed: nothing.here",
            # Granted, but nothing in the program calls it.
            "await shell.invoke('menu', 'popup')": "unsupported: menu.popup",
            "await shell.invoke('fs', 'read_file', {path: '/etc/passwd'})": "unsupported: fs.read_file",
        }
        for body, message in cases.items():
            self.assertEqual(self.refused(body), message, body)
        # The refused exit did not end the program.
        self.assertEqual(self.ok("return await shell.app.getName()"), "ov-rix")
        # A GET (a navigation, an image) is no call.
        status = self.ok("const r = await fetch('ipc://localhost/app/get_name'); return r.status")
        self.assertEqual(status, 405)

    def test_scopes(self):
        self.start()
        # The opener: http and https only, however the scheme is written.
        for url in ["mailto:someone@example.com", "tel:+8610123", "file:///etc/passwd", "javascript:alert(1)",
                    "ftp://example.com/"]:
            self.assertEqual(self.refused("await shell.opener.openUrl(%s)" % json.dumps(url)), "forbidden url: " + url)
        self.assertEqual(self.on_click("await shell.opener.openUrl('HTTPS://Example.com/a?b=1')"), {"ok": True})
        harness.wait_until(lambda: self.opened_urls(), what="the browser")
        self.assertEqual(self.opened_urls(), ["https://Example.com/a?b=1"])

        # The file service: below the five directories only, after resolving.
        link = os.path.join(self.homedir, "out")
        os.symlink(self.outside, link)
        for path in ["/etc/ovrix-bridge-test", self.homedir + "/../escaped.txt", link + "/x.txt",
                     self.root + "/outside/y.txt", "relative.txt"]:
            self.assertEqual(self.refused("await shell.fs.writeFile(%s, new Uint8Array([1]))" % json.dumps(path)),
                             "forbidden path: " + path)
        self.assertEqual(os.listdir(self.outside), [])
        self.assertFalse(os.path.exists(os.path.join(self.root, "escaped.txt")))
        self.assertFalse(os.path.exists("/etc/ovrix-bridge-test"))

        # Another user's link in the shared temporary directory (sticky, as
        # /tmp is) is not followed, even to a file the scope allows.
        if os.geteuid() == 0:
            tmp = self.home.env["TMPDIR"]
            os.chmod(tmp, 0o1777)
            bashrc = os.path.join(self.homedir, ".bashrc")
            with open(bashrc, "w") as f:
                f.write("rc")
            planted = os.path.join(tmp, "download.txt")
            os.symlink(bashrc, planted)
            os.lchown(planted, 4242, 4242)
            self.assertEqual(self.refused("await shell.fs.writeTextFile(%s, 'evil')" % json.dumps(planted)),
                             "forbidden path: " + planted)
            with open(bashrc) as f:
                self.assertEqual(f.read(), "rc")

    def test_file_write(self):
        self.start()
        # Every byte value, sent raw; and a larger file.
        target = os.path.join(self.homedir, "Downloads", "report.bin")
        self.ok("await shell.fs.writeFile(%s, Uint8Array.from({length: 256}, (_, i) => i))" % json.dumps(target))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), bytes(range(256)))
        big = os.path.join(self.homedir, "export.bin")
        self.ok("""const b = new Uint8Array(5 * 1024 * 1024);
            for (let i = 0; i < b.length; i++) b[i] = (i * 7) & 255;
            await shell.fs.writeFile(%s, new Blob([b], {type: 'application/octet-stream'}))""" % json.dumps(big))
        with open(big, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 5 * 1024 * 1024)
        self.assertEqual(data[:8], bytes((i * 7) & 255 for i in range(8)))
        self.assertEqual(data[-1], ((5 * 1024 * 1024 - 1) * 7) & 255)
        # Replacing a file leaves no temporary file beside it.
        self.ok("await shell.fs.writeTextFile(%s, 'v2')" % json.dumps(target))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"v2")
        self.assertEqual(os.listdir(os.path.dirname(target)), ["report.bin"])
        # A plain call carries the bytes as numbers; without contents it fails
        # instead of emptying the file.
        self.ok("await shell.invoke('fs', 'write_file', {path: %s, data: [104, 105]})" % json.dumps(target))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"hi")
        self.assertIn("no file contents",
                      self.refused("await shell.invoke('fs', 'write_file', {path: %s})" % json.dumps(target)))
        self.assertEqual(os.path.getsize(target), 2)
        self.ok("await shell.fs.writeFile(%s, new Uint8Array(0))" % json.dumps(target))
        self.assertEqual(os.path.getsize(target), 0)
        # A private file stays private when it is replaced.
        secret = os.path.join(self.homedir, "Downloads", "token.txt")
        with open(secret, "w") as f:
            f.write("old")
        os.chmod(secret, 0o600)
        self.ok("await shell.fs.writeTextFile(%s, 'new')" % json.dumps(secret))
        self.assertEqual(os.stat(secret).st_mode & 0o7777, 0o600)
        with open(secret) as f:
            self.assertEqual(f.read(), "new")
        # A folder that does not exist is an error, not created.
        missing = os.path.join(self.homedir, "nowhere", "a.txt")
        self.assertIn("does not exist", self.refused("await shell.fs.writeFile(%s, 'x')" % json.dumps(missing)))
        self.assertFalse(os.path.exists(os.path.dirname(missing)))

    def test_events_go_page_native_page(self):
        self.start()
        value = {"n": 12, "s": "x\"y", "list": [1, 2.5, None], "zh": "新消息"}
        r = self.ok("""const own = [];
            await shell.event.listen('test:echo', (e) => own.push(e));
            const value = %s;
            const echoed = await ask('test:echo', value, 'test:echoed');
            return {echoed, own, sent: JSON.stringify(value)};""" % json.dumps(value))
        # The native listener got the JSON text unchanged; the page's own
        # listener heard the broadcast, parsed.
        self.assertEqual(r["echoed"], r["sent"])
        self.assertEqual(r["own"], [{"event": "test:echo", "payload": value}])
        # A string arrives with its quotes, nothing as null.
        self.assertEqual(self.ok("return await ask('test:echo', 'en', 'test:echoed')"), '"en"')
        self.assertEqual(self.ok("return await ask('test:echo', undefined, 'test:echoed')"), "null")
        # After unlistening nothing more arrives.
        got = self.ok("""let n = 0;
            const un = await shell.event.listen('test:echoed', () => n++);
            await shell.event.emit('test:echo', 1);
            for (let i = 0; i < 400 && n === 0; i++) await sleep(25);
            un();
            await shell.event.emit('test:echo', 2);
            await ask('test:echo', 3, 'test:echoed');
            return n;""")
        self.assertEqual(got, 1)
        self.assertEqual(self.refused("await shell.event.listen('bad name', () => {})"), "invalid event name: bad name")
        self.assertEqual(self.refused("await shell.event.emit('bad name', 1)"), "invalid event name: bad name")

    def test_page_and_shell_share_the_settings(self):
        os.makedirs(self.home.data_dir)
        with open(os.path.join(self.home.data_dir, "settings.json"), "w") as f:
            f.write('{"hand_added": {"k": [1]}}')
        self.start()
        r = self.ok("""const s = await shell.store.load('settings.json');
            await s.set('server_addr', 'https://a.example');
            const seen = await ask('test:settings-get', 'server_addr', 'test:settings-value');
            await shell.event.emit('test:settings-set', {key: 'shortcut', value: 'CmdOrCtrl+Shift+J'});
            let shortcut;
            for (let i = 0; i < 400 && shortcut === undefined; i++) { shortcut = await s.get('shortcut'); await sleep(25); }
            const other = await shell.store.load('./settings.json');
            return {seen, shortcut, hand: await s.get('hand_added'), viaOther: await other.get('server_addr'),
                    missing: await s.get('nothing'), has: await s.has('server_addr'), length: await s.length()};""")
        self.assertEqual(r["seen"], {"key": "server_addr", "exists": True, "value": "https://a.example"})
        self.assertEqual(r["shortcut"], "CmdOrCtrl+Shift+J")
        self.assertEqual(r["hand"], {"k": [1]})
        self.assertEqual(r["viaOther"], "https://a.example")
        self.assertIsNone(r["missing"])
        self.assertTrue(r["has"])
        self.assertEqual(r["length"], 3)
        self.ok("await (await shell.store.load('settings.json')).save()")
        with open(os.path.join(self.home.data_dir, "settings.json")) as f:
            text = f.read()
        self.assertTrue(text.startswith('{\n  "'), text)
        self.assertFalse(text.endswith("\n"))
        self.assertEqual(json.loads(text), {"hand_added": {"k": [1]}, "server_addr": "https://a.example",
                                            "shortcut": "CmdOrCtrl+Shift+J"})
        # A store name may not leave the data directory.
        self.assertIn("invalid store name", self.refused("await shell.store.load('../escape.json')"))

    def test_a_flood_of_saves_runs_on_a_few_threads_and_deep_arguments_are_refused(self):
        self.start()
        pid = harness.shell_pids(SHELL, self.home)[0]

        def threads():
            return len(os.listdir("/proc/%d/task" % pid))

        before = threads()
        counts = []
        done = threading.Event()

        def watch():
            while not done.is_set():
                counts.append(threads())
        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            saved = self.ok("""const s = await shell.store.load('settings.json');
                await s.set('n', 1);
                const all = await Promise.allSettled(Array.from({length: 2000}, () => s.save()));
                return all.filter((r) => r.status === 'fulfilled').length;""")
        finally:
            done.set()
            watcher.join()
        self.assertEqual(saved, 2000)
        # The program's own threads come and go (GLib's, WebKit's; about a
        # dozen more here under this load) beside the worker's four: never a
        # thread per save, which made well over a thousand.
        self.assertLessEqual(max(counts), before + 64, (before, max(counts)))

        # Arguments nested past the bound never reach the store.
        deep = "[" * 200000 + "]" * 200000
        r = self.ok("""const r = await fetch('ipc://localhost/store/set', {method: 'POST',
                body: '{"name":"settings.json","key":"deep","value":' + %s + '}'});
            return {status: r.status, text: await r.text()};""" % json.dumps(deep))
        self.assertEqual(r, {"status": 400, "text": "invalid arguments: nested more than 64 levels deep"})
        self.assertFalse(self.ok("return await (await shell.store.load('settings.json')).has('deep')"))

    def test_launch_at_login(self):
        self.start()
        entry = os.path.join(self.home.env["XDG_CONFIG_HOME"], "autostart", "ov-rix.desktop")
        self.assertFalse(self.ok("return await shell.autostart.isEnabled()"))
        self.ok("await shell.autostart.enable()")
        self.assertTrue(self.ok("return await shell.autostart.isEnabled()"))
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn("Exec=" + os.path.realpath(SHELL), lines)
        self.assertIn("Type=Application", lines)
        self.ok("await shell.autostart.disable()")
        self.assertFalse(os.path.exists(entry))
        self.assertFalse(self.ok("return await shell.autostart.isEnabled()"))
        self.ok("await shell.autostart.disable()")

    def test_clipboard_write_text(self):
        self.start()
        text = "Grüße ✓ <b>新</b>"
        self.ok("await shell.clipboard.writeText(%s)" % json.dumps(text))
        read = subprocess.run(
            [sys.executable, "-c",
             "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk; "
             "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text(), end='')"],
            capture_output=True, text=True, timeout=30, env=self.home.env)
        self.assertEqual(read.stdout, text, read.stderr)

    def test_link_clicks_go_to_the_opener(self):
        self.start()
        self.ok("""const add = (id, href, target, prevent) => {
              const a = document.createElement('a');
              a.id = id; a.href = href; a.textContent = id;
              if (target) a.target = target;
              if (prevent) a.addEventListener('click', (e) => e.preventDefault());
              a.style.display = 'block';
              document.body.appendChild(a);
            };
            add('taken', 'https://example.org/taken', '_blank', true);
            add('mail', 'mailto:someone@example.org', '_blank', false);
            add('same', '#same-window', '', false);
            add('blank', 'https://example.org/new-window', '_BLANK', false);""")
        for link in ["taken", "mail", "same", "blank"]:
            self.driver.real_click("#" + link)
        harness.wait_until(lambda: self.opened_urls(), what="the browser")
        # Taken by the page's own handler: left alone; mailto: not the opener's
        # (its scope refuses it) and not followed by the view; no target: the
        # page's own navigation.
        harness.wait_until(lambda: not self.home.browsers_running(), what="the browser's starts ended")
        self.assertEqual(self.opened_urls(), ["https://example.org/new-window"])
        self.assertTrue(self.driver.url().endswith("#same-window"))

    def test_the_opener_opens_only_what_a_press_asked_for(self):
        self.start()
        # What a script can do on its own, from timers: the opener's call, the
        # same request made by hand, a click on a new-window link, a new
        # window. None opens anything.
        outcomes = self.ok("""const url = (n) => 'https://example.org/timer-' + n;
            const later = (fn) => new Promise((r) => setTimeout(() => r(fn()), 0));
            const a = document.createElement('a');
            a.href = url(3); a.target = '_blank'; a.textContent = 'timer link';
            document.body.appendChild(a);
            const settle = (p) => p.then((v) => ({ok: true, v}), (e) => ({ok: false, error: e.message}));
            const got = [];
            got.push(await later(() => settle(shell.opener.openUrl(url(1)))));
            got.push(await later(() => settle(fetch('ipc://localhost/opener/open_url',
                {method: 'POST', body: JSON.stringify({url: url(2)})}).then(async (r) => ({status: r.status, text: await r.text()})))));
            await later(() => a.click());
            await later(() => window.open(url(4)));
            got.push(await later(() => settle(shell.opener.openUrl(url(5)))));
            return got;""")
        self.assertEqual(outcomes, [
            {"ok": False, "error": "no user gesture: https://example.org/timer-1"},
            {"ok": True, "v": {"status": 403, "text": "no user gesture: https://example.org/timer-2"}},
            {"ok": False, "error": "no user gesture: https://example.org/timer-5"},
        ])
        # One press of the user's, one address: the second call of the same
        # click is refused.
        r = self.on_click("""await shell.opener.openUrl('https://example.org/clicked');
            await shell.opener.openUrl('https://example.org/again');""")
        self.assertEqual(r, {"ok": False, "error": "no user gesture: https://example.org/again"})
        harness.wait_until(lambda: self.opened_urls(), what="the browser")
        # Started in order: once the click's start has ended, a start for the
        # timers' link or window would have written its address before it.
        harness.wait_until(lambda: not self.home.browsers_running(), what="the browser's starts ended")
        self.assertEqual(self.opened_urls(), ["https://example.org/clicked"])

    def test_one_press_opens_one_address_whichever_way_the_page_asks(self):
        self.start()
        # Each click's handler asks several times, each way the page can: the
        # opener's call, window.open, a click on a new-window link (made by
        # the script, so the view and not the opener's page script takes it),
        # now or from timers the click started. The engine counts all of them
        # as the user's; the press is good for one.
        cases = [
            ("open", """for (const n of [1, 2, 3]) window.open(url(n));"""),
            ("links", """for (const n of [1, 2, 3]) {
                const a = document.createElement('a');
                a.href = url(n); a.target = '_blank'; a.textContent = 'link ' + n;
                document.body.appendChild(a);
                a.click();
              }"""),
            ("timers", """await Promise.all([1, 2, 3].map((n) =>
                new Promise((r) => setTimeout(() => { window.open(url(n)); r(); }, 0))));"""),
            ("opener-then-open", """const call = shell.opener.openUrl(url(1)).catch(() => {});
              window.open(url(2));
              await call;"""),
        ]
        for name, body in cases:
            self.assertEqual(self.on_click("const url = (n) => 'https://example.org/%s-' + n; %s" % (name, body)),
                             {"ok": True}, name)
        # Two presses, two addresses.
        for n in (1, 2):
            self.on_click("window.open('https://example.org/second-click-%d')" % n)
        harness.wait_until(lambda: "https://example.org/second-click-2" in self.opened_urls(), what="the last open")
        harness.wait_until(lambda: not self.home.browsers_running(), what="the browser's starts ended")
        opened = self.opened_urls()
        for name, _ in cases:
            got = [u for u in opened if u.startswith("https://example.org/%s-" % name)]
            self.assertEqual(len(got), 1, (name, opened))
        self.assertEqual([u for u in opened if "second-click" in u],
                         ["https://example.org/second-click-1", "https://example.org/second-click-2"])

    def test_a_held_key_is_one_press(self):
        self.start()
        # Enter held down repeats, and each repeat activates the focused
        # element again: a new-window link (the opener's page script takes
        # it) and a button whose handler calls window.open (the view takes
        # it). The key went down once: one address each.
        self.driver.execute("""const opener = window.__OVRIX_SHELL__.opener, open = opener.openUrl;
            // The opener's calls, counted when made and when the shell has answered.
            window.__calls = 0; window.__answered = 0;
            opener.openUrl = (url) => {
              window.__calls++;
              return open(url).finally(() => { window.__answered++; });
            };
            window.__activations = {};
            const link = document.createElement('a');
            link.id = 'held-link'; link.href = 'https://example.org/held-link'; link.target = '_blank';
            const button = document.createElement('button');
            button.id = 'held-button';
            button.onclick = () => window.open('https://example.org/held-button');
            for (const el of [link, button]) {
              el.textContent = el.id; el.style.display = 'block';
              el.addEventListener('click', () => { window.__activations[el.id] = (window.__activations[el.id] || 0) + 1; });
              document.body.appendChild(el);
            }
            document.addEventListener('keydown', (e) => { if (e.repeat) window.__repeats++; }, true);
            document.addEventListener('keyup', () => { window.__up = true; }, true);""")
        window = harness.wait_until(lambda: harness.visible_window("ov-rix"), what="window")
        harness.xdotool("windowfocus", "--sync", window)
        for target in ("held-link", "held-button"):
            self.driver.execute("window.__repeats = 0; window.__up = false; document.getElementById(arguments[0]).focus()",
                                target)
            harness.xdotool("keydown", "Return")
            self.driver.wait_for("window.__repeats >= 3 && window.__activations[%s] >= 3" % json.dumps(target),
                                 what="Enter repeating on " + target)
            harness.xdotool("keyup", "Return")
            # The page has handled every repeat: each window.open has been
            # answered, each call of the opener is on its way.
            self.driver.wait_for("window.__up", what="Enter released on " + target)
        self.driver.wait_for("window.__calls > 0 && window.__answered === window.__calls", what="the opener's answers")
        harness.wait_until(lambda: not self.home.browsers_running(), what="the browser's starts ended")
        self.assertEqual(sorted(self.opened_urls()),
                         ["https://example.org/held-button", "https://example.org/held-link"])

    def test_the_console_stays_and_addresses_elsewhere_open_outside(self):
        self.start()
        self.ok("""window.__same = 'this document';
            const a = document.createElement('a');
            a.id = 'away'; a.href = 'https://example.org/away'; a.textContent = 'away';
            a.style.display = 'block';
            document.body.appendChild(a);
            const form = document.createElement('form');
            form.id = 'post'; form.method = 'post'; form.action = 'https://example.org/form';
            form.innerHTML = '<button id="send" type="submit">send</button>';
            document.body.appendChild(form);
            const popup = document.createElement('button');
            popup.id = 'popup'; popup.textContent = 'popup';
            popup.onclick = () => { window.open('https://example.org/popup'); window.open('file:///etc/passwd'); };
            document.body.appendChild(popup);""")
        # A plain link (no target), a form, a new window asked for by script;
        # each with a press of the user's.
        self.driver.real_click("#away")
        harness.wait_until(lambda: "https://example.org/away" in self.opened_urls(), what="the link outside")
        self.driver.real_click("#send")
        harness.wait_until(lambda: "https://example.org/form" in self.opened_urls(), what="the form outside")
        self.driver.real_click("#popup")
        harness.wait_until(lambda: "https://example.org/popup" in self.opened_urls(), what="the new window outside")
        self.assertEqual(sorted(self.opened_urls()), ["https://example.org/away", "https://example.org/form",
                                                      "https://example.org/popup"])
        # The console is still there, the same document.
        self.assertEqual(self.driver.url(), LOCAL_PAGE)
        self.assertEqual(self.driver.execute("return window.__same"), "this document")
        self.assertEqual(self.driver._call("GET", self.driver._s("/window/handles")), [self.driver._call(
            "GET", self.driver._s("/window"))])

    def test_alert_and_confirm_are_native(self):
        self.start()
        main = harness.wait_until(lambda: harness.visible_window("ov-rix"), what="window")

        def answer_dialog(key):
            def dialog():
                ids = harness.xdotool("search", "--onlyvisible", "--name", "^ov-rix$").stdout.split()
                return next((i for i in ids if i != main), None)
            box = harness.wait_until(dialog, what="native dialog")
            harness.xdotool("windowfocus", "--sync", box)
            harness.xdotool("key", key)

        for key, expected in [("Return", True), ("Escape", False)]:
            self.driver.execute("window.__done = false; setTimeout(() => {"
                                " window.__answer = confirm('Proceed?'); window.__done = true; }, 0)")
            answer_dialog(key)
            self.driver.wait_for("window.__done === true", what="confirm returns")
            # confirm() returned a boolean, synchronously.
            self.assertIs(self.driver.execute("return window.__answer"), expected)
        self.driver.execute("window.__done = false; setTimeout(() => { alert('Saved'); window.__done = true; }, 0)")
        answer_dialog("Return")
        self.driver.wait_for("window.__done === true", what="alert returns")

    def test_save_dialog_then_write(self):
        """The console's download: a save dialog with the file name, then the
        bytes written to the chosen path."""
        self.start()

        def answer_dialog(title, key):
            box = harness.wait_until(lambda: harness.visible_window(title), what="dialog " + title)
            harness.xdotool("windowfocus", "--sync", box)
            harness.xdotool("key", key)

        run = """window.__result = undefined;
            window.__OVRIX_SHELL__.dialog.save({defaultPath: 'report.xlsx', title: 'Export',
                               filters: [{name: 'Excel', extensions: ['xlsx']}]})
              .then((p) => { window.__result = {path: p}; }, (e) => { window.__result = {error: e.message}; });"""
        # A bare file name starts in the downloads directory.
        self.driver.execute(run)
        answer_dialog("Export", "Return")
        chosen = self.driver.wait_for("window.__result", what="the chosen path")
        target = os.path.join(self.homedir, "Downloads", "report.xlsx")
        self.assertEqual(chosen, {"path": target})
        self.ok("await shell.fs.writeFile(%s, new Uint8Array([80, 75, 3, 4]))" % json.dumps(target))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"PK\x03\x04")
        # Cancelled: no path.
        self.driver.execute(run)
        answer_dialog("Export", "Escape")
        self.assertEqual(self.driver.wait_for("window.__result", what="the cancel"), {"path": None})
        # A message box answers when it is closed.
        self.driver.execute("""window.__result = undefined;
            window.__OVRIX_SHELL__.dialog.message('Saved', {title: 'Notice', kind: 'warning'}).then(() => { window.__result = 'closed'; });""")
        answer_dialog("Notice", "Return")
        self.assertEqual(self.driver.wait_for("window.__result", what="the message box"), "closed")

    # ---- pages of another origin ----

    def attempts(self):
        """Calls a page elsewhere might try, as (path, body)."""
        return [
            ("app/get_name", "{}"),
            ("store/set", json.dumps({"name": "settings.json", "key": "foreign", "value": 1})),
            ("store/save", json.dumps({"name": "settings.json"})),
            ("fs/write_file?args=" + json.dumps({"path": os.path.join(self.homedir, "foreign.txt")}), "x"),
            ("opener/open_url", json.dumps({"url": "https://example.org/foreign"})),
            ("event/emit", json.dumps({"event": "test:echo", "payload": "\"foreign\""})),
        ]

    def assert_no_effect(self):
        self.driver.navigate(LOCAL_PAGE)
        self.driver.wait_for("document.readyState === 'complete' && !!window.__OVRIX_SHELL__", what="console")
        self.assertFalse(self.ok("return await (await shell.store.load('settings.json')).has('foreign')"))
        self.assertFalse(os.path.exists(os.path.join(self.homedir, "foreign.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.home.data_dir, "settings.json")))
        self.assertEqual(self.opened_urls(), [])

    def test_a_page_of_another_origin_gets_nothing(self):
        self.start()
        self.driver.navigate(self.site.base + "/page.html")
        self.driver.wait_for("document.title === 'elsewhere'", what="the other page")
        self.assertTrue(self.driver.execute("return typeof window.__OVRIX_SHELL__ === 'undefined'"))
        for path, body in self.attempts():
            r = self.driver.execute_async("""const done = arguments[arguments.length - 1];
                fetch('ipc://localhost/' + arguments[0], {method: 'POST', body: arguments[1]})
                  .then((r) => done({status: r.status}), (e) => done({error: String(e)}));""", path, body)
            self.assertIn("error", r, path)
        self.assert_no_effect()

    def test_a_frame_of_another_origin_gets_nothing(self):
        self.start()
        echoes = self.ok("""window.__echoes = [];
            await shell.event.listen('test:echoed', (e) => window.__echoes.push(e.payload));
            const frame = document.createElement('iframe');
            frame.src = %s;
            await new Promise((resolve) => { frame.onload = resolve; document.body.appendChild(frame); });
            window.__frame = frame;
            return window.__echoes.length;""" % json.dumps(self.site.base + "/frame.html"))
        self.assertEqual(echoes, 0)
        for i, (path, body) in enumerate(self.attempts()):
            outcome = self.ok("""const id = %d;
                const answer = new Promise((resolve) => window.addEventListener('message', function on(e) {
                  if (e.data && e.data.id === id) { window.removeEventListener('message', on); resolve(e.data.outcome); }
                }));
                window.__frame.contentWindow.postMessage({id, path: %s, body: %s}, '*');
                return await answer;""" % (i, json.dumps(path), json.dumps(body)))
            self.assertIn("error", outcome, path)
        # The frame's emit reached no native listener (no echo came back).
        self.assertEqual(self.ok("await ask('test:echo', 'local', 'test:echoed'); return window.__echoes"),
                         ['"local"'])
        self.assert_no_effect()


if __name__ == "__main__":
    unittest.main()
