"""The product executable end to end, as a user meets it: the first start's
set-up page, the address checked and kept in "settings.json", sign-in, the
agent area, and the tray following the console — against the fake server
(web/tests/server) and a fake status-area watcher on the private session bus."""
import json
import os
import unittest

import client
import fake_server
import harness
import sni

AGENT = fake_server.AGENT


def built_in_server():
    """The console's built-in default server address of this build ("" when none)."""
    try:
        with open(os.path.join(harness.BUILD_DIR, "web-default-server.txt"), encoding="utf-8") as f:
            return f.read().strip().rstrip("/")
    except FileNotFoundError:
        return ""


def settings_file(address):
    """The settings file as the program writes it with only the server address."""
    return '{\n  "server_addr": %s\n}' % json.dumps(address)


class DesktopEndToEndTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.server = fake_server.FakeServer()
        self.watcher = sni.FakeWatcher()  # before the shell: its tray registers here
        self.driver = None
        self.runs = []

    def tearDown(self):
        if self.driver:
            self.driver.quit()
        for pid in harness.shell_pids(home=self.home):
            harness.terminate(pid)
        harness.wait_until(lambda: not harness.shell_pids(home=self.home), timeout=15, what="the shell's end")
        for run in self.runs:
            # A client that crashed or failed (not ended by the test) says why.
            if run.status() not in (None, "0", "143") and run.stderr():
                print("standard error of the client (exit status %s):\n%s" % (run.status(), run.stderr()))
        self.watcher.stop()
        self.server.stop()
        self.home.cleanup()

    def start(self):
        """Starts the client; returns its `ExitReport`."""
        run = self.home.exit_reporting()
        self.runs.append(run)
        self.driver = harness.WebDriver(self.home, binary=run.wrapper)
        return run

    def test_first_start_sign_in_tray_and_second_start(self):
        server = self.server
        # Installed with the company's address in the settings file (a trailing
        # "/" as a hand would write it); the agent was last set "offline" elsewhere.
        self.home.write_settings(json.dumps({"server_addr": server.url + "/"}))
        server.api("PUT", "/api/agent/availability", {"availability": 2})
        run = self.start()
        d = self.driver

        # The first start: local storage holds no address when the router makes
        # its first navigation, so the set-up page shows, filled with the address
        # that the console has just taken from the settings file.
        self.assertEqual(client.setup_address(d), server.url)
        self.assertEqual(d.execute("return localStorage.getItem('server_addr')"), server.url)

        # Connect: "/healthz" is asked (plainly, without a token) and the address
        # is kept in the settings file, without the trailing "/".
        mark = server.last_seq()
        client.connect(d)
        client.wait_route(d, "/login")
        probe = server.wait_for_request("GET", "/healthz", since=mark)
        self.assertEqual(probe["status"], 200)
        self.assertIsNone(probe["headers"]["authorization"])
        self.assertEqual(self.home.settings_text(), settings_file(server.url))

        # The tray shows its start state until the agent area runs its bridge.
        item = sni.StatusItem(*self.watcher.wait_for_item())
        self.assertEqual(client.tray_labels(item), client.TRAY_LABELS["zh-CN"])
        self.assertEqual(client.tray_marks(item), [1, 0, 0])
        self.assertEqual(client.pixels(item.icon_file()), client.badge(0))

        # Japanese on the sign-in page, then the demo agent signs in.
        client.click(d, ".auth-lang .lang-btn")
        client.click(d, '.auth-lang li[lang="ja"]')
        d.wait_for("document.documentElement.lang === 'ja'", what="Japanese")
        mark = server.last_seq()
        client.sign_in(d, AGENT["email"], AGENT["password"])
        client.wait_route(d, "/app")
        login = server.wait_for_request("POST", "/api/auth/login", since=mark)
        self.assertEqual((login["status"], login["body"]["email"], login["headers"]["x-ui-lang"]),
                         (200, AGENT["email"], "ja"))
        self.assertTrue(d.execute("return !!localStorage.getItem('token')"))

        # The bridge: the tray's labels in the console's language, the badge of
        # the demo agent's one unread conversation, the mark on the availability
        # that the server holds.
        harness.wait_until(lambda: client.tray_labels(item) == client.TRAY_LABELS["ja"], what="Japanese tray labels")
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(1), what="the badge 1")
        harness.wait_until(lambda: client.tray_marks(item) == [0, 0, 1], what="the mark on offline")

        # The language changed in the console (account menu): the tray follows,
        # and the server is told.
        mark = server.last_seq()
        client.click(d, ".topbar-widgets .avatar")
        client.click(d, ".account-menu .lang-entry")
        client.click(d, '.account-menu li[lang="de"]')
        harness.wait_until(lambda: client.tray_labels(item) == client.TRAY_LABELS["de"], what="German tray labels")
        self.assertEqual(server.wait_for_request("PUT", "/api/auth/ui-lang", since=mark)["body"], {"lang": "de"})

        # A visitor writes in another of the agent's conversations: two unread.
        harness.wait_until(lambda: {"user_id": AGENT["user_id"]} in server.sockets(), what="the agent's socket")
        server.visitor_message(2, "Hallo, ist jemand da?")
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(2), what="the badge 2")

        # "Busy" chosen in the tray reaches the server, and the mark stays on it.
        mark = server.last_seq()
        client.tray_click(item, "avail-1")
        put = server.wait_for_request("PUT", "/api/agent/availability", since=mark)
        self.assertEqual((put["status"], put["body"]), (200, {"availability": 1}))
        harness.wait_until(lambda: client.tray_marks(item) == [0, 1, 0], what="the mark on busy")
        self.assertEqual(server.api("GET", "/api/agent/availability"), {"availability": 1})

        # The server refuses "online": the console reads the state in force and
        # the tray's mark, moved by the click, goes back to busy.
        server.answer("PUT", "/api/agent/availability", status=500, body={"message": "down"}, times=1)
        mark = server.last_seq()
        client.tray_click(item, "avail-0")
        refused = server.wait_for_request("PUT", "/api/agent/availability", since=mark)
        self.assertEqual((refused["status"], refused["body"]), (500, {"availability": 0}))
        server.wait_for_request("GET", "/api/agent/availability", since=refused["seq"])
        harness.wait_until(lambda: client.tray_marks(item) == [0, 1, 0], what="the mark back on busy")

        # The agent goes online elsewhere: the server's presence frame moves the mark.
        server.api("PUT", "/api/agent/availability", {"availability": 0})
        harness.wait_until(lambda: client.tray_marks(item) == [1, 0, 0], what="the mark on online")

        # Quit from the tray: the program ends, the sign-in is forgotten, the
        # address and the language are kept.
        client.tray_click(item, "quit", timeout=None)
        harness.wait_until(run.status, what="the program's exit")
        self.assertEqual(run.status(), "0")
        d.quit()
        self.driver = None

        # The second start goes straight to the sign-in page.
        mark = server.last_seq()
        self.start()
        d = self.driver
        client.wait_route(d, "/login")
        client.wait_element(d, "#login-account")
        self.assertEqual(d.execute("return [localStorage.getItem('server_addr'), localStorage.getItem('lang'),"
                                   " localStorage.getItem('token')]"), [server.url, "de", None])
        self.assertEqual(server.requests("GET", "/healthz", since=mark), [])
        self.assertEqual(self.home.settings_text(), settings_file(server.url))

    def test_first_start_without_settings_takes_a_typed_address(self):
        server = self.server
        default = built_in_server()
        self.start()
        d = self.driver

        # Nothing stored: the field holds the build's default server (none in
        # an ordinary build), which the console has also kept for later starts.
        self.assertEqual(client.setup_address(d), default)
        initial = settings_file(default) if default else None
        self.assertEqual(self.home.settings_text(), initial)

        # An address where nothing answers: the error (in the language chosen
        # on the page), and nothing is stored.
        client.click(d, ".auth-lang .lang-btn")
        client.click(d, '.auth-lang li[lang="en"]')
        d.wait_for("document.documentElement.lang === 'en'", what="English")
        client.connect(d, "http://127.0.0.1:%d" % harness.free_port())
        d.wait_for("(document.querySelector('.setup-card .help.err') || {}).textContent === %s"
                   % json.dumps("Can't reach this address. Check the URL and your network, or contact your admin."),
                   what="the connect error")
        self.assertEqual(client.route(d), "/desktop-setup")
        self.assertEqual(self.home.settings_text(), initial)

        # The fake server's address, typed with a trailing "/" and blanks.
        mark = server.last_seq()
        client.connect(d, "  %s/ " % server.url)
        client.wait_route(d, "/login")
        self.assertEqual(server.wait_for_request("GET", "/healthz", since=mark)["status"], 200)
        self.assertEqual(self.home.settings_text(), settings_file(server.url))
        self.assertEqual(d.execute("return localStorage.getItem('server_addr')"), server.url)

    def test_a_settings_file_that_does_not_parse_is_kept_beside_the_new_one(self):
        server = self.server
        broken = '{\n  "server_addr": "https://old.example",\n  "shortcut": "CmdOrCtrl+Alt+K"\n'  # no brace
        self.home.write_settings(broken)
        # What an interrupted save of an earlier run left behind.
        stale = os.path.join(self.home.data_dir, ".settings.json.Zx81Qp")
        with open(stale, "w") as f:
            f.write('{"half')
        self.start()
        d = self.driver
        client.setup_address(d)
        client.connect(d, server.url)
        client.wait_route(d, "/login")
        self.assertEqual(self.home.settings_text(), settings_file(server.url))
        with open(self.home.settings_path + ".bad", encoding="utf-8") as f:
            self.assertEqual(f.read(), broken)
        self.assertEqual(sorted(os.listdir(self.home.data_dir)), ["settings.json", "settings.json.bad"])


if __name__ == "__main__":
    unittest.main()
