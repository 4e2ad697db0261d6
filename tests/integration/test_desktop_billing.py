"""Tenant billing in the product executable: paying through a real payment
channel opens the payment page in the default browser through the shell's URL
opener (a recording stand-in browser is the default http(s) handler of the
test's home), and a payment address that is not a web address is refused
with a message and never reaches the opener — against the fake server
(web/tests/server), whose payment flow is simulated (no provider is contacted)."""
import re
import unittest

import client
import harness

# One real channel, no simulated payment: "Pay" always leads to the payment page.
SEED = {"billing": {"payConfig": {"ready": True, "simulate": False,
                                  "providers": [{"code": "openpay", "name": "Open Pay", "kind": "openpay"}]}}}


class DesktopBillingTest(client.DesktopCase):
    SEED = SEED
    TRAY = True

    def prepare_home(self):
        self.opened = self.home.fake_browser()

    def answer_ok(self, expected_count, by_hand=False):
        """Answers the console's question on screen with OK (the n-th asked so
        far); `by_hand`: with the X server's pointer, as a user clicks (the
        click the shell lets open the payment page, harness.real_click)."""
        d = self.driver
        client.wait_element(d, ".ui-dlg .ui-btn-primary")
        message = d.execute("return document.querySelector('.ui-dlg-msg').textContent")
        if by_hand:
            d.real_click(".ui-dlg .ui-btn-primary")
        else:
            d.click(".ui-dlg .ui-btn-primary")
        d.wait_for("(document.querySelector('.ui-dlg-msg') || {}).textContent !== %s" % client._js(message),
                   what="question %d answered" % expected_count)
        return message

    def open_account_page(self, tab):
        d = self.driver
        client.click(d, '.nav-link[href="#/merchant/account"]')
        client.wait_route(d, "/merchant/account")
        client.click(d, '.acct-tab[href="#/merchant/account/%s"]' % tab)
        client.wait_route(d, "/merchant/account/" + tab)

    def test_the_payment_page_opens_in_the_default_browser_and_only_web_addresses_do(self):
        d = self.driver
        client.enter_admin_area(d, self.server)

        # A credit pack: the order, the confirmation, the redirect confirmation, the browser.
        self.open_account_page("credits")
        client.wait_element(d, '.bc-page[data-loaded="1"]')
        since = self.server.last_seq()
        client.click(d, '.bc-pack[data-id="1"] .bc-buy')
        self.answer_ok(1)
        redirect_question = self.answer_ok(2, by_hand=True)
        self.assertIn("支付页面", redirect_question)
        pay = self.server.wait_for_request("POST", "/api/admin/billing/pay-url", since=since)
        self.assertEqual(pay["body"]["provider"], "openpay")
        self.assertEqual(pay["body"]["channel"], "alipay")
        opened = harness.wait_until(lambda: self.opened(), timeout=30, what="the default browser")
        self.assertEqual(len(opened), 1)
        self.assertRegex(opened[0], r"^https://pay\.example\.test/openpay/checkout\?order_no=ORD\d+$")
        order_no = re.search(r"order_no=(ORD\d+)", opened[0]).group(1)
        d.wait_for("[...document.querySelectorAll('.ui-toast.is-info')].some(t => t.textContent.includes('已打开支付页面'))",
                   what="the redirected toast")
        # The order waits for the channel's call-back; nothing was credited.
        self.assertEqual(d.execute("return document.querySelector('.bc-balance').textContent.trim()"), "1,000")
        self.assertFalse(self.server.requests("POST", "/api/admin/billing/simulate-pay"))

        # Paying it again from the order list, with an address the console must not open.
        self.server.answer("POST", "/api/admin/billing/pay-url", status=200, body={"pay_url": "file:///etc/passwd"})
        self.open_account_page("orders")
        row = '.bo-row[data-status="0"]'
        client.wait_element(d, row)
        self.assertIn(order_no, d.execute("return [...document.querySelectorAll(%s)].map(r => r.textContent).join(' ')"
                                          % client._js(row)))
        since = self.server.last_seq()
        client.click(d, '.bo-row[data-status="0"] [data-act="pay"]')
        self.answer_ok(1)  # pay this order?
        self.answer_ok(2)  # the payment page will open
        self.server.wait_for_request("POST", "/api/admin/billing/pay-url", since=since)
        d.wait_for("[...document.querySelectorAll('.ui-toast.is-error')].some(t => t.textContent.includes('链接地址无效'))",
                   what="the refused address's error")
        # The console refused it itself (the shell's opener, which refuses such
        # addresses too, would have answered with the network error instead).
        self.assertEqual(client.toasts(d, "error"), ["链接地址无效，无法打开"])

        # The channel's real address opens the browser again.
        self.server.clear_answers()
        client.click(d, '.bo-row[data-status="0"] [data-act="pay"]')
        self.answer_ok(1)
        self.answer_ok(2, by_hand=True)
        both = harness.wait_until(lambda: len(self.opened()) == 2 and self.opened(), timeout=30,
                                  what="the second payment page")
        self.assertEqual(both, [opened[0], opened[0]])

if __name__ == "__main__":
    unittest.main()
