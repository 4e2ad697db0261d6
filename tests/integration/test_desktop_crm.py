"""The customer import in the product executable: a CSV file with one bad row
is imported, and its failed rows are saved through the shell's save dialog
and file service — the byte-order mark, the header in the UI language and
the quoted reason land on disk as the page built them; a cancelled dialog
writes nothing."""
import os
import unittest

import client
import fake_server
import harness
import xwin

ADMIN = {"email": "admin@demo.test", "password": "demo1234"}

CSV = 'Name,Mobile,E-Mail\nGil Moss,13700001111,gil@moss.test\n"Bad, Row",,=1+2\n'


class DesktopCustomerImportTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.homedir = self.home.env["HOME"]
        self.downloads = os.path.join(self.homedir, "Downloads")
        os.makedirs(self.downloads)
        with open(os.path.join(self.home.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.server = fake_server.FakeServer()
        self.home.write_settings('{\n  "server_addr": "%s"\n}' % self.server.url)
        self.driver = harness.WebDriver(self.home)

    def tearDown(self):
        self.driver.quit()
        for pid in harness.shell_pids(home=self.home):
            harness.terminate(pid)
        harness.wait_until(lambda: not harness.shell_pids(home=self.home), timeout=15, what="the shell's end")
        self.server.stop()
        self.home.cleanup()

    def sign_in_as_admin(self):
        d = self.driver
        at = d.wait_for("!!(document.querySelector('#app') || {}).__vue_app__ && "
                        "['#/desktop-setup', '#/login'].includes(location.hash) && location.hash", what="a start page")
        if at == "#/desktop-setup":
            client.connect(d, self.server.url)
        client.sign_in(d, ADMIN["email"], ADMIN["password"])
        client.wait_route(d, "/merchant")

    def save_dialog(self, pid, main):
        """The shell's save dialog: a visible, titled window of the program
        other than its main window (GTK's own helper windows of the program
        are untitled 1×1 windows and must not get the keys)."""
        def find():
            ids = harness.xdotool("search", "--onlyvisible", "--pid", str(pid), "").stdout.split()
            titled = [w for w in ids if int(w) != int(main) and harness.xdotool("getwindowname", w).stdout.strip()]
            return titled[0] if titled else None
        return harness.wait_until(find, what="the save dialog")

    def answer(self, key):
        """Answers the save dialog with a key (Return saves under the offered
        name in the downloads directory, Escape cancels) and waits until it is gone."""
        pid = harness.wait_until(lambda: harness.shell_pids(home=self.home), what="the shell")[0]
        main = harness.wait_until(lambda: xwin.window_ids(pid=pid), what="the main window")[0]
        box = self.save_dialog(pid, main)
        harness.xdotool("windowfocus", "--sync", box)
        harness.xdotool("key", key)
        harness.wait_until(lambda: box not in harness.xdotool("search", "--onlyvisible", "--pid", str(pid), "").stdout.split(),
                           what="the dialog closed")

    def test_failed_rows_are_saved_through_the_save_dialog(self):
        d = self.driver
        self.sign_in_as_admin()
        # In English, so that the file's header is known.
        d.execute("localStorage.setItem('lang', 'en'); location.hash = '#/app/customers/import'; location.reload()")
        client.wait_route(d, "/app/customers/import")
        client.wait_element(d, ".file-input")
        # The file chooser is the platform's; the page reads the input's files.
        d.execute("""
            const input = document.querySelector('.file-input');
            const file = new File([arguments[0]], 'people.csv', {type: 'text/csv'});
            try {
              const dt = new DataTransfer();
              dt.items.add(file);
              input.files = dt.files;
            } catch (e) {
              Object.defineProperty(input, 'files', {value: [file], configurable: true});
            }
            input.dispatchEvent(new Event('change'));""", CSV)
        d.wait_for("(document.querySelector('.detected') || {}).textContent === '2 rows, 3 columns detected'",
                   what="the preview")
        client.click(d, ".start")
        d.wait_for("!!document.querySelector('.result-card .bad-row')", what="the result")
        self.assertEqual(d.execute("return [...document.querySelectorAll('.sums b')].map(b => b.textContent)"),
                         ["1", "0", "1"])

        target = os.path.join(self.downloads, "import-failed.csv")
        # Cancelled: nothing is written and nothing claims success.
        client.click(d, ".download-bad")
        self.answer("Escape")
        self.assertFalse(os.path.exists(target))
        self.assertEqual(client.toasts(d, "success"), [])

        # Saved: the file the page built, byte for byte, under the offered name.
        client.click(d, ".download-bad")
        self.answer("Return")
        harness.wait_until(lambda: os.path.exists(target) and os.path.getsize(target) > 0, what="the saved file")
        with open(target, "rb") as f:
            data = f.read()
        expected = '\ufeffRow,Result,Details\n3,Failed,"Invalid e-mail ""=1+2"""'
        self.assertEqual(data, expected.encode("utf-8"))
        d.wait_for("[...document.querySelectorAll('.ui-toast.is-success')].some(t => t.textContent.includes('Saved'))",
                   what="the saved toast")
        self.assertEqual(client.toasts(d, "error"), [])


if __name__ == "__main__":
    unittest.main()
