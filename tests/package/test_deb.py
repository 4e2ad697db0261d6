"""Builds the Debian package with cpack and reads it back with dpkg-deb: its
control fields, its files with their owners and modes, the desktop entry and
the icons in the hicolor theme; Debian's own checkers (desktop-file-validate,
lintian) must accept it. Both come with scripts/setup: a missing one fails."""
import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ.get("OVRIX_BUILD_DIR", "")


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise AssertionError("%s is missing: scripts/setup installs %s" % (name, package))
    return path


class DebPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ovrix-deb-")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                        "-B", cls.dir], check=True, stdout=subprocess.DEVNULL)
        debs = [f for f in os.listdir(cls.dir) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.dir, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_file_name_and_control_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "ovrix-desktop_1.0.1_%s.deb" % arch)
        self.assertEqual(self.field("Package"), "ovrix-desktop")
        self.assertEqual(self.field("Version"), "1.0.1")
        self.assertEqual(self.field("Architecture"), arch)
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Description"))
        depends = [d.strip() for d in self.field("Depends").split(",")]
        for needed in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libsoup-3.0-0", "libsodium23", "libcurl4",
                       "libbrotli1", "libarchive13", "libayatana-appindicator3-1 | libappindicator3-1"):
            self.assertIn(needed, depends)
        # The interface starts in Chinese: a CJK font comes with the package.
        recommends = [d.strip() for d in self.field("Recommends").split(",")]
        self.assertIn("fonts-noto-cjk | fonts-wqy-microhei", recommends)

    def test_the_package_starts_as_the_updater_expects(self):
        with open(self.deb, "rb") as f:
            self.assertEqual(f.read(21), b"!<arch>\ndebian-binary")

    def test_files_owners_and_modes(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
        files = {}
        for line in listing:
            parts = line.split()
            files[parts[5].lstrip(".")] = (parts[0], parts[1])
        expected = ["/usr/bin/ovrix-desktop", "/usr/share/applications/ovrix-desktop.desktop",
                    "/usr/share/icons/hicolor/32x32/apps/ovrix-desktop.png",
                    "/usr/share/icons/hicolor/128x128/apps/ovrix-desktop.png",
                    "/usr/share/icons/hicolor/256x256/apps/ovrix-desktop.png",
                    "/usr/share/man/man1/ovrix-desktop.1.gz",
                    "/usr/share/doc/ovrix-desktop/copyright",
                    "/usr/share/doc/ovrix-desktop/changelog.gz"]
        self.assertEqual(sorted(f for f, (mode, _) in files.items() if not mode.startswith("d")), sorted(expected))
        self.assertEqual(files["/usr/bin/ovrix-desktop"], ("-rwxr-xr-x", "root/root"))
        for f in expected[1:]:
            self.assertEqual(files[f], ("-rw-r--r--", "root/root"), f)

    def test_icons_have_the_size_of_their_theme_folder(self):
        for size in (32, 128, 256):
            path = os.path.join(self.root, "usr/share/icons/hicolor/%dx%d/apps/ovrix-desktop.png" % (size, size))
            with open(path, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size), path)

    def test_desktop_entry_starts_the_installed_program(self):
        with open(os.path.join(self.root, "usr/share/applications/ovrix-desktop.desktop"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        entry = dict(l.split("=", 1) for l in lines[1:] if "=" in l)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "ov-rix")
        self.assertEqual(entry["Exec"], "ovrix-desktop")
        self.assertEqual(entry["Icon"], "ovrix-desktop")
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin", entry["Exec"]), os.X_OK))
        r = subprocess.run([tool("desktop-file-validate", "desktop-file-utils"), f.name], capture_output=True,
                           text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout + r.stderr, "", "no hints either")

    def test_lintian_finds_no_error_or_warning(self):
        # No tag is suppressed: everything lintian checks on a .deb applies to
        # this one.
        r = subprocess.run([tool("lintian", "lintian"), "--fail-on", "error,warning", "--no-tag-display-limit",
                            self.deb], capture_output=True, text=True)
        tags = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")]
        self.assertEqual((r.returncode, tags), (0, []), r.stdout + r.stderr)

    def test_changelog_names_this_version_and_the_manual_page_reads(self):
        with gzip.open(os.path.join(self.root, "usr/share/doc/ovrix-desktop/changelog.gz"), "rt") as f:
            first = f.readline()
        self.assertTrue(first.startswith("ovrix-desktop (%s) " % self.field("Version")), first)
        page = os.path.join(self.root, "usr/share/man/man1/ovrix-desktop.1.gz")
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], capture_output=True,
                           text=True, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_the_packaged_program_is_this_build(self):
        with open(os.path.join(self.root, "usr/bin/ovrix-desktop"), "rb") as f:
            data = f.read()
        self.assertEqual(data[:4], b"\x7fELF")
        # The packaging kind and the release key are compiled in.
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            cache = f.read()
        self.assertIn("OVRIX_PACKAGE_KIND:STRING=deb", cache)
        key = [l.split("=", 1)[1] for l in cache.splitlines() if l.startswith("OVRIX_UPDATER_PUBKEY:")][0]
        self.assertIn(key.encode(), data)


if __name__ == "__main__":
    unittest.main()
