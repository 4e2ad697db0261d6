"""`scripts/run` as a newcomer meets it, on the build at hand (`--no-build`):
the fake server with its demo data and the client in a private profile, the
set-up page once, the sign-in page on every later start, a demo sign-in, a
second `scripts/run` that brings the running client forward, and an end
through the tray or Ctrl+C that leaves no process behind and nothing written
in the user's own directories."""
import json
import os
import signal
import socket
import subprocess
import threading
import unittest

import client
import fake_server
import harness
import sni
import xwin

RUN = os.path.join(harness.SOURCE_DIR, "scripts", "run")
SERVER_LINE = "ov-rix fake server: "


class Run:
    """One `scripts/run --no-build …` in a process group of its own, as a
    terminal starts it; its output (standard error included) is collected."""

    def __init__(self, env, *args):
        self.proc = subprocess.Popen([RUN, "--no-build", *args], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1,
                                     start_new_session=True)
        self.lines = []
        self._reader = threading.Thread(target=lambda: self.lines.extend(self.proc.stdout), daemon=True)
        self._reader.start()

    def output(self):
        return "".join(self.lines)

    def wait_line(self, prefix, timeout=60):
        """The first output line that begins with `prefix` (without its line break)."""
        def found():
            if self.proc.poll() is not None and not self._reader.is_alive():
                raise AssertionError("scripts/run ended (%s):\n%s" % (self.proc.returncode, self.output()))
            return next((l.rstrip("\n") for l in list(self.lines) if l.startswith(prefix)), None)
        return harness.wait_until(found, timeout=timeout, what="%r from scripts/run" % prefix)

    def ctrl_c(self):
        """What Ctrl+C in the terminal does: SIGINT to the whole foreground group."""
        os.killpg(self.proc.pid, signal.SIGINT)

    def wait(self, timeout=30):
        status = self.proc.wait(timeout)
        self._reader.join(10)
        return status

    def group_alive(self):
        self.proc.poll()  # the script itself, once ended, must not count
        try:
            os.killpg(self.proc.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def end(self):
        """Ends whatever of the run's process group is left."""
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
                harness.wait_until(lambda: not self.group_alive(), timeout=20, what="the run's processes gone")
                break
            except ProcessLookupError:
                break
            except AssertionError:
                continue
        self.proc.wait()
        self._reader.join(10)
        if not self._reader.is_alive():
            self.proc.stdout.close()


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        # The test's own directories stand for the user's: scripts/run must
        # write nothing there.
        self.home = harness.Home()
        self.tools = harness.Home()
        self.profile = os.path.join(self.home.root, "profile")
        self.inspector = "127.0.0.1:%d" % harness.free_port()
        # scripts/run starts "<build>/ovrix-desktop": here the tests' build of
        # it, which WebDriver can drive (the shipped one opens no inspector).
        build = os.path.join(self.home.root, "build")
        os.makedirs(build)
        os.symlink(os.path.realpath(harness.BIN), os.path.join(build, "ovrix-desktop"))
        self.env = dict(self.home.env, OVRIX_RUN_PROFILE=self.profile, OVRIX_BUILD_DIR=build,
                        WEBKIT_INSPECTOR_SERVER=self.inspector)
        self.watcher = sni.FakeWatcher()  # before the client: its tray registers here
        self.runs = []
        self.drivers = []
        self.server = None

    def tearDown(self):
        for d in self.drivers:
            d.quit()
        for r in self.runs:
            r.end()
        for pid in self.profile_pids():
            harness.terminate(pid)
        harness.wait_until(lambda: not self.profile_pids(), timeout=20, what="the profile's processes gone")
        self.watcher.stop()
        if self.server:
            self.server.stop()
        self.home.cleanup()
        self.tools.cleanup()

    def run_script(self, *args, env=None):
        r = Run(env or self.env, *args)
        self.runs.append(r)
        return r

    def profile_pids(self, command=None):
        """Processes started in the private profile (the script's children and
        theirs: client, web processes, fake server); with `command`, only those
        whose command line contains it."""
        mark = ("XDG_DATA_HOME=" + os.path.join(self.profile, "data")).encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mark not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            if command is None or command in cmdline:
                pids.append(int(entry))
        return pids

    def settings(self):
        with open(os.path.join(self.profile, "data", "cn.quelt.ovrix", "settings.json"), encoding="utf-8") as f:
            return json.load(f)

    def drive(self):
        """A WebDriver session on the client that scripts/run started."""
        host, port = self.inspector.split(":")

        def listening():
            with socket.create_connection((host, int(port)), timeout=2):
                return True
        harness.wait_until(listening, timeout=60, what="the client's inspector")
        # The driver is test equipment: it keeps its files out of the
        # directories that stand for the user's.
        d = harness.WebDriver(self.tools, target=self.inspector)
        self.drivers.append(d)
        return d

    def started(self, r):
        """The fake server's address that the run printed, once it printed the demo accounts."""
        url = r.wait_line(SERVER_LINE)[len(SERVER_LINE):]
        self.assertRegex(url, r"^http://127\.0\.0\.1:\d+$")
        r.wait_line("  agent@demo.test ")
        return url

    def test_demo_server_sign_in_second_run_and_the_ends(self):
        # A profile used before: another address and a volume the user chose.
        os.makedirs(os.path.join(self.profile, "data", "cn.quelt.ovrix"))
        with open(os.path.join(self.profile, "data", "cn.quelt.ovrix", "settings.json"), "w") as f:
            json.dump({"server_addr": "https://old.example.test", "sound_volume": 40}, f)

        # The first start: the demo server's address is stored (the other
        # member kept), and the set-up page shows it for one confirmation.
        first = self.run_script()
        url = self.started(first)
        out = first.output()
        self.assertIn('Demo accounts (password "demo1234"', out)
        self.assertNotIn("on the set-up page", out)  # the fake server's hint for starts by hand
        self.assertIn("press Connect once", out)
        self.assertEqual(self.settings(), {"server_addr": url, "sound_volume": 40})
        item = sni.StatusItem(*self.watcher.wait_for_item())
        d = self.drive()
        self.assertEqual(client.setup_address(d), url)
        client.connect(d)
        client.wait_route(d, "/login")
        # The tray's files live in the profile's own runtime directory.
        self.assertTrue(item.icon_file().startswith(os.path.join(self.profile, "runtime") + "/"), item.icon_file())

        # Ctrl+C ends the client and the fake server.
        self.assertEqual(len(self.profile_pids("web/tests/server/cli.mjs")), 1)
        first.ctrl_c()
        self.assertEqual(first.wait(), 130)
        harness.wait_until(lambda: not self.profile_pids(), timeout=20, what="no process left by the first run")
        d.quit()
        self.drivers.remove(d)

        # The next start opens on the sign-in page, with the new demo server's
        # address stored, and a demo agent signs in.
        second = self.run_script()
        url = self.started(second)
        self.assertNotIn("press Connect once", second.output())
        self.assertEqual(self.settings(), {"server_addr": url, "sound_volume": 40})
        item = sni.StatusItem(*self.watcher.wait_for_item())
        d = self.drive()
        client.wait_route(d, "/login")
        self.assertEqual(d.execute("return localStorage.getItem('server_addr')"), url)
        client.sign_in(d, fake_server.AGENT["email"], fake_server.AGENT["password"])
        client.wait_route(d, "/app")

        # A further scripts/run while the client runs: the hidden window comes
        # back, and no second fake server or client starts.
        shells = [p for p in self.profile_pids() if os.path.realpath("/proc/%d/exe" % p) == os.path.realpath(harness.BIN)]
        self.assertEqual(len(shells), 1, shells)
        wid = harness.wait_until(lambda: xwin.window_ids(pid=shells[0]), what="the client's window")[0]
        xwin.close_request(wid)
        xwin.wait_mapped(wid, False)
        env = dict(self.env)
        del env["WEBKIT_INSPECTOR_SERVER"]
        third = self.run_script(env=env)
        self.assertEqual(third.wait(), 0, third.output())
        self.assertIn("already running", third.output())
        self.assertNotIn(SERVER_LINE, third.output())
        xwin.wait_mapped(wid, True)
        self.assertEqual(xwin.window_ids(), [wid])
        self.assertEqual(len(self.profile_pids("web/tests/server/cli.mjs")), 1)
        self.assertIsNone(second.proc.poll())

        # Quit in the tray: the client ends, and scripts/run stops the fake server.
        client.tray_click(item, "quit", timeout=None)
        self.assertEqual(second.wait(), 0, second.output())
        harness.wait_until(lambda: not self.profile_pids(), timeout=20, what="no process left by the second run")

        # Everything the client kept is in the profile; the user's own
        # directories got nothing.
        self.assertTrue(os.path.exists(os.path.join(self.profile, "config", "cn.quelt.ovrix", ".window-state.json")))
        self.assertEqual(files_under(os.path.join(self.home.root, "home")), [])
        self.assertEqual(files_under(self.home.env["XDG_RUNTIME_DIR"]), [])

    def test_server_option_stores_the_address_in_the_private_profile(self):
        self.server = fake_server.FakeServer()
        r = self.run_script("--server", " %s/ " % self.server.url)
        r.wait_line("Server: " + self.server.url)
        d = self.drive()
        self.assertEqual(client.setup_address(d), self.server.url)
        self.assertEqual(self.settings(), {"server_addr": self.server.url})
        self.assertEqual(self.profile_pids("web/tests/server/cli.mjs"), [])
        client.connect(d)
        client.wait_route(d, "/login")

    def test_bad_arguments_are_refused_before_anything_starts(self):
        cases = [
            (["--bogus"], "unknown argument: --bogus"),
            (["--server"], "--server needs an address"),
            (["--server", "  "], "--server needs an address"),
            (["--server", "ftp://helpdesk.example.com"], "not a server address"),
            (["--server", "helpdesk example"], "not a server address"),
            (["--profile", "mine"], "--profile takes 'default'"),
            (["--profile", "default", "--server", "https://helpdesk.example.com"], "--server starts the private profile"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_script(*args)
                self.assertEqual(r.wait(), 2)
                self.assertIn(message, r.output())
                self.assertFalse(os.path.exists(self.profile))


if __name__ == "__main__":
    unittest.main()
