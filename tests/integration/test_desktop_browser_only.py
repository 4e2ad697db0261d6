"""The product executable routes neither registration nor the platform
console nor the reseller portal: in the desktop shell those addresses lead to
the sign-in page, and none of their pages asks the server anything."""
import unittest

import client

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


class BrowserOnlyRoutesTest(client.DesktopCase):

    def test_register_platform_and_portal_lead_to_the_sign_in_page(self):
        d = self.driver
        client.reach_sign_in(d, self.server)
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
