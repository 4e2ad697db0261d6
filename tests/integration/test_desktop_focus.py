"""Focus rings in the desktop client's own engine (WebKitGTK): on the sign-in
page a text field shows the console's 2px ring in the primary colour when a
click puts the focus there and when the Tab key moves it on — the same ring
the browser build shows."""
import unittest

import client

# The console's primary colour (the ring's), as the engine computes it.
PRIMARY = "rgb(30, 64, 175)"
TAB = "\ue004"


class FocusRingTest(client.DesktopCase):
    def focused_ring(self, d):
        """The focused element's id and the outline the engine draws around it."""
        return d.execute(
            "const e = document.activeElement, s = getComputedStyle(e);"
            "return {id: e.id, style: s.outlineStyle, width: parseFloat(s.outlineWidth) || 0, color: s.outlineColor}")

    def assert_ring(self, ring, field):
        self.assertEqual(ring["id"], field)
        self.assertEqual(ring["style"], "solid", ring)
        self.assertGreaterEqual(ring["width"], 2, ring)
        self.assertEqual(ring["color"], PRIMARY, ring)

    def test_a_focused_text_field_shows_the_ring(self):
        d = self.driver
        client.reach_sign_in(d, self.server)
        client.wait_element(d, "#login-account")

        # nothing focused yet: no ring anywhere on the field
        self.assertEqual(d.execute("return getComputedStyle(document.querySelector('#login-account')).outlineStyle"), "none")

        d.click("#login-account")
        d.wait_for("document.activeElement && document.activeElement.id === 'login-account'", what="the account field focused")
        self.assert_ring(self.focused_ring(d), "login-account")

        # the keyboard moves on to the password field, which shows the ring in turn
        d.type("#login-account", TAB)
        d.wait_for("document.activeElement && document.activeElement.id === 'login-password'", what="the password field focused")
        self.assert_ring(self.focused_ring(d), "login-password")
        self.assertEqual(d.execute("return getComputedStyle(document.querySelector('#login-account')).outlineStyle"), "none")


if __name__ == "__main__":
    unittest.main()
