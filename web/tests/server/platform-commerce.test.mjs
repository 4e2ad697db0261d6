// The fake server's platform commerce: one store with the tenants' billing
// (what the platform lists and prices is what tenants buy), orders paid and
// refunded, invoice decisions, the payment document's secrets, the tenants'
// lifecycle, resellers, commissions and withdrawals.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'
import { SECRET_MASK } from './areas/platform-commerce.mjs'

let server
let op
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => {
  server.reset()
  op = server.mintToken({ userId: 1, realm: 'platform' })
})

async function api(method, path, { token = op, body, raw, headers = {} } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: {
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  })
  const text = await res.text()
  let json = null
  try {
    json = JSON.parse(text)
  } catch {}
  return { status: res.status, body: json, text }
}

const tenantAdmin = () => server.mintToken({ userId: 1 }) // Ada, tenant 1 (CNY)
const ok = (r) => {
  assert.equal(r.status, 200, JSON.stringify(r.body))
  return r.body
}

describe('catalogue', () => {
  it('a new plan with a second currency is on sale to that currency only while its price is enabled', async () => {
    const plan = { name: 'Team', price_cents: 9900, max_agents: 4, duration_months: 6, gift_credits: 100, sort: 5, max_channels: 0, enabled: true }
    const { id } = ok(await api('POST', '/api/platform/plans', { body: plan }))
    ok(await api('PUT', `/api/platform/plans/${id}/prices`, { body: { items: [{ currency: 'USD', price_cents: 1500, enabled: true }] } }))
    assert.deepEqual(ok(await api('GET', `/api/platform/plans/${id}/prices`)).items, [{ currency: 'USD', price_cents: 1500, enabled: true }])
    const listed = ok(await api('GET', '/api/platform/plans')).items.find((p) => p.id === id)
    assert.equal(listed.price_cents, 9900)

    // tenant 2 is billed in USD
    const usd = server.mintToken({ userId: 5 })
    server.state.users.find((u) => u.id === 5).role = 1
    const onSale = async () => ok(await api('GET', '/api/admin/billing/plans', { token: usd })).items.find((p) => p.id === id)
    assert.equal((await onSale()).price_cents, 1500)
    ok(await api('PUT', `/api/platform/plans/${id}/prices`, { body: { items: [{ currency: 'USD', price_cents: 1500, enabled: false }] } }))
    assert.equal(await onSale(), undefined)
    assert.equal(ok(await api('GET', `/api/platform/plans/${id}/prices`)).items[0].enabled, false)
  })

  for (const [items, status] of [
    [[{ currency: 'USD', price_cents: 100, enabled: true }, { currency: 'USD', price_cents: 200, enabled: true }], 400],
    [[{ currency: 'CNY', price_cents: 100, enabled: true }], 400],
    [[{ currency: 'EUR', price_cents: 0, enabled: true }], 400],
    [[], 200],
  ]) {
    it(`prices ${JSON.stringify(items.map((i) => i.currency + i.price_cents))} answer ${status}`, async () => {
      const r = await api('PUT', '/api/platform/packs/1/prices', { body: { items } })
      assert.equal(r.status, status)
    })
  }

  it('a plan in use cannot be deleted but can be unlisted; packs count purchases of 30 days', async () => {
    server.state.tenantSettings.get(1).plan_id = 2
    const refused = await api('DELETE', '/api/platform/plans/2')
    assert.equal(refused.status, 400)
    assert.match(refused.body.message, /unlist/)
    const pro = ok(await api('GET', '/api/platform/plans')).items.find((p) => p.id === 2)
    ok(await api('PUT', '/api/platform/plans/2', { body: { ...pro, enabled: false } }))
    assert.equal(server.state.billing.plans.find((p) => p.id === 2).enabled, false)
    assert.equal(server.state.billing.plans.find((p) => p.id === 2).prices.USD, 8900, 'other currencies stay')
    ok(await api('DELETE', '/api/platform/plans/3'))
    const packs = ok(await api('GET', '/api/platform/packs')).items
    assert.equal(packs.find((p) => p.id === 1).buys_30d, 1) // order 4 (10 days ago); order 1 is 30 days old
  })
})

