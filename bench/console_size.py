#!/usr/bin/env python3
"""Size of the embedded console, per area.

Builds the desktop console (vite build --mode desktop, into a scratch
directory, with Vite's chunk manifest), compresses every file the way
tools/embed_assets packs it into the executable (libbrotlienc, quality 11,
default window, generic mode: the same bytes bench/startup.py reads back from
the generated table), and prints each chunk's plain and brotli size grouped by
the area that loads it, the total against the 800 KB budget, and whether
every page is loaded on demand (its own chunk, none of it in the start-up
chunks).

Areas: "start-up" is what index.html loads before the first page; a page's
chunk belongs to its area (sign-in pages, agent, tenant admin, platform,
portal); a chunk that only pages of one area import belongs to that area,
one that pages of several areas import is "shared"; the chart library and the
language catalogues are their own groups (both loaded on demand).

    python3 bench/console_size.py            # build, then print every chunk
    python3 bench/console_size.py --areas    # area totals only

Exit status 1 when the total is over the budget or a page is not loaded on demand.
"""
import ctypes
import ctypes.util
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "web")
BUDGET = 800 * 1024  # bytes of brotli for the whole console, every page built

# (manifest key prefix, area), first match wins
AREAS = [
    ("src/ui/charts.ts", "charts (ECharts)"),
    ("src/i18n/locales/", "language catalogues"),
    ("node_modules/element-plus/es/locale/", "language catalogues"),
    ("src/views/auth/", "sign-in and account pages"),
    ("src/views/app/", "agent area"),
    ("src/layouts/AppLayout", "agent area"),
    ("src/views/merchant/", "tenant administration"),
    ("src/layouts/MerchantLayout", "tenant administration"),
    ("src/layouts/AccountShell", "tenant administration"),
    ("src/views/platform/", "platform console"),
    ("src/layouts/PlatformLayout", "platform console"),
    ("src/views/portal/", "reseller portal"),
    ("src/layouts/PortalLayout", "reseller portal"),
]
START = "start-up (before the first page)"
SHARED = "shared by several areas"
STATIC = "other static files"


class Brotli:
    """libbrotlienc with the parameters of tools/embed_assets."""

    MAX_QUALITY, DEFAULT_WINDOW, MODE_GENERIC = 11, 22, 0

    def __init__(self):
        name = ctypes.util.find_library("brotlienc") or "libbrotlienc.so.1"
        self.lib = ctypes.CDLL(name)
        self.lib.BrotliEncoderMaxCompressedSize.restype = ctypes.c_size_t
        self.lib.BrotliEncoderMaxCompressedSize.argtypes = [ctypes.c_size_t]
        self.lib.BrotliEncoderCompress.restype = ctypes.c_int
        self.lib.BrotliEncoderCompress.argtypes = [
            ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p,
            ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p,
        ]

    def size(self, data):
        out_size = ctypes.c_size_t(self.lib.BrotliEncoderMaxCompressedSize(len(data)) or len(data) + 1024)
        out = ctypes.create_string_buffer(out_size.value)
        if not self.lib.BrotliEncoderCompress(self.MAX_QUALITY, self.DEFAULT_WINDOW, self.MODE_GENERIC,
                                              len(data), data, ctypes.byref(out_size), out):
            raise RuntimeError("brotli compression failed")
        return out_size.value


def build(out_dir):
    subprocess.run(["npx", "vite", "build", "--mode", "desktop", "--outDir", out_dir, "--emptyOutDir", "--manifest"],
                   cwd=WEB, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(out_dir, ".vite", "manifest.json"), encoding="utf-8") as f:
        return json.load(f)


def area_of_key(key):
    for prefix, area in AREAS:
        if key.startswith(prefix):
            return area
    return None


