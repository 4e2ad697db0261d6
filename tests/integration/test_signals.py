"""The client as a terminal or a desktop session ends it: SIGINT, SIGTERM and
SIGHUP end it in order, as the tray's quit does but without signing the page
out (exit status 0, the window state written), and what the page stored just
before is there at the next start, also when the signal reaches the whole
process group (Ctrl+C) or every process of the client (a session's end).
Besides, in the same runs: a page script opens nothing outside the program
without a click, a click does, and the browser the client starts begins with
no signal blocked or ignored that its starter had not."""
import os
import signal
import socket
import subprocess
import unittest

import client
import harness

def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Client:
    """The client started as a terminal starts a program: a process group of
    its own (Ctrl+C reaches all of it), standard error kept, driven by a
    WebDriver attached through its inspector address."""

    def __init__(self, home, run):
        self.inspector = "127.0.0.1:%d" % harness.free_port()
        self.stderr_path = os.path.join(home.root, "stderr-%d.txt" % run)
        with open(self.stderr_path, "w") as err:
            self.proc = subprocess.Popen([harness.BIN], env=dict(home.env, WEBKIT_INSPECTOR_SERVER=self.inspector),
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                         start_new_session=True)
        host, port = self.inspector.split(":")

        def listening():
            if self.proc.poll() is not None:
                raise AssertionError("the client ended (%s)" % self.proc.returncode)
            with socket.create_connection((host, int(port)), timeout=2):
                return True
        harness.wait_until(listening, timeout=60, what="the client's inspector")
        self.driver = harness.WebDriver(home, target=self.inspector)
        self.driver.wait_for(client.MOUNTED, timeout=60, what="the console")

    def tree(self):
        return harness.process_tree(self.proc.pid)

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def end(self):
        self.driver.quit()
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(30)


class SignalTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.opened = self.home.fake_browser()
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.end()
        harness.wait_until(lambda: not harness.shell_pids(home=self.home), what="the clients gone")
        self.home.cleanup()

    @property
    def state_file(self):
        return os.path.join(self.home.config_dir, ".window-state.json")

    def start(self):
        c = Client(self.home, len(self.clients))
        self.clients.append(c)
        return c

    def store_then_signal(self, c, value, send):
        """Stores `value` in the page (with a sign-in key that quitting would
        remove), and the moment the call returns calls `send`; waits for the
        client's end and for every process it started to be gone."""
        tree = c.tree()
        c.driver.execute("localStorage.setItem('signal-test', arguments[0]);"
                         "localStorage.setItem('work_lang', 'ja')", value)
        send()
        self.assertEqual(c.proc.wait(60), 0)
        harness.wait_until(lambda: not any(running(p) for p in tree), what="the client's processes gone")
        # Standard error stays quiet on a bare display.
        self.assertEqual(harness.toolkit_complaints(c.stderr()), [])
        self.assertTrue(os.path.exists(self.state_file))

    def assert_kept(self, c, value):
        self.assertEqual(c.driver.execute("return localStorage.getItem('signal-test')"), value)
        # Not signed out: the keys the tray's quit removes are still there.
        self.assertEqual(c.driver.execute("return localStorage.getItem('work_lang')"), "ja")

    def outside_only_on_a_click(self, d):
        """A link followed, a form sent and a new window asked for by a
        timer open nothing; a link and a new window asked for by a click (the
        user's press) open the browser. (A bare `location.href = …` from a timer is what
        WebDriver's own navigations look like, so the tests' build follows
        it; the product treats it as the timer's other requests.)"""
        d.execute("""window.__asked = 0;
            const put = (el) => { el.style.cssText = 'position:fixed;left:0;z-index:2147483647;display:block;'
                                  + 'top:' + (30 * document.querySelectorAll('.outside-test').length) + 'px';
                                  el.className = 'outside-test'; document.body.appendChild(el); return el; };
            const link = (id) => { const a = document.createElement('a');
                                   a.id = id; a.href = 'https://example.org/' + id; a.textContent = id; return put(a); };
            const timerLink = link('timer-link');
            const form = document.createElement('form');
            form.method = 'post'; form.action = 'https://example.org/timer-form';
            put(form);
            setTimeout(() => { timerLink.click(); window.__asked++; }, 0);
            setTimeout(() => { form.submit(); window.__asked++; }, 0);
            setTimeout(() => { window.open('https://example.org/timer-window'); window.__asked++; }, 0);
            link('clicked-link');
            const b = put(document.createElement('button'));
            b.id = 'clicked-window'; b.textContent = 'window';
            b.onclick = () => window.open('https://example.org/clicked-window');""")
        d.wait_for("window.__asked === 3", what="the timers' requests")
        d.real_click("#clicked-link")
        d.real_click("#clicked-window")
        harness.wait_until(lambda: len(self.opened()) >= 2, what="the browser")
        # Started in order: once the clicks' starts have ended, a start for a
        # timer would have written its address before them.
        harness.wait_until(lambda: not self.home.browsers_running(), what="the browser's starts ended")
        self.assertEqual(sorted(self.opened()), ["https://example.org/clicked-link",
                                                 "https://example.org/clicked-window"])
        self.assertTrue(d.execute("return location.href.startsWith('ovrix://localhost/')"))

    def test_signals_end_the_client_in_order_and_keep_what_the_page_stored(self):
        first = self.start()
        self.outside_only_on_a_click(first.driver)
        # What a program started by the client began with, against what a
        # program started by the client's own starter begins with.
        starter = subprocess.run(["sh", "-c", "grep -E '^Sig(Blk|Ign):' /proc/$$/status"], env=self.home.env,
                                 capture_output=True, text=True).stdout.split()
        baseline = {starter[i].rstrip(":"): int(starter[i + 1], 16) for i in range(0, len(starter), 2)}
        self.assertEqual(self.home.browser_signal_states(), [baseline, baseline])
        self.assertEqual(baseline["SigBlk"], 0)

        # Ctrl+C in a terminal: SIGINT to the whole process group.
        self.store_then_signal(first, "before Ctrl+C", lambda: os.killpg(first.proc.pid, signal.SIGINT))

        second = self.start()
        self.assert_kept(second, "before Ctrl+C")
        # A session's end: SIGTERM to every process of the client. The window
        # state is written again.
        os.remove(self.state_file)
        self.store_then_signal(second, "before the session's end",
                               lambda: [os.kill(p, signal.SIGTERM) for p in second.tree()])

        third = self.start()
        self.assert_kept(third, "before the session's end")
        # A closed terminal: SIGHUP to the client.
        self.store_then_signal(third, "before the hang-up", lambda: os.kill(third.proc.pid, signal.SIGHUP))


if __name__ == "__main__":
    unittest.main()