describe('orders', () => {
  it('an offline payment delivers the pack and earns the reseller commission; a refund reverses bonus and commission', async () => {
    const before = server.state.tenantSettings.get(1).credits_balance
    const list = ok(await api('GET', '/api/platform/orders'))
    const unpaid = list.items.find((o) => o.status === 0 && o.tenant_name === 'Demo Support Co.')
    assert.equal(unpaid.id, 3)
    assert.equal((await api('POST', '/api/platform/orders/3/mark-paid', { body: { voucher_no: ' ', note: '' } })).status, 400)
    ok(await api('POST', '/api/platform/orders/3/mark-paid', { body: { voucher_no: 'BANK-77', note: 'wire' } }))
    const paid = server.state.billing.orders.find((o) => o.id === 3)
    assert.equal(paid.status, 1)
    assert.equal(paid.commission_rate, 20)
    assert.equal(server.state.tenantSettings.get(1).credits_balance, before + 5500)
    const credit = server.state.commissions.at(-1)
    assert.deepEqual([credit.order_id, credit.kind, credit.amount_cents], [3, 1, 900])

    ok(await api('POST', '/api/platform/orders/3/refund'))
    assert.equal(paid.status, 2)
    assert.equal(server.state.tenantSettings.get(1).credits_balance, before + 5000, 'the 500 bonus credits go back')
    const reversal = server.state.commissions.at(-1)
    assert.deepEqual([reversal.order_id, reversal.kind, reversal.amount_cents], [3, 2, -900])
    assert.equal((await api('POST', '/api/platform/orders/3/refund')).status, 400)
  })

  it('filters by words, status, kind and dates; every value may be the "all" value', async () => {
    const q = (s) => api('GET', '/api/platform/orders?' + s).then(ok)
    assert.equal((await q('page=1&kw=&status=-1&kind=-1&from=&to=')).total, 7)
    assert.equal((await q('page=1&kw=north&status=-1&kind=-1&from=&to=')).total, 2)
    assert.equal((await q('page=1&kw=&status=1&kind=3&from=&to=')).total, 1)
    const today = new Date().toISOString().slice(0, 10)
    assert.equal((await q(`page=1&kw=&status=-1&kind=-1&from=${today}&to=`)).total, 0)
  })
})

describe('invoices', () => {
  it('rejects with a reason only, issues with a file or a web link only, and can issue a rejected request later', async () => {
    const pending = ok(await api('GET', '/api/platform/invoices?status=0')).items
    assert.equal(pending.length, 1)
    const inv = pending[0]
    assert.deepEqual([inv.tenant_name, inv.currency, inv.amount_cents], ['Northwind Trading', 'USD', 4900])
    assert.equal((await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'reject', reject_reason: '  ' } })).status, 400)
    ok(await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'reject', reject_reason: 'Wrong tax number' } }))
    for (const url of ['javascript:alert(1)', '//evil.test/x.pdf', 'file:///etc/passwd']) {
      const r = await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'issue', file_id: 0, file_url: url } })
      assert.equal(r.status, 400, url)
    }
    assert.equal((await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'issue', file_id: 0, file_url: '' } })).status, 400)

    const boundary = 'xBOUNDARYx'
    const raw = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="inv.pdf"\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4\r\n--${boundary}--\r\n`
    const up = ok(await api('POST', `/api/platform/invoices/${inv.id}/file`, { raw, headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` } }))
    ok(await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'issue', file_id: up.file_id, file_url: '' } }))
    const issued = ok(await api('GET', '/api/platform/invoices?status=1')).items.find((i) => i.id === inv.id)
    assert.equal(issued.file_id, up.file_id)
    assert.equal((await api('PUT', `/api/platform/invoices/${inv.id}`, { body: { action: 'reject', reject_reason: 'late' } })).status, 400)
  })
})

