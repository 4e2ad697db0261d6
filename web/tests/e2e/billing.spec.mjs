// Tenant billing in Chromium against the fake server (which also serves the
// console): a credit pack bought with the simulated payment changes the
// balance and the ledger; an invoice requested for a paid order; the plan
// renewed; the redirect path opens the payment page (window.open is replaced
// by a recorder); and one refused request per page.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { answerDialog, tenantSession, texts, toast, useRig } from './rig.mjs'

// Simulated payments only, unless a test offers a real channel.
const SIMULATED = { billing: { payConfig: { ready: false, simulate: true, providers: [] } } }
const { api, open: openPage, requestsTo } = useRig({ seed: SIMULATED })

/**
 * A page at `hash`, signed in as the administrator of tenant 1 (a session
 * that has read its tenant's currency before: without it, amounts show no
 * currency sign until /auth/me answers); window.open records instead of opening.
 */
const open = (hash) => openPage(hash, { storage: { ...tenantSession(api), tenant_currency: 'CNY' }, recordOpen: true })

/** Answers the question on screen (OK or cancel) after checking its message. */
const answer = (page, message, ok = true) => answerDialog(page, { message, ok })

const SIM_QUESTION = 'Test mode: the simulated payment credits instantly with no real charge. For integration testing only. Proceed?'

describe('credits', () => {
  it('a pack paid with the simulated payment raises the balance and heads the ledger', async () => {
    const { context, page, errors } = await open('#/merchant/account/credits')
    try {
      await page.locator('.bc-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.bc-balance').innerText(), '1,000')
      assert.equal(await page.locator('.acct-tab.active').innerText(), 'Top up credits')
      await page.locator('.bc-pack[data-id="2"] .bc-buy').click()
      await answer(page, 'Buy "Standard 5,000" for CN¥45.00 and receive 5,500 credits?')
      await answer(page, SIM_QUESTION)
      await toast(page, 'Payment complete — credits added')
      await page.locator('.bc-balance', { hasText: '6,500' }).waitFor()
      // the ledger reloads after the balance
      const first = page.locator('.bc-row').first()
      await first.locator('.bc-delta', { hasText: '+5,500' }).waitFor()
      assert.deepEqual(await texts(page, '.bc-row:first-child td:not(:first-child)'), ['Top-up', '+5,500', '6,500', 'Credit pack top-up'])
      assert.equal(await first.locator('.badge').getAttribute('class'), 'badge lk-1')
      assert.equal(requestsTo('POST', '/api/admin/billing/simulate-pay').length, 1)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refused order shows the server message and starts no payment', async () => {
    api.setAnswer('POST', '/api/admin/billing/order-pack', { status: 400, body: { message: 'This item is not for sale.' } })
    const { context, page } = await open('#/merchant/account/credits')
    try {
      await page.locator('.bc-page[data-loaded="1"]').waitFor()
      await page.locator('.bc-pack[data-id="1"] .bc-buy').click()
      await answer(page)
      await toast(page, 'This item is not for sale.')
      assert.equal(requestsTo('GET', '/api/admin/billing/pay-config').length, 0)
      assert.equal(await page.locator('.bc-balance').innerText(), '1,000')
    } finally {
      await context.close()
    }
  })

  it('the redirect path opens the payment page and leaves the order unpaid', async () => {
    api.reset({ billing: { payConfig: { ready: true, simulate: false, providers: [{ code: 'openpay', name: 'Open Pay', kind: 'openpay' }] } } })
    const { context, page } = await open('#/merchant/account/credits')
    try {
      await page.locator('.bc-page[data-loaded="1"]').waitFor()
      await page.locator('#bc-amount').fill('50')
      assert.equal(await page.locator('.bc-estimate').innerText(), 'About 500 credits')
      await page.locator('.bc-custom-pay').click()
      await answer(page, 'Top up ¥50 for about 500 credits (final amount per server). Continue?')
      await answer(page, 'A payment page will open. Your balance updates automatically after payment. Continue?')
      await toast(page, 'Payment page opened. Refresh here after paying.')
      const order = requestsTo('POST', '/api/admin/billing/order-custom')
      assert.equal(order.length, 1)
      const pay = requestsTo('POST', '/api/admin/billing/pay-url')
      assert.equal(pay.length, 1)
      assert.equal(pay[0].body.provider, 'openpay')
      const opened = await page.evaluate(() => window.__opened)
      assert.equal(opened.length, 1)
      assert.match(opened[0], /^https:\/\/pay\.example\.test\/openpay\/checkout\?order_no=ORD\d+$/)
      // nothing is credited until the channel calls back
      assert.equal(await page.locator('.bc-balance').innerText(), '1,000')
      assert.equal(requestsTo('GET', '/api/admin/settings').length, 1)
    } finally {
      await context.close()
    }
  })
})

