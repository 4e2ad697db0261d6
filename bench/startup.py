#!/usr/bin/env python3
"""Start-up, memory and size figures of the client, beside WebKitGTK's
MiniBrowser loading the same console files.

Prints the compressed and plain size of the embedded console, the size of the
executable, and for the product executable (build/ovrix-desktop, as shipped:
no automation, nothing injected) and MiniBrowser (the same dist-desktop files
served on 127.0.0.1), measured the same way for both:
- start-up: from exec until the console is on the screen. Both are started
  directly; the window of the process is found on the X display and a
  one-pixel-high strip across its middle is read every 10 ms: the blank page
  is one colour, the console's page (its card on the page background, its
  text) is several. Median over several runs, and the ratio.
- memory: the proportional set size (PSS) of the process and every process
  it started (the web and network processes), 12 s after start with nothing
  done in between. Median over the runs.
Both run as a user runs them (no WEBKIT_DISABLE_COMPOSITING_MODE unless it
is set for the bench itself).

Run under a display:  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- python3 bench/startup.py [runs]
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

from Xlib import X, display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
import harness  # noqa: E402
from console_size import BUDGET  # noqa: E402  (the console's size budget, per area in console_size.py)

BUILD = os.environ.get("OVRIX_BUILD_DIR", os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "ovrix-desktop")
DIST = os.path.join(ROOT, "web", "dist-desktop")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
IDLE_SECONDS = 12


def embedded_sizes():
    text = open(os.path.join(BUILD, "generated", "console_assets.cpp"), encoding="utf-8").read()
    rows = re.findall(r'\{"(/[^"]*)", reinterpret_cast<const uint8_t\*>\(kFile\d+\), (\d+), (\d+)\}', text)
    return len(rows), sum(int(r[1]) for r in rows), sum(int(r[2]) for r in rows)


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Files:
    """Serves dist-desktop on 127.0.0.1 for MiniBrowser."""

    def __init__(self):
        handler = functools.partial(_Quiet, directory=DIST)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/index.html" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                total += next(int(l.split()[1]) for l in f if l.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total


class Screen:
    """The X display the programs run on: their windows and a strip of pixels."""

    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")

    def window_of(self, pid):
        for w in self.root.query_tree().children:
            try:
                if w.get_attributes().map_state != X.IsViewable:
                    continue
                prop = w.get_full_property(self.pid_atom, X.AnyPropertyType)
                if prop and prop.value and prop.value[0] == pid:
                    return w
            except Exception:  # noqa: BLE001 - a window that went away meanwhile
                continue
        return None

    def colours_across_middle(self, window):
        g = window.get_geometry()
        strip = window.get_image(0, g.height // 2, g.width, 1, X.ZPixmap, 0xFFFFFFFF)
        data = strip.data
        return len({data[i:i + 4] for i in range(0, len(data), 4)})

    def close(self):
        self.d.close()


def run_once(command, screen):
    """(seconds from exec to the console on the screen, PSS in KiB after the idle time)."""
    home = harness.Home()
    # As a user runs them: none of the tests' switches.
    for name in ("OVRIX_TEST_AUTOMATION", "WEBKIT_DISABLE_COMPOSITING_MODE"):
        if name not in os.environ:
            home.env.pop(name, None)
    t0 = time.monotonic()
    p = subprocess.Popen(command, env=home.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = None
        deadline = t0 + 60
        while time.monotonic() < deadline:
            w = screen.window_of(p.pid)
            try:
                if w is not None and screen.colours_across_middle(w) > 2:
                    shown = time.monotonic() - t0
                    break
            except Exception:  # noqa: BLE001 - not drawable yet
                pass
            time.sleep(0.01)
        if shown is None:
            raise RuntimeError("%s showed no page" % command[0])
        time.sleep(max(0.0, t0 + IDLE_SECONDS - time.monotonic()))
        return shown, pss_kib(harness.process_tree(p.pid))
    finally:
        for pid in reversed(harness.process_tree(p.pid)):
            harness.terminate(pid)
        p.wait()
        home.cleanup()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    files, packed, plain = embedded_sizes()
    print("embedded console: %d files, %d bytes compressed, %d bytes plain (%.1f %%); budget %d bytes: %s"
          % (files, packed, plain, 100.0 * packed / plain, BUDGET, "within" if packed <= BUDGET else "OVER"))
    stripped = os.path.join(tempfile.mkdtemp(prefix="ovrix-bench-"), "ovrix-desktop")
    subprocess.run(["strip", "-o", stripped, BIN], check=True)
    print("executable: %d bytes as built, %d bytes stripped" % (os.path.getsize(BIN), os.path.getsize(stripped)))
    shutil.rmtree(os.path.dirname(stripped))

    served = Files()
    screen = Screen()
    results = {"ov-rix": [], "MiniBrowser": []}
    try:
        # Alternating, so that both meet the same state of the machine.
        for _ in range(runs):
            results["ov-rix"].append(run_once([BIN], screen))
            results["MiniBrowser"].append(run_once([MINIBROWSER, served.url], screen))
    finally:
        screen.close()
        served.stop()
    shown = {k: statistics.median(t for t, _ in v) for k, v in results.items()}
    memory = {k: statistics.median(m for _, m in v) for k, v in results.items()}
    print("start-up to the console on the screen (median of %d): ov-rix %.0f ms, MiniBrowser %.0f ms, ratio %.2f"
          % (runs, shown["ov-rix"] * 1000, shown["MiniBrowser"] * 1000, shown["ov-rix"] / shown["MiniBrowser"]))
    print("memory, all processes, PSS %d s after start (median of %d): ov-rix %.0f MB, MiniBrowser %.0f MB, "
          "ratio %.2f" % (IDLE_SECONDS, runs, memory["ov-rix"] / 1024, memory["MiniBrowser"] / 1024,
                          memory["ov-rix"] / memory["MiniBrowser"]))


if __name__ == "__main__":
    main()
