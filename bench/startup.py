#!/usr/bin/env python3
"""The client side by side with the same console in Chromium's app mode (what
a user would otherwise run) and in WebKitGTK's MiniBrowser (the bare engine).

Prints the compressed and plain size of the embedded console and the size of
the executable, then measures, in rounds whose order alternates so that every
program meets the same state of the machine:

- first drawn console: from exec until the console is on the screen. The
  window of the process is found on the X display and a one-pixel-high strip
  across its middle is read every 10 ms: the blank page is one colour, the
  console's page (its card on the page background, its text) is several.
- memory: the proportional set size (PSS) of the process and every process
  it started, 12 s after start on the sign-in page, and 12 s after signing in
  on the workspace; and their unique set size (USS, the pages no other
  process maps): on a shared machine other programs mapping the same
  libraries lower a program's PSS, not its USS.
- sign-in -> the list of 400 drawn: the agent's user name and password are
  typed into the sign-in page (X test input), and from the Return key until
  the list column shows what it finally shows (the rows' pixels are read
  every few ms until they have not changed for a while; the time is that of
  the first reading equal to the last).
- opening the 1,005-message thread: a click on the list's first row, until
  the chat pane shows what it finally shows, measured the same way.
- shown and hidden: with the thread open, the CPU time per minute and the
  wake-ups per second (voluntary context switches) of the web process
  (WebKitWebProcess; Chromium's renderers) and the REST requests per minute
  to the server; then the window is hidden (ov-rix: closed, so it goes to
  the tray; Chromium: minimized) and the same is measured again.

The programs, each with a private profile made once before its measured
start (so that none of them pays for a first start):
- ov-rix: the executable as shipped (no automation, nothing injected), with
  the fake server's address in its settings file;
- Chromium: /usr/bin/chromium --app=<the console> with a private
  --user-data-dir and the switches this environment needs (no sandbox as
  root, no GPU, no background networking or component updates, no first-run
  or sync; --test-type keeps the unsupported-switch bar off the page), the
  system's own title bar and no password prompt, at the same window size;
- MiniBrowser: start-up and the sign-in page's memory only.
Chromium and MiniBrowser load the same console build (web/dist-desktop) from
the fake server (web/tests/server, `--bulk 1000x5000`), which ov-rix talks to.

Where the pages lie (the sign-in fields, the list, its first row, the chat
pane) is read once from the console itself: the test executable under
WebDriver, before the rounds. The interface language is set through the
locale (--lang, default zh-CN: a locale missing on the machine is compiled
into a private LOCPATH with localedef).

Run under a display, with the system's Python (python3-xlib):
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- /usr/bin/python3 bench/startup.py
      [--rounds 3] [--idle 60] [--lang zh-CN] [--build DIR] [--bin FILE] [--test-bin FILE] [--dist DIR]
      [--variant NAME=BIN,TEST_BIN ...] [--without Chromium|MiniBrowser] [--shots DIR]
--variant measures another build of the client in the same rounds (a change
to the shell compared with the build before it, under the same load).
The machine's load average is printed with the figures: on a shared machine,
compare runs made at similar load.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

from Xlib import X, XK, display
from Xlib.ext import xtest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
import harness  # noqa: E402
from console_size import BUDGET  # noqa: E402  (the console's size budget, per area in console_size.py)

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/bin/chromium"
WIDTH, HEIGHT = 1440, 900
IDLE_SECONDS = 12
USER, PASSWORD = "agent", "demo1234"
BULK = "1000x5000"
LONG_THREAD = 1000  # visitor messages added to the first conversation (it holds 5 already)
QUIET = 1.5  # a region is drawn once its pixels have not changed for this long
SETTLE = 3  # seconds before each shown / hidden measurement starts
SHOTS = None  # --shots: a folder for a picture of the window after each step


def load_average():
    return " ".join("%.2f" % x for x in os.getloadavg())


def embedded_sizes(build):
    text = open(os.path.join(build, "generated", "console_assets.cpp"), encoding="utf-8").read()
    rows = re.findall(r'\{"(/[^"]*)", reinterpret_cast<const uint8_t\*>\(kFile\d+\), (\d+), (\d+)\}', text)
    return len(rows), sum(int(r[1]) for r in rows), sum(int(r[2]) for r in rows)


# ---- processes ----

def descendants(pid):
    """The process and every process it started (whichever thread started them)."""
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                parents.setdefault(ppid, []).append(int(name))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(parents.get(p, []))
    return out


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def memory_kib(pids):
    """(PSS, USS) of the processes in KiB. PSS shares each page among the processes that map it, so it
    falls when other programs on the machine map the same libraries (another Chromium, another web
    engine); USS counts only the pages no other process has, and stays put."""
    pss = uss = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except OSError:
            pass
    return pss, uss


def usage(pids):
    """{pid: (CPU ticks of all its threads, {thread id: its voluntary context switches})}."""
    out = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks = int(fields[11]) + int(fields[12])
            tids = os.listdir("/proc/%d/task" % pid)
        except (OSError, ValueError, IndexError):
            continue
        switches = {}
        for tid in tids:
            try:  # threads come and go all the time
                with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                    switches[tid] = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            except (OSError, StopIteration, ValueError):
                pass
        out[pid] = (ticks, switches)
    return out


def usage_delta(before, after):
    """CPU ms of the processes present at both ends, and their wake-ups: the voluntary context switches
    of their threads (all of a thread that started meanwhile; those of a thread that ended are lost)."""
    tick_ms = 1000.0 / os.sysconf("SC_CLK_TCK")
    cpu = sum((after[p][0] - before[p][0]) * tick_ms for p in before if p in after)
    wakeups = sum(n - before[p][1].get(tid, 0) for p in before if p in after for tid, n in after[p][1].items())
    return cpu, wakeups


# ---- the fake server ----

class FakeServer:
    """web/tests/server/cli.mjs with the bulk data, serving the console build."""

    def __init__(self, dist):
        self.proc = subprocess.Popen(
            ["node", os.path.join(ROOT, "web", "tests", "server", "cli.mjs"), "--port", "0", "--static", dist,
             "--bulk", BULK], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.proc.stdout.readline()
        m = re.search(r"(http://127\.0\.0\.1:\d+)", first)
        if not m:
            raise RuntimeError("the fake server did not start: %r" % first)
        self.url = m.group(1)
        threading.Thread(target=self.proc.stdout.read, daemon=True).start()

    def control(self, method, path, body=None):
        data = json.dumps(body if body is not None else {}).encode() if method not in ("GET", "DELETE") else None
        req = urllib.request.Request(self.url + "/__control" + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=30) as r:
            return json.loads(r.read() or b"{}")

    def fresh(self):
        """The bulk data again, the first conversation made a thread of 1,005 messages (and so first in the list)."""
        self.control("POST", "/reset", {})
        for i in range(LONG_THREAD):
            self.control("POST", "/visitor-message", {"conversation_id": 1, "content": "Long thread message %d" % (i + 1)})

    def last_seq(self):
        items = self.control("GET", "/requests")["items"]
        return items[-1]["seq"] if items else 0

    def api_requests_since(self, seq):
        return [r for r in self.control("GET", "/requests?since=%d" % seq)["items"] if r["path"].startswith("/api/")]

    def stop(self):
        harness.stop_process(self.proc)


# ---- the screen ----

class Screen:
    """The X display: the programs' windows, strips of their pixels, test input."""

    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")

    def window_of(self, pids):
        """The largest viewable window of one of these processes (searched through the window manager's frames)."""
        best, todo = None, list(self.root.query_tree().children)
        while todo:
            w = todo.pop()
            try:
                todo.extend(w.query_tree().children)
                if w.get_attributes().map_state != X.IsViewable:
                    continue
                prop = w.get_full_property(self.pid_atom, X.AnyPropertyType)
                if not prop or not prop.value or prop.value[0] not in pids:
                    continue
                g = w.get_geometry()
                if g.width >= 200 and (best is None or g.width * g.height > best[0]):
                    best = (g.width * g.height, w)
            except Exception:  # noqa: BLE001 - a window that went away meanwhile
                continue
        return best[1] if best else None

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except Exception:  # noqa: BLE001
            return False

    def colours_across_middle(self, window):
        g = window.get_geometry()
        data = window.get_image(0, g.height // 2, g.width, 1, X.ZPixmap, 0xFFFFFFFF).data
        return len({data[i:i + 4] for i in range(0, len(data), 4)})

    def strips(self, window, rect):
        """Three one-pixel-high strips across a rectangle (x, y, w, h) of the window."""
        x, y, w, h = rect
        return b"".join(window.get_image(x, y + h * k // 4, w, 1, X.ZPixmap, 0xFFFFFFFF).data for k in (1, 2, 3))

    def drawn_after(self, window, rect, t0, timeout=30.0):
        """Seconds from t0 until the rectangle first showed what it shows once it stopped changing."""
        seen, last, changed = [], None, time.monotonic()
        while True:
            now = time.monotonic()
            pixels = self.strips(window, rect)
            if pixels != last:
                last, changed = pixels, now
                seen.append((now, pixels))
            elif len(seen) > 1 and now - changed >= QUIET:
                break
            if now - t0 > timeout:
                raise RuntimeError("the region never settled")
            time.sleep(0.003)
        return next(t for t, p in seen if p == last) - t0

    def _root_xy(self, window, x, y):
        pos = window.translate_coords(self.root, 0, 0)
        return x - pos.x, y - pos.y

    def move(self, window, x, y):
        rx, ry = self._root_xy(window, x, y)
        xtest.fake_input(self.d, X.MotionNotify, x=rx, y=ry)
        self.d.sync()

    def park_pointer(self):
        """The pointer out of the way (the screen's far corner), so no hover shows."""
        s = self.d.screen()
        xtest.fake_input(self.d, X.MotionNotify, x=s.width_in_pixels - 1, y=s.height_in_pixels - 1)
        self.d.sync()

    def click(self, window, x, y):
        """A click as a hand makes it: the pointer comes to rest, the button goes down and up (the engines
        take a press and release sent at once for no click). Returns when the button is up."""
        self.move(window, x, y)
        time.sleep(0.3)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def click_field(self, window, x, y):
        """A click into a text field, given time to take the focus before typing starts."""
        self.click(window, x, y)
        time.sleep(1)

    def key(self, keysym):
        code = self.d.keysym_to_keycode(keysym)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def type(self, text):
        for c in text:  # lower-case letters and digits: their keysym is their code
            self.key(ord(c))
            time.sleep(0.01)

    def save_png(self, window, path):
        """The window as a PNG file (for --shots)."""
        g = window.get_geometry()
        data = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        raw = b"".join(b"\x00" + bytes(data[i + c] for i in range(r * g.width * 4, (r + 1) * g.width * 4, 4)
                                         for c in (2, 1, 0)) for r in range(g.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", g.width, g.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))

    def close(self):
        self.d.close()


# ---- the programs ----

def locale_env(lang, scratch):
    """LANG / LANGUAGE (and LOCPATH when the locale must be compiled) for a UI language like "zh-CN"."""
    name = lang.replace("-", "_") + ".UTF-8"
    # GTK's default input method for Chinese, Japanese and Korean locales is
    # XIM, which without an XIM server (none runs here; a user has an input
    # method of their own) stalls the window: the plain one instead.
    env = {"LANG": name, "LC_ALL": name, "LANGUAGE": lang.replace("-", "_"), "GTK_IM_MODULE": "gtk-im-context-simple"}
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if name.lower().replace("-", "") not in (n.replace("-", "") for n in installed):
        path = os.path.join(scratch, "locales")
        os.makedirs(path, exist_ok=True)
        subprocess.run(["localedef", "-i", lang.replace("-", "_"), "-f", "UTF-8", os.path.join(path, name)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env["LOCPATH"] = path
    return env


class Program:
    """One program under measurement, with a private profile."""
    name = ""
    signs_in = True

    def __init__(self, locale, server):
        self.locale = locale
        self.server = server
        self.home = harness.Home()
        # As a user runs them: none of the tests' switches.
        for name in ("OVRIX_TEST_AUTOMATION", "WEBKIT_DISABLE_COMPOSITING_MODE"):
            if name not in os.environ:
                self.home.env.pop(name, None)
        self.home.env.update(locale)
        self.proc = None

    def command(self):
        raise NotImplementedError

    def start(self):
        self.proc = subprocess.Popen(self.command(), env=self.home.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        return self.proc

    def pids(self):
        return descendants(self.proc.pid)

    def web_pids(self):
        raise NotImplementedError

    def hide(self, screen, window):
        raise NotImplementedError

    def stop(self):
        if self.proc is None:
            return
        for pid in reversed(self.pids()):
            harness.terminate(pid)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            for pid in self.pids():
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass
            self.proc.wait()
        self.proc = None

    def cleanup(self):
        self.home.cleanup()


class OvRix(Program):
    name = "ov-rix"

    def __init__(self, locale, server, binary):
        super().__init__(locale, server)
        self.binary = binary
        self.home.write_settings(json.dumps({"server_addr": server.url}))

    def command(self):
        return [self.binary]

    def web_pids(self):
        return [p for p in self.pids() if cmdline(p) and cmdline(p)[0].endswith(b"WebKitWebProcess")]

    def hide(self, screen, window):
        # what the window's close button sends: the program goes on in the tray
        import xwin
        xwin.close_request(window.id)


class Chromium(Program):
    name = "Chromium"

    def __init__(self, locale, server):
        super().__init__(locale, server)
        self.profile = os.path.join(self.home.root, "chromium")
        os.makedirs(os.path.join(self.profile, "Default"))
        with open(os.path.join(self.profile, "Default", "Preferences"), "w") as f:
            json.dump({"browser": {"custom_chrome_frame": False}, "credentials_enable_service": False,
                       "profile": {"password_manager_enabled": False},
                       "intl": {"accept_languages": locale["LANGUAGE"].replace("_", "-")}}, f)

    def command(self):
        return [CHROMIUM, "--app=%s/#/login" % self.server.url, "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (WIDTH, HEIGHT), "--no-sandbox", "--test-type", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update", "--no-first-run",
                "--disable-sync", "--no-default-browser-check", "--password-store=basic"]

    def web_pids(self):
        # Chromium writes its arguments over its command line as one text
        renderer = lambda p: b"--type=renderer" in b" ".join(cmdline(p)) and b"--extension-process" not in b" ".join(cmdline(p))  # noqa: E731
        return [p for p in self.pids() if renderer(p)]

    def hide(self, screen, window):
        harness.xdotool("windowminimize", str(window.id))


class MiniBrowser(Program):
    name = "MiniBrowser"
    signs_in = False

    def command(self):
        return [MINIBROWSER, "%s/#/login" % self.server.url]


# ---- one run ----

def first_drawn(program, screen, t0):
    deadline = t0 + 60
    while time.monotonic() < deadline:
        w = screen.window_of(program.pids())
        try:
            if w is not None and screen.colours_across_middle(w) > 2:
                return time.monotonic() - t0, w
        except Exception:  # noqa: BLE001 - not drawable yet
            pass
        time.sleep(0.01)
    raise RuntimeError("%s showed no page" % program.name)


def warm_up(program, screen):
    """A first start that makes the profile (and, for ov-rix, lets the console keep the server address)."""
    t0 = time.monotonic()
    program.start()
    try:
        first_drawn(program, screen, t0)
        time.sleep(2)
    finally:
        program.stop()


def quiet_spell(program, server, seconds):
    """(web process CPU ms per minute, its wake-ups per second, REST requests per minute) over `seconds`."""
    web = program.web_pids()
    seq = server.last_seq()
    before = usage(web)
    time.sleep(seconds)
    cpu, wakeups = usage_delta(before, usage(web))
    requests = len(server.api_requests_since(seq))
    return cpu * 60 / seconds, wakeups / seconds, requests * 60 / seconds


def shot(screen, window, program, step):
    if SHOTS:
        screen.save_png(window, os.path.join(SHOTS, "%s-%d-%s.png" % (program.name, int(time.time()), step)))


def answered(server, seq, method, path):
    """What settled was the page asked for: the server answered this request since `seq`."""
    if not any(r["method"] == method and r["path"] == path and r["status"] == 200
               for r in server.api_requests_since(seq)):
        raise RuntimeError("no answered %s %s: the step failed (see --shots)" % (method, path))


def drawn(screen, window, program, rect, t0, step):
    try:
        t = screen.drawn_after(window, rect, t0)
    except RuntimeError as e:
        path = os.path.join(SHOTS or tempfile.gettempdir(), "%s-%d-%s-failed.png" % (program.name, int(time.time()), step))
        screen.save_png(window, path)
        raise RuntimeError("%s: %s (the window: %s)" % (step, e, path)) from None
    shot(screen, window, program, step)
    return t


def run_once(program, screen, server, layout, idle):
    r = {}
    if program.signs_in:
        server.fresh()
    screen.park_pointer()
    t0 = time.monotonic()
    program.start()
    try:
        r["shown"], window = first_drawn(program, screen, t0)
        time.sleep(max(0.0, t0 + IDLE_SECONDS - time.monotonic()))
        r["pss_signin"], r["uss_signin"] = memory_kib(program.pids())
        shot(screen, window, program, "start")
        if not program.signs_in:
            return r
        # One click, then the keyboard only (Tab to the password): key presses stay in order.
        screen.click_field(window, *layout["account"])
        screen.type(USER)
        screen.key(XK.XK_Tab)
        screen.type(PASSWORD)
        screen.park_pointer()
        time.sleep(0.5)
        shot(screen, window, program, "typed")
        seq = server.last_seq()
        t1 = time.monotonic()
        screen.key(XK.XK_Return)
        r["list"] = drawn(screen, window, program, layout["list"], t1, "list")
        answered(server, seq, "GET", "/api/agent/conversations/my")
        time.sleep(max(0.0, t1 + IDLE_SECONDS - time.monotonic()))
        r["pss_workspace"], r["uss_workspace"] = memory_kib(program.pids())
        seq = server.last_seq()
        screen.click(window, *layout["first_row"])
        t2 = time.monotonic()  # the click is made when the button comes up
        screen.park_pointer()
        r["thread"] = drawn(screen, window, program, layout["thread"], t2, "thread")
        answered(server, seq, "GET", "/api/agent/conversations/1/messages")
        if idle:
            time.sleep(SETTLE)
            r["cpu_shown"], r["wake_shown"], r["req_shown"] = quiet_spell(program, server, idle)
            program.hide(screen, window)
            harness.wait_until(lambda: not screen.viewable(window), timeout=20, what="the window hidden")
            time.sleep(SETTLE)
            r["cpu_hidden"], r["wake_hidden"], r["req_hidden"] = quiet_spell(program, server, idle)
        return r
    finally:
        program.stop()


# ---- where the pages lie ----

def ovrix_layout(test_bin, locale, server):
    """The rectangles of the sign-in fields, the list, its first row and the chat pane, from the console itself
    (the test executable under WebDriver)."""
    server.fresh()
    home = harness.Home()
    home.env.update(locale)
    home.write_settings(json.dumps({"server_addr": server.url}))
    driver = None
    try:
        import client
        driver = harness.WebDriver(home, binary=test_bin)
        # The first start shows the set-up page, already filled with the settings file's address.
        client.connect(driver)
        client.wait_route(driver, "/login")
        client.wait_element(driver, "#login-account")
        rect = """const r = document.querySelector(arguments[0]).getBoundingClientRect();
                  return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)]"""
        layout = {"account": driver.execute(rect, "#login-account"), "password": driver.execute(rect, "#login-password"),
                  "lang": driver.execute("return document.documentElement.lang"),
                  "viewport": driver.execute("return [innerWidth, innerHeight]")}
        client.sign_in(driver, USER, PASSWORD)
        driver.wait_for("document.querySelector('.rows[data-tab=\"my\"]')?.getAttribute('data-count') === '400'"
                        " && !!document.querySelector('.rows .conv-row')", what="the list of 400")
        layout["list"] = driver.execute(rect, ".rows")
        layout["first_row"] = driver.execute(rect, ".rows .conv-row")
        first = driver.execute("return document.querySelector('.rows .conv-row').getAttribute('data-conv-id')")
        if first != "1":
            raise RuntimeError("the long thread is not the first row (%s)" % first)
        driver.click(".rows .conv-row")
        # its first page: the newest 100 messages of the 1,005
        driver.wait_for("document.querySelector('.thread')?.getAttribute('data-conv-id') === '1'"
                        " && document.querySelector('.thread').getAttribute('data-count') === '100'"
                        " && document.querySelector('.thread').getAttribute('data-loading') !== '1'",
                        what="the long thread")
        layout["thread"] = driver.execute(rect, ".thread")
        return regions(layout)
    finally:
        if driver:
            driver.quit()
        harness.end_shells(home, binary=test_bin, wait=20)
        home.cleanup()


CHROMIUM_LAYOUT = r"""
import { chromium } from 'playwright-core'
const { LAYOUT_URL: url, LAYOUT_LANG: lang, LAYOUT_USER: user, LAYOUT_PASSWORD: password } = process.env
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'] })
try {
  const page = await browser.newPage({ viewport: { width: Number(process.env.LAYOUT_WIDTH), height: Number(process.env.LAYOUT_HEIGHT) }, locale: lang })
  const rect = (css) => page.$eval(css, (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round) })
  await page.goto(url + '/#/login')
  await page.locator('#login-account').waitFor()
  const out = { account: await rect('#login-account'), password: await rect('#login-password'),
    lang: await page.evaluate(() => document.documentElement.lang), viewport: await page.evaluate(() => [innerWidth, innerHeight]) }
  await page.fill('#login-account', user)
  await page.fill('#login-password', password)
  await page.click('.pwd-form .btn-lg-full')
  await page.waitForFunction(() => document.querySelector('.rows[data-tab="my"]')?.getAttribute('data-count') === '400' && !!document.querySelector('.rows .conv-row'))
  out.list = await rect('.rows')
  out.first_row = await rect('.rows .conv-row')
  out.first_id = await page.$eval('.rows .conv-row', (el) => el.getAttribute('data-conv-id'))
  await page.click('.rows .conv-row')
  await page.waitForFunction(() => { const t = document.querySelector('.thread'); return t?.getAttribute('data-conv-id') === '1' && t.getAttribute('data-count') === '100' && t.getAttribute('data-loading') !== '1' })
  out.thread = await rect('.thread')
  console.log(JSON.stringify(out))
} finally {
  await browser.close()
}
"""


def chromium_layout(locale, server):
    """The same rectangles in Chromium (headless, at the same viewport), through playwright-core."""
    server.fresh()
    env = dict(os.environ, LAYOUT_URL=server.url, LAYOUT_LANG=locale["LANGUAGE"].replace("_", "-"), LAYOUT_USER=USER,
               LAYOUT_PASSWORD=PASSWORD, LAYOUT_WIDTH=str(WIDTH), LAYOUT_HEIGHT=str(HEIGHT))
    out = subprocess.run(["node", "--input-type=module", "-e", CHROMIUM_LAYOUT], cwd=os.path.join(ROOT, "web"),
                         env=env, capture_output=True, text=True, timeout=180)
    if out.returncode != 0:
        raise RuntimeError("the layout in Chromium: %s" % out.stderr.strip()[-500:])
    r = json.loads(out.stdout.strip().splitlines()[-1])
    if r["first_id"] != "1":
        raise RuntimeError("the long thread is not the first row in Chromium (%s)" % r["first_id"])
    return regions(r)


def regions(r):
    """Click points (centres) and measured regions (inside the borders) from the rectangles."""
    centre = lambda q: (q[0] + q[2] // 2, q[1] + q[3] // 2)  # noqa: E731
    inside = lambda q: (q[0] + 1, q[1] + 1, q[2] - 2, q[3] - 2)  # noqa: E731
    return {"account": centre(r["account"]), "password": centre(r["password"]), "first_row": centre(r["first_row"]),
            "list": inside(r["list"]), "thread": inside(r["thread"]), "lang": r["lang"], "viewport": r["viewport"]}


# ---- the table ----

def median(results, name, key):
    values = [r[key] for r in results[name] if r.get(key) is not None]
    return statistics.median(values) if values else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=60, help="seconds of each shown and hidden measurement (0: none)")
    ap.add_argument("--lang", default="zh-CN", help="the interface language, through the locale")
    ap.add_argument("--build", default=os.environ.get("OVRIX_BUILD_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--bin", help="the executable (default: <build>/ovrix-desktop)")
    ap.add_argument("--test-bin", help="the test executable, for the layout (default: <build>/tests/ovrix-desktop-test)")
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=BIN,TEST_BIN",
                    help="another build of the client, measured beside the first in the same rounds (repeatable)")
    ap.add_argument("--dist", default=os.path.join(ROOT, "web", "dist-desktop"), help="the console build the browsers load")
    ap.add_argument("--shots", help="a folder for a picture of each window after each step")
    ap.add_argument("--without", choices=["Chromium", "MiniBrowser"], action="append", default=[],
                    help="leave a browser out (repeatable)")
    args = ap.parse_args()
    global SHOTS
    SHOTS = args.shots
    clients = {"ov-rix": (args.bin or os.path.join(args.build, "ovrix-desktop"),
                          args.test_bin or os.path.join(args.build, "tests", "ovrix-desktop-test"))}
    for v in args.variant:
        name, _, paths = v.partition("=")
        binary, _, test_bin = paths.partition(",")
        clients[name] = (binary, test_bin)

    print("load average at start: %s (%d cores)" % (load_average(), os.cpu_count()))
    try:
        files, packed, plain = embedded_sizes(args.build)
        print("embedded console: %d files, %d bytes compressed, %d bytes plain (%.1f %%); budget %d bytes: %s"
              % (files, packed, plain, 100.0 * packed / plain, BUDGET, "within" if packed <= BUDGET else "OVER"))
    except OSError:
        pass
    scratch = tempfile.mkdtemp(prefix="ovrix-bench-")
    stripped = os.path.join(scratch, "ovrix-desktop")
    subprocess.run(["strip", "-o", stripped, clients["ov-rix"][0]], check=True)
    print("executable: %d bytes as built, %d bytes stripped"
          % (os.path.getsize(clients["ov-rix"][0]), os.path.getsize(stripped)))

    import xwin
    locale = locale_env(args.lang, scratch)
    # GStreamer's plug-in registry (the web engine's media and audio) is made once, as on a user's machine.
    locale["GST_REGISTRY_1_0"] = os.path.join(scratch, "gstreamer-registry.bin")
    wm = xwin.window_manager(dict(os.environ))
    server = FakeServer(args.dist)
    screen = Screen()
    names = list(clients) + [n for n in ("Chromium", "MiniBrowser") if n not in args.without]
    results = {n: [] for n in names}
    try:
        layouts = {name: ovrix_layout(test_bin, locale, server) for name, (_, test_bin) in clients.items()}
        if "Chromium" in names:
            layouts["Chromium"] = chromium_layout(locale, server)
        for name, layout in layouts.items():
            print("%s: console language %s, viewport %s; sign-in fields at %s and %s; list %s, first row at %s, "
                  "chat pane %s" % (name, layout["lang"], layout["viewport"], layout["account"], layout["password"],
                                    layout["list"], layout["first_row"], layout["thread"]))

        def make(name):
            if name in clients:
                program = OvRix(locale, server, clients[name][0])
                program.name = name
                return program
            return Chromium(locale, server) if name == "Chromium" else MiniBrowser(locale, server)

        for k in range(args.rounds):
            order = names[k % len(names):] + names[:k % len(names)]
            print("round %d (%s), load average %s" % (k + 1, ", ".join(order), load_average()), flush=True)
            for name in order:
                program = make(name)
                try:
                    warm_up(program, screen)
                    r = run_once(program, screen, server, layouts.get(name), args.idle)
                    results[name].append(r)
                    print("  %-11s %s" % (name, ", ".join("%s %s" % (key, ("%.0f" % (v * 1000)) if key in
                                                                      ("shown", "list", "thread") else
                                                                      ("%.1f" % v)) for key, v in r.items())),
                          flush=True)
                except Exception as e:  # noqa: BLE001 - a failed run is reported, the others go on
                    print("  %-11s failed: %s" % (name, e), flush=True)
                finally:
                    program.stop()
                    program.cleanup()
    finally:
        screen.close()
        server.stop()
        wm.terminate()
        wm.wait(10)
        shutil.rmtree(scratch, ignore_errors=True)
    report(results, list(clients), args.rounds)


def report(results, clients, rounds):
    def fig(name, key, scale=1.0, fmt="%.0f"):
        v = median(results, name, key) if name in results else None
        return (fmt % (v * scale)) if v is not None else "-"

    def ratio(name, key):
        a, b = median(results, name, key), median(results, "Chromium", key) if "Chromium" in results else None
        return (a / b) if a is not None and b else None

    rows = [
        ("first drawn console (ms)", "shown", 1000, "%.0f", "≤ 1.0×", lambda q: q <= 1.0),
        ("sign-in → list of 400 drawn (ms)", "list", 1000, "%.0f", "≤ 1.5×", lambda q: q <= 1.5),
        ("opening the 1,005-message thread (ms)", "thread", 1000, "%.0f", "≤ 1.5×", lambda q: q <= 1.5),
        ("memory, sign-in page (MB PSS)", "pss_signin", 1 / 1024, "%.0f", "≤ 0.8×", lambda q: q <= 0.8),
        ("memory, workspace (MB PSS)", "pss_workspace", 1 / 1024, "%.0f", "≤ 0.8×", lambda q: q <= 0.8),
        ("memory, sign-in page (MB USS)", "uss_signin", 1 / 1024, "%.0f", "≤ 0.8×", lambda q: q <= 0.8),
        ("memory, workspace (MB USS)", "uss_workspace", 1 / 1024, "%.0f", "≤ 0.8×", lambda q: q <= 0.8),
        ("web process CPU, shown (ms/min)", "cpu_shown", 1, "%.0f", "", None),
        ("web process CPU, hidden (ms/min)", "cpu_hidden", 1, "%.0f", "", None),
        ("web process wake-ups, shown (/s)", "wake_shown", 1, "%.1f", "", None),
        ("web process wake-ups, hidden (/s)", "wake_hidden", 1, "%.1f", "", None),
        ("requests, shown (/min)", "req_shown", 1, "%.1f", "", None),
        ("requests, hidden (/min)", "req_hidden", 1, "%.1f", "≤ Chromium's", lambda q: q <= 1.0),
    ]
    columns = clients + [n for n in ("Chromium", "MiniBrowser") if n in results]
    print("\n== side by side (median of %d rounds; load average at the end %s) ==" % (rounds, load_average()))
    line = "%-40s" + " %12s" * len(columns) + " %8s" * len(clients) + "  %-14s %s"
    print(line % tuple([""] + columns + ["ratio" if len(clients) == 1 else "÷ " + c[:6] for c in clients]
                       + ["goal", ""]))
    for label, key, scale, fmt, goal, test in rows:
        qs = [ratio(c, key) for c in clients]
        met = " ".join("" if test is None or q is None else ("met" if test(q) else "NOT met") for q in qs).strip()
        print(line % tuple([label] + [fig(c, key, scale, fmt) for c in columns]
                           + ["%.2f" % q if q is not None else "-" for q in qs] + [goal, met]))
    for c in clients:
        shown, hidden = median(results, c, "cpu_shown"), median(results, c, "cpu_hidden")
        if shown and hidden is not None:
            q = hidden / shown
            print("%s hidden in the tray uses %.2f× the web process CPU of shown (goal ≤ 0.5×): %s"
                  % (c, q, "met" if q <= 0.5 else "NOT met"))


if __name__ == "__main__":
    main()
