"""The product executable routes neither registration nor the platform
console nor the reseller portal: in the desktop shell those addresses lead to
the sign-in page, and none of their pages asks the server anything."""
import unittest

import client
import fake_server
import harness

# Addresses of the browser-only areas, with and without a query.
BROWSER_ONLY = (
    "/register",
    "/register?ref=REXDEMO1",
    "/platform",
    "/platform/settings",
    "/platform/login",
    "/platform/totp",
    "/platform/change-password",
    "/portal",
    "/portal/records",
    "/portal/login",
    "/portal/change-password",
)


class BrowserOnlyRoutesTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.server = fake_server.FakeServer()
        self.home.write_settings('{\n  "server_addr": "%s"\n}' % self.server.url)
        self.driver = harness.WebDriver(self.home)

    def tearDown(self):
        self.driver.quit()
        for pid in harness.shell_pids(home=self.home):
            harness.terminate(pid)
        self.server.stop()
        self.home.cleanup()

    def test_register_platform_and_portal_lead_to_the_sign_in_page(self):
        d = self.driver
        at = d.wait_for("!!(document.querySelector('#app') || {}).__vue_app__ && "
                        "['#/desktop-setup', '#/login'].includes(location.hash) && location.hash", what="a start page")
        if at == "#/desktop-setup":
            client.connect(d, self.server.url)
        client.wait_route(d, "/login")
        mark = self.server.last_seq()

        for path in BROWSER_ONLY:
            with self.subTest(path=path):
                # From another page that both builds route, so that the arrival
                # on the sign-in page is this address's doing.
                d.execute("location.hash = '#/forgot-password'")
                client.wait_route(d, "/forgot-password")
                d.execute("location.hash = arguments[0]", "#" + path)
                client.wait_route(d, "/login")
                client.wait_element(d, "#login-account")
                self.assertEqual(d.execute(
                    "return ['.reg-form', '.ps-page', '.shell', '.p-totp-card', '.pcp-card', '#p-user']"
                    ".filter(s => document.querySelector(s))"), [])

        asked = [r["path"] for r in self.server.requests(since=mark)
                 if r["path"].startswith(("/api/public/", "/api/platform", "/api/portal"))]
        self.assertEqual(asked, [])


if __name__ == "__main__":
    unittest.main()
