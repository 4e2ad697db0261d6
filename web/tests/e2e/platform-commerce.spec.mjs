// The platform console's commerce pages in Chromium against the fake server
// (browser only): plans and prices, orders, invoices, payment channels,
// withdrawals, tenants and resellers — each main path and one failure.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { operatorSession, until, useRig } from './rig.mjs'

const { api, onPage: onRigPage, requestsTo } = useRig()
/** Runs a test body on a fresh page of the operator's and closes it whatever happens. */
const onPage = (hash, body) => onRigPage(hash, body, { storage: operatorSession(api) })

const confirmDialog = async (page) => {
  await page.locator('.ui-dlg').waitFor()
  const message = await page.locator('.ui-dlg-msg').innerText()
  await page.locator('.ui-dlg .ui-btn-primary').click()
  await page.locator('.ui-dlg').waitFor({ state: 'detached' })
  return message
}

describe('plans and prices', () => {
  it('creates a plan priced in a second currency, which a USD workspace can then buy', async () => {
    await onPage('#/platform/plans', async (page) => {
      await page.locator('.pl-page[data-loaded="1"]').waitFor()
      await page.locator('.pl-add').click()
      // a plan without a name is refused by the server and the dialog stays
      await page.locator('.pl-save').click()
      await page.locator('.pl-err').waitFor()
      assert.equal(await page.locator('.pl-err').innerText(), 'Enter a name.')

      await page.locator('#pl-name').fill('Team')
      await page.locator('#pl-price').fill('99.90')
      await page.locator('#pl-agents').fill('4')
      await page.locator('#pl-months').fill('6')
      await page.locator('#pl-channels').fill('0')
      await page.locator('.pl-save').click()
      await page.locator('.modal[data-modal=plan]').waitFor({ state: 'detached' })
      const row = page.locator('.pl-row', { hasText: 'Team' })
      await row.waitFor()
      assert.match(await row.innerText(), /Unlimited/)
      const plan = api.state.billing.plans.find((p) => p.name === 'Team')
      assert.deepEqual([plan.prices.CNY, plan.max_agents, plan.duration_months], [9990, 4, 6])

      await row.locator('.pl-prices').click()
      await page.locator('.pr-empty').waitFor()
      await page.locator('.pr-add').click()
      assert.equal(await page.locator('.pr-row .pr-cur').inputValue(), 'USD')
      await page.locator('.pr-row .pr-price').fill('14.5')
      await page.locator('.pr-save').click()
      await page.locator('.modal[data-modal=prices]').waitFor({ state: 'detached' })
      assert.equal(plan.prices.USD, 1450)
    })
    // the USD workspace (tenant 2) sees it at that price
    api.state.users.find((u) => u.id === 5).role = 1
    const res = await fetch(api.url + '/api/admin/billing/plans', { headers: { Authorization: 'Bearer ' + api.mintToken({ userId: 5 }) } })
    const team = (await res.json()).items.find((p) => p.name === 'Team')
    assert.equal(team.price_cents, 1450)
  })
})

describe('orders', () => {
  it('marks an unpaid order paid with a voucher, then refunds it; a failing refund shows its error', async () => {
    await onPage('#/platform/orders', async (page) => {
      await page.locator('.or-page[data-loaded="1"]').waitFor()
      const row = page.locator('.or-row[data-id="3"]')
      await row.locator('.or-paid').click()
      assert.equal(await page.locator('.or-submit').isDisabled(), true)
      await page.locator('#or-voucher').fill('BANK-2027-001')
      await page.locator('#or-note').fill('wire transfer')
      await page.locator('.or-submit').click()
      await page.locator('.modal[data-modal=mark-paid]').waitFor({ state: 'detached' })
      await page.locator('.or-row[data-id="3"][data-status="1"]').waitFor()
      assert.equal(api.state.billing.orders.find((o) => o.id === 3).voucher_no, 'BANK-2027-001')
      assert.equal(await page.locator('.or-row[data-id="3"] td').nth(6).innerText(), '20%')

      api.setAnswer('POST', '/api/platform/orders/3/refund', { status: 500, body: { message: 'ledger locked' }, times: 1 })
      await page.locator('.or-row[data-id="3"] .or-refund').click()
      assert.match(await confirmDialog(page), /Mark order ORD\d+ as refunded\?/)
      await page.locator('.ui-toast.is-error', { hasText: 'ledger locked' }).waitFor()
      assert.equal(api.state.billing.orders.find((o) => o.id === 3).status, 1)

      await page.locator('.or-row[data-id="3"] .or-refund').click()
      await confirmDialog(page)
      await page.locator('.or-row[data-id="3"][data-status="2"]').waitFor()
      assert.equal(await page.locator('.or-row[data-id="3"] .or-refund').count(), 0)
      assert.equal(api.state.commissions.at(-1).amount_cents, -900)
    })
  })
})

