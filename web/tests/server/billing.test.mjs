// The fake server's billing area: what a paid order delivers, renewal dates,
// prices in the tenant's currency, invoice rules and tenant isolation. The
// browser tests lean on these answers.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'

let server
let admin // tenant 1 (CNY)
let other // tenant 2 (USD; made an administrator here)
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
function fresh(seed) {
  server.reset(seed)
  server.state.users.find((u) => u.id === 5).role = 1
  admin = server.mintToken({ userId: 1 })
  other = server.mintToken({ userId: 5 })
}
beforeEach(() => fresh())

async function api(method, path, { token = admin, body } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: { ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}), Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  return { status: res.status, body: await res.json().catch(() => null) }
}
async function control(path, body) {
  const res = await fetch(server.url + '/__control' + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
  return res.json()
}
const settings = async (token = admin) => (await api('GET', '/api/admin/settings', { token })).body
const order = async (path, body, token = admin) => (await api('POST', '/api/admin/billing/' + path, { token, body })).body
const simulate = (id, token = admin) => api('POST', '/api/admin/billing/simulate-pay', { token, body: { order_id: id } })

describe('catalogue and prices', () => {
  it('each tenant sees the items priced in its currency, at that price', async () => {
    const cny = (await api('GET', '/api/admin/billing/plans')).body.items
    const usd = (await api('GET', '/api/admin/billing/plans', { token: other })).body.items
    assert.deepEqual(cny.map((p) => [p.id, p.price_cents]), [[1, 29900], [2, 59900], [3, 3900]])
    assert.deepEqual(usd.map((p) => [p.id, p.price_cents]), [[1, 4900], [2, 8900]])
    assert.equal((await api('POST', '/api/admin/billing/order-plan', { token: other, body: { plan_id: 3 } })).status, 400)
    const o = await order('order-plan', { plan_id: 2 }, other)
    assert.deepEqual([o.amount_cents, o.currency, o.status], [8900, 'USD', 0])
  })

  it('a custom top-up is for CNY tenants only, in whole units from 1 to 100000', async () => {
    const o = await order('order-custom', { amount_yuan: 50 })
    assert.deepEqual([o.amount_cents, o.credits], [5000, 500])
    for (const amount_yuan of [0, 1.5, '50', 100001]) {
      assert.equal((await api('POST', '/api/admin/billing/order-custom', { body: { amount_yuan } })).status, 400)
    }
    assert.equal((await api('POST', '/api/admin/billing/order-custom', { token: other, body: { amount_yuan: 50 } })).status, 400)
  })
})

describe('payment', () => {
  it('a simulated payment delivers credits once and writes the ledger', async () => {
    const before = (await settings()).credits_balance
    const o = await order('order-pack', { pack_id: 2 })
    assert.equal((await simulate(o.id)).status, 200)
    assert.equal((await simulate(o.id)).status, 400)
    assert.equal((await settings()).credits_balance, before + 5500)
    const top = (await api('GET', '/api/admin/billing/ledger')).body.items[0]
    assert.deepEqual([top.kind, top.delta, top.balance_after, top.order_id, top.attrs.source], [1, 5500, before + 5500, o.id, 'pack_recharge'])
    const listed = (await api('GET', '/api/admin/billing/orders')).body.items.find((x) => x.id === o.id)
    assert.deepEqual([listed.status, listed.pay_channel], [1, 'simulate'])
  })

  it('renewing the same plan extends from the expiry; another plan starts today', async () => {
    const now = Date.parse('2025-01-31T00:00:00Z')
    fresh({ tenantSettings: { 1: { plan_id: 1, plan_expires_at: '2025-03-31T00:00:00Z' } } })
    server.state.clock.set(now)
    await simulate((await order('order-plan', { plan_id: 1 })).id)
    assert.equal((await settings()).plan_expires_at, '2026-03-31T00:00:00.000Z')
    await simulate((await order('order-plan', { plan_id: 3 })).id)
    const s = await settings()
    assert.deepEqual([s.plan_id, s.plan_expires_at, s.max_agents], [3, '2025-02-28T00:00:00.000Z', 3])
  })

  it('an SMS pack adds to the SMS balance with a ledger line of its order', async () => {
    const o = await order('order-sms-pack', { pack_id: 1 })
    await simulate(o.id)
    const sms = (await api('GET', '/api/admin/billing/sms')).body
    assert.equal(sms.sms_balance, 210)
    assert.deepEqual([sms.ledger[0].kind, sms.ledger[0].delta, sms.ledger[0].order_id], [1, 100, o.id])
  })

  it('the payment page address is only given for an offered channel, and the order stays unpaid until the call-back', async () => {
    const o = await order('order-pack', { pack_id: 1 })
    assert.equal((await api('POST', '/api/admin/billing/pay-url', { body: { order_id: o.id, channel: 'alipay', provider: 'nope' } })).status, 400)
    const r = await api('POST', '/api/admin/billing/pay-url', { body: { order_id: o.id, channel: 'alipay', provider: 'openpay' } })
    assert.match(r.body.pay_url, /^https:\/\/pay\.example\.test\/openpay\/checkout\?order_no=ORD/)
    assert.equal((await api('GET', '/api/admin/billing/orders')).body.items.find((x) => x.id === o.id).status, 0)
    assert.equal((await control('/billing/gateway-paid', { order_no: o.order_no })).ok, true)
    assert.equal((await api('GET', '/api/admin/billing/orders')).body.items.find((x) => x.id === o.id).status, 1)
  })

  it('simulated payment can be switched off; another tenant cannot pay or see the order', async () => {
    const o = await order('order-pack', { pack_id: 1 })
    assert.equal((await simulate(o.id, other)).status, 404)
    assert.ok(!(await api('GET', '/api/admin/billing/orders', { token: other })).body.items.some((x) => x.id === o.id))
    fresh({ billing: { payConfig: { ready: false, simulate: false, providers: [] } } })
    const o2 = await order('order-pack', { pack_id: 1 })
    assert.equal((await simulate(o2.id)).status, 403)
  })
})

describe('invoices', () => {
  const profile = { title: 'Demo Support Co.', tax_no: '91310000MA1K', kind: 1, email: 'billing@demo.test', country: 'de', tax_id: 'DE123456789' }

  it('one open request per paid order; a rejected one may be made again', async () => {
    assert.equal((await api('POST', '/api/admin/orders/3/invoice', { body: profile })).status, 400) // unpaid
    assert.equal((await api('POST', '/api/admin/orders/4/invoice', { body: profile })).status, 400) // Merchant of Record
    assert.equal((await api('POST', '/api/admin/orders/2/invoice', { body: { ...profile, title: ' ' } })).status, 400)
    assert.equal((await api('POST', '/api/admin/orders/2/invoice', { body: profile })).status, 200)
    assert.equal((await api('POST', '/api/admin/orders/2/invoice', { body: profile })).status, 400)
    await control('/billing/invoice', { order_id: 2, status: 2, reject_reason: 'wrong title' })
    assert.equal((await api('POST', '/api/admin/orders/2/invoice', { body: profile })).status, 200)
    const mine = (await api('GET', '/api/admin/invoices')).body.items.filter((i) => i.order_id === 2)
    assert.deepEqual(mine.map((i) => [i.status, i.country]), [[2, 'DE'], [0, 'DE']])
    assert.deepEqual((await api('GET', '/api/admin/invoices', { token: other })).body.items, [])
  })

  for (const [taxId, warn] of [['DE123456789', false], ['', false], ['12-34', true]]) {
    it(`the profile is stored; tax id ${JSON.stringify(taxId)} warns: ${warn}`, async () => {
      const r = await api('POST', '/api/admin/invoice-profiles', { body: { ...profile, tax_id: taxId } })
      assert.equal(r.body.tax_id_warning, warn)
      const back = (await api('GET', '/api/admin/invoice-profiles')).body
      assert.deepEqual([back.title, back.country, back.tax_id, back.kind], [profile.title, 'DE', taxId, 1])
    })
  }
})

describe('overview', () => {
  it('figures of the caller tenant, newest orders first', async () => {
    const ov = (await api('GET', '/api/admin/account/overview')).body
    assert.equal(ov.is_trial, true)
    assert.equal(ov.credits_balance, 1000)
    assert.equal(ov.sms_balance, 110)
    assert.deepEqual(ov.recent_orders.map((o) => o.id), [3, 5, 4, 2, 1])
    const theirs = (await api('GET', '/api/admin/account/overview', { token: other })).body
    assert.deepEqual(theirs.recent_orders, [])
  })
})
