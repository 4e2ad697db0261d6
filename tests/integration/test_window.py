"""The main window over the program's life, on the real executable: single
instance, close to hide, window geometry kept between runs (the program ends
through the tray's "quit", clicked as a status-area host would), and the
global shortcut (moved by the page's "app:shortcut" event, emitted through
the console's own shell object over WebDriver)."""
import json
import os
import unittest

import client
import harness
import sni
import xwin



class WindowTest(sni.ProgramRuns, unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.procs = []
        self.drivers = []
        self.grabbers = []
        self.watcher = None

    def tearDown(self):
        for g in self.grabbers:
            g.close()
        for d in self.drivers:
            d.quit()
        # A program started through WebDriver may outlive its driver.
        for pid in harness.shell_pids(home=self.home):
            harness.terminate(pid)
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait(10)
        # The next test must not meet this one's programs or windows.
        harness.wait_until(lambda: not harness.shell_pids(home=self.home), what="programs gone")
        harness.wait_until(lambda: not xwin.window_ids(), what="windows gone")
        if self.watcher:
            self.watcher.stop()
        self.home.cleanup()

    def drive(self):
        """Starts the program through WebDriver, to act in its page."""
        d = harness.WebDriver(self.home)
        self.drivers.append(d)
        d.wait_for("document.readyState === 'complete' && window.__OVRIX_SHELL__", what="the console")
        return d

    def emit(self, d, *events):
        """Emits (name, payload) events from the page, all at once, and waits
        until the shell has handled every one."""
        got = d.execute_async("""
            const done = arguments[arguments.length - 1];
            Promise.all(arguments[0].map(([name, payload]) => window.__OVRIX_SHELL__.event.emit(name, payload)))
              .then(() => done(true), (e) => done(String(e)));""", [list(e) for e in events])
        self.assertIs(got, True)

    def main_window(self, pid=None):
        """The mapped window "ov-rix" of the process (the last one started)."""
        proc = self.procs[-1] if pid is None else next((p for p in self.procs if p.pid == pid), None)
        pid = proc.pid if pid is None else pid
        try:
            ids = harness.wait_until(lambda: xwin.window_ids(pid=pid), what="window ov-rix")
        except AssertionError as e:
            raise AssertionError("%s (%s)" % (e, self.launch_report(proc) if proc else "not launched here")) from None
        self.assertEqual(len(ids), 1, ids)
        return ids[0]

    def write_settings(self, members):
        os.makedirs(self.home.data_dir, exist_ok=True)
        with open(os.path.join(self.home.data_dir, "settings.json"), "w") as f:
            json.dump(members, f)

    @property
    def state_file(self):
        return os.path.join(self.home.config_dir, ".window-state.json")

    def write_state(self, width, height, x, y, visible):
        """A state file with a normal (not maximized) main window at (x, y)."""
        os.makedirs(self.home.config_dir, exist_ok=True)
        state = {"main": {"width": width, "height": height, "x": x, "y": y, "prev_x": x, "prev_y": y,
                          "maximized": False, "visible": visible, "decorated": True, "fullscreen": False}}
        with open(self.state_file, "w") as f:
            json.dump(state, f)

    # ---- single instance and close ----

    def test_close_hides_and_a_second_launch_shows_the_window_again(self):
        first = self.launch()
        wid = self.main_window()

        xwin.close_request(wid)
        xwin.wait_mapped(wid, False)

        # The program that handled the close request answers a second launch:
        # it hands over and ends at once (a program the close had ended would
        # leave the second launch to run on).
        second = self.launch()
        harness.wait_until(lambda: second.poll() is not None or first.poll() is not None, what="the second launch")
        self.assertIsNone(first.poll(), "a close request must not end the program")
        self.assertEqual(second.wait(30), 0)
        xwin.wait_mapped(wid, True)
        harness.wait_until(lambda: xwin.has_focus(wid), what="focus on the shown window")
        self.assertEqual(xwin.window_ids(), [wid], "the second launch must not open a window")
        self.assertIsNone(first.poll())

    def test_without_a_session_bus_every_launch_runs(self):
        env = dict(self.home.env)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus"
        env["NO_AT_BRIDGE"] = "1"
        first = self.launch(env)
        harness.wait_until(lambda: len(xwin.window_ids()) == 1, what="first window")
        second = self.launch(env)
        harness.wait_until(lambda: len(xwin.window_ids()) == 2, what="second window")
        # Both run on past their start: each answers a close request by
        # hiding its window (a window of a program that had ended is gone).
        for proc in (first, second):
            wid = self.main_window(proc.pid)
            xwin.close_request(wid)
            xwin.wait_mapped(wid, False)
            self.assertIsNone(proc.poll())

    # ---- window state ----

    def test_state_is_written_at_quit_and_applied_at_the_next_start(self):
        first = self.launch_with_tray()
        wid = self.main_window()
        harness.xdotool("windowsize", "--sync", wid, "1500", "950")
        harness.xdotool("windowmove", "--sync", wid, "120", "80")
        harness.wait_until(lambda: xwin.geometry(wid) == (120, 80, 1500, 950), what="moved window")
        xwin.close_request(wid)  # hidden in the tray at quit
        xwin.wait_mapped(wid, False)
        self.assertEqual(self.quit_from_tray(first), 0)

        with open(self.state_file) as f:
            text = f.read()
        saved = json.loads(text)["main"]
        self.assertEqual(list(saved), ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                                       "decorated", "fullscreen"])
        self.assertEqual((saved["width"], saved["height"], saved["x"], saved["y"]), (1500, 950, 120, 80))
        self.assertEqual((saved["prev_x"], saved["prev_y"]), (120, 80))
        self.assertFalse(saved["visible"])
        self.assertFalse(saved["maximized"])
        self.assertTrue(saved["decorated"])
        self.assertIn('\n  "main": {\n    "width": 1500,', text)  # two-space indentation

        # The next start applies the size and position, and shows the window
        # although it was hidden when the program ended.
        self.launch()
        wid = self.main_window()
        harness.wait_until(lambda: xwin.geometry(wid) == (120, 80, 1500, 950), what="restored geometry")

    def test_a_position_off_every_monitor_is_left_to_the_window_system(self):
        self.write_state(1300, 760, 5000, 3000, visible=False)
        self.launch()
        wid = self.main_window()
        harness.wait_until(lambda: xwin.geometry(wid)[2:] == (1300, 760), what="restored size")
        x, y, _, _ = xwin.geometry(wid)
        self.assertTrue(0 <= x < 1920 and 0 <= y < 1080, (x, y))

    def test_a_saved_size_larger_than_the_screen_is_fitted_to_it(self):
        self.write_state(100000, 100000, 0, 0, visible=True)
        proc = self.launch_with_tray()
        wid = self.main_window()
        # The display is 1920 x 1080 (no panel): the window is no larger.
        harness.wait_until(lambda: xwin.geometry(wid)[2:] == (1920, 1080), what="the size fitted to the screen")
        self.assertEqual(self.quit_from_tray(proc), 0)
        with open(self.state_file) as f:
            saved = json.load(f)["main"]
        self.assertEqual((saved["width"], saved["height"]), (1920, 1080))

    def test_a_broken_state_file_is_ignored_and_replaced_at_quit(self):
        os.makedirs(self.home.config_dir, exist_ok=True)
        with open(self.state_file, "w") as f:
            f.write("{not json")
        proc = self.launch_with_tray()
        wid = self.main_window()
        self.assertEqual(xwin.geometry(wid)[2:], (1440, 900))
        self.assertEqual(self.quit_from_tray(proc), 0)
        with open(self.state_file) as f:
            saved = json.load(f)["main"]
        self.assertEqual((saved["width"], saved["height"], saved["visible"]), (1440, 900, True))
        # The broken file is kept aside; no temporary file stays behind.
        self.assertEqual(sorted(os.listdir(self.home.config_dir)), [".window-state.json", ".window-state.json.bad"])
        with open(self.state_file + ".bad") as f:
            self.assertEqual(f.read(), "{not json")

    def test_a_configuration_folder_replaced_by_a_link_is_not_written_through(self):
        # The program's configuration folder is a link to a folder elsewhere:
        # quitting still ends in order, and nothing is written over there.
        elsewhere = os.path.join(self.home.root, "elsewhere")
        os.makedirs(elsewhere)
        os.symlink(elsewhere, self.home.config_dir)
        proc = self.launch_with_tray()
        self.main_window()
        self.assertEqual(self.quit_from_tray(proc), 0)
        self.assertEqual(os.listdir(elsewhere), [])
        self.assertTrue(os.path.islink(self.home.config_dir))

    # ---- a window destroyed from outside ----

    def test_a_window_destroyed_from_outside_is_made_again_and_called_back(self):
        run = self.home.exit_reporting()
        d = harness.WebDriver(self.home, binary=run.wrapper)
        self.drivers.append(d)
        pid = harness.wait_until(lambda: harness.shell_pids(home=self.home), what="the program")[0]
        d.wait_for(client.MOUNTED, what="the console")
        d.execute("localStorage.setItem('token', 'signed-in')")
        for round_ in range(2):
            wid = self.main_window(pid)
            # What a window manager's "force close" or `xdotool windowclose` does: XDestroyWindow.
            harness.xdotool("windowclose", wid)
            harness.wait_until(lambda: not xwin.window_ids(pid=pid), what="the window gone")
            self.assertTrue(harness.shell_pids(home=self.home), "the program lives on")
            # Called back (a second launch), a new window shows the console again,
            # with what the page kept.
            self.assertEqual(self.launch().wait(30), 0)
            new = harness.wait_until(lambda: xwin.window_ids(pid=pid), what="a new window")
            self.assertEqual(len(new), 1, new)
            self.assertNotEqual(new[0], wid, round_)
            harness.wait_until(lambda: xwin.has_focus(new[0]), what="focus on the new window")
            handles = d._call("GET", d._s("/window/handles"))
            self.assertEqual(len(handles), 1, handles)
            d._call("POST", d._s("/window"), {"handle": handles[0]})
            d.wait_for(client.MOUNTED, what="the console in the new window")
            self.assertEqual(d.execute("return localStorage.getItem('token')"), "signed-in")
        # The shortcut reaches the new window too: it hides and shows it.
        wid = self.main_window(pid)
        xwin.focus(wid)
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, False)
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, True)
        # No complaint of the toolkit's, no X error.
        self.assertEqual(harness.toolkit_complaints(run.stderr()), [])
        self.assertIsNone(run.status(), "the program still runs")

    # ---- global shortcut ----

    def test_default_shortcut_toggles_the_window(self):
        self.launch()
        wid = self.main_window()
        xwin.focus(wid)
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, False)
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, True)
        # Shown and focused, so the next press hides it again; Caps Lock and
        # Num Lock do not change the combination.
        harness.wait_until(lambda: xwin.has_focus(wid), what="focus")
        harness.xdotool("key", "Caps_Lock")
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, False)
        harness.xdotool("key", "Caps_Lock")
        harness.xdotool("key", "Num_Lock")
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, True)
        harness.xdotool("key", "Num_Lock")

    def test_a_visible_window_without_focus_is_raised_not_hidden(self):
        self.launch()
        wid = self.main_window()
        xwin.focus_root()
        self.assertFalse(xwin.has_focus(wid))
        xwin.press("ctrl+shift+k")
        harness.wait_until(lambda: xwin.has_focus(wid), what="focus given to the window")
        self.assertTrue(xwin.is_mapped(wid))
        xwin.press("ctrl+shift+k")
        xwin.wait_mapped(wid, False)

    def test_app_shortcut_moves_the_grab(self):
        self.write_settings({"shortcut": "Alt+Shift+F7"})
        d = self.drive()
        wid = self.main_window(harness.shell_pids(home=self.home)[0])
        # The stored shortcut is registered, not the default.
        self.assertFalse(xwin.free("alt+shift+F7"))
        self.assertTrue(xwin.free("ctrl+shift+k"))

        self.emit(d, ("app:shortcut", "CmdOrCtrl+Alt+J"))
        harness.wait_until(lambda: not xwin.free("ctrl+alt+j"), what="grab of Ctrl+Alt+J")
        self.assertTrue(xwin.free("alt+shift+F7"), "the old grab must be released")
        xwin.focus(wid)
        xwin.press("ctrl+alt+j")
        xwin.wait_mapped(wid, False)
        xwin.press("ctrl+alt+j")
        xwin.wait_mapped(wid, True)

        # White space and quotes only: the stored shortcut again.
        self.emit(d, ("app:shortcut", ' ""  '))
        self.emit(d, ("app:shortcut", ""))
        harness.wait_until(lambda: not xwin.free("alt+shift+F7"), what="stored shortcut again")
        self.assertTrue(xwin.free("ctrl+alt+j"))

        # Text that does not parse: the default.
        self.emit(d, ("app:shortcut", "CmdOrCtrl+Nonsense"))
        harness.wait_until(lambda: not xwin.free("ctrl+shift+k"), what="default shortcut")
        self.assertTrue(xwin.free("alt+shift+F7"))

    def test_two_shortcut_events_at_once_leave_exactly_one_grab(self):
        d = self.drive()
        self.main_window(harness.shell_pids(home=self.home)[0])
        # Both emits leave the page together; the shell handles each as its
        # request arrives, and neither may undo half of the other. Each is
        # answered once handled (its grab made or given way): what is held
        # then is what both left.
        for i in range(15):
            self.emit(d, ("app:shortcut", "CmdOrCtrl+Alt+J"), ("app:shortcut", "CmdOrCtrl+Alt+L"))
            held = [c for c in ("ctrl+alt+j", "ctrl+alt+l", "ctrl+shift+k") if not xwin.free(c)]
            self.assertEqual(len(held), 1, "round %d: %s" % (i, held))
            self.assertIn(held[0], ("ctrl+alt+j", "ctrl+alt+l"))

    def test_a_combination_held_by_another_client_gives_no_shortcut_and_no_crash(self):
        other = xwin.KeyGrabber()
        self.grabbers.append(other)
        self.assertTrue(other.grab("ctrl+shift+k"))
        first = self.launch()
        wid = self.main_window()
        # The program tried its grab in the same step that made the window;
        # whether it survived the refusal shows below, where it answers a
        # close request and a second launch.
        xwin.focus(wid)
        xwin.press("ctrl+shift+k")
        self.assertGreaterEqual(other.key_presses(), 1, "the other client keeps the combination")
        self.assertTrue(xwin.is_mapped(wid))
        self.assertIsNone(first.poll())
        # The program still answers: a second launch is handed over.
        xwin.close_request(wid)
        xwin.wait_mapped(wid, False)
        self.assertEqual(self.launch().wait(30), 0)
        xwin.wait_mapped(wid, True)


