"""The console's fake server (web/tests/server) as a child process, and its
control interface, for desktop tests that run the real client against it.

    server = fake_server.FakeServer()        # node web/tests/server/cli.mjs --port 0 --no-static
    server.url                               # "http://127.0.0.1:<port>"
    server.requests(method="PUT", path="/api/agent/availability")   # the request log, filtered
    server.wait_for_request("GET", "/healthz", since=seq)           # the first matching entry
    server.push({"t": "presence", "d": {...}}, user_id=2)           # a frame to the agents' sockets
    server.link_down(); server.link_down(False)                     # the live link cut and refused, then back
    server.answer("PUT", "/api/agent/availability", status=500, times=1)
    server.visitor_message(2, "hello")       # a visitor writes ("msg.new" to the tenant)
    server.api("PUT", "/api/agent/availability", {"availability": 2})  # the agent, from elsewhere
    server.stop()

    FakeServer(static=dist, tls=(cert, key, ca))   # also the built console; HTTPS ("https://127.0.0.1:<port>")

The demo accounts are those of web/tests/server/README.md (every password
"demo1234"); `AGENT` is the agent of tenant 1, `ADMIN` its administrator."""
import json
import os
import queue
import ssl
import subprocess
import threading
import urllib.error
import urllib.parse
import urllib.request

import harness

AGENT = {"email": "agent@demo.test", "password": "demo1234", "user_id": 2}
ADMIN = {"email": "admin@demo.test", "password": "demo1234", "user_id": 1}


class FakeServerError(Exception):
    pass


class FakeServer:
    def __init__(self, timeout=20, static=None, tls=None):
        """`static`: a built console to serve as well; `tls`: (certificate,
        key, CA) PEM files to speak HTTPS (the control calls then trust that CA)."""
        cli = os.path.join(harness.SOURCE_DIR, "web", "tests", "server", "cli.mjs")
        args = ["node", cli, "--port", "0"] + (["--static", static] if static else ["--no-static"])
        self._ssl = None
        if tls:
            cert, key, ca = tls
            args += ["--tls-cert", cert, "--tls-key", key]
            self._ssl = ssl.create_default_context(cafile=ca)
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        lines = queue.Queue()

        def read_first_line():
            lines.put(self.proc.stdout.readline())
            # Keep draining, so that the child never blocks on a full pipe.
            for _ in self.proc.stdout:
                pass

        self.stderr = []
        self._readers = [threading.Thread(target=read_first_line, daemon=True),
                         threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True)]
        for t in self._readers:
            t.start()
        try:
            first = lines.get(timeout=timeout)
        except queue.Empty:
            self.stop()
            raise FakeServerError("the fake server printed no address in time") from None
        # "ov-rix fake server: http(s)://127.0.0.1:<port>"
        self.url = first.strip().rsplit(" ", 1)[-1]
        if not self.url.startswith(("https://" if tls else "http://") + "127.0.0.1:"):
            self.stop()
            raise FakeServerError("the fake server did not start: %r %s" % (first, "".join(self.stderr)))

    def control(self, method, path, body=None):
        """One call of the control interface; the answer as parsed JSON."""
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + "/__control" + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=10, context=self._ssl) as r:
                return json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            raise FakeServerError("%s %s: %d %s" % (method, path, e.code, e.read().decode(errors="replace"))) from None

    def requests(self, method=None, path=None, since=0):
        """The request log (REST, /healthz, files), oldest first; entries carry
        seq, method, path, query, headers, body and status."""
        query = {"since": str(since)}
        if method:
            query["method"] = method
        if path:
            query["path"] = path
        return self.control("GET", "/requests?" + urllib.parse.urlencode(query))["items"]

    def last_seq(self):
        """The newest entry's seq (0 when the log is empty): a mark for `since`."""
        items = self.requests()
        return items[-1]["seq"] if items else 0

    def wait_for_request(self, method, path, since=0, timeout=30, where=None):
        """The first logged request of that method and path after `since` (for
        which `where(entry)` holds, when given) that has been answered."""
        def found():
            for r in self.requests(method, path, since):
                if r.get("status") is not None and (where is None or where(r)):
                    return r
            return None
        return harness.wait_until(found, timeout=timeout, what="%s %s at the fake server" % (method, path))

    def push(self, frame, user_id=None):
        """Sends a frame to the authenticated agent sockets (of one user when
        given); the number of sockets reached."""
        return self.control("POST", "/push", {"frame": frame, "user_id": user_id})["delivered"]

    def sockets(self):
        return self.control("GET", "/sockets")["items"]

    def link_down(self, down=True):
        """While `down`, every agent socket is cut and new ones are refused
        (the REST part still answers); `link_down(False)` lets them in again."""
        self.control("POST", "/link-down", {"down": down})

    def answer(self, method, path, status=None, body=None, delay_ms=None, times=None):
        """Overrides the answer to one method and path (see the server's README)."""
        self.control("POST", "/answer", {"method": method, "path": path, "status": status, "body": body,
                                         "delay_ms": delay_ms, "times": times})

    def clear_answers(self):
        self.control("DELETE", "/answer")

    def visitor_message(self, conversation_id, content, **extra):
        return self.control("POST", "/visitor-message", dict(extra, conversation_id=conversation_id, content=content))

    def api(self, method, path, body=None, user_id=AGENT["user_id"]):
        """A REST call as that user would make it from elsewhere (another
        device, the browser console), with a freshly minted token; the answer
        as parsed JSON."""
        token = self.control("POST", "/token", {"user_id": user_id})["token"]
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json", "Authorization": "Bearer " + token})
        try:
            with urllib.request.urlopen(req, timeout=10, context=self._ssl) as r:
                return json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            raise FakeServerError("%s %s: %d %s" % (method, path, e.code, e.read().decode(errors="replace"))) from None

    def reset(self, seed=None):
        self.control("POST", "/reset", {"seed": seed} if seed is not None else {})

    def stop(self):
        harness.stop_process(self.proc)
        for t in self._readers:
            t.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
