"""Journeys of the product executable that used to end wrong, against the
fake server (web/tests/server) and a fake status area: an address that answers
everything but is not the service, the live link going down and coming back,
changing the server while signed in, and signing out (the tray forgets the
session)."""
import http.server
import json
import threading
import unittest

import client
import fake_server
import harness
import sni

AGENT = fake_server.AGENT
NOT_SERVICE = ("This address doesn't look like the helpdesk service: the sign-in returned no session. "
               "Check the system address or contact your admin.")


class AnswersEverything:
    """A web server that is not the service (a company site, another app):
    200 and a web page to every request, readable from any origin."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                body = b"<!doctype html><title>Welcome</title><p>Our company site</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Access-Control-Allow-Methods", "*")
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = do_PUT = do_DELETE = do_OPTIONS = answer

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(5)


def local(d, key):
    return d.execute("return localStorage.getItem(%s)" % json.dumps(key))


class WrongAddressTest(client.DesktopCase):
    SETTINGS = False  # the first start: the set-up page

    def test_an_address_that_answers_everything_fails_at_sign_in_and_leads_back_to_set_up(self):
        wrong = AnswersEverything()
        self.addCleanup(wrong.stop)
        server = self.server
        d = self.driver
        client.setup_address(d)
        client.auth_language(d, "en")

        # It answers "/healthz" with 200, so the set-up page takes it.
        client.connect(d, wrong.url)
        client.wait_route(d, "/login")

        # Its answer to the sign-in holds no session: a clear failure, no sign-in.
        client.sign_in(d, AGENT["email"], AGENT["password"])
        d.wait_for("(document.querySelector('.pwd-form .help.err') || {}).textContent === %s" % json.dumps(NOT_SERVICE),
                   what="the not-the-service error")
        self.assertEqual(client.route(d), "/login")
        self.assertIsNone(local(d, "token"))

        # The sign-in page leads back to the set-up page; Cancel returns.
        client.click(d, ".login-links .link-setup")
        client.wait_route(d, "/desktop-setup")
        self.assertEqual(client.setup_address(d), wrong.url)
        client.click(d, ".setup-card .setup-cancel")
        client.wait_route(d, "/login")

        # The right address this time: the sign-in goes through.
        client.click(d, ".login-links .link-setup")
        client.connect(d, server.url)
        client.wait_route(d, "/login")
        self.assertEqual(self.home.settings_text(), client.settings_file(server.url))
        client.sign_in(d, AGENT["email"], AGENT["password"])
        client.wait_route(d, "/app")


class SessionJourneysTest(client.DesktopCase):
    TRAY = True

    def wait_tray(self, item, tooltip, marks, what, timeout=30):
        harness.wait_until(lambda: (client.tray_tooltip(item), client.tray_marks(item)) == (tooltip, marks),
                           timeout=timeout, what=what)

    def presence_label(self, d):
        return client.texts(d, ".topbar-widgets .presence-label")

    def test_link_down_server_change_and_sign_out(self):
        server = self.server
        d = self.driver
        server.api("PUT", "/api/agent/availability", {"availability": 0})
        client.reach_sign_in(d, server)
        client.wait_route(d, "/login")  # the set-up page, when shown, is gone
        client.wait_element(d, "#login-account")
        client.auth_language(d, "en")
        client.sign_in(d, AGENT["email"], AGENT["password"])
        client.wait_route(d, "/app")
        item = sni.StatusItem(*self.watcher.wait_for_item())
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(1), what="the badge 1")
        self.wait_tray(item, "ov-rix · Online", [1, 0, 0], "the tray online")

        # The live link goes down: neither the top bar nor the tray claims the
        # agent's availability until it is back; meanwhile the agent went busy
        # elsewhere (a presence frame the console never got).
        server.link_down()
        self.wait_tray(item, "ov-rix · Connecting…", [0, 0, 0], "the tray connecting")
        harness.wait_until(lambda: self.presence_label(d) == ["Connecting… ▾"], what="the top bar connecting")
        self.assertEqual(client.texts(d, ".topbar-widgets .counters"), [])
        server.api("PUT", "/api/agent/availability", {"availability": 1})
        server.link_down(False)
        # The client comes back at its next attempt (its back-off grows while refused: up to 30 s).
        self.wait_tray(item, "ov-rix · Busy", [0, 1, 0], "the tray back, busy", timeout=90)
        harness.wait_until(lambda: self.presence_label(d) == ["Busy ▾"], what="the top bar back, busy")

        # The set-up page opened from the profile has a way back; the session stays.
        client.open_profile(d, "prefs")
        client.click(d, ".desktop-block .change-addr")
        client.wait_route(d, "/desktop-setup")
        client.click(d, ".setup-card .setup-cancel")
        client.wait_route(d, "/app/profile")
        token = local(d, "token")
        self.assertTrue(token)
        client.click(d, '.pf-tab[data-tab="prefs"]')

        # Another server: signed out of the old one first (told, socket closed,
        # local data cleared), then the new address is kept.
        other = fake_server.FakeServer()
        self.addCleanup(other.stop)
        mark = server.last_seq()
        client.click(d, ".desktop-block .change-addr")
        client.connect(d, other.url)
        client.wait_route(d, "/login")
        logout = server.wait_for_request("POST", "/api/auth/logout", since=mark)
        self.assertEqual(logout["headers"]["authorization"], "Bearer " + token)
        harness.wait_until(lambda: server.sockets() == [], what="the old server without the agent's socket")
        self.assertEqual([local(d, k) for k in ("token", "user_id", "tenant_currency")], [None, None, None])
        self.assertEqual(local(d, "server_addr"), other.url)
        self.assertEqual(self.home.settings_text(), client.settings_file(other.url))
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(0), what="no badge")
        self.wait_tray(item, "ov-rix", [0, 0, 0], "the tray without a session")

        # Signed in at the new server, then signed out: the tray forgets it again.
        client.sign_in(d, AGENT["email"], AGENT["password"])
        client.wait_route(d, "/app")
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(1), what="the badge 1 again")
        self.wait_tray(item, "ov-rix · Online", [1, 0, 0], "the tray online again")
        mark = other.last_seq()
        client.sign_out(d)
        other.wait_for_request("POST", "/api/auth/logout", since=mark)
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(0), what="no badge after sign-out")
        self.wait_tray(item, "ov-rix", [0, 0, 0], "the tray after sign-out")
        harness.wait_until(lambda: other.sockets() == [], what="no socket after sign-out")


if __name__ == "__main__":
    unittest.main()