describe('orders and invoices', () => {
  it('an invoice requested for a paid order, with the billing details saved as default', async () => {
    const { context, page, errors } = await open('#/merchant/account/orders')
    try {
      await page.locator('.bo-page[data-loaded="1"]').waitFor()
      const row = page.locator('.bo-row[data-id="2"]')
      assert.equal(await row.locator('.bo-inv').innerText(), 'Not requested')
      await row.locator('[data-act="apply"]').click()
      const dlg = page.locator('[data-modal="invoice-request"]')
      await dlg.waitFor()
      await dlg.locator('#inv-title').fill('Demo Support Co.')
      await dlg.locator('#inv-tax-no').fill('91310000MA1K')
      await dlg.locator('#inv-email').fill('billing@demo.test')
      await dlg.locator('.inv-save-default').check()
      await dlg.locator('.inv-submit').click()
      await toast(page, 'Invoice request submitted')
      await dlg.waitFor({ state: 'detached' })
      await row.locator('.bo-inv', { hasText: 'Processing' }).waitFor()
      assert.equal(await row.locator('.bo-act').count(), 0)
      assert.equal(requestsTo('POST', '/api/admin/orders/2/invoice')[0].body.title, 'Demo Support Co.')
      assert.equal(api.state.billing.profiles.get(1).email, 'billing@demo.test')

      // the next request starts from the saved details
      await page.locator('.bo-row[data-id="1"]').waitFor()
      await page.locator('.bo-profile').click()
      await page.locator('[data-modal="invoice-profile"] #ip-title').waitFor()
      assert.equal(await page.locator('#ip-title').inputValue(), 'Demo Support Co.')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a refused invoice request keeps the dialog and the input, with the error inside', async () => {
    api.setAnswer('POST', '/api/admin/orders/2/invoice', { status: 400, body: { message: 'Enter the invoice title.' } })
    const { context, page } = await open('#/merchant/account/orders')
    try {
      await page.locator('.bo-row[data-id="2"] [data-act="apply"]').click()
      const dlg = page.locator('[data-modal="invoice-request"]')
      await dlg.locator('#inv-city').fill('Hangzhou')
      await dlg.locator('.inv-submit').click()
      await dlg.locator('.inv-error', { hasText: 'Enter the invoice title.' }).waitFor()
      assert.equal(await dlg.locator('#inv-city').inputValue(), 'Hangzhou')
    } finally {
      await context.close()
    }
  })

  it('an unpaid order is paid from the list; an issued invoice file opens through its link', async () => {
    const { context, page } = await open('#/merchant/account/orders')
    try {
      const row = page.locator('.bo-row[data-id="3"]')
      await row.locator('[data-act="pay"]').click()
      await answer(page, `Pay order ${await row.locator('td').first().innerText()} (CN¥45.00)?`)
      await answer(page, SIM_QUESTION)
      await toast(page, 'Payment complete')
      await page.locator('.bo-row[data-id="3"][data-status="1"]').waitFor()
      assert.equal(await page.locator('.bo-row[data-id="3"] [data-act="apply"]').count(), 1)

      await page.locator('.bo-row[data-id="1"] [data-act="download"]').click()
      await page.waitForFunction(() => window.__opened.length === 1)
      const [url] = await page.evaluate(() => window.__opened)
      assert.match(url, /\/files\/2\?sig=/)
    } finally {
      await context.close()
    }
  })
})

describe('billing details that cannot be read', () => {
  const HTML = '<!doctype html><html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>'
  const STORED = { title: 'Demo Support Co.', tax_no: '91310000MA1K', kind: 1, email: 'billing@demo.test', city: 'Hangzhou' }
  const cases = [
    // a text body with a 200 from the server's own port
    ['a text', () => api.setAnswer('GET', '/api/admin/invoice-profiles', { status: 200, body: 'Service Unavailable', times: 1 })],
    // a proxy's HTML page, as text/html
    ['a proxy\'s HTML page', (page) => page.route('**/api/admin/invoice-profiles', (route) =>
      route.request().method() === 'GET' ? route.fulfill({ status: 200, contentType: 'text/html', body: HTML }) : route.fallback())],
  ]
  for (const [what, serve] of cases) {
    it(`answered ${what}: no blank form, nothing saved over the stored details; the next read opens them`, async () => {
      api.state.billing.profiles.set(1, { ...STORED })
      const { context, page, errors } = await open('#/merchant/account/orders')
      try {
        await page.locator('.bo-page[data-loaded="1"]').waitFor()
        await serve(page)
        await page.locator('.bo-profile').click()
        await toast(page, "The server's answer could not be read — please try again in a moment")
        assert.equal(await page.locator('[data-modal="invoice-profile"]').count(), 0)
        assert.equal(requestsTo('POST', '/api/admin/invoice-profiles').length, 0)
        assert.deepEqual(api.state.billing.profiles.get(1), STORED)

        await page.unroute('**/api/admin/invoice-profiles')
        await page.locator('.bo-profile').click()
        await page.locator('[data-modal="invoice-profile"] #ip-title').waitFor()
        assert.equal(await page.locator('#ip-title').inputValue(), 'Demo Support Co.')
        assert.equal(await page.locator('#ip-city').inputValue(), 'Hangzhou')
        assert.deepEqual(errors, [])
      } finally {
        await context.close()
      }
    })
  }
})

describe('plan', () => {
  it('the current plan is renewed: expiry extended from the old one, the page reloaded', async () => {
    api.reset({ ...SIMULATED, tenantSettings: { 1: { plan_id: 1, plan_expires_at: '2099-01-10T00:00:00Z' } } })
    const { context, page, errors } = await open('#/merchant/account/plan')
    try {
      await page.locator('.bp-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.bp-current-name').innerText(), 'Basic')
      assert.equal(await page.locator('.bp-plan.is-current .bp-order').innerText(), 'Renew')
      await page.locator('.bp-renew-current').click()
      await answer(page, 'Renew "Basic" for CN¥299.00? The current period is extended. The current period is extended.')
      await answer(page, SIM_QUESTION)
      await toast(page, 'Payment complete — the plan is active')
      await page.locator('.bp-expiry', { hasText: '2100' }).waitFor()
      assert.equal(api.state.tenantSettings.get(1).plan_expires_at, '2100-01-10T00:00:00.000Z')
      assert.equal(requestsTo('GET', '/api/admin/billing/plans').length, 2)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a deep link to a plan asks at once; a refused order shows the message', async () => {
    api.setAnswer('POST', '/api/admin/billing/order-plan', { status: 403, body: { message: 'Verify your e-mail address first.' } })
    const { context, page } = await open('#/merchant/account/plan?plan=2')
    try {
      await answer(page, 'Subscribe to "Pro" for CN¥599.00? The period starts from the payment date.')
      await toast(page, 'Verify your e-mail address first.')
      assert.equal(requestsTo('GET', '/api/admin/billing/pay-config').length, 0)
    } finally {
      await context.close()
    }
  })
})

describe('overview and SMS', () => {
  it('the overview shows the four figures and the recent orders; an SMS pack adds to the SMS balance', async () => {
    const { context, page, errors } = await open('#/merchant/account')
    try {
      await page.locator('.ao-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('[data-card="plan"] .ao-value').innerText(), 'Trial')
      assert.equal(await page.locator('[data-card="credits"] .ao-value').innerText(), '1,000')
      assert.equal(await page.locator('[data-card="sms"] .ao-value').innerText(), '110')
      assert.equal(await page.locator('.ao-order').count(), 5)
      await page.locator('[data-card="sms"] .ao-link').click()
      await page.locator('.bs-page[data-loaded="1"]').waitFor()
      await page.locator('.bs-pack[data-id="1"] .bs-buy').click()
      await answer(page, 'Buy "100 SMS" for CN¥10.00 and receive 100 messages?')
      await answer(page, SIM_QUESTION)
      await toast(page, 'Payment complete — SMS balance added')
      await page.locator('.bs-balance', { hasText: '210' }).waitFor()
      assert.match(await page.locator('.bs-row').first().locator('.bs-desc').innerText(), /^SMS pack top-up \(order #\d+\)$/)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed overview shows the error with a reload and no figures', async () => {
    api.setAnswer('GET', '/api/admin/account/overview', { status: 500, body: { message: 'Billing is resting' }, times: 1 })
    const { context, page } = await open('#/merchant/account')
    try {
      await page.locator('.ao-load-error', { hasText: 'Billing is resting' }).waitFor()
      assert.equal(await page.locator('[data-card="credits"] .ao-value').innerText(), '')
      assert.equal(await page.locator('.ao-order, .ao-page td.empty').count(), 0)
      await page.locator('.ao-load-error button').click()
      await page.locator('.ao-load-error').waitFor({ state: 'detached' })
      assert.notEqual(await page.locator('[data-card="credits"] .ao-value').innerText(), '')
    } finally {
      await context.close()
    }
  })
})