describe('payment document', () => {
  it('never shows secrets; a masked secret sent back keeps the stored one, a new one replaces it', async () => {
    const s = ok(await api('GET', '/api/platform/settings'))
    assert.equal(s.public_url, 'https://support.example.test')
    const open = s.payment.providers.find((c) => c.code === 'openpay')
    assert.equal(open.params.app_secret, SECRET_MASK)
    open.params.app_id = 'new-app'
    const mor = s.payment.providers.find((c) => c.code === 'mor')
    mor.params.webhook_secret = 'fresh-hook'
    ok(await api('PUT', '/api/platform/settings', { body: { payment: { simulate: false, providers: s.payment.providers } } }))
    const stored = server.state.platformSettings.payment
    assert.equal(stored.simulate, false)
    assert.equal(stored.providers[0].params.app_secret, 'openpay-demo-secret')
    assert.equal(stored.providers[0].params.app_id, 'new-app')
    assert.equal(stored.providers[1].params.webhook_secret, 'fresh-hook')
    assert.equal(stored.providers[1].params.api_key, 'mor-demo-key')
  })

  it('what tenants may pay with follows the enabled channels and the simulated mode', async () => {
    const admin = tenantAdmin()
    const before = ok(await api('GET', '/api/admin/billing/pay-config', { token: admin }))
    assert.deepEqual(before, { ready: true, simulate: true, providers: [{ code: 'openpay', name: 'Open Pay', kind: 'openpay' }, { code: 'mor', name: '', kind: 'mor' }] })
    const s = ok(await api('GET', '/api/platform/settings'))
    s.payment.providers[1].enabled = false
    ok(await api('PUT', '/api/platform/settings', { body: { payment: { simulate: false, providers: s.payment.providers } } }))
    const after = ok(await api('GET', '/api/admin/billing/pay-config', { token: admin }))
    assert.deepEqual(after, { ready: true, simulate: false, providers: [{ code: 'openpay', name: 'Open Pay', kind: 'openpay' }] })
    const order = ok(await api('POST', '/api/admin/billing/order-pack', { token: admin, body: { pack_id: 1 } }))
    assert.equal((await api('POST', '/api/admin/billing/simulate-pay', { token: admin, body: { order_id: order.id } })).status, 403)
  })

  it('keeps the legacy fields when channels are saved, and fills converted secrets from them', async () => {
    server.state.platformSettings.payment = { gateway_url: 'https://gw.example.test/submit.php', merchant_id: '1001', merchant_key: 'legacy-key' }
    const s = ok(await api('GET', '/api/platform/settings'))
    assert.equal(s.payment.merchant_key, SECRET_MASK)
    const channel = {
      code: 'cnpay', kind: 'cnpay', name: 'Gateway', enabled: true, regions: ['CN'], currencies: ['CNY'], sort: 10,
      params: { gateway_url: s.payment.gateway_url, merchant_id: '1001', merchant_key: SECRET_MASK },
    }
    ok(await api('PUT', '/api/platform/settings', { body: { payment: { simulate: true, providers: [channel] } } }))
    assert.equal(server.state.platformSettings.payment.providers[0].params.merchant_key, 'legacy-key')
    ok(await api('PUT', '/api/platform/settings', { body: { payment: { simulate: true, providers: [] } } }))
    assert.equal(server.state.platformSettings.payment.merchant_key, 'legacy-key')
  })

  for (const [what, providers] of [
    ['a bad code', [{ code: 'a_b', kind: 'openpay', regions: [], currencies: [], sort: 0, params: {} }]],
    ['codes equal but for case', [
      { code: 'main-1', kind: 'openpay', regions: [], currencies: [], sort: 0, params: {} },
      { code: 'Main-1', kind: 'mor', regions: [], currencies: [], sort: 0, params: {} },
    ]],
    ['an unknown kind', [{ code: 'xx', kind: 'paypal', regions: [], currencies: [], sort: 0, params: {} }]],
    ['lower-case regions', [{ code: 'xx', kind: 'cnpay', regions: ['cn'], currencies: [], sort: 0, params: {} }]],
  ]) {
    it(`refuses ${what}`, async () => {
      const r = await api('PUT', '/api/platform/settings', { body: { payment: { simulate: true, providers } } })
      assert.equal(r.status, 400)
    })
  }

  it('commission rules within bounds only', async () => {
    assert.equal((await api('PUT', '/api/platform/settings', { body: { commission: { default_rate: 91, min_withdraw_cents: 5000 } } })).status, 400)
    ok(await api('PUT', '/api/platform/settings', { body: { commission: { default_rate: 15, min_withdraw_cents: 5000 } } }))
    assert.deepEqual(server.state.platformSettings.commission, { default_rate: 15, min_withdraw_cents: 5000 })
  })
})

