#!/usr/bin/env python3
"""Start-up and size figures of the client.

Prints the compressed and plain size of the embedded console, the size of the
executable, and the time from exec to "console mounted" for the shell next to
WebKitGTK's MiniBrowser loading the same dist-desktop files (served on
127.0.0.1), as medians over several runs and their ratio. Both browsers are
The shell is started by WebKitWebDriver in its test automation mode and
polled for the mount every 10 ms; MiniBrowser is started directly and the
page it loads reports the mount to the local server (a 5 ms poll).

Run under a display:  xvfb-run -a dbus-run-session -- python3 bench/startup.py [runs]
"""
import functools
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
import harness  # noqa: E402
from console_size import BUDGET  # noqa: E402  (the console's size budget, per area in console_size.py)

BUILD = os.environ.get("OVRIX_BUILD_DIR", os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "ovrix-desktop")
DIST = os.path.join(ROOT, "web", "dist-desktop")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
MOUNTED = "!!document.querySelector('#app') && !!document.querySelector('#app').__vue_app__"


def embedded_sizes():
    text = open(os.path.join(BUILD, "generated", "console_assets.cpp"), encoding="utf-8").read()
    rows = re.findall(r'\{"(/[^"]*)", reinterpret_cast<const uint8_t\*>\(kFile\d+\), (\d+), (\d+)\}', text)
    return len(rows), sum(int(r[1]) for r in rows), sum(int(r[2]) for r in rows)


def shell_time_to_mount():
    """exec (WebDriver's new-session request starts the shell) to mounted."""
    home = harness.Home()
    try:
        d = harness.WebDriver.__new__(harness.WebDriver)
        d.port = harness.free_port()
        d.base = "http://127.0.0.1:%d" % d.port
        d.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % d.port], env=home.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_until(d._ready, timeout=20, what="WebKitWebDriver")
        t0 = time.monotonic()
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": BIN, "args": []}}}}
        d.session = d._call("POST", "/session", caps)["sessionId"]
        try:
            d.wait_for(MOUNTED, timeout=60, interval=0.01, what="mount")
            return time.monotonic() - t0
        finally:
            d.quit()
            for pid in harness.shell_pids():
                harness.terminate(pid)
    finally:
        home.cleanup()


class Baseline:
    """Serves dist-desktop on 127.0.0.1; index.html gets a probe that reports
    the mount back to the server, so MiniBrowser needs no WebDriver."""

    def __init__(self):
        self.mounted = threading.Event()
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path == "/__mounted":
                    outer.mounted.set()
                    self.send_response(204)
                    self.end_headers()
                    return
                if self.path in ("/", "/index.html"):
                    html = open(os.path.join(DIST, "index.html"), encoding="utf-8").read()
                    html = html.replace("</body>", "<script src=\"/__probe.js\"></script></body>")
                    return self._send(html.encode(), "text/html")
                if self.path == "/__probe.js":
                    js = ("(function p(){var a=document.querySelector('#app');if(a&&a.__vue_app__)"
                          "{fetch('/__mounted')}else{setTimeout(p,5)}})()")
                    return self._send(js.encode(), "text/javascript")
                return super().do_GET()

            def _send(self, body, ctype):
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=DIST))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/index.html" % self.server.server_address[1]

    def time_to_mount(self):
        home = harness.Home()
        self.mounted.clear()
        t0 = time.monotonic()
        p = subprocess.Popen([MINIBROWSER, self.url], env=home.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            if not self.mounted.wait(60):
                raise RuntimeError("MiniBrowser did not mount the console")
            return time.monotonic() - t0
        finally:
            p.terminate()
            p.wait()
            home.cleanup()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    harness.BIN = BIN
    files, packed, plain = embedded_sizes()
    print("embedded console: %d files, %d bytes compressed, %d bytes plain (%.1f %%); budget %d bytes: %s"
          % (files, packed, plain, 100.0 * packed / plain, BUDGET, "within" if packed <= BUDGET else "OVER"))
    stripped = os.path.join(tempfile.mkdtemp(prefix="ovrix-bench-"), "ovrix-desktop")
    subprocess.run(["strip", "-o", stripped, BIN], check=True)
    print("executable: %d bytes as built, %d bytes stripped" % (os.path.getsize(BIN), os.path.getsize(stripped)))
    shutil.rmtree(os.path.dirname(stripped))

    baseline = Baseline()
    shell = [shell_time_to_mount() for _ in range(runs)]
    mini = [baseline.time_to_mount() for _ in range(runs)]
    baseline.server.shutdown()
    s, m = statistics.median(shell), statistics.median(mini)
    print("start-up to console mounted (median of %d): ov-rix %.0f ms, MiniBrowser %.0f ms, ratio %.2f"
          % (runs, s * 1000, m * 1000, s / m))


if __name__ == "__main__":
    main()
