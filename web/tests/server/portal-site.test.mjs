// The fake server's reseller portal and public website areas: a reseller
// sees only their own tenants, commissions and withdrawals; a trial account
// opened from the portal belongs to them; a renewal they pay credits their
// commission once the channel calls back; balances follow requests and
// cancellations; the profile's phone change needs the SMS code. The website's
// blocks are listed per language in their order, and the logo's size limit
// is checked on save.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'
import { DEMO_SMS_CODE } from './data.mjs'

let server
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => server.reset())

const rex = () => server.mintToken({ userId: 1, realm: 'portal' })
const nina = () => server.mintToken({ userId: 2, realm: 'portal' })
const op = () => server.mintToken({ userId: 1, realm: 'platform' })

async function api(method, path, { token = rex(), body } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: { ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}), ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const text = await res.text()
  let json = null
  try {
    json = JSON.parse(text)
  } catch {}
  return { status: res.status, body: json, text }
}
const ok = (r) => {
  assert.equal(r.status, 200, JSON.stringify(r.body))
  return r.body
}
const control = async (path, body) => (await fetch(server.url + '/__control' + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).json()

describe('reseller portal', () => {
  it('a trial account opened from the portal is the reseller\'s; a renewal paid through the channel credits the commission', async () => {
    const before = ok(await api('GET', '/api/portal/overview'))
    assert.equal((await api('POST', '/api/portal/tenants', { body: { name: 'Gamma', admin_email: 'admin@demo.test', init_password: 'secret123' } })).status, 400)
    assert.equal((await api('POST', '/api/portal/tenants', { body: { name: 'Gamma', admin_email: 'g@g.test', init_password: 'short' } })).status, 400)
    const { id } = ok(await api('POST', '/api/portal/tenants', { body: { name: 'Gamma', admin_email: 'g@g.test', init_password: 'secret123' } }))
    const mine = ok(await api('GET', '/api/portal/tenants')).items
    assert.deepEqual(mine.map((t) => t.id), [id, 1])
    assert.equal(mine[0].plan_name, '')
    assert.deepEqual(ok(await api('GET', '/api/portal/tenants', { token: nina() })).items.map((t) => t.id), [3])

    const plan = ok(await api('GET', '/api/portal/plans')).items[0]
    assert.equal((await api('POST', '/api/portal/tenants/3/order', { body: { plan_id: plan.id } })).status, 404) // Nina's tenant
    const order = ok(await api('POST', `/api/portal/tenants/${id}/order`, { body: { plan_id: plan.id } }))
    assert.equal((await api('POST', `/api/portal/orders/${order.id}/pay-url`, { token: nina(), body: { channel: 'alipay' } })).status, 404)
    const { pay_url } = ok(await api('POST', `/api/portal/orders/${order.id}/pay-url`, { body: { channel: 'alipay' } }))
    assert.match(pay_url, /^https:\/\/pay\.example\.test\/openpay\/checkout\?order_no=ORD/)
    const orderNo = new URL(pay_url).searchParams.get('order_no')
    assert.equal((await control('/billing/gateway-paid', { order_no: orderNo })).ok, true)

    const commission = ok(await api('GET', '/api/portal/commissions?page=1')).items[0]
    assert.deepEqual([commission.tenant_name, commission.order_amount_cents, commission.rate, commission.amount_cents], ['Gamma', plan.price_cents, 20, plan.price_cents / 5])
    const after = ok(await api('GET', '/api/portal/overview'))
    assert.equal(after.withdrawable_cents, before.withdrawable_cents + plan.price_cents / 5)
    assert.equal(after.tenant_count, before.tenant_count + 1)
    const gamma = ok(await api('GET', '/api/portal/records')).items.find((r) => r.id === id)
    assert.deepEqual([gamma.plan_name, gamma.total_paid_cents, gamma.admin_email], [plan.name, plan.price_cents, 'g@g.test'])
    assert.equal((await api('POST', `/api/portal/orders/${order.id}/pay-url`, { body: { channel: 'alipay' } })).status, 400) // paid already
  })

  it('withdrawals: the minimum, the balance and blank payout details are refused; a request freezes, a cancellation returns', async () => {
    const { withdrawable_cents: start } = ok(await api('GET', '/api/portal/overview'))
    const ask = (body) => api('POST', '/api/portal/withdraw', { body: { payee: 'Bank 1', currency: 'CNY', ...body } })
    assert.equal((await ask({ amount_cents: 9999 })).status, 400)
    assert.equal((await ask({ amount_cents: start + 1 })).status, 400)
    assert.equal((await ask({ amount_cents: 10000, payee: '   ' })).status, 400)
    assert.equal((await ask({ amount_cents: 10000, currency: 'USD' })).status, 400)
    const { id } = ok(await ask({ amount_cents: 10000 }))
    assert.equal(ok(await api('GET', '/api/portal/overview')).withdrawable_cents, start - 10000)
    assert.equal((await api('POST', `/api/portal/withdrawals/${id}/cancel`, { token: nina() })).status, 404)
    ok(await api('POST', `/api/portal/withdrawals/${id}/cancel`))
    assert.equal((await api('POST', `/api/portal/withdrawals/${id}/cancel`)).status, 400)
    assert.equal(ok(await api('GET', '/api/portal/overview')).withdrawable_cents, start)
    const list = ok(await api('GET', '/api/portal/withdrawals?page=1&from=&to='))
    assert.ok(list.items.every((w) => w.reseller_id === 1))
    assert.equal(list.items[0].status, 3)
    const csv = await api('GET', '/api/portal/withdrawals/export?from=&to=')
    assert.match(csv.text, /Bank 1/)
    assert.doesNotMatch(csv.text, /Bank 9558/) // Nina's
  })

  it('the stats: 30 days in order, the pending count and the tenants expiring within 15 days', async () => {
    const s = ok(await api('GET', '/api/portal/stats?days=30'))
    assert.equal(s.trend.length, 30)
    assert.deepEqual(s.trend.map((d) => d.day), [...s.trend.map((d) => d.day)].sort())
    assert.ok(s.trend.some((d) => d.commission_cents > 0))
    assert.equal(s.pending_withdrawals, 1)
    assert.equal(s.expiring_tenants, 1) // tenant 1's trial ends in 14 days
  })

  it('profile: a changed phone needs the code sent to it; the user name is set once', async () => {
    const base = { name: 'Rex', email: 'reseller@demo.test', payee: 'Bank', username: '' }
    assert.equal((await api('PUT', '/api/portal/profile', { body: { ...base, phone: '13900000000', phone_code: '' } })).status, 400)
    ok(await api('POST', '/api/portal/phone-code', { body: { phone: '13900000000' } }))
    assert.equal((await api('POST', '/api/portal/phone-code', { body: { phone: '13900000000' } })).status, 429)
    assert.equal((await api('PUT', '/api/portal/profile', { body: { ...base, phone: '13900000000', phone_code: '000000' } })).status, 400)
    ok(await api('PUT', '/api/portal/profile', { body: { ...base, phone: '13900000000', phone_code: DEMO_SMS_CODE } }))
    const p = ok(await api('GET', '/api/portal/profile'))
    assert.deepEqual([p.phone, p.payee, p.username], ['13900000000', { info: 'Bank' }, 'reseller'])
    ok(await api('PUT', '/api/portal/profile', { body: { ...base, phone: '13900000000', phone_code: '', username: 'other' } }))
    assert.equal(ok(await api('GET', '/api/portal/profile')).username, 'reseller')
  })
})

describe('public website', () => {
  it('blocks are listed per language in their order; a new one keeps its language, an edit cannot change it', async () => {
    const list = async (kind, lang) => ok(await api('GET', `/api/platform/site/contents?kind=${kind}&lang=${lang}`, { token: op() })).items
    const zh = await list(1, 'zh-CN')
    assert.deepEqual(zh.map((b) => b.sort), [1, 2, 3])
    assert.ok(zh.every((b) => b.lang === 'zh-CN' && b.kind === 1))
    const block = { kind: 1, title: 'Zuerst KI', content: '', attrs: { icon: 'ai' }, sort: 0, enabled: true }
    const { id } = ok(await api('POST', '/api/platform/site/contents', { token: op(), body: { ...block, lang: 'de' } }))
    ok(await api('POST', '/api/platform/site/contents', { token: op(), body: { ...block, title: 'Zweitens', sort: 0, lang: 'de' } }))
    assert.deepEqual((await list(1, 'de')).map((b) => b.title), ['Zuerst KI', 'Zweitens'])
    ok(await api('PUT', `/api/platform/site/contents/${id}`, { token: op(), body: { ...block, sort: 5, lang: 'en' } }))
    assert.deepEqual((await list(1, 'de')).map((b) => b.title), ['Zweitens', 'Zuerst KI'])
    assert.equal((await list(1, 'ja')).length, 0)
    assert.equal((await api('POST', '/api/platform/site/contents', { token: op(), body: { ...block, kind: 2, lang: 'de' } })).status, 400) // no module
    assert.equal((await api('GET', '/api/platform/site/contents?kind=1&lang=xx', { token: op() })).status, 400)
  })

  it('the logo is stored within 100 KB as an SVG or PNG data URL', async () => {
    const basic = ok(await api('GET', '/api/platform/settings', { token: op() })).site_basic
    const logo = (bytes, type = 'image/png') => `data:${type};base64,` + Buffer.alloc(bytes).toString('base64')
    const save = (v) => api('PUT', '/api/platform/settings', { token: op(), body: { site_basic: { ...basic, logo: v } } })
    ok(await save(logo(100 * 1024)))
    assert.equal((await save(logo(100 * 1024 + 1))).status, 400)
    assert.equal((await save(logo(10, 'text/html'))).status, 400)
    ok(await save(''))
    assert.equal(server.state.platformSettings.site_basic.logo, '')
  })
})