describe('invoices', () => {
  it('a failing rejection keeps the dialog with its reason; the next one rejects the request', async () => {
    await onPage('#/platform/invoices', async (page) => {
      await page.locator('.pi-page[data-loaded="1"]').waitFor()
      const pending = api.state.billing.invoices.find((i) => i.status === 0)
      const row = page.locator(`.pi-row[data-id="${pending.id}"]`)
      assert.equal(await row.getAttribute('class'), 'pi-row overdue')

      api.setAnswer('PUT', `/api/platform/invoices/${pending.id}`, { status: 503, body: { message: 'Invoice service unavailable' }, times: 1 })
      await row.locator('.pi-reject').click()
      await page.locator('#pi-reason').fill('The tax number does not match the title')
      await page.locator('.rj-submit').click()
      await page.locator('.rj-err').waitFor()
      assert.equal(await page.locator('.rj-err').innerText(), 'Invoice service unavailable')
      assert.equal(await page.locator('#pi-reason').inputValue(), 'The tax number does not match the title')
      assert.equal(await page.locator('.ui-toast.is-success').count(), 0)

      await page.locator('.rj-submit').click()
      await page.locator('.modal[data-modal=reject]').waitFor({ state: 'detached' })
      await page.locator(`.pi-row[data-id="${pending.id}"][data-status="2"]`).waitFor()
      assert.equal(pending.reject_reason, 'The tax number does not match the title')
      // a rejected request can still be issued
      assert.equal(await page.locator(`.pi-row[data-id="${pending.id}"] .pi-issue`).count(), 1)
    })
  })
})

describe('payment channels', () => {
  it('adds an openpay channel and shows its callback address; secrets come back masked', async () => {
    await onPage('#/platform/payment', async (page) => {
      await page.locator('.pay-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.pay-warn').count(), 1)
      await page.locator('.pay-add').click()
      await page.locator('#ch-name').fill('Open Pay HK')
      await page.locator('#ch-code').fill('openpay-hk')
      assert.equal(await page.locator('.ch-notify-url').innerText(), 'https://support.example.test/api/pay/notify/openpay-hk')
      await page.locator('#ch-regions').fill('hk，mo  sg')
      await page.locator('#ch-currencies').fill('hkd')
      await page.locator('#ch-p-app_id').fill('hk-app')
      await page.locator('#ch-p-app_secret').fill('hk-secret')
      await page.locator('.ch-confirm').click()
      const row = page.locator('.ch-row[data-code="openpay-hk"]')
      await row.waitFor()
      await page.locator('.ui-toast.is-success').waitFor()
      assert.equal(await row.locator('.ch-notify').innerText(), 'https://support.example.test/api/pay/notify/openpay-hk')
      assert.match(await row.innerText(), /HK, MO, SG/)
      const stored = api.state.platformSettings.payment.providers.find((c) => c.code === 'openpay-hk')
      assert.deepEqual([stored.regions, stored.currencies, stored.params.app_secret], [['HK', 'MO', 'SG'], ['HKD'], 'hk-secret'])

      // edited again, the secret shows masked and stays stored as it was
      await row.locator('.ch-edit').click()
      assert.equal(await page.locator('#ch-code').isDisabled(), true)
      assert.equal(await page.locator('#ch-p-app_secret').inputValue(), '******')
      await page.locator('#ch-name').fill('Open Pay Hong Kong')
      await page.locator('.ch-confirm').click()
      await page.locator('.ch-row[data-code="openpay-hk"]', { hasText: 'Open Pay Hong Kong' }).waitFor()
      await until(() => api.state.platformSettings.payment.providers.some((c) => c.name === 'Open Pay Hong Kong'), 'the edit')
      assert.equal(api.state.platformSettings.payment.providers.find((c) => c.code === 'openpay-hk').params.app_secret, 'hk-secret')
    })
  })

  it('a failed read keeps every change disabled, so the stored channels stay', async () => {
    api.setAnswer('GET', '/api/platform/settings', { status: 500, body: { message: 'settings store down' }, times: 1 })
    await onPage('#/platform/payment', async (page) => {
      await page.locator('.pay-load-error').waitFor()
      assert.equal(await page.locator('.pay-add').isDisabled(), true)
      assert.equal(await page.locator('.pay-sim').isDisabled(), true)
      assert.equal(requestsTo('PUT', '/api/platform/settings').length, 0)
      await page.locator('.pay-load-error .reload').click()
      await page.locator('.pay-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.ch-row').count(), 2)
    })
  })

  it('an HTML page in place of the settings is a failed read: the simulate switch removes no channel', async () => {
    const html = '<!doctype html><html><body><h1>502 Bad Gateway</h1></body></html>'
    api.setAnswer('GET', '/api/platform/settings', { status: 200, body: html, times: 1 })
    await onPage('#/platform/payment', async (page) => {
      await page.locator('.pay-load-error').waitFor()
      assert.match(await page.locator('.pay-load-error').innerText(), /The server's answer could not be read/)
      assert.equal(await page.locator('.empty-row[data-error]').count(), 1)
      assert.equal(await page.locator('.pay-sim').isDisabled(), true)
      await page.locator('.pay-sim').click({ force: true })
      await page.locator('.pay-load-error .reload').click()
      await page.locator('.pay-page[data-loaded="1"]').waitFor()
      assert.equal(await page.locator('.ch-row').count(), 2)
      assert.equal(requestsTo('PUT', '/api/platform/settings').length, 0)
      assert.equal(api.state.platformSettings.payment.providers.length, 2)
    })
  })
})