describe('tenants', () => {
  it('creates a tenant whose administrator must change the initial password; plan, grant, status and deactivation', async () => {
    const bad = await api('POST', '/api/platform/tenants', {
      body: { name: 'New Co', admin_email: 'admin@demo.test', admin_username: '', init_password: 'longenough', plan_date: '', max_agents: 2, init_credits: 0, init_sms: 10, plan_expires_at: '' },
    })
    assert.equal(bad.status, 400, 'the e-mail is taken')
    const { id } = ok(await api('POST', '/api/platform/tenants', {
      body: { name: 'New Co', admin_email: 'boss@new.test', admin_username: 'boss', init_password: 'longenough', plan_expires_at: '', max_agents: 2, init_credits: 50, init_sms: 10 },
    }))
    const detail = ok(await api('GET', `/api/platform/tenants/${id}`))
    assert.deepEqual([detail.admin_email, detail.plan_name, detail.credits_balance, detail.sms_balance, detail.reseller_id], ['boss@new.test', '', 50, 10, null])
    assert.ok(Date.parse(detail.plan_expires_at) > Date.now(), 'on trial')
    const admin = server.state.users.find((u) => u.email === 'boss@new.test')
    assert.equal(admin.must_change_password, true)

    ok(await api('PUT', `/api/platform/tenants/${id}/plan`, { body: { plan_id: 2, plan_expires_at: '2031-01-31', max_agents: 0 } }))
    const planned = ok(await api('GET', `/api/platform/tenants/${id}`))
    assert.deepEqual([planned.plan_name, planned.plan_expires_at.slice(0, 10), planned.max_agents], ['Pro', '2031-01-31', 10])

    assert.equal((await api('POST', `/api/platform/tenants/${id}/grant`, { body: { credits: -500, sms: 0, reason: 'fix' } })).status, 400, 'below zero')
    assert.equal((await api('POST', `/api/platform/tenants/${id}/grant`, { body: { credits: 5, sms: 0, reason: '' } })).status, 400)
    ok(await api('POST', `/api/platform/tenants/${id}/grant`, { body: { credits: -20, sms: 5, reason: 'fix' } }))
    assert.deepEqual(
      [ok(await api('GET', `/api/platform/tenants/${id}`)).credits_balance, server.state.billing.sms.get(id)],
      [30, 15],
    )

    const session = server.mintToken({ userId: admin.id })
    ok(await api('PUT', `/api/platform/tenants/${id}/status`, { body: { status: 1 } }))
    assert.equal((await api('GET', '/api/auth/me', { token: session })).status, 401, 'signed out')
    const rows = ok(await api('GET', '/api/platform/tenants?kw=new&reseller=-1&status=1&page=1&state=')).items
    assert.deepEqual(rows.map((t) => t.id), [id])

    ok(await api('POST', `/api/platform/tenants/${id}/deactivate`))
    assert.equal((await api('POST', `/api/platform/tenants/${id}/deactivate`)).status, 400)
    ok(await api('POST', `/api/platform/tenants/${id}/restore`))
    const pwd = ok(await api('POST', `/api/platform/tenants/${id}/reset-admin-password`)).password
    const login = await api('POST', '/api/auth/login', { token: null, body: { email: 'boss@new.test', password: pwd } })
    assert.equal(login.status, 200)
  })

  it('filters direct customers and a reseller, and the business states', async () => {
    const ids = async (qs) => ok(await api('GET', '/api/platform/tenants?page=1&kw=&status=-1&' + qs)).items.map((t) => t.id)
    assert.deepEqual(await ids('reseller=0&state='), [2])
    assert.deepEqual(await ids('reseller=1&state='), [1])
    assert.deepEqual(await ids('reseller=-1&state='), [3, 2, 1])
    server.state.tenantSettings.get(1).plan_expires_at = new Date(Date.now() + 3 * 86_400_000).toISOString()
    assert.deepEqual(await ids('reseller=-1&state=expiring'), [1])
  })
})

describe('resellers, commissions and withdrawals', () => {
  it('creates a reseller with a unique referral code; editing changes name, e-mail and rate only', async () => {
    const body = { name: 'Pat Partner', email: 'pat@partner.test', password: 'abc12345', username: 'pat', phone: '', commission_rate: null }
    assert.equal((await api('POST', '/api/platform/resellers', { body: { ...body, password: 'short' } })).status, 400)
    assert.equal((await api('POST', '/api/platform/resellers', { body: { ...body, email: 'reseller@demo.test' } })).status, 400)
    ok(await api('POST', '/api/platform/resellers', { body }))
    const made = ok(await api('GET', '/api/platform/resellers')).items[0]
    assert.equal(made.name, 'Pat Partner')
    assert.equal(made.commission_rate, null)
    assert.match(made.ref_code, /^[0-9A-F]{8}$/)
    ok(await api('PUT', `/api/platform/resellers/${made.id}`, { body: { id: made.id, name: 'Pat P.', email: 'pat@partner.test', commission_rate: 0 } }))
    const edited = server.state.resellers.find((r) => r.id === made.id)
    assert.deepEqual([edited.name, edited.commission_rate, edited.username], ['Pat P.', 0, 'pat'])
    const login = await api('POST', '/api/portal/login', { token: null, body: { email: 'pat', password: 'abc12345' } })
    assert.equal(login.body.must_change_password, true)
  })

  it('approves and rejects pending withdrawals only, and exports both lists as CSV', async () => {
    const list = ok(await api('GET', '/api/platform/withdrawals?page=1&from=&to=')).items
    const pending = list.find((w) => w.status === 0)
    assert.equal(pending.reseller_name, 'Rex Reseller')
    assert.equal((await api('POST', `/api/platform/withdrawals/${pending.id}/reject`, { body: { reason: '' } })).status, 400)
    ok(await api('POST', `/api/platform/withdrawals/${pending.id}/approve`))
    assert.equal((await api('POST', `/api/platform/withdrawals/${pending.id}/approve`)).status, 400)
    const csv = await api('GET', '/api/platform/withdrawals/export?from=&to=')
    assert.equal(csv.status, 200)
    assert.match(csv.text, /ICBC 6222 0000 1234/)
    const ledger = await api('GET', '/api/platform/commissions/export?from=&to=')
    assert.match(ledger.text, /-12\.34/)
  })
})
