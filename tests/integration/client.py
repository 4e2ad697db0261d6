"""The product client as its user meets it, for desktop end-to-end tests:
steps through the console's pages in the real executable (a harness.WebDriver)
and the tray as a status-area host sees it (an sni.StatusItem).

    d = harness.WebDriver(home)
    client.connect(d, server.url)                 # the set-up page
    client.sign_in(d, "agent@demo.test", "demo1234")
    client.wait_route(d, "/app")
    client.enter_agent_area(d, server)            # all of the above from any start page
    client.enter_admin_area(d, server)            # the same as the tenant's administrator
    client.open_profile(d, "prefs")               # the profile page's preferences

    class MyTest(client.DesktopCase): ...         # home, fake server, program (see there)

    client.tray_labels(item); client.tray_marks(item); client.tray_click(item, "avail-1")
    client.tray_tooltip(item)                     # "ov-rix · Online", "ov-rix · Connecting…" …
    client.pixels(item.icon_file()) == client.badge(3)
"""
import json
import os
import unittest

import fake_server
import harness
import sni

# The embedded console has mounted (a script for WebDriver.wait_for).
MOUNTED = "!!(document.querySelector('#app') || {}).__vue_app__ && location.href.startsWith('ovrix://localhost/')"

# The tray menu's entries by their ids in the program, in menu order (None: a
# separator). The status area's dbusmenu numbers them itself.
TRAY_ENTRIES = ("open", None, "avail-0", "avail-1", "avail-2", None, "quit")

# The tray labels of a few languages, in menu order without the separators.
TRAY_LABELS = {
    "zh-CN": ["显示主窗口", "在线", "忙碌", "离线", "退出"],
    "en": ["Show window", "Online", "Busy", "Offline", "Quit"],
    "ja": ["ウィンドウを表示", "オンライン", "取り込み中", "オフライン", "終了"],
    "de": ["Fenster anzeigen", "Online", "Beschäftigt", "Offline", "Beenden"],
}


def route(d):
    """The console's current route path ("/login", "/app", …), from the hash."""
    return d.execute("return location.hash.replace(/^#/, '').split('?')[0]")


def wait_route(d, path, timeout=30):
    """Waits until the mounted console shows the route `path` (exactly)."""
    return d.wait_for("!!(document.querySelector('#app') || {}).__vue_app__ && "
                      "location.hash.replace(/^#/, '').split('?')[0] === %s" % _js(path),
                      timeout=timeout, what="the console at " + path)


def wait_element(d, css, timeout=30):
    return d.wait_for("!!document.querySelector(%s)" % _js(css), timeout=timeout, what=css)


def click(d, css, timeout=30):
    """Clicks an element once it is there (a menu opened by the previous
    click may not be drawn yet)."""
    wait_element(d, css, timeout)
    d.click(css)


def setup_address(d):
    """The address shown in the set-up page's field (waits for the page)."""
    wait_route(d, "/desktop-setup")
    wait_element(d, "#setup-addr")
    return d.execute("return document.querySelector('#setup-addr').value")


def connect(d, address=None):
    """On the set-up page: replaces the address when one is given, then Connect."""
    setup_address(d)
    if address is not None:
        d.clear("#setup-addr")
        d.type("#setup-addr", address)
    click(d, ".setup-card .btn-lg-full")


def sign_in(d, account, password):
    """On the sign-in page: the password tab's form, then Sign in."""
    wait_route(d, "/login")
    wait_element(d, "#login-account")
    d.clear("#login-account")
    d.type("#login-account", account)
    d.clear("#login-password")
    d.type("#login-password", password)
    click(d, ".pwd-form .btn-lg-full")


def reach_sign_in(d, server):
    """From the start page (set-up or sign-in) to the sign-in page: the
    set-up page, when shown, connects to the fake server."""
    at = d.wait_for("!!(document.querySelector('#app') || {}).__vue_app__ && "
                    "['#/desktop-setup', '#/login'].includes(location.hash) && location.hash", what="a start page")
    if at == "#/desktop-setup":
        connect(d, server.url)


def enter_agent_area(d, server, account=None):
    """From the start page to the agent area: the set-up page (when shown)
    connects to the fake server, then the agent signs in."""
    account = account or fake_server.AGENT
    reach_sign_in(d, server)
    sign_in(d, account["email"], account["password"])
    wait_route(d, "/app")


def enter_admin_area(d, server, account=None):
    """From the start page to the administrator's frame ("/merchant"), as
    enter_agent_area does for the agent."""
    account = account or fake_server.ADMIN
    reach_sign_in(d, server)
    sign_in(d, account["email"], account["password"])
    wait_route(d, "/merchant")


def open_profile(d, tab="prefs"):
    """From the agent area to the profile page (its menu entry), on one of its
    tabs ("account", "prefs", "stats", "logins")."""
    click(d, '.nav-link[href="#/app/profile"]')
    wait_route(d, "/app/profile")
    click(d, '.pf-tab[data-tab="%s"]' % tab)
    wait_element(d, '.profile-page[data-tab="%s"]' % tab)


def texts(d, css):
    """The trimmed texts of the elements `css` matches, in document order."""
    return d.execute("return [...document.querySelectorAll(%s)].map(e => e.textContent.trim())" % _js(css))


def auth_language(d, code):
    """On an account page (set-up, sign-in): picks the UI language in its menu and waits for it."""
    click(d, ".auth-lang .lang-btn")
    click(d, '.auth-lang li[lang="%s"]' % code)
    d.wait_for("document.documentElement.lang === %s" % _js(code), what="the console in " + code)


def sign_out(d):
    """In an area: the account menu's sign-out, then the sign-in page."""
    click(d, ".topbar-widgets .avatar")
    click(d, ".account-menu .logout")
    wait_route(d, "/login")