def areas_of_files(manifest):
    """Output file -> area, from the manifest's import graph."""
    def closure(key, seen):
        # static imports only: a dynamic import is loaded when its page is
        if key in seen or key not in manifest:
            return seen
        seen.add(key)
        for k in manifest[key].get("imports", []):
            closure(k, seen)
        return seen

    start = closure("index.html", set())
    users = {}  # chunk key -> areas of the pages and layouts that import it
    for key, chunk in manifest.items():
        if not chunk.get("isDynamicEntry"):
            continue
        area = area_of_key(key) or SHARED
        for k in closure(key, set()):
            users.setdefault(k, set()).add(area)

    files = {}
    for key, chunk in manifest.items():
        if key in start:
            area = START
        elif chunk.get("isDynamicEntry"):
            area = area_of_key(key) or SHARED
        else:
            found = users.get(key, set())
            area = next(iter(found)) if len(found) == 1 else SHARED
        for f in [chunk["file"]] + chunk.get("css", []) + chunk.get("assets", []):
            # a file two chunks list goes with the one loaded first
            if files.get(f) != START:
                files[f] = area
    return files, start


def pages_on_demand(manifest, start):
    """Every *View.vue under src/views has its own chunk, outside the start-up chunks."""
    views = []
    for dirpath, _, names in os.walk(os.path.join(WEB, "src", "views")):
        for n in names:
            if n.endswith("View.vue") and n != "PlaceholderView.vue":
                views.append(os.path.relpath(os.path.join(dirpath, n), WEB).replace(os.sep, "/"))
    eager = [v for v in views if v not in manifest or not manifest[v].get("isDynamicEntry") or v in start]
    return sorted(views), sorted(eager)


def kb(n):
    return "%.1f KB" % (n / 1024.0)


def main():
    only_areas = "--areas" in sys.argv[1:]
    brotli = Brotli()
    with tempfile.TemporaryDirectory(prefix="ovrix-console-size-") as out:
        manifest = build(out)
        files, start = areas_of_files(manifest)
        rows = []
        for dirpath, dirnames, names in os.walk(out):
            dirnames[:] = [d for d in dirnames if d != ".vite"]  # Vite's manifest is not embedded
            for n in names:
                path = os.path.join(dirpath, n)
                rel = os.path.relpath(path, out).replace(os.sep, "/")
                data = open(path, "rb").read()
                area = START if rel == "index.html" else files.get(rel, STATIC)
                rows.append((area, rel, len(data), brotli.size(data)))

    order = [START, "sign-in and account pages", "agent area", "tenant administration", "platform console",
             "reseller portal", SHARED, "charts (ECharts)", "language catalogues", STATIC]
    print("embedded console per area (brotli quality 11, window 22, as tools/embed_assets packs it)")
    print("%-36s %6s %12s %12s" % ("area / chunk", "files", "plain", "brotli"))
    for area in order + sorted({r[0] for r in rows} - set(order)):
        of = sorted((r for r in rows if r[0] == area), key=lambda r: -r[3])
        if not of:
            continue
        print("%-36s %6d %12s %12s" % (area, len(of), "{:,}".format(sum(r[2] for r in of)),
                                        "{:,}".format(sum(r[3] for r in of))))
        if not only_areas:
            for _, name, plain, packed in of:
                print("    %-48s %12s %12s" % (name, "{:,}".format(plain), "{:,}".format(packed)))
    total = sum(r[3] for r in rows)
    plain = sum(r[2] for r in rows)
    verdict = "within the budget" if total <= BUDGET else "OVER the budget"
    print("total: %d files, %s bytes plain, %s bytes brotli (%s) of %s (%s): %s"
          % (len(rows), "{:,}".format(plain), "{:,}".format(total), kb(total), "{:,}".format(BUDGET), kb(BUDGET), verdict))
    views, eager = pages_on_demand(manifest, start)
    if eager:
        print("pages NOT loaded on demand: " + ", ".join(eager))
    else:
        print("every page loaded on demand: %d pages, each its own chunk, none in the start-up chunks" % len(views))
    return 0 if total <= BUDGET and not eager else 1


if __name__ == "__main__":
    sys.exit(main())
