"""The profile page's desktop block in the product executable: a combination
recorded in the shortcut field (real key presses) lands in "settings.json"
and then shows and hides the window; launch at login writes and removes the
autostart entry; an autostart directory that cannot be written shows the
error and leaves the box unticked."""
import json
import os
import shutil
import unittest

import client
import harness
import xwin


def make_unwritable(path):
    """Makes `path` a directory nothing can be written into. Read-only
    permissions stop every user but root; where the test runs as root (which
    ignores them), a plain file takes the directory's place, so creating the
    entry fails just the same."""
    os.makedirs(path, exist_ok=True)
    os.chmod(path, 0o555)
    probe = os.path.join(path, ".probe")
    try:
        with open(probe, "w"):
            pass
    except OSError:
        return
    os.remove(probe)
    os.chmod(path, 0o755)
    shutil.rmtree(path)
    with open(path, "w") as f:
        f.write("not a directory\n")


class DesktopProfileTest(client.DesktopCase):
    TRAY = True
    START = False

    def prepare_home(self):
        self.autostart_dir = os.path.join(self.home.env["XDG_CONFIG_HOME"], "autostart")
        self.entry = os.path.join(self.autostart_dir, "ov-rix.desktop")

    def program_ended(self):
        if os.path.isdir(self.autostart_dir):
            os.chmod(self.autostart_dir, 0o755)

    def start(self):
        """The program on the profile page's preferences, in English."""
        d = super().start()
        client.enter_agent_area(d, self.server)
        client.click(d, ".topbar-widgets .avatar")
        client.click(d, ".account-menu .lang-entry")
        client.click(d, '.account-menu li[lang="en"]')
        d.wait_for("document.documentElement.lang === 'en'", what="English")
        client.open_profile(d, "prefs")
        client.wait_element(d, ".desktop-block .shortcut")
        return d

    def main_window(self):
        pid = harness.wait_until(lambda: harness.shell_pids(home=self.home), what="the shell")[0]
        ids = harness.wait_until(lambda: xwin.window_ids(pid=pid), what="window ov-rix")
        self.assertEqual(len(ids), 1, ids)
        return ids[0]

    def stored(self):
        text = self.home.settings_text()
        return json.loads(text) if text else {}

    def shortcut_field(self, d):
        return d.execute("return document.querySelector('.desktop-block .shortcut').value")

    def test_a_recorded_shortcut_is_stored_and_toggles_the_window(self):
        d = self.start()
        wid = self.main_window()
        self.assertEqual(self.shortcut_field(d), "CmdOrCtrl+Shift+K")

        # Keys pressed as a user presses them, into the focused field.
        xwin.focus(wid)
        client.click(d, ".desktop-block .shortcut")
        d.wait_for("document.activeElement === document.querySelector('.desktop-block .shortcut')",
                   what="the field focused")
        d.execute("window.__keys = []; document.querySelector('.desktop-block .shortcut')"
                  ".addEventListener('keydown', (e) => window.__keys.push(e.key))")
        xwin.press("shift+j")  # Shift alone is no global shortcut: refused
        xwin.press("j")
        d.wait_for("window.__keys.includes('J') && window.__keys.includes('j')", what="the two presses seen")
        self.assertEqual(self.shortcut_field(d), "CmdOrCtrl+Shift+K")
        xwin.press("ctrl+alt+j")
        d.wait_for("document.querySelector('.desktop-block .shortcut').value === 'CmdOrCtrl+Alt+J'",
                   what="the recorded combination")

        harness.wait_until(lambda: self.stored().get("shortcut") == "CmdOrCtrl+Alt+J", what="settings.json")
        self.assertEqual(self.stored().get("server_addr"), self.server.url)
        harness.wait_until(lambda: not xwin.free("ctrl+alt+j"), what="the grab of Ctrl+Alt+J")
        self.assertTrue(xwin.free("ctrl+shift+k"), "the default combination must be released")
        self.assertTrue(xwin.free("shift+j"))

        # The new combination hides the focused window and shows it again.
        xwin.focus(wid)
        xwin.press("ctrl+alt+j")
        xwin.wait_mapped(wid, False)
        xwin.press("ctrl+alt+j")
        xwin.wait_mapped(wid, True)

    def test_a_setting_the_shell_refuses_to_write_is_told_with_the_reason(self):
        d = self.start()
        wid = self.main_window()
        # The program's data folder becomes a link to a folder elsewhere: the
        # shell writes nothing through it and the page hears why.
        elsewhere = os.path.join(self.home.root, "elsewhere")
        shutil.move(self.home.data_dir, elsewhere)
        os.symlink(elsewhere, self.home.data_dir)
        with open(os.path.join(elsewhere, "settings.json")) as f:
            before = f.read()
        xwin.focus(wid)
        client.click(d, ".desktop-block .shortcut")
        d.wait_for("document.activeElement === document.querySelector('.desktop-block .shortcut')",
                   what="the field focused")
        xwin.press("ctrl+alt+j")
        errors = harness.wait_until(lambda: client.toasts(d, "error"), what="the error toast")
        self.assertEqual(errors, ["Settings could not be saved: cannot write %s: %s is a link or not a folder"
                                  % (self.home.settings_path, self.home.data_dir)], errors)
        with open(os.path.join(elsewhere, "settings.json")) as f:
            self.assertEqual(f.read(), before)
        self.assertTrue(os.path.islink(self.home.data_dir))

    def test_launch_at_login_writes_and_removes_the_autostart_entry(self):
        d = self.start()
        self.assertFalse(d.execute("return document.querySelector('.auto-start').checked"))
        client.click(d, ".auto-start")
        harness.wait_until(lambda: os.path.exists(self.entry), what="the autostart entry")
        with open(self.entry) as f:
            entry = f.read()
        self.assertIn("\nExec=%s\n" % harness.BIN, entry)
        self.assertTrue(entry.startswith("[Desktop Entry]\nType=Application\n"), entry)
        d.wait_for("!document.querySelector('.auto-start').disabled", what="the box usable again")
        self.assertTrue(d.execute("return document.querySelector('.auto-start').checked"))

        client.click(d, ".auto-start")
        harness.wait_until(lambda: not os.path.exists(self.entry), what="the entry removed")
        d.wait_for("!document.querySelector('.auto-start').disabled", what="the box usable again")
        self.assertFalse(d.execute("return document.querySelector('.auto-start').checked"))
        self.assertEqual(client.toasts(d, "error"), [])

        # Opened again, the page shows the service's state.
        client.click(d, ".auto-start")
        harness.wait_until(lambda: os.path.exists(self.entry), what="the autostart entry again")
        client.click(d, '.nav-link[href="#/app"]')
        client.wait_route(d, "/app")
        client.open_profile(d, "prefs")
        d.wait_for("document.querySelector('.auto-start').checked", what="the box ticked from the service")

    def test_an_unwritable_autostart_directory_shows_the_error_and_the_box_stays_unticked(self):
        make_unwritable(self.autostart_dir)
        d = self.start()
        client.click(d, ".auto-start")
        errors = harness.wait_until(lambda: client.toasts(d, "error"), what="the error toast")
        self.assertEqual(len(errors), 1, errors)
        self.assertTrue(errors[0].startswith("Couldn't change launch at startup: "), errors[0])
        self.assertIn(self.autostart_dir, errors[0])
        d.wait_for("!document.querySelector('.auto-start').disabled", what="the box usable again")
        self.assertFalse(d.execute("return document.querySelector('.auto-start').checked"))
        self.assertFalse(os.path.exists(self.entry))


if __name__ == "__main__":
    unittest.main()
