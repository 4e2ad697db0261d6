"""The agent workspace in the product executable: a visitor's message pushed
by the fake server appears in the open thread, and another conversation's
message moves the tray badge."""
import unittest

import client
import fake_server
import harness
import sni


class DesktopWorkspaceTest(unittest.TestCase):
    def setUp(self):
        self.home = harness.Home()
        self.server = fake_server.FakeServer()
        self.watcher = sni.FakeWatcher()  # before the shell: its tray registers here
        self.home.write_settings('{\n  "server_addr": "%s"\n}' % self.server.url)
        self.driver = harness.WebDriver(self.home)

    def tearDown(self):
        self.driver.quit()
        for pid in harness.shell_pids(home=self.home):
            harness.terminate(pid)
        self.watcher.stop()
        self.server.stop()
        self.home.cleanup()

    def thread_texts(self):
        return self.driver.execute(
            "return [...document.querySelectorAll('.thread .msg-row')].map(r => r.textContent)")

    def test_live_message_reaches_the_open_thread_and_the_tray_badge(self):
        d = self.driver
        item = sni.StatusItem(*self.watcher.wait_for_item())
        client.enter_agent_area(d, self.server)
        client.wait_route(d, "/app")

        # The demo agent holds conversation 1 (unread) and 2: badge 1. A visitor
        # writes into 2 as well: two unread conversations, badge 2.
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(1), what="the badge 1")
        self.server.visitor_message(2, "Hello?")
        harness.wait_until(lambda: client.pixels(item.icon_file()) == client.badge(2), what="the badge 2")

        # Open conversation 2 from its row; its thread loads with that message.
        client.click(d, '.conv-row[data-conv-id="2"]')
        d.wait_for("document.querySelector('.ws-page').dataset.openConv === '2'", what="conversation 2 open")
        d.wait_for("document.querySelector('.thread[data-conv-id=\"2\"]') && "
                   "document.querySelector('.thread').dataset.loading !== 'true' && "
                   "[...document.querySelectorAll('.thread .msg-row')].some(r => r.textContent.includes('Hello?'))",
                   what="the thread of 2")
        before = len(self.thread_texts())

        # A visitor writes into the open conversation: the thread shows it at once,
        # as text (markup characters stay characters).
        self.server.visitor_message(2, "<b>Is anyone there?</b>")
        d.wait_for("[...document.querySelectorAll('.thread .msg-row')].some("
                   "r => r.textContent.includes('<b>Is anyone there?</b>'))", what="the live message in the thread")
        self.assertEqual(len(self.thread_texts()), before + 1)
        self.assertEqual(d.execute("return document.querySelectorAll('.thread .msg-row b').length"), 0)

if __name__ == "__main__":
    unittest.main()
