"""The tenant administration in the product executable: an administrator's
sign-in lands in the admin frame (menu, title, account menu with logout), the
frame's switch leads to the agent area, and the agent area's "Go to admin"
leads back — against the fake server (web/tests/server)."""
import unittest

import client

# The admin menu in the console's default language (simplified Chinese), in order.
ADMIN_MENU = ["经营概览", "坐席管理", "协作配置", "渠道管理", "营业时间", "留言管理", "AI 设置",
              "知识库管理", "客户设置", "报表", "数据与系统", "账户与账单", "商户设置"]


class DesktopTenantTest(client.DesktopCase):
    TRAY = True

    def texts(self, css):
        return client.texts(self.driver, css)

    def wait_admin_frame(self):
        d = self.driver
        client.wait_route(d, "/merchant")
        d.wait_for("document.querySelectorAll('.shell .nav-link').length === 13", what="the admin menu")
        d.wait_for("(document.querySelector('.logo-main') || {}).textContent === 'Demo Support Co.'",
                   what="the tenant's name as the brand")

    def test_admin_sign_in_lands_in_the_admin_frame_and_switches_both_ways(self):
        d = self.driver
        client.enter_admin_area(d, self.server)

        # The admin frame: its thirteen entries, the home title, the account menu with logout.
        self.wait_admin_frame()
        self.assertEqual(self.texts(".nav-link"), ADMIN_MENU)
        self.assertEqual(self.texts(".topbar .title"), ["经营概览"])
        self.assertEqual(self.texts(".nav-link.active"), ["经营概览"])
        self.assertEqual(d.execute("return document.querySelectorAll('.presence').length"), 0)
        client.click(d, ".avatar")
        client.wait_element(d, ".account-menu .lang-entry")
        self.assertEqual(self.texts(".account-menu .logout"), ["退出登录"])
        client.click(d, ".avatar")

        # The frame's switch leads to the agent area ...
        self.assertEqual(self.texts(".switch-btn"), ["← 返回工作台（参与接待）"])
        client.click(d, ".switch-btn")
        client.wait_route(d, "/app")
        d.wait_for("!!document.querySelector('.ws-page')", what="the workspace")

        # ... whose "Go to admin" leads back.
        d.wait_for("(document.querySelector('.switch-btn') || {}).textContent", what="the admin switch")
        self.assertEqual(self.texts(".switch-btn"), ["进入商户后台 →"])
        client.click(d, ".switch-btn")
        self.wait_admin_frame()

        # A page of the area opens inside the frame, with the title of its entry.
        client.click(d, '.nav-link[href="#/merchant/agents"]')
        client.wait_route(d, "/merchant/agents")
        d.wait_for("document.querySelectorAll('.ag-row').length === 4", what="the tenant's four accounts")
        self.assertEqual(self.texts(".topbar .title"), ["坐席管理"])

        # Logout from the frame goes back to the sign-in page.
        client.click(d, ".avatar")
        client.click(d, ".account-menu .logout")
        client.wait_route(d, "/login")
        self.assertIsNone(d.execute("return localStorage.getItem('token')"))
        self.assertTrue(self.server.requests(method="POST", path="/api/auth/logout"))


if __name__ == "__main__":
    unittest.main()
