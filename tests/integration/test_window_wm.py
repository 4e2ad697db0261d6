"""The main window under a window manager (openbox on the virtual display):
maximized state kept between runs, and the ways of calling the window back
(global shortcut, second launch) from behind another window or minimized."""
import json
import os
import subprocess
import unittest

import client
import harness
import sni
import xwin


def minimize(wid):
    """Asks the window manager to minimize the window and waits until it has
    (xdotool's own --sync does not wait for a window to be unmapped)."""
    harness.xdotool("windowminimize", wid)
    xwin.wait_mapped(wid, False)


class WindowManagerTest(sni.ProgramRuns, unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.wm = xwin.window_manager(self.home.env)
        self.procs = []
        self.others = []
        self.watcher = None

    def tearDown(self):
        for o in self.others:
            o.close()
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait(10)
        if self.watcher:
            self.watcher.stop()
        self.wm.terminate()
        self.wm.wait(10)
        # Under a window manager too, the program's starts, moves, maximizing
        # and minimizing leave standard error quiet.
        complaints = self.toolkit_complaints()
        self.home.cleanup()
        self.assertEqual(complaints, [])

    def main_window(self):
        pid = self.procs[-1].pid
        return harness.wait_until(lambda: xwin.window_ids(pid=pid), what="window ov-rix")[0]

    def other_window(self):
        o = xwin.OtherWindow()
        self.others.append(o)
        harness.wait_until(lambda: xwin.has_focus(o.id), what="focus on the other window")
        return o

    def test_maximized_window_is_maximized_again_and_restores_to_its_old_place(self):
        first = self.launch_with_tray()
        wid = self.main_window()
        harness.xdotool("windowmove", "--sync", wid, "150", "90")
        # The move must have happened before the window is maximized.
        harness.wait_until(lambda: xwin.frame_position(wid) == (150, 90) and xwin.geometry(wid)[2:] == (1440, 900),
                           what="moved window of normal size")
        normal = xwin.geometry(wid)
        xwin.set_maximized(wid, True)
        try:
            harness.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in xwin.net_wm_state(wid), what="maximized")
        except AssertionError:
            self.fail("not maximized: %s %s" % (xwin.net_wm_state(wid), xwin.geometry(wid)))
        harness.wait_until(lambda: xwin.geometry(wid) != normal, what="maximized geometry")
        self.assertEqual(self.quit_from_tray(first), 0)

        with open(os.path.join(self.home.config_dir, ".window-state.json")) as f:
            saved = json.load(f)["main"]
        self.assertTrue(saved["maximized"])
        self.assertEqual((saved["width"], saved["height"]), (1440, 900), "the normal size is kept")
        self.assertEqual((saved["prev_x"], saved["prev_y"]), (150, 90), "the position before maximizing")

        self.launch()
        wid = self.main_window()
        harness.wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in xwin.net_wm_state(wid), what="maximized again")
        xwin.set_maximized(wid, False)
        try:
            harness.wait_until(lambda: xwin.geometry(wid) == normal, what="back to the old place and size")
        except AssertionError:
            self.fail("restored to %s, not %s" % (xwin.geometry(wid), normal))

    def test_shortcut_raises_the_window_from_behind_another_and_from_minimized(self):
        self.launch()
        wid = self.main_window()
        harness.wait_until(lambda: xwin.has_focus(wid), what="focus at start")
        self.other_window()
        self.assertFalse(xwin.has_focus(wid))
        before = xwin.user_time(wid)

        xwin.press("ctrl+shift+k")  # visible, not focused: brought to the front
        harness.wait_until(lambda: xwin.has_focus(wid), what="focus from the shortcut")
        # The press counts as the user's interaction with the program, so a
        # window manager that prevents focus stealing lets the window have it.
        self.assertGreater(xwin.user_time(wid), before)
        self.assertTrue(xwin.is_mapped(wid))
        xwin.press("ctrl+shift+k")  # visible and focused: hidden
        xwin.wait_mapped(wid, False)
        xwin.press("ctrl+shift+k")
        harness.wait_until(lambda: xwin.has_focus(wid), what="shown and focused")

        minimize(wid)
        xwin.press("ctrl+shift+k")
        harness.wait_until(lambda: xwin.is_mapped(wid) and xwin.has_focus(wid), what="restored from minimized")

    def test_a_window_destroyed_from_outside_comes_back_from_the_tray_and_quit_ends_in_order(self):
        first = self.launch_with_tray()
        wid = self.main_window()
        item = sni.StatusItem(*self.watcher.wait_for_item())
        harness.xdotool("windowclose", wid)
        harness.wait_until(lambda: not xwin.window_ids(pid=first.pid), what="the window gone")
        self.assertIsNone(first.poll())
        # The tray's "open" shows the window made in its place, focused.
        client.tray_click(item, "open")
        new = harness.wait_until(lambda: xwin.window_ids(pid=first.pid), what="the new window")[0]
        self.assertNotEqual(new, wid)
        harness.wait_until(lambda: xwin.has_focus(new), what="focus on the new window")
        # Quit ends in order: the window state is written (the new window's).
        client.tray_click(item, "quit", timeout=None)
        self.assertEqual(first.wait(30), 0)
        with open(os.path.join(self.home.config_dir, ".window-state.json")) as f:
            self.assertTrue(json.load(f)["main"]["visible"])

    def test_second_launch_restores_a_minimized_window(self):
        first = self.launch()
        wid = self.main_window()
        minimize(wid)
        self.other_window()
        second = subprocess.Popen([harness.BIN], env=self.home.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.assertEqual(second.wait(30), 0)
        harness.wait_until(lambda: xwin.is_mapped(wid) and xwin.has_focus(wid), what="restored and focused")
        self.assertIsNone(first.poll())


if __name__ == "__main__":
    unittest.main()
