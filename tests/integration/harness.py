"""Shared equipment of the integration tests: a private home for each test,
the built executable, a small W3C WebDriver client over WebKitWebDriver, and
X11 helpers. The tests run under `xvfb-run -a dbus-run-session`."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

BIN = os.environ.get("OVRIX_BIN", "")
SOURCE_DIR = os.environ.get("OVRIX_SOURCE_DIR", "")
BUILD_DIR = os.environ.get("OVRIX_BUILD_DIR", "")
# The test shell around the page bridge (bridge_shell.cpp), which loads a test page instead of the console.
BRIDGE_SHELL = os.environ.get("OVRIX_BRIDGE_SHELL", "")


# What GTK, GDK and GLib write on standard error when the program misuses them.
_TOOLKIT_COMPLAINT = re.compile(r"\b(Gdk|Gtk|GLib|GLib-GObject|GLib-GIO)-(CRITICAL|WARNING)\b")


def toolkit_complaints(text):
    """The lines of a program's standard error in which the toolkit complains."""
    return [line for line in text.splitlines() if _TOOLKIT_COMPLAINT.search(line)]


def wait_until(predicate, timeout=30.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = predicate()
            if last:
                return last
        except Exception as e:  # noqa: BLE001 - retried until the deadline
            last = e
        time.sleep(interval)
    raise AssertionError("timed out waiting for %s (last: %r)" % (what, last))


def display_accepts():
    """Whether the X display of $DISPLAY takes a client now (True, or the reason it does not)."""
    from Xlib import display, error
    try:
        display.Display().close()
        return True
    except (error.DisplayError, OSError) as e:
        return "%s: %s" % (os.environ.get("DISPLAY", "(no DISPLAY)"), e)


def stop_process(proc, timeout=10):
    """Ends a child process: asked to stop, killed when it has not within `timeout` s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def process_tree(pid):
    """The process and every process it started, its own first."""
    pids, todo = [], [pid]
    while todo:
        p = todo.pop()
        pids.append(p)
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return pids


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Home:
    """A private home: HOME and the XDG directories point into a temp dir."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="ovrix-test-")
        self.env = dict(os.environ)
        for var, sub in (("HOME", "home"), ("XDG_DATA_HOME", "home/.local/share"),
                         ("XDG_CONFIG_HOME", "home/.config"), ("XDG_CACHE_HOME", "home/.cache")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, exist_ok=True)
            self.env[var] = path
        runtime = os.path.join(self.root, "run")
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env["OVRIX_TEST_AUTOMATION"] = "1"
        self.env.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")

    @property
    def data_dir(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "cn.quelt.ovrix")

    @property
    def config_dir(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "cn.quelt.ovrix")

    @property
    def settings_path(self):
        """The settings file "settings.json" that the shell and the console share."""
        return os.path.join(self.data_dir, "settings.json")

    def write_settings(self, text):
        """Writes the settings file as it would be found at start (text, as given)."""
        os.makedirs(self.data_dir, exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            f.write(text)

    def settings_text(self):
        """The settings file's text, or None when there is none."""
        try:
            with open(self.settings_path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def fake_browser(self, schemes=("http", "https")):
        """Makes a script that notes every address it is given the default
        handler of the `schemes` (http and https) in this home (a desktop entry and
        mimeapps.list, which is how the shell's URL opener finds the browser).
        Returns a function that gives the addresses opened so far."""
        opened = os.path.join(self.root, "opened-urls.txt")
        script = self.fake_browser_script
        # Each start also notes the signal state it began with (blocked and
        # ignored signals, see browser_signal_states).
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> %s\n' % opened
                    + "state=$(grep -E '^Sig(Blk|Ign):' /proc/$$/status | tr '\\n' ' ')\n"
                    + 'printf "%%s\\n" "$state" >> %s\n' % self._browser_signals)
        os.chmod(script, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "ovrix-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\nMimeType=%s\n"
                    % (script, "".join("x-scheme-handler/%s;" % s for s in schemes)))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n"
                    + "".join("x-scheme-handler/%s=ovrix-test-browser.desktop\n" % s for s in schemes))

        def opened_urls():
            try:
                with open(opened, encoding="utf-8") as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return []
        return opened_urls

    @property
    def fake_browser_script(self):
        return os.path.join(self.root, "fake-browser.sh")

    @property
    def _browser_signals(self):
        return os.path.join(self.root, "browser-signals.txt")

    def browser_signal_states(self):
        """For each start of the fake browser, in order, its blocked and its
        ignored signals as numbers: [{"SigBlk": 0, "SigIgn": 0}, …]."""
        try:
            with open(self._browser_signals) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        states = []
        for line in lines:
            fields = line.split()
            states.append({fields[i].rstrip(":"): int(fields[i + 1], 16) for i in range(0, len(fields) - 1, 2)})
        return states

    def browsers_running(self):
        """Whether a start of the fake browser is still running."""
        return subprocess.run(["pgrep", "-f", self.fake_browser_script], capture_output=True).returncode == 0

    def exit_reporting(self, binary=None):
        """An `ExitReport`: a wrapper script to start instead of the executable
        (e.g. as WebDriver's browser binary) that keeps its standard error and
        exit status."""
        return ExitReport(tempfile.mkdtemp(prefix="run-", dir=self.root), binary or BIN)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class ExitReport:
    """Runs the executable through a wrapper script in `run_dir` that writes
    the program's standard error and, once it has ended, its exit status."""

    def __init__(self, run_dir, binary):
        self.wrapper = os.path.join(run_dir, "shell")
        self._status = os.path.join(run_dir, "exit-status")
        self._stderr = os.path.join(run_dir, "stderr")
        with open(self.wrapper, "w") as f:
            f.write('#!/bin/sh\n"%s" "$@" 2>>"%s"\necho $? > "%s"\n' % (binary, self._stderr, self._status))
        os.chmod(self.wrapper, 0o755)

    def status(self):
        """The exit status as text ("0", "134" …), or None while it runs."""
        try:
            with open(self._status) as f:
                return f.read().strip() or None
        except FileNotFoundError:
            return None

    def stderr(self):
        try:
            with open(self._stderr, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class WebDriverError(Exception):
    pass


class WebDriver:
    """Starts WebKitWebDriver and, through it, the shell in automation mode.
    With `target` ("127.0.0.1:<port>", the WEBKIT_INSPECTOR_SERVER address a
    shell started by WebDriver runs with) it drives that running shell instead
    of starting one, e.g. after the shell has started itself again."""

    def __init__(self, home, binary=None, args=None, target=None):
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        command = ["WebKitWebDriver", "--port=%d" % self.port] + (["--target=" + target] if target else [])
        self.driver = subprocess.Popen(command, env=home.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._ready, timeout=20, what="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary or BIN, "args": args or []}}}}
        self.session = self._call("POST", "/session", caps)["sessionId"]

    def _ready(self):
        try:
            with urllib.request.urlopen(self.base + "/status", timeout=2) as r:
                return r.status == 200
        except OSError:
            return False

    def _call(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.read().decode(errors="replace")) from None

    def _s(self, path):
        return "/session/%s%s" % (self.session, path)

    def execute(self, script, *args):
        return self._call("POST", self._s("/execute/sync"), {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", self._s("/execute/async"), {"script": script, "args": list(args)})

    def url(self):
        return self._call("GET", self._s("/url"))

    def navigate(self, url):
        self._call("POST", self._s("/url"), {"url": url})

    def title(self):
        return self._call("GET", self._s("/title"))

    def find(self, css):
        v = self._call("POST", self._s("/element"), {"using": "css selector", "value": css})
        return next(iter(v.values()))

    def click(self, css):
        self._call("POST", self._s("/element/%s/click" % self.find(css)), {})

    def type(self, css, text):
        self._call("POST", self._s("/element/%s/value" % self.find(css)), {"text": text})

    def clear(self, css):
        self._call("POST", self._s("/element/%s/clear" % self.find(css)), {})

    def real_click(self, css, window_name="ov-rix"):
        """Clicks the element with the X server's own pointer (xdotool), as a
        user does: the window system delivers the press to the web view. (A
        WebDriver click is made inside the web engine and never passes the
        window system, so the shell does not count it as the user's press.)"""
        x, y = self.execute("""const el = document.querySelector(arguments[0]);
            el.scrollIntoView({block: 'center', inline: 'center'});
            const r = el.getBoundingClientRect();
            return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];""", css)
        window = wait_until(lambda: visible_window(window_name), what="window " + window_name)
        xdotool("mousemove", "--sync", "--window", window, str(x), str(y))
        xdotool("click", "1")

    def wait_for(self, script, timeout=30, what=None, interval=0.1):
        """Waits until the script (an expression) gives a truthy value; returns it."""
        return wait_until(lambda: self.execute("return (" + script + ")"), timeout=timeout, interval=interval,
                          what=what or script)

    def quit(self):
        try:
            self._call("DELETE", self._s(""), timeout=10)
        except Exception:  # noqa: BLE001
            pass
        stop_process(self.driver)


class PageCalls:
    """For a test whose `self.driver` shows a page with the shell object:
    `run_js(body)` runs an async body there (`shell` is the shell object,
    after the class's `PRELUDE`) and answers {ok, value} or {ok: false,
    error}; `ok(body)` wants it to succeed and answers the value,
    `refused(body)` wants it to fail and answers the error."""

    PRELUDE = ""
    _CALL = """const done = arguments[arguments.length - 1];
const shell = window.__OVRIX_SHELL__;
%s
(async () => { %s })().then(
  (v) => done({ok: true, value: v === undefined ? null : v}),
  (e) => done({ok: false, error: String((e && e.message) || e)}));"""

    def run_js(self, body):
        return self.driver.execute_async(self._CALL % (self.PRELUDE, body))

    def ok(self, body):
        r = self.run_js(body)
        self.assertTrue(r["ok"], r)
        return r["value"]

    def refused(self, body):
        r = self.run_js(body)
        self.assertFalse(r["ok"], r)
        return r["error"]


def start_bridge_shell(home):
    """The bridge's test shell under WebDriver, once its page has loaded with the shell object."""
    d = WebDriver(home, binary=BRIDGE_SHELL)
    d.wait_for("document.readyState === 'complete' && !!window.__OVRIX_SHELL__", what="page")
    return d


def _environ(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def shell_pids(binary=None, home=None):
    """Process ids of running shells started from the built executable on this
    test's display (tests running in parallel have displays of their own);
    with a Home, only those started with that home."""
    out = subprocess.run(["pgrep", "-f", "^" + (binary or BIN) + "( |$)"], capture_output=True, text=True).stdout
    display = ("DISPLAY=" + os.environ.get("DISPLAY", "")).encode()
    pids = []
    for p in (int(x) for x in out.split()):
        env = _environ(p)
        if display not in env:
            continue
        if home is not None and ("HOME=" + home.env["HOME"]).encode() not in env:
            continue
        pids.append(p)
    return pids


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True)


def visible_window(name):
    """Window id of a mapped window with exactly this name, or None."""
    r = xdotool("search", "--onlyvisible", "--name", "^%s$" % name)
    ids = r.stdout.split()
    return ids[0] if ids else None


def terminate(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


def end_shells(home, drivers=(), binary=None, wait=None):
    """Ends what a test started of the program with this home: the WebDriver
    sessions (None entries are passed over), then every shell process still
    running; with `wait`, waits up to that many seconds for their end."""
    for d in drivers:
        if d:
            d.quit()
    for pid in shell_pids(binary, home):
        terminate(pid)
    if wait:
        wait_until(lambda: not shell_pids(binary, home), timeout=wait, what="the shell's end")