describe('withdrawals', () => {
  it('approves a pending withdrawal after the confirmation', async () => {
    await onPage('#/platform/commission', async (page) => {
      const row = page.locator('.wd-row[data-status="0"]')
      await row.waitFor()
      assert.equal(await row.locator('.wd-payee').innerText(), 'ICBC 6222 0000 1234 (Rex Reseller)')
      await row.locator('.wd-approve').click()
      assert.match(await confirmDialog(page), /Confirm you've paid .*500\.00 to "Rex Reseller" offline\?/)
      await page.locator('.wd-row[data-id="1"][data-status="1"]').waitFor()
      assert.equal(api.state.withdrawals[0].status, 1)
      assert.equal(await page.locator('.wd-row[data-id="3"] .wd-reason').innerText(), 'Account name does not match')
    })
  })
})

describe('tenants', () => {
  it('extends a tenant\'s plan, then suspends it after the consequences dialog', async () => {
    await onPage('#/platform/tenants', async (page) => {
      await page.locator('.tn-page[data-loaded="1"]').waitFor()
      const row = page.locator('.tn-row[data-id="3"]')
      await row.locator('.tn-manage').click()
      await page.locator('#tj-plan option', { hasText: 'Pro' }).waitFor({ state: 'attached' })
      await page.locator('#tj-plan').selectOption({ label: 'Pro' })
      await page.locator('#tj-expiry').fill('2031-06-30')
      await page.locator('.tj-save-plan').click()
      await page.locator('.ui-toast.is-success').waitFor()
      await page.locator('.modal[data-modal=tn-manage] .m-close').click()
      await until(async () => (await row.locator('.tn-plan').innerText()) === 'Pro', 'the new plan in the list')
      assert.equal(api.state.tenantSettings.get(3).plan_expires_at.slice(0, 10), '2031-06-30')

      await row.locator('.tn-switch').click()
      const box = page.locator('.modal[data-modal=tn-disable]')
      await box.waitFor()
      assert.match(await box.innerText(), /Suspend the workspace "Northwind Trading"\?/)
      assert.match(await box.innerText(), /Their reseller \(Nina Newpartner\) is unaffected/)
      await page.locator('.tn-confirm-disable').click()
      await box.waitFor({ state: 'detached' })
      await page.locator('.tn-row.off[data-id="3"]').waitFor()
      assert.equal(api.state.tenants.find((t) => t.id === 3).status, 1)
    })
  })

  it('creating a tenant with an e-mail in use keeps the dialog with the server\'s message', async () => {
    await onPage('#/platform/tenants', async (page) => {
      await page.locator('.tn-page[data-loaded="1"]').waitFor()
      await page.locator('.tn-create').click()
      await page.locator('#tc-name').fill('Acme')
      await page.locator('#tc-email').fill('admin@demo.test')
      await page.locator('#tc-password').fill('longenough')
      await page.locator('.tc-save').click()
      await page.locator('.tc-err').waitFor()
      assert.equal(await page.locator('.tc-err').innerText(), 'This email address is already in use.')
      const body = requestsTo('POST', '/api/platform/tenants')[0].body
      assert.equal('plan_id' in body || 'reseller_id' in body, false)
    })
  })
})

describe('resellers', () => {
  it('creates a reseller after a refused weak password, with a generated referral code', async () => {
    await onPage('#/platform/resellers', async (page) => {
      await page.locator('.rs-page[data-loaded="1"]').waitFor()
      await page.locator('.rs-create').click()
      await page.locator('#rs-name').fill('Pat Partner')
      await page.locator('#rs-email').fill('pat@partner.test')
      await page.locator('#rs-password').fill('short')
      await page.locator('#rs-username').fill('pat')
      await page.locator('.rs-save').click()
      await page.locator('.rs-err').waitFor()
      assert.match(await page.locator('.rs-err').innerText(), /at least 8 characters/)

      await page.locator('#rs-password').fill('partner2027')
      await page.locator('#rs-rate').fill('15')
      await page.locator('.rs-save').click()
      await page.locator('.modal[data-modal=reseller]').waitFor({ state: 'detached' })
      const row = page.locator('.rs-row', { hasText: 'Pat Partner' })
      await row.waitFor()
      assert.equal(await row.locator('.rs-rate').innerText(), '15%')
      const made = api.state.resellers.find((r) => r.email === 'pat@partner.test')
      assert.equal(await row.locator('.rs-code').innerText(), made.ref_code)
      assert.equal(made.must_change_password, true)
    })
  })
})