def console_in_english(d):
    """Once the console has mounted: switches it to English (a reload) and waits for it."""
    d.wait_for(MOUNTED, what="the console mounted")
    d.execute("localStorage.setItem('lang', 'en'); location.reload()")
    d.wait_for(MOUNTED + " && document.documentElement.lang === 'en'", what="the console in English")


def request_update_check(d):
    """What the console's update button sends: a requested check ("app:check-update")."""
    got = d.execute_async("window.__OVRIX_SHELL__.event.emit('app:check-update')"
                          ".then(() => arguments[0](true), (e) => arguments[0](String(e)))")
    if got is not True:
        raise AssertionError("app:check-update not emitted: %r" % got)


def hear_update_events(d):
    """From now on the page notes the updater's answers it hears
    ("update:ready", "update:none") in window.__heard, in order."""
    got = d.execute_async("""
        const done = arguments[0];
        window.__heard = [];
        Promise.all(['update:ready', 'update:none'].map((name) =>
          window.__OVRIX_SHELL__.event.listen(name, (e) => window.__heard.push(e.event))))
          .then(() => done(true), (e) => done(String(e)));""")
    if got is not True:
        raise AssertionError("listening to the update events failed: %r" % got)


def dialog(d):
    """Title, message and button texts of the console's dialog on screen, or None."""
    return d.execute("""
        const dlg = document.querySelector('.ui-dlg');
        if (!dlg) return null;
        return {title: dlg.querySelector('.ui-dlg-hd').textContent.trim(),
                message: dlg.querySelector('.ui-dlg-msg').textContent,
                buttons: [...dlg.querySelectorAll('.ui-dlg-ft button')].map((b) => b.textContent.trim())};""")


def toasts(d, kind=None):
    """The texts of the toasts shown now ("success", "error", "info" or all)."""
    return d.execute("return [...document.querySelectorAll(%s)].map(t => t.textContent.trim())"
                     % _js(".ui-toast" + (".is-" + kind if kind else "")))


# ---- the tray ----

def _entries(item):
    menu = item.menu()
    if len(menu) != len(TRAY_ENTRIES):
        raise AssertionError("unexpected tray menu: %r" % menu)
    return dict(zip(TRAY_ENTRIES, menu))


def tray_click(item, entry, timeout=10):
    """Clicks the menu entry with this program id ("open", "avail-1", "quit" …);
    `timeout=None` for one that ends the program."""
    item.click(_entries(item)[entry]["id"], timeout=timeout)


def tray_labels(item):
    return [e.get("label") for e in item.menu() if e.get("type") != "separator"]


def tray_marks(item):
    """The check marks of online, busy and offline (1 marked, 0 not)."""
    entries = _entries(item)
    return [entries["avail-%d" % n].get("toggle-state", 0) for n in range(3)]


def tray_tooltip(item):
    """The item's title, which status areas show as the icon's tooltip ("" when none)."""
    return item.prop("Title") or ""


def pixels(path):
    """(width, height, RGBA bytes) of an image file."""
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    pb = GdkPixbuf.Pixbuf.new_from_file(path)
    if not pb.get_has_alpha():
        pb = pb.add_alpha(False, 0, 0, 0)
    return pb.get_width(), pb.get_height(), bytes(pb.get_pixels())


def badge(index, size=128):
    """The pixels of tray badge image `index` (0 plain, 1–9, 10 for "9+") at `size` px (128, 22, 24 or 32)."""
    name = "tray-%d.png" % index if size == 128 else "tray-%d-%d.png" % (index, size)
    return pixels(os.path.join(harness.SOURCE_DIR, "icons", name))


def themed_icon(theme_path, name, size):
    """The file GTK's icon theme gives for icon `name` at `size` px when it searches
    `theme_path` (as a status area does with an item's IconThemePath)."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    theme = Gtk.IconTheme.new()
    theme.set_search_path([theme_path])
    info = theme.lookup_icon(name, size, 0)
    return info.get_filename() if info else None


def _js(value):
    return json.dumps(value)


def settings_file(address):
    """The settings file as the program writes it with only the server address."""
    return '{\n  "server_addr": %s\n}' % json.dumps(address)


class DesktopCase(unittest.TestCase):
    """A test of the program against the fake server, in a private home.

    setUp: the home (`prepare_home()` may add to it), the fake server (reset
    with `SEED` when one is given), a status-area host when `TRAY` (before the
    program: its tray registers there), the server's address in the settings
    file unless `SETTINGS` is False, and the program under WebDriver
    (`self.driver`) unless `START` is False (then a test calls `start()`).
    tearDown: the program is ended and its end awaited, `program_ended()`
    runs, then the rest stops."""

    SEED = None
    TRAY = False
    SETTINGS = True
    START = True

    def setUp(self):
        self.home = harness.Home()
        self.prepare_home()
        self.server = fake_server.FakeServer()
        if self.SEED is not None:
            self.server.reset(self.SEED)
        self.watcher = sni.FakeWatcher() if self.TRAY else None
        if self.SETTINGS:
            self.home.write_settings(settings_file(self.server.url))
        self.driver = None
        if self.START:
            self.start()

    def prepare_home(self):
        """Adds to the home before anything starts (nothing here)."""

    def start(self, binary=None):
        """Starts the program (the built executable unless `binary`) under WebDriver."""
        self.driver = harness.WebDriver(self.home, binary=binary)
        return self.driver

    def program_ended(self):
        """Runs in tearDown once the program has ended (nothing here)."""

    def tearDown(self):
        harness.end_shells(self.home, [self.driver], wait=15)
        self.program_ended()
        if self.watcher:
            self.watcher.stop()
        self.server.stop()
        self.home.cleanup()
