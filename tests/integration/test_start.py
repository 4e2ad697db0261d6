"""The built executable starts, maps its window "ov-rix", the embedded
console mounts inside it, and the process stays up until told to exit."""
import os
import time
import unittest

import harness


class StartTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.driver = harness.WebDriver(self.home)

    def tearDown(self):
        self.driver.quit()
        for pid in harness.shell_pids():
            harness.terminate(pid)
        self.home.cleanup()

    def test_window_maps_and_console_mounts(self):
        d = self.driver
        mounted = d.wait_for("!!document.querySelector('#app').__vue_app__", what="console mount")
        self.assertTrue(mounted)
        self.assertTrue(d.url().startswith("ovrix://localhost/"), d.url())
        # The module script ran under the policy the shell sent.
        self.assertEqual(d.execute("return document.scripts.length"), 1)
        # The console mounts once its language is in force: the page carries the
        # language and direction, the title follows it, and the language chunk
        # was loaded on demand under the same policy.
        lang = d.execute("return document.documentElement.getAttribute('lang')")
        self.assertIn(lang, ("zh-CN", "zh-TW", "en", "ar", "es", "ja", "ko", "ru", "fr", "de"))
        self.assertEqual(d.execute("return localStorage.getItem('lang')"), lang)
        self.assertIn(d.execute("return document.documentElement.getAttribute('dir')"), ("ltr", "rtl"))
        d.wait_for("document.title.startsWith('ov-rix ')", what="translated title")
        harness.wait_until(lambda: harness.visible_window("ov-rix"), what="mapped window")

        pids = harness.shell_pids()
        self.assertEqual(len(pids), 1)
        time.sleep(2)
        self.assertEqual(harness.shell_pids(), pids, "the shell must stay up")
        self.assertTrue(os.path.exists("/proc/%d" % pids[0]))


if __name__ == "__main__":
    unittest.main()
