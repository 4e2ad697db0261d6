#!/usr/bin/env python3
"""What the libraries that only updates need cost the client at start.

For each executable given (default: build/ovrix-desktop; e.g. an older build
to compare), started as a user starts it in a private home with no server,
prints the median over the runs of, for the UI process alone:
- the shared libraries it needs (`ldd` lines of the executable);
- the dynamic loader's relocations at start (LD_DEBUG=statistics);
- 12 s after start: the shared objects mapped (/proc/<pid>/maps), whether
  libcurl, libsodium and libarchive are among them, and its private memory
  (Private_Clean + Private_Dirty of /proc/<pid>/smaps_rollup).
The first update check runs 30 s after start, so none has run by then.

Run under a display:
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- python3 bench/update_libs.py [--runs N] [binary …]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
import harness  # noqa: E402

BUILD = os.environ.get("OVRIX_BUILD_DIR", os.path.join(ROOT, "build"))
IDLE_SECONDS = 12
UPDATE_LIBS = ("libcurl.so", "libsodium.so", "libarchive.so")


def ldd_count(binary):
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    return len([line for line in out.splitlines() if line.strip()])


def mapped_objects(pid):
    objects = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            path = line.split(None, 5)[5].strip() if len(line.split(None, 5)) == 6 else ""
            if ".so" in os.path.basename(path):
                objects.add(path)
    return objects


def private_kib(pid):
    total = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total


def run_once(binary):
    home = harness.Home()
    for name in ("OVRIX_TEST_AUTOMATION", "WEBKIT_DISABLE_COMPOSITING_MODE"):
        if name not in os.environ:
            home.env.pop(name, None)
    env = dict(home.env, LD_DEBUG="statistics")
    with tempfile.TemporaryFile("w+") as err:
        t0 = time.monotonic()
        p = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=err)
        try:
            time.sleep(max(0.0, t0 + IDLE_SECONDS - time.monotonic()))
            if p.poll() is not None:
                raise RuntimeError("%s ended early (status %s)" % (binary, p.returncode))
            objects = mapped_objects(p.pid)
            private = private_kib(p.pid)
        finally:
            for pid in reversed(harness.process_tree(p.pid)):
                harness.terminate(pid)
            p.wait()
            home.cleanup()
        err.seek(0)
        # The UI process's own lines start with its pid (its helper processes
        # inherit LD_DEBUG and print theirs under other pids).
        relocations = [int(m.group(1)) for m in re.finditer(r"^\s*%d:\s+number of relocations:\s+(\d+)" % p.pid,
                                                              err.read(), re.M)]
    update_mapped = sorted({lib for lib in UPDATE_LIBS if any(lib in o for o in objects)})
    return {"objects": len(objects), "private": private, "relocations": relocations[0] if relocations else -1,
            "update_libs": update_mapped}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("binaries", nargs="*", default=[os.path.join(BUILD, "ovrix-desktop")])
    args = parser.parse_args()
    with open("/proc/loadavg") as f:
        print("load average: %s" % " ".join(f.read().split()[:3]))
    for binary in args.binaries:
        runs = [run_once(binary) for _ in range(args.runs)]
        print("%s\n  needed libraries (ldd): %d\n  relocations at start: %d\n  shared objects mapped after %d s: %d"
              "\n  update libraries mapped: %s\n  private memory after %d s: %.1f MiB (runs: %s)"
              % (binary, ldd_count(binary), statistics.median(r["relocations"] for r in runs), IDLE_SECONDS,
                 statistics.median(r["objects"] for r in runs), ", ".join(runs[0]["update_libs"]) or "none",
                 IDLE_SECONDS, statistics.median(r["private"] for r in runs) / 1024.0,
                 ", ".join("%.1f" % (r["private"] / 1024.0) for r in runs)))


if __name__ == "__main__":
    main()
