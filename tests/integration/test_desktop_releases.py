"""The whole release loop: an operator registers and publishes a Debian
package on the release page of the browser console, and the desktop client
offers exactly that release in its update dialog.

The fake server (web/tests/server) serves the browser build of the console
and speaks HTTPS with the certificate of the update tests' test CA
(test_update.Keys), which the client trusts through SSL_CERT_FILE. The
operator is Chromium driven by web/tests/e2e/release-operator.mjs: "New
version", the real .deb (built with dpkg-deb, Package ovrix-desktop at the
release's version), version, notes and the signature (the Base64 of the
.minisig file, as the updater's .sig holds it), save, "Publish". The client is
the build's `ovrix-desktop-test-key`, whose built-in update key signed the
package. Beside the offered release there are a newer unsigned one (published:
distributed by hand only) and a newer signed one never published; neither is
offered, also once the offered one is delisted."""
import json
import os
import shutil
import ssl
import subprocess
import unittest
import urllib.request

import client
import fake_server
import harness
from test_update import QUERY, product_keys

TEST_KEY_BIN = os.environ.get("OVRIX_TEST_KEY_BIN", "")
WEB = os.path.join(harness.SOURCE_DIR, "web")


class ReleaseLoopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = product_keys("ovrix-releases-")
        cls.dir = cls.keys.dir
        # The browser build of the console, as a web server would serve it.
        cls.dist = os.path.join(cls.dir, "console")
        subprocess.run(["node", os.path.join(WEB, "node_modules", "vite", "bin", "vite.js"), "build",
                        "--outDir", cls.dist, "--emptyOutDir"],
                       cwd=WEB, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        k = self.keys.dir
        self.server = fake_server.FakeServer(
            static=self.dist, tls=(os.path.join(k, "server.pem"), os.path.join(k, "server.key"), self.keys.ca))
        self.server.reset({"desktopReleases": []})
        self.home = harness.Home()
        self.home.write_settings('{"server_addr": "%s/"}' % self.server.url)
        env = self.home.env
        env["SSL_CERT_FILE"] = self.keys.ca
        env.pop("CURL_CA_BUNDLE", None)
        self.token = self.server.control("POST", "/token", {"user_id": 1, "realm": "platform"})["token"]
        self.drivers = []

    def tearDown(self):
        harness.end_shells(self.home, reversed(self.drivers), TEST_KEY_BIN, wait=30)
        self.server.stop()
        self.home.cleanup()

    # ---- the operator ----

    def package(self, version):
        """A real Debian package of this program at `version`, named as a release build names it."""
        path = os.path.join(self.home.root, "ovrix-desktop_%s_amd64.deb" % version)
        with open(path, "wb") as f:
            f.write(self.keys.make_deb(version) if version not in self.keys.packages else self.keys.packages[version])
        return path

    def register(self, version, signed, publish, notes=""):
        """The operator registers (and publishes) a release on the release page; the new row's fields."""
        deb = self.package(version)
        args = ["node", os.path.join(WEB, "tests", "e2e", "release-operator.mjs"), "--server", self.server.url,
                "--token", self.token, "--file", deb, "--version", version, "--notes", notes]
        if signed:
            with open(deb, "rb") as f:
                sig = self.keys.sign(f.read(), key="product")
            sig_file = deb + ".sig"
            with open(sig_file, "w") as f:
                f.write(sig + "\n")
            args += ["--signature-file", sig_file]
        if publish:
            args.append("--publish")
        run = subprocess.run(args, cwd=WEB, capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stderr)
        made = json.loads(run.stdout.strip().splitlines()[-1])
        self.assertEqual(made["platform"], "linux-deb", "the platform guessed from the file name")
        return made, (sig if signed else "")

    def update_answer(self):
        """What the server answers the client's update check: (status, JSON or None)."""
        ctx = ssl.create_default_context(cafile=self.keys.ca)
        with urllib.request.urlopen(self.server.url + QUERY, timeout=10, context=ctx) as r:
            body = r.read()
            return r.status, (json.loads(body) if body else None)

    # ---- the client ----

    def start(self):
        d = harness.WebDriver(self.home, binary=TEST_KEY_BIN)
        self.drivers.append(d)
        client.console_in_english(d)
        client.hear_update_events(d)
        return d

    def test_a_release_published_on_the_release_page_is_offered_by_the_client(self):
        offered, sig = self.register("2.0.0", signed=True, publish=True, notes="Faster start-up")
        self.register("3.0.0", signed=False, publish=True)
        self.register("4.0.0", signed=True, publish=False)

        status, answer = self.update_answer()
        self.assertEqual(status, 200)
        self.assertEqual(answer["version"], "2.0.0")
        self.assertEqual(answer["platforms"], {"linux-x86_64-deb": {"url": offered["url"], "signature": sig}})
        self.assertIs(answer["force"], False)

        d = self.start()
        since = self.server.last_seq()
        client.request_update_check(d)
        d.wait_for("document.querySelector('.ui-dlg')", timeout=60, what="the update dialog")
        shown = client.dialog(d)
        self.assertEqual(shown["title"], "Update available")
        self.assertEqual(shown["message"],
                         "Version 2.0.0 has been downloaded in the background. Restart to apply.\nFaster start-up")
        self.assertEqual(shown["buttons"], ["Later", "Restart now"])
        checks = self.server.requests("GET", "/api/desktop/latest", since)
        self.assertEqual([c["query"] for c in checks], [{"platform": "linux", "arch": "x86_64", "version": "1.0.1"}])
        download = offered["url"][len(self.server.url):]
        self.assertEqual([r["status"] for r in self.server.requests("GET", download, since)], [200])
        d.click(".ui-dlg-ft button:not(.ui-btn-primary)")
        d.wait_for("!document.querySelector('.ui-dlg')", what="the dialog closed")

        # Delisted, nothing is left to offer: the unsigned and the unpublished
        # releases stay out, and the client says it is up to date.
        release_id = offered["id"]
        ctx = ssl.create_default_context(cafile=self.keys.ca)
        req = urllib.request.Request("%s/api/platform/desktop/releases/%d/published" % (self.server.url, release_id),
                                     data=b'{"published": false}', method="PUT",
                                     headers={"Content-Type": "application/json", "Authorization": "Bearer " + self.token})
        with urllib.request.urlopen(req, timeout=10, context=ctx) as r:
            self.assertEqual(r.status, 200)
        self.assertEqual(self.update_answer(), (204, None))
        d.execute("window.__heard = []")
        client.request_update_check(d)
        d.wait_for("window.__heard.length > 0", timeout=60, what="update:none")
        d.wait_for("[...document.querySelectorAll('.ui-toast')].some((t) => "
                   "t.textContent.includes('You are on the latest version'))", what="the up-to-date notice")
        self.assertEqual(d.execute("return window.__heard"), ["update:none"])
        self.assertIsNone(client.dialog(d))


if __name__ == "__main__":
    unittest.main()
