"""The updater end to end: the real start-up code (register_services,
setup_app, the update service) in the test host `update_host`, against a
release server on 127.0.0.1 that speaks HTTPS with a certificate from a test
CA that only these tests trust (handed over with SSL_CERT_FILE, which the
shell's HTTP client honours). Packages are real .deb files signed by the
minisign tool with a throw-away key; installing goes through fake pkexec,
dpkg, zenity and sudo on PATH that record what they were given.

The host prints every event the shell sends to the page and emits the events
it is told to on its standard input (see update_host.cpp)."""
import hashlib
import http.server
import json
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

import harness

HOST = os.environ.get("OVRIX_UPDATE_HOST", "")
QUERY = "/api/desktop/latest?platform=linux&arch=x86_64&version=1.0.1"


def run(*args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def update_libraries(pid):
    """Which of libcurl, libsodium and libarchive the process has loaded."""
    with open("/proc/%d/maps" % pid) as f:
        names = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
    return {lib for lib in ("libcurl", "libsodium", "libarchive") if any(n.startswith(lib + ".so") for n in names)}


def b64(path):
    import base64
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode()


def product_keys(prefix):
    """`Keys` in a new temporary directory that also hold, as the "product"
    pair, the key pair whose public half the test-key executable was built
    with (from OVRIX_TEST_KEY_DIR)."""
    keys = Keys(tempfile.mkdtemp(prefix=prefix))
    for ext in ("key", "pub"):
        shutil.copy(os.path.join(os.environ.get("OVRIX_TEST_KEY_DIR", ""), "test." + ext),
                    os.path.join(keys.dir, "product." + ext))
    return keys


class Keys:
    """A test CA with a server certificate for 127.0.0.1, two minisign key
    pairs and signed packages, made once for the module."""

    def __init__(self, root):
        self.dir = root
        d = root
        run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=ov-rix test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            cwd=d)
        run("openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=d)
        with open(os.path.join(d, "ext.cnf"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf", cwd=d)
        self.ca = os.path.join(d, "ca.pem")
        run("minisign", "-G", "-W", "-p", "release.pub", "-s", "release.key", cwd=d)
        run("minisign", "-G", "-W", "-p", "other.pub", "-s", "other.key", cwd=d)
        self.pubkey = b64(os.path.join(d, "release.pub"))
        self.packages = {}
        for version in ("2.0.0", "3.0.0"):
            self.packages[version] = self.make_deb(version)

    def make_deb(self, version, name="ovrix-desktop", compression="xz"):
        pkg = os.path.join(self.dir, "pkg-%s-%s-%s" % (name, version, compression))
        os.makedirs(os.path.join(pkg, "DEBIAN"))
        with open(os.path.join(pkg, "DEBIAN", "control"), "w") as f:
            f.write("Package: %s\nVersion: %s\nArchitecture: all\n"
                    "Maintainer: test <t@example.com>\nDescription: test package\n" % (name, version))
        out = pkg + ".deb"
        run("dpkg-deb", "-Z" + compression, "--build", "--root-owner-group", pkg, out)
        with open(out, "rb") as f:
            return f.read()

    def sign(self, data, key="release", legacy=False, comment="ovrix-desktop"):
        fd, path = tempfile.mkstemp(dir=self.dir)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        args = ["minisign", "-S", "-s", key + ".key", "-m", path, "-x", path + ".minisig", "-t", comment]
        if legacy:
            args.insert(2, "-l")
        run(*args, cwd=self.dir)
        return b64(path + ".minisig")


class ReleaseServer:
    """Answers the release endpoint from a list of answers (one per request,
    the last one repeating) and serves packages; records every request."""

    def __init__(self, keys, tls=True):
        self.answers = [(204, None)]
        self.answer_hold = None  # threading.Event every answer waits for, when set
        self.packages = {}  # path -> bytes
        self.hold = {}  # path -> threading.Event the download waits for
        self.served = {}  # path -> threading.Event set after it was served
        # path -> (chunk, seconds between chunks, total bytes, announce the length)
        self.streams = {}
        self.requests = []
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with server.lock:
                    server.requests.append((self.path, self.headers.get("Accept")))
                    n = sum(1 for p, _ in server.requests if p.startswith("/api/"))
                if self.path.startswith("/api/"):
                    if server.answer_hold:
                        server.answer_hold.wait(60)
                    status, body = server.answers[min(n, len(server.answers)) - 1]
                    data = json.dumps(body).encode() if body is not None else b""
                elif self.path in server.streams:
                    return self._stream(*server.streams[self.path])
                elif self.path in server.packages:
                    if self.path in server.hold:
                        server.hold[self.path].wait(60)
                    status, data = 200, server.packages[self.path]
                else:
                    status, data = 404, b"not found"
                self.send_response(status)
                if status != 204:
                    self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if status != 204:
                    self.wfile.write(data)
                self.wfile.flush()
                if self.path in server.served:
                    server.served[self.path].set()

            def _stream(self, chunk, delay, total, announce):
                self.send_response(200)
                if announce:
                    self.send_header("Content-Length", str(total))
                self.end_headers()
                sent = 0
                try:
                    while sent < total:
                        self.wfile.write(chunk)
                        self.wfile.flush()
                        sent += len(chunk)
                        if delay:
                            time.sleep(delay)
                except OSError:
                    pass  # the client gave up
                finally:
                    with server.lock:
                        server.ended.append(self.path)

        self.ended = []  # streamed paths whose client is gone, in order
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        if tls:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(os.path.join(keys.dir, "server.pem"), os.path.join(keys.dir, "server.key"))
            self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True,
                                                do_handshake_on_connect=False)
        self.port = self.httpd.server_address[1]
        self.base = "%s://127.0.0.1:%d" % ("https" if tls else "http", self.port)
        self.httpd.handle_error = lambda *a: None
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def release(self, version, data, signature, **extra):
        path = "/pkg/ovrix-desktop_%s_%d.deb" % (version, len(self.packages))
        self.packages[path] = data
        answer = {"version": version, "notes": "Release " + version, "pub_date": "2024-05-01T08:30:00+08:00",
                  "platforms": {"linux-x86_64-deb": {"url": self.base + path, "signature": signature}}}
        answer.update(extra)
        return path, answer

    def answer_requests(self):
        with self.lock:
            return [r for r in self.requests if r[0].startswith("/api/")]

    def downloads(self):
        with self.lock:
            return [r for r in self.requests if r[0].startswith("/pkg/")]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class FakeTools:
    """Stand-in system tools (pkexec, dpkg, zenity …) for the updater: shell
    scripts in `bin` (first on the PATH the test gives the program) that note
    their calls in `log` and keep what they are given in `record`; `tmp` is
    the program's TMPDIR, `root_tmp` the one the privileged command gets from
    the fake pkexec and sudo, which run it as the test user. All of them under
    `root`."""

    # pkexec (and sudo) run the privileged command: /bin/sh -c SCRIPT NAME
    # FILE SHA256 TOOL ARGS…; they note their own name and the shell.
    RUN_AS_ROOT = 'TMPDIR="$ROOT" exec "$@"'

    def make_tools(self, root):
        self.bin = os.path.join(root, "fakebin")
        self.log = os.path.join(root, "tools.log")
        self.record = os.path.join(root, "record")
        self.tmp = os.path.join(root, "tmp")
        self.root_tmp = os.path.join(root, "root-tmp")
        for d in (self.bin, self.record, self.tmp, self.root_tmp):
            os.makedirs(d)

    def tool(self, name, body):
        """A tool `name` that runs `body` (sh, with PATH, LOG, REC and ROOT set)."""
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nPATH='%s':/usr/bin:/bin\nLOG='%s'\nREC='%s'\nROOT='%s'\n%s\n" %
                    (self.bin, self.log, self.record, self.root_tmp, body))
        os.chmod(path, 0o755)

    def temporaries_gone(self):
        """The program's temporary package and root's copy are both removed."""
        return os.listdir(self.tmp) == [] and os.listdir(self.root_tmp) == []

    def tool_log(self):
        """The calls the tools noted, in order."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()


class Host(FakeTools):
    """The test host with a private home, a settings file, the test CA and
    fake tools on PATH."""

    def __init__(self, test, server_addr, trust_ca=True, args=(), system_path=True, refuse_libraries=None):
        self.test = test
        self.home = harness.Home()
        self.root = self.home.root
        self.make_tools(self.root)
        os.makedirs(self.home.data_dir)
        if server_addr is not None:
            with open(os.path.join(self.home.data_dir, "settings.json"), "w") as f:
                json.dump({"server_addr": server_addr}, f)
        # The host runs from a copy, which a fake install may replace.
        self.exe = os.path.join(self.root, "app", "update_host")
        os.makedirs(os.path.dirname(self.exe))
        shutil.copy2(HOST, self.exe)
        env = dict(self.home.env)
        # Without the system's directories, a tool the test does not fake is missing.
        env["PATH"] = self.bin + (":/usr/bin:/bin" if system_path else "")
        env["TMPDIR"] = self.tmp
        env.pop("CURL_CA_BUNDLE", None)
        if trust_ca:
            env["SSL_CERT_FILE"] = test.keys.ca
        else:
            env.pop("SSL_CERT_FILE", None)
        if refuse_libraries:
            # As on a system without them: their dlopen fails (tests/fixtures/shims/refuse_library.c).
            env["LD_PRELOAD"] = os.environ["OVRIX_REFUSE_LIBRARY"]
            env["OVRIX_REFUSE_LIBRARIES"] = refuse_libraries
        self.args = ["--pubkey=" + test.keys.pubkey] + list(args)
        self.lines = []  # standard output, line by line
        self.err = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen([self.exe] + self.args, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.err), daemon=True).start()
        self.pid = int(self.wait_line(lambda l: l.startswith("ready ")).split()[1])

    def _read(self, stream, into):
        for line in stream:
            with self.cond:
                into.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_line(self, predicate, count=1, what="host output"):
        def found():
            with self.cond:
                hits = [l for l in self.lines if predicate(l)]
            return hits[count - 1] if len(hits) >= count else None
        return harness.wait_until(found, timeout=60, what=what)

    def events(self, name=None):
        with self.cond:
            evs = [l.split(" ", 3) for l in self.lines if l.startswith("event ")]
        # Events without a target are the host's own broadcasts of what it was told to emit.
        return [(t, n, p) for _, t, n, p in evs if t and (name is None or n == name)]

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def ping(self):
        """Returns once the host has handled every line sent before."""
        with self.cond:
            n = sum(1 for l in self.lines if l == "pong")
        self.send("ping")
        self.wait_line(lambda l: l == "pong", count=n + 1, what="pong")

    def check(self):
        self.send("emit app:check-update null")

    def settle(self):
        """Returns once no update check runs (one asked for before has ended,
        also one that ends without telling the page)."""
        with self.cond:
            n = sum(1 for l in self.lines if l == "idle")
        self.send("idle")
        self.wait_line(lambda l: l == "idle", count=n + 1, what="no check running")

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.home.cleanup()


class UpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ovrix-update-keys-")
        cls.keys = Keys(cls.dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.server = ReleaseServer(self.keys)
        self.hosts = []

    def tearDown(self):
        for h in self.hosts:
            h.close()
        self.server.stop()

    def host(self, server_addr=None, **kw):
        h = Host(self, self.server.base + "/" if server_addr is None else server_addr, **kw)
        self.hosts.append(h)
        return h

    # What a fake pkexec does after noting its call: run the command, or
    # answer as pkexec does when the user cancels, when it refuses, and when
    # it has no authentication agent to ask with.
    PKEXEC = {
        "run": FakeTools.RUN_AS_ROOT,
        "cancel": 'echo "Error executing command as another user: Request dismissed" >&2; exit 126',
        "refuse": "printf 'Error executing command as another user: Not authorized\\n\\n"
                  "This incident has been reported.\\n' >&2; exit 127",
        "no-agent": 'echo "Error executing command as another user: No authentication agent found." >&2; exit 127',
    }

    def record_tools(self, h, pkexec="run"):
        """Fake dpkg that records what it installs, and pkexec that acts as
        PKEXEC[pkexec] says, or is not there (None)."""
        if pkexec:
            h.tool("pkexec", 'echo "pkexec $1 $2" >> "$LOG"; ' + self.PKEXEC[pkexec])
        h.tool("dpkg", 'echo "dpkg $*" >> "$LOG"; stat -c %a "$2" "${{2%/*}}" >> "$REC/modes"; '
                       'n=$(ls "$REC" | grep -c installed); cp "$2" "$REC/installed-$n"; '
                       # Like dpkg: the new file is renamed over the running one.
                       'if [ -f "$REC/replacement" ]; then cp "$REC/replacement" "{0}.new" && '
                       'chmod 755 "{0}.new" && mv -f "{0}.new" "{0}"; fi'.format(h.exe))

    def assert_no_offer_left(self, h):
        """A check that answers nothing new ends with the "update:none" notice
        alone, and accepting an update then installs nothing: no earlier
        offer was kept."""
        self.server.answers = [(204, None)]
        h.check()
        h.wait_line(lambda l: " update:none " in l, what="update:none")
        self.assertEqual(h.events(), [("main", "update:none", "null")])
        h.send("emit app:restart-update null")
        h.ping()
        self.assertEqual(h.tool_log(), [])

    def installed(self, h):
        return sorted(n for n in os.listdir(h.record) if n.startswith("installed-"))

    def read_record(self, h, name):
        with open(os.path.join(h.record, name), "rb") as f:
            return f.read()

    # ---- offers ----

    def test_newer_release_is_offered_with_its_payload(self):
        pkg = self.keys.packages["2.0.0"]
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg), force=True)
        self.server.answers = [(200, answer)]
        h = self.host()
        # The libraries only updates need are loaded by the first check.
        self.assertEqual(update_libraries(h.pid), set())
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        self.assertEqual(h.events(), [("main", "update:ready",
                                       '{"force":true,"notes":"Release 2.0.0","version":"2.0.0"}')])
        self.assertEqual(update_libraries(h.pid), {"libcurl", "libsodium", "libarchive"})
        # One GET on the endpoint built from the stored address (its trailing
        # "/" removed), one on the package, each with its Accept header.
        self.assertEqual(self.server.answer_requests(), [(QUERY, "application/json")])
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])

        # "force" counts only as the JSON value true; a legacy signature verifies too.
        path2, answer2 = self.server.release("2.0.0", pkg, self.keys.sign(pkg, legacy=True), force="true")
        del answer2["notes"]
        self.server.answers = [(200, answer2)]
        h.check()
        h.wait_line(lambda l: " update:ready " in l, count=2, what="second update:ready")
        self.assertEqual(h.events()[1], ("main", "update:ready", '{"force":false,"notes":"","version":"2.0.0"}'))
        self.assertEqual(h.events("update:none"), [])

    def test_no_newer_release_tells_only_a_requested_check(self):
        # The periodic check runs at once here and must stay silent.
        self.server.answers = [(200, {"version": "1.0.1", "url": self.server.base + "/x", "signature": "eA=="})]
        h = self.host(args=["--first-check=0"])
        harness.wait_until(lambda: len(self.server.answer_requests()) == 1, what="periodic check")
        for status, body in [(200, {"version": "1.0.1", "url": self.server.base + "/x", "signature": "eA=="}),
                             (200, {"version": "0.9.0", "url": self.server.base + "/x", "signature": "eA=="}),
                             (204, None),
                             (200, {"version": "2.0.0"}),  # newer but no package: an unusable answer
                             (500, {"message": "down"})]:
            self.server.answers = [(status, body)]
            before = len(h.events("update:none"))
            h.check()
            h.wait_line(lambda l: " update:none " in l, count=before + 1, what="update:none for %r" % (body,))
        self.assertEqual(h.events("update:none"), [("main", "update:none", "null")] * 5)
        self.assertEqual(h.events("update:ready"), [])
        self.assertEqual(self.server.downloads(), [])

    def test_http_empty_and_unusable_addresses_make_no_request(self):
        plain = ReleaseServer(self.keys, tls=False)
        try:
            for addr in (plain.base + "/", "", "///", 42):
                h = self.host(server_addr=addr, args=["--first-check=0"])
                h.check()
                h.wait_line(lambda l: " update:none " in l, what="update:none for %r" % addr)
                self.assertEqual(h.events(), [("main", "update:none", "null")])
                # One at a time: the host claims the single-instance name too.
                h.close()
            self.assertEqual(plain.requests, [])
        finally:
            plain.stop()
        self.assertEqual(self.server.requests, [])

    UNAVAILABLE = ("main", "update:failed", '{"reason":"unavailable"}')

    def test_updates_that_cannot_be_checked_or_verified_say_so_when_asked(self):
        # Without libcurl nothing can be asked; without libsodium or libarchive
        # a package cannot be verified. Either way no update is offered, and a
        # requested check says that updates could not be checked, never that
        # the program is up to date.
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        for lib, asks in (("libcurl", 0), ("libsodium", 1), ("libarchive", 1)):
            before = len(self.server.answer_requests())
            h = self.host(refuse_libraries=lib)
            h.check()
            h.wait_line(lambda l: " update:failed " in l, what="update:failed without " + lib)
            h.settle()
            self.assertEqual(h.events(), [self.UNAVAILABLE], lib)
            self.assertEqual(len(self.server.answer_requests()) - before, asks, lib)
            self.assertNotIn(lib, update_libraries(h.pid))
            # One at a time: the host claims the single-instance name too.
            h.close()

    def test_periodic_checks_that_cannot_verify_say_so_once_per_run(self):
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        h = self.host(refuse_libraries="libsodium", args=["--first-check=0", "--interval=1"])
        # Three periodic checks have downloaded the release and could not verify it.
        harness.wait_until(lambda: len(self.server.downloads()) >= 3, what="three periodic checks")
        h.settle()
        self.assertEqual(h.events(), [self.UNAVAILABLE], "told once, not at every check")
        # Asked for, it is said again.
        h.check()
        h.wait_line(lambda l: " update:failed " in l, count=2, what="the requested check's answer")
        harness.wait_until(lambda: len(self.server.downloads()) >= 6, what="three periodic checks more")
        h.settle()
        self.assertEqual(h.events(), [self.UNAVAILABLE] * 2)
        self.assertEqual(h.events("update:none"), [])

    def test_a_server_certificate_the_system_does_not_trust_is_refused(self):
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        h = self.host(trust_ca=False)
        h.check()
        h.wait_line(lambda l: " update:none " in l, what="update:none")
        self.assertEqual(self.server.requests, [])

    def test_bad_signatures_make_no_offer_and_no_notice(self):
        pkg = self.keys.packages["2.0.0"]
        other = self.keys.packages["3.0.0"]
        cases = [
            ("signed by another key", pkg, self.keys.sign(pkg, key="other")),
            ("package altered", pkg + b"\0", self.keys.sign(pkg)),
            ("signature of another package", pkg, self.keys.sign(other)),
        ]
        h = self.host()
        self.record_tools(h)
        for what, served, signature in cases:
            path, answer = self.server.release("2.0.0", served, signature)
            self.server.served[path] = threading.Event()
            self.server.answers = [(200, answer)]
            h.check()
            h.settle()
            self.assertTrue(self.server.served[path].wait(60), what)
        # A missing package (404) is no offer either.
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        answer["platforms"]["linux-x86_64-deb"]["url"] = self.server.base + "/pkg/missing.deb"
        self.server.answers = [(200, answer)]
        h.check()
        h.settle()
        self.assertEqual(len(self.server.downloads()), 4)
        # A later check that ends with a notice shows nothing else came first,
        # and nothing was kept.
        self.assert_no_offer_left(h)

    def test_an_install_that_ends_is_reported_and_pkexec_without_an_agent_asks_for_the_password(self):
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        # pkexec's answer → the tools that ran, and what the page hears
        # ("restart" for an install that went through).
        cases = [
            ("cancel", 0, ["pkexec"], '{"reason":"cancelled"}'),
            ("refuse", 0, ["pkexec"], '{"reason":"refused"}'),
            ("run", 1, ["pkexec", "dpkg"], '{"reason":"failed"}'),
            # pkexec exits 127 here too, but it could not ask anyone: the
            # password is asked for instead.
            ("no-agent", 0, ["pkexec", "zenity", "sudo", "dpkg"], "restart"),
        ]
        for pkexec, dpkg_status, tools, heard in cases:
            h = self.host()
            self.record_tools(h, pkexec=pkexec)
            if dpkg_status:
                h.tool("dpkg", 'echo "dpkg $*" >> "$LOG"; exit %d' % dpkg_status)
            h.tool("zenity", 'echo "zenity" >> "$LOG"; printf "pw\\n"')
            h.tool("kdialog", 'echo "kdialog" >> "$LOG"; printf "pw\\n"')
            h.tool("sudo", 'echo "sudo" >> "$LOG"; shift; ' + FakeTools.RUN_AS_ROOT)
            h.check()
            h.wait_line(lambda l: " update:ready " in l, what="update:ready")
            h.send("emit app:restart-update null")
            if heard == "restart":
                h.wait_line(lambda l: l.startswith("ready "), count=2, what="%s: the restarted host" % pkexec)
                self.assertEqual(self.read_record(h, "installed-0"), pkg)
            else:
                h.wait_line(lambda l: " update:failed " in l, what="%s: update:failed" % pkexec)
                self.assertEqual(h.events("update:failed"), [("main", "update:failed", heard)], pkexec)
                self.assertEqual(self.installed(h), [])
                h.ping()
                self.assertIsNone(h.proc.poll(), "the program goes on")
            self.assertEqual([l.split()[0] for l in h.tool_log()], tools, pkexec)
            self.assertTrue(h.temporaries_gone(), pkexec)
            h.close()
            self.hosts.remove(h)

    def test_a_package_swapped_while_pkexec_asks_is_not_installed_and_the_user_is_told(self):
        pkg = self.keys.packages["2.0.0"]
        evil = self.keys.make_deb("6.6.6", name="evil-not-signed")
        with open(os.path.join(self.keys.dir, "evil.deb"), "wb") as f:
            f.write(evil)
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        h = self.host()
        self.record_tools(h)
        # While the dialog "asks", another process of the user rewrites the
        # package file the program wrote ($5 of pkexec's command), in place;
        # then the command runs as "root".
        h.tool("pkexec", 'echo "pkexec $1 $2" >> "$LOG"; cat "%s" > "$5"; %s'
               % (os.path.join(self.keys.dir, "evil.deb"), FakeTools.RUN_AS_ROOT))
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        h.send("emit app:restart-update null")
        h.wait_line(lambda l: " update:failed " in l, what="update:failed")
        self.assertEqual(h.events("update:failed"), [("main", "update:failed", '{"reason":"failed"}')])
        self.assertEqual(h.tool_log(), ["pkexec /bin/sh -c"], "dpkg never ran")
        self.assertEqual(self.installed(h), [])
        self.assertTrue(h.temporaries_gone())
        h.ping()
        self.assertIsNone(h.proc.poll(), "the program goes on")

    # ---- what the package says it is ----

    def test_a_signed_package_of_another_version_or_name_is_refused(self):
        old = self.keys.packages["2.0.0"]
        other = self.keys.make_deb("9.9.9", name="other-tool")
        gz = self.keys.make_deb("9.9.9", compression="gzip")
        h = self.host()
        self.record_tools(h)
        # An old release signed with the release key, offered as a newer one;
        # a signed package of another program at the offered version.
        for what, data in (("2.0.0 offered as 9.9.9", old), ("another package", other)):
            path, answer = self.server.release("9.9.9", data, self.keys.sign(data))
            self.server.served[path] = threading.Event()
            self.server.answers = [(200, answer)]
            h.check()
            h.settle()
            self.assertTrue(self.server.served[path].wait(60), what)
        self.assert_no_offer_left(h)
        # The package that is what the answer says is offered (control
        # archive compressed with gzip here, xz in the others).
        _, answer = self.server.release("9.9.9", gz, self.keys.sign(gz))
        self.server.answers = [(200, answer)]
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        self.assertEqual(json.loads(h.events("update:ready")[0][2])["version"], "9.9.9")

    # ---- limits of a download ----

    def test_oversized_and_slow_downloads_end_and_the_schedule_goes_on(self):
        mib = 1024 * 1024
        big = "/pkg/big.deb"
        chunked = "/pkg/big-chunked.deb"
        trickle = "/pkg/trickle.deb"
        slow = "/pkg/slow.deb"
        # 1 GiB against a cap of 8 MiB, announced and not; 2 bytes a
        # second; 8 KiB a second (above the stall limit) against the overall
        # time limit.
        self.server.streams[big] = (b"\0" * mib, 0, 1024 * mib, True)
        self.server.streams[chunked] = (b"\0" * mib, 0, 1024 * mib, False)
        self.server.streams[trickle] = (b"ab", 0.5, 10 ** 6, False)
        self.server.streams[slow] = (b"\0" * 4096, 0.5, 10 ** 9, True)
        pkg = self.keys.packages["2.0.0"]
        signature = self.keys.sign(pkg)
        answers = []
        for path in (big, chunked, trickle, slow):
            _, answer = self.server.release("2.0.0", pkg, signature)
            answer["platforms"]["linux-x86_64-deb"]["url"] = self.server.base + path
            answers.append((200, answer))
        _, good = self.server.release("2.0.0", pkg, signature)
        answers.append((200, good))
        self.server.answers = answers
        # The periodic checks run one after the other on the update thread.
        h = self.host(args=["--first-check=0", "--interval=1", "--max-package=%d" % (8 * mib),
                            "--stall=3", "--download-timeout=6"])
        h.wait_line(lambda l: " update:ready " in l, what="the offer of the fifth periodic check")
        self.assertEqual(len(self.server.answer_requests()), 5)
        # The server learns that a slow stream's client is gone only at a
        # later write (up to two of its pauses), which may come after the
        # fifth check's offer.
        harness.wait_until(lambda: len(self.server.ended) >= 4, what="the server to see the four downloads end")
        self.assertEqual(sorted(self.server.ended), sorted([big, chunked, trickle, slow]))
        self.assertEqual(h.events(), [("main", "update:ready",
                                       '{"force":false,"notes":"Release 2.0.0","version":"2.0.0"}')])
        # Memory never held the refused bodies (the host itself takes about
        # 170 MiB).
        with open("/proc/%d/status" % h.proc.pid) as f:
            peak_kib = int(next(l for l in f if l.startswith("VmHWM:")).split()[1])
        self.assertLess(peak_kib, 512 * 1024, "peak resident memory of the host")

    # ---- the slot and the install ----

    def test_requests_during_a_check_join_it_and_get_its_answer(self):
        pkg = self.keys.packages["2.0.0"]
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        # The periodic check runs at once and is held at its answer (nothing
        # new); requests meanwhile join it, so the page hears "update:none" once.
        self.server.answers = [(204, None), (200, answer), (204, None)]
        held = self.server.answer_hold = threading.Event()
        h = self.host(args=["--first-check=0"])
        harness.wait_until(lambda: len(self.server.answer_requests()) == 1, what="the periodic check")
        for _ in range(3):
            h.check()
        h.ping()  # the three requests have been handled
        held.set()
        h.wait_line(lambda l: " update:none " in l, what="update:none")
        # Eight requests while a requested check is held: one check, one
        # download, one offer for them all.
        held = self.server.answer_hold = threading.Event()
        for _ in range(8):
            h.check()
        h.ping()
        held.set()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        # A request after the answer starts a check of its own.
        h.check()
        h.wait_line(lambda l: " update:none " in l, count=2, what="the last check's update:none")
        self.assertEqual([n for _, n, _ in h.events()], ["update:none", "update:ready", "update:none"])
        self.assertEqual(len(self.server.answer_requests()), 3)
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])

    def test_a_check_close_after_another_shares_its_download(self):
        # The periodic check downloads and offers the release; a check asked
        # for while that offer is on screen finds the same release: the
        # package in hand is offered again (with the newer answer's notes and
        # force), downloaded once. (On a busy machine the first periodic
        # check and the one a test asked for came close like this.)
        pkg = self.keys.packages["2.0.0"]
        path, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        again = dict(answer, notes="Release 2.0.0, again", force=True)
        self.server.answers = [(200, answer), (200, again)]
        h = self.host(args=["--first-check=0"])
        h.wait_line(lambda l: " update:ready " in l, what="the periodic check's offer")
        h.check()
        h.wait_line(lambda l: " update:ready " in l, count=2, what="the requested check's offer")
        self.assertEqual(h.events(), [
            ("main", "update:ready", '{"force":false,"notes":"Release 2.0.0","version":"2.0.0"}'),
            ("main", "update:ready", '{"force":true,"notes":"Release 2.0.0, again","version":"2.0.0"}')])
        self.assertEqual(len(self.server.answer_requests()), 2)
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream")])

        # The same version at another address and signed anew may be other
        # bytes: downloaded.
        other_path, other = self.server.release("2.0.0", pkg, self.keys.sign(pkg, legacy=True))
        self.server.answers = [(200, other)]
        h.check()
        h.wait_line(lambda l: " update:ready " in l, count=3, what="the offer from another address")
        self.assertEqual(self.server.downloads(), [(path, "application/octet-stream"),
                                                   (other_path, "application/octet-stream")])

    def test_later_download_wins_and_accepting_installs_it_then_restarts(self):
        a, b = self.keys.packages["2.0.0"], self.keys.packages["3.0.0"]
        _, answer_a = self.server.release("2.0.0", a, self.keys.sign(a))
        _, answer_b = self.server.release("3.0.0", b, self.keys.sign(b))
        self.server.answers = [(200, answer_a), (200, answer_b)]
        h = self.host()
        self.record_tools(h)
        with open(os.path.join(h.record, "replacement"), "w") as f:
            f.write('#!/bin/sh\necho "replaced-and-started $*"\n')
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="the offer of 2.0.0")
        h.check()
        h.wait_line(lambda l: " update:ready " in l, count=2, what="the offer of 3.0.0")
        self.assertEqual([json.loads(p)["version"] for _, _, p in h.events("update:ready")], ["2.0.0", "3.0.0"])

        # Accepting twice quickly: the first takes the package, the second finds nothing.
        h.send("emit app:restart-update null")
        h.send("emit app:restart-update null")
        line = h.wait_line(lambda l: l.startswith("replaced-and-started"), what="restart")
        # The restart ran the newly installed file with the same arguments.
        self.assertEqual(line, "replaced-and-started " + " ".join(h.args))
        self.assertEqual(h.proc.wait(20), 0)
        log = h.tool_log()
        self.assertEqual(len(log), 2, log)
        copy = log[1].split()[-1]
        self.assertEqual(log, ["pkexec /bin/sh -c", "dpkg -i " + copy])
        # dpkg read root's own copy, in a fresh folder only root can write.
        self.assertEqual(os.path.dirname(os.path.dirname(copy)), h.root_tmp)
        self.assertEqual(self.read_record(h, "modes"), b"600\n700\n")
        self.assertEqual(self.installed(h), ["installed-0"])
        self.assertEqual(hashlib.sha256(self.read_record(h, "installed-0")).hexdigest(),
                         hashlib.sha256(b).hexdigest(), "the later download (3.0.0) is installed")
        self.assertTrue(h.temporaries_gone())

    def test_password_path_and_restart_of_the_same_program(self):
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        # No pkexec on this system: the password is asked for.
        h = self.host(system_path=False)
        self.record_tools(h, pkexec=None)
        h.tool("zenity", 'echo "zenity $*" >> "$LOG"; printf "hunter2-S3cret\\n"')
        h.tool("sudo", 'echo "sudo $1 $2 $3" >> "$LOG"; cat > "$REC/sudo-stdin"; env > "$REC/sudo-env"; '
                       'shift; ' + FakeTools.RUN_AS_ROOT)
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        h.send("emit app:restart-update null")
        again = h.wait_line(lambda l: l.startswith("ready "), count=2, what="restarted host")
        self.assertEqual(again, "ready %d %s" % (h.pid, " ".join(h.args)))
        log = h.tool_log()
        copy = log[-1].split()[-1]
        self.assertEqual(log, ["zenity --password --title Authentication Required "
                               "--text Enter your password to install the update:",
                               "sudo -S /bin/sh -c",
                               "dpkg -i " + copy])
        self.assertEqual(os.path.dirname(os.path.dirname(copy)), h.root_tmp)
        self.assertEqual(self.read_record(h, "sudo-stdin"), b"hunter2-S3cret\n")
        self.assertEqual(self.read_record(h, "installed-0"), pkg)
        # The password went nowhere else.
        for text in [" ".join(log), self.read_record(h, "sudo-env").decode(),
                     "\n".join(h.lines), "\n".join(h.err)]:
            self.assertNotIn("S3cret", text)

    def test_failed_install_drops_the_package_and_says_why(self):
        pkg = self.keys.packages["2.0.0"]
        _, answer = self.server.release("2.0.0", pkg, self.keys.sign(pkg))
        self.server.answers = [(200, answer)]
        h = self.host(system_path=False)
        self.record_tools(h, pkexec=None)
        h.tool("zenity", 'echo "zenity" >> "$LOG"; exit 1')  # the user cancels
        h.check()
        h.wait_line(lambda l: " update:ready " in l, what="update:ready")
        h.send("emit app:restart-update null")
        h.send("emit app:restart-update null")
        # The install runs on a thread of its own; its end is told to the page.
        h.wait_line(lambda l: " update:failed " in l, what="update:failed")
        h.ping()
        self.assertEqual(h.tool_log(), ["zenity"])  # once
        self.assertEqual(h.events("update:failed"), [("main", "update:failed", '{"reason":"cancelled"}')])
        self.assertEqual(self.installed(h), [])
        self.assertIsNone(h.proc.poll(), "the program goes on")
        self.assertEqual([l for l in h.lines if l.startswith("ready ")], ["ready %d %s" % (h.pid, " ".join(h.args))])
        self.assertTrue(h.temporaries_gone())
        # The next check offers the release again.
        h.check()
        h.wait_line(lambda l: " update:ready " in l, count=2, what="offered again")


if __name__ == "__main__":
    unittest.main(verbosity=2)