class DamagedSettingsTest(client.DesktopCase):
    """A settings file nested 200,000 levels deep (valid JSON, about 400 KB):
    the client starts as without one, shows its console, and the file is kept
    aside when the console first stores a setting."""

    SETTINGS = False
    START = False

    def test_a_settings_file_nested_deep_is_set_aside_and_the_console_starts(self):
        deep_value = "[" * 200000 + "]" * 200000
        cases = {
            "the server address": '{"server_addr": %s}' % deep_value,
            "another member": '{"server_addr": %s, "other": %s}' % (json.dumps(self.server.url), deep_value),
        }
        for what, text in cases.items():
            with self.subTest(what):
                self.assertGreater(len(text), 400000)
                self.home.write_settings(text)
                run = self.home.exit_reporting()
                d = self.start(binary=run.wrapper)
                # As without settings: the set-up page, nothing filled in, and
                # the default shortcut registered.
                self.assertEqual(client.setup_address(d), "")
                harness.wait_until(lambda: not xwin.free("ctrl+shift+k"), what="the default shortcut")
                client.connect(d, self.server.url)
                client.wait_route(d, "/login")
                harness.wait_until(lambda: self.home.settings_text() == client.settings_file(self.server.url),
                                   what="the new settings file")
                with open(self.home.settings_path + ".bad") as f:
                    self.assertEqual(f.read(), text, "the damaged file is kept aside")
                self.assertIsNone(run.status(), "the client runs on")
                self.assertEqual(harness.toolkit_complaints(run.stderr()), [])
                # The next round starts afresh: nothing the page stored (a
                # termination signal ends the client in order, storage written),
                # no kept file.
                d.execute("localStorage.clear()")
                harness.end_shells(self.home, [d], wait=15)
                self.driver = None
                os.remove(self.home.settings_path + ".bad")


if __name__ == "__main__":
    unittest.main()
