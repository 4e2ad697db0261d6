// The reseller portal in Chromium against the fake server (browser only): a
// reseller opens a trial account for a customer and pays its renewal (the
// payment page opens; the channel's call-back is played by the fake), reads
// the commission it earned and requests a withdrawal; failures: a refused
// account stays in its dialog, a refused withdrawal keeps the input.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { control as controlCall } from '../server/test-kit.mjs'
import { resellerSession, toast, useRig } from './rig.mjs'
import { mounted } from './support.mjs'

const { api, onPage: onRigPage } = useRig()
/** A portal page signed in as Rex (reseller 1); window.open records instead of opening. */
const onPage = (hash, body) => onRigPage(hash, body, { storage: resellerSession(api), recordOpen: true })
const control = (path, body) => controlCall(api, 'POST', path, body)

describe('reseller portal', () => {
  it('opens a trial account, pays its renewal, sees the commission and asks for a withdrawal', async () => {
    await onPage('#/portal', async (page) => {
      await page.locator('.ph-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('[data-card=withdrawable] .ph-value').innerText(), 'CN¥369.66')

      // a refused account stays in the dialog with the server's message
      await page.locator('.ph-create').click()
      await page.locator('#ptc-name').fill('Gamma Goods')
      await page.locator('#ptc-email').fill('admin@demo.test')
      await page.locator('#ptc-password').fill('secret123')
      await page.locator('.ptc-save').click()
      await page.locator('.ptc-err', { hasText: 'This email address is already in use.' }).waitFor()
      await page.locator('#ptc-email').fill('owner@gamma.test')
      await page.locator('.ptc-save').click()
      await page.locator('.modal[data-modal=pt-create]').waitFor({ state: 'detached' })
      await toast(page, 'Saved')
      const tenant = api.state.tenants.find((t) => t.name === 'Gamma Goods')
      assert.equal(tenant.reseller_id, 1)
      const row = page.locator(`.pt-row[data-id="${tenant.id}"]`)
      await row.waitFor()
      assert.equal(await row.locator('td').nth(1).innerText(), 'Trial')
      assert.equal(await page.locator('[data-card=tenants] .ph-value').innerText(), '2')

      await row.locator('.pt-renew').click()
      await page.locator('#ptr-plan option').first().waitFor({ state: 'attached' })
      assert.equal(await page.locator('#ptr-plan option').first().innerText(), 'Basic · CN¥299.00')
      await page.locator('.ptr-pay').click()
      await page.locator('.modal[data-modal=pt-renew]').waitFor({ state: 'detached' })
      await toast(page, 'Payment page opened. Refresh here after paying.')
      const opened = await page.evaluate(() => window.__opened)
      assert.equal(opened.length, 1)
      const orderNo = new URL(opened[0]).searchParams.get('order_no')
      assert.match(opened[0], /^https:\/\/pay\.example\.test\//)

      // the channel calls back: the plan is active and the commission is credited
      assert.equal((await control('/billing/gateway-paid', { order_no: orderNo })).ok, true)
      await page.reload()
      await mounted(page)
      await page.locator(`.pt-row[data-id="${tenant.id}"] td:nth-child(2)`, { hasText: 'Basic' }).waitFor()
      assert.equal(await page.locator('[data-card=withdrawable] .ph-value').innerText(), 'CN¥429.46')

      await page.locator('a[href="#/portal/commission"]').click()
      const credit = page.locator('.pc-row').first()
      await credit.waitFor()
      assert.equal(await credit.locator('td').nth(2).innerText(), 'Gamma Goods')
      assert.equal(await credit.locator('.pc-amount').innerText(), '+CN¥59.80')

      await page.locator('a[href="#/portal/withdraw"]').first().click()
      await page.locator('.pw-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('#pw-payee').inputValue(), 'Alipay rex@demo.test')
      assert.equal(await page.locator('#pw-currency').count(), 0)
      await page.locator('#pw-amount').fill('150')
      await page.locator('.pw-apply').click()
      await toast(page, 'Withdrawal request submitted — waiting for platform review')
      await page.locator('.pw-balance', { hasText: 'CN¥279.46' }).waitFor()
      const made = api.state.withdrawals.at(-1)
      assert.deepEqual([made.reseller_id, made.amount_cents, made.currency, made.status], [1, 15000, 'CNY', 0])
      await page.locator(`.pw-row[data-id="${made.id}"][data-status="0"]`).waitFor()
    })
  })

  it('the renewal\'s payment tab opens within the click, before the server has answered, then shows the payment page', async () => {
    await onRigPage(
      '#/portal',
      async (page) => {
        const context = page.context()
        // the payment provider's page, which the tests never reach otherwise
        await context.route('https://pay.example.test/**', (r) => r.fulfill({ status: 200, contentType: 'text/html', body: '<title>Checkout</title>' }))
        // the order is held until the tab is there: a tab opened only after the answers would never come
        let release
        const held = new Promise((r) => (release = r))
        await page.route(/\/api\/portal\/tenants\/\d+\/order$/, async (route) => {
          await held
          await route.continue()
        })
        await page.locator('.ph-page[data-loaded="1"]').waitFor()
        await page.locator('.pt-row .pt-renew').first().click()
        await page.locator('#ptr-plan option').first().waitFor({ state: 'attached' })
        const opening = context.waitForEvent('page')
        await page.locator('.ptr-pay').click()
        const tab = await opening
        release()
        await tab.waitForURL(/^https:\/\/pay\.example\.test\//)
        assert.equal(await tab.evaluate(() => window.opener), null)
        await toast(page, 'Payment page opened. Refresh here after paying.')
        await page.locator('.modal[data-modal=pt-renew]').waitFor({ state: 'detached' })
        assert.equal(api.requests.filter((r) => r.method === 'POST' && /^\/api\/portal\/tenants\/\d+\/order$/.test(r.path)).length, 1)
      },
      { storage: resellerSession(api) },
    )
  })

  it('a refused withdrawal shows the server\'s message and keeps the input; a pending one is cancelled after the question', async () => {
    await onPage('#/portal/withdraw', async (page) => {
      await page.locator('.pw-page[data-loaded="1"]').waitFor()
      await page.locator('#pw-amount').fill('50')
      await page.locator('.pw-apply').click()
      await toast(page, 'The minimum withdrawal is 100.00.')
      assert.equal(await page.locator('#pw-amount').inputValue(), '50')

      const pending = page.locator('.pw-row[data-status="0"]')
      await pending.locator('.pw-cancel').click()
      await page.locator('.ui-dlg').waitFor()
      assert.equal(await page.locator('.ui-dlg-msg').innerText(), 'Cancel this withdrawal of CN¥500.00? The amount returns to your balance.')
      await page.locator('.ui-dlg .ui-btn-primary').click()
      await page.locator('.pw-row[data-id="1"][data-status="3"]').waitFor()
      await page.locator('.pw-balance', { hasText: 'CN¥869.66' }).waitFor()
    })
  })
})

describe('an overview that cannot be read', () => {
  const HTML = '<!doctype html><html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>'
  const cases = [
    // an object without the referral code: no overview, whatever else it holds
    ['{}', () => api.setAnswer('GET', '/api/portal/overview', { status: 200, body: {}, times: 1 })],
    ['a text', () => api.setAnswer('GET', '/api/portal/overview', { status: 200, body: 'Service Unavailable', times: 1 })],
    // a proxy's HTML page, as text/html, for the first read only
    ['a proxy\'s HTML page', (page) => {
      let first = true
      return page.route('**/api/portal/overview', (route) => {
        if (!first) return route.fallback()
        first = false
        return route.fulfill({ status: 200, contentType: 'text/html', body: HTML })
      })
    }],
  ]
  const UNREAD = "The server's answer could not be read"
  for (const [what, serve] of cases) {
    it(`answered ${what}: the home shows no figures and no referral link, only the error with a reload`, async () => {
      await onPage('#/portal/records', async (page) => {
        await serve(page)
        await page.locator('a[href="#/portal"]').first().click()
        await page.locator('.ph-load-error', { hasText: UNREAD }).waitFor()
        await page.locator('.ph-page[data-loaded="1"]').waitFor()
        for (const card of ['ref', 'tenants', 'total', 'withdrawable']) assert.equal(await page.locator(`[data-card=${card}] .ph-value`).innerText(), '', card)
        assert.equal(await page.locator('.ph-copy').count(), 0)
        await page.locator('.ph-load-error button').click()
        await page.locator('.ph-load-error').waitFor({ state: 'detached' })
        assert.equal(await page.locator('[data-card=ref] .ph-value').innerText(), 'REXDEMO1')
        assert.equal(await page.locator('[data-card=withdrawable] .ph-value').innerText(), 'CN¥369.66')
        assert.equal(await page.locator('.ph-copy').count(), 1)
      })
    })

    it(`answered ${what}: the withdrawal page shows no balance and sends no request until a reload reads it`, async () => {
      await onPage('#/portal/records', async (page) => {
        await serve(page)
        await page.locator('a[href="#/portal/withdraw"]').first().click()
        await page.locator('.pw-load-error', { hasText: UNREAD }).waitFor()
        await page.locator('.pw-page[data-loaded="1"]').waitFor()
        assert.equal(await page.locator('.pw-balance').innerText(), '')
        await page.locator('#pw-amount').fill('200')
        assert.equal(await page.locator('.pw-apply').isDisabled(), true)
        await page.locator('.pw-apply').click({ force: true })
        await page.locator('.pw-load-error button').click()
        await page.locator('.pw-load-error').waitFor({ state: 'detached' })
        assert.equal(await page.locator('.pw-balance').innerText(), 'CN¥369.66')
        assert.equal(await page.locator('.pw-apply').isDisabled(), false)
        assert.equal(api.requests.filter((r) => r.method === 'POST' && r.path === '/api/portal/withdraw').length, 0)
      })
    })
  }
})
