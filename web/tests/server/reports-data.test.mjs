// The fake server's figures and data areas: reports follow the range and the
// channel, API keys are given in plain text once, webhooks are checked and
// delivered by the control call, a full export finishes on the server's
// clock, erasures and CSV exports reach the security log, notification
// settings are checked — and every one of them stays inside its tenant.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'

let server
let admin // tenant 1
let other // tenant 2 (made an administrator for these tests)
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => {
  server.reset()
  server.state.users.find((u) => u.id === 5).role = 1
  admin = server.mintToken({ userId: 1 })
  other = server.mintToken({ userId: 5 })
})

async function api(method, path, { token = admin, body } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: { ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}), Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  // keep a byte-order mark where the answer has one
  const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(await res.arrayBuffer())
  let json = null
  try {
    json = JSON.parse(text)
  } catch {
    /* a file */
  }
  return { status: res.status, body: json, text, type: res.headers.get('content-type') }
}

async function control(path, body) {
  const res = await fetch(server.url + '/__control' + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
  return res.json()
}

describe('reports and the overview', () => {
  it('the range and the channel change the service report; the other tenant has nothing', async () => {
    const week = (await api('GET', '/api/admin/reports?days=7')).body
    const month = (await api('GET', '/api/admin/reports?days=30')).body
    assert.equal(week.trend.length, 7)
    assert.equal(month.trend.length, 30)
    const total = (r) => r.trend.reduce((s, d) => s + d.conversations, 0)
    assert.ok(total(month) > total(week))
    const web = (await api('GET', '/api/admin/reports?days=7&channel=1')).body
    assert.deepEqual(web.channel_compare.map((c) => c.id), [1])
    assert.equal(total(web), web.channel_compare[0].conversations)
    assert.ok(week.handoff_reasons.every((h) => typeof h.cnt === 'string'))

    const empty = (await api('GET', '/api/admin/reports?days=30', { token: other })).body
    assert.deepEqual([empty.trend, empty.agents, empty.handoff_reasons, empty.usage_by_kind], [[], [], [], []])
    const o = (await api('GET', '/api/admin/overview', { token: other })).body
    assert.deepEqual([o.conversations, o.non_admin_agents, o.overdue_tickets], [0, 0, 0])
  })

  it('an announcement marked read leaves the unread list of that user only', async () => {
    assert.equal((await api('POST', '/api/admin/announcements/1/read')).status, 200)
    assert.deepEqual((await api('GET', '/api/admin/announcements/unread')).body.items.map((a) => a.id), [2])
    assert.deepEqual((await api('GET', '/api/admin/announcements/unread', { token: other })).body.items.map((a) => a.id), [1, 2])
    assert.equal((await api('POST', '/api/admin/announcements/99/read')).status, 404)
  })
})

describe('open API keys', () => {
  it('the plain key comes once; the list carries only the hint; other tenants cannot touch it', async () => {
    const made = await api('POST', '/api/admin/api-keys', { body: { name: ' ERP ', scope: 'write' } })
    assert.equal(made.status, 200)
    assert.match(made.body.api_key, /^ak_[0-9a-f]{48}$/)
    const list = (await api('GET', '/api/admin/api-keys')).text
    assert.ok(!list.includes(made.body.api_key))
    assert.ok(!list.includes('key_hash'))
    const row = JSON.parse(list).items.find((k) => k.id === made.body.id)
    assert.deepEqual([row.name, row.scope, row.enabled], ['ERP', 'write', true])
    assert.equal((await api('POST', `/api/admin/api-keys/${row.id}/revoke`, { token: other })).status, 404)
    assert.equal((await api('POST', `/api/admin/api-keys/${row.id}/revoke`)).status, 200)
    assert.equal((await api('GET', '/api/admin/api-keys')).body.items.find((k) => k.id === row.id).enabled, false)
  })

  for (const [what, body] of [
    ['a blank name', { name: '  ', scope: 'read' }],
    ['an unknown scope', { name: 'X', scope: 'admin' }],
  ]) {
    it(`refuses ${what}`, async () => {
      assert.equal((await api('POST', '/api/admin/api-keys', { body })).status, 400)
    })
  }
})

describe('webhooks', () => {
  for (const [what, body] of [
    ['a blank secret', { url: 'https://x.test/h', secret: '  ', events: [] }],
    ['a blank address', { url: ' ', secret: 's', events: [] }],
    ['an address that is not http(s)', { url: 'ftp://x.test/h', secret: 's', events: [] }],
    ['an unknown event', { url: 'https://x.test/h', secret: 's', events: ['everything'] }],
  ]) {
    it(`refuses ${what}`, async () => {
      const r = await api('POST', '/api/admin/webhooks', { body })
      assert.equal(r.status, 400)
      assert.ok(r.body.message)
    })
  }

  it('an event reaches the enabled subscribers of its tenant; a failing receiver can be retried', async () => {
    const ok = (await api('POST', '/api/admin/webhooks', { body: { url: 'https://x.test/h', secret: 's', events: ['deal.won'] } })).body.id
    const bad = (await api('POST', '/api/admin/webhooks', { body: { url: 'https://fail.test/h', secret: 's', events: ['deal.won'] } })).body.id
    await api('POST', '/api/admin/webhooks', { token: other, body: { url: 'https://o.test/h', secret: 's', events: ['deal.won'] } })
    assert.equal((await control('/webhook-event', { event: 'deal.won' })).deliveries.length, 2)
    const good = (await api('GET', `/api/admin/webhooks/${ok}/deliveries`)).body.items
    assert.deepEqual(good.map((d) => [d.event, d.status, d.attempts]), [['deal.won', 1, 1]])
    const failed = (await api('GET', `/api/admin/webhooks/${bad}/deliveries`)).body.items[0]
    assert.equal(failed.status, 0)
    const again = await api('POST', `/api/admin/webhook-deliveries/${failed.id}/redeliver`)
    assert.equal(again.status, 200)
    assert.equal((await api('GET', `/api/admin/webhooks/${bad}/deliveries`)).body.items[0].attempts, 2)
    assert.equal((await api('POST', `/api/admin/webhook-deliveries/${failed.id}/redeliver`, { token: other })).status, 404)
  })
})

describe('exports and the security log', () => {
  it('a full export runs until the server clock passes 30 s, then downloads as a zip; one runs at a time', async () => {
    const id = (await api('POST', '/api/admin/data-export')).body.id
    assert.equal((await api('POST', '/api/admin/data-export')).status, 409)
    const status = async () => (await api('GET', '/api/admin/data-export')).body.items.find((j) => j.id === id).status
    assert.equal(await status(), 0)
    assert.equal((await api('GET', `/api/admin/data-export/${id}/download`)).status, 409)
    await control('/clock', { advance_ms: 31_000 })
    assert.equal(await status(), 1)
    const zip = await api('GET', `/api/admin/data-export/${id}/download`)
    assert.equal(zip.status, 200)
    assert.equal(zip.type, 'application/zip')
    assert.equal((await api('GET', `/api/admin/data-export/${id}/download`, { token: other })).status, 404)
  })

  it('a CSV export and an erasure are logged; the log filters by event', async () => {
    const csv = await api('GET', '/api/admin/export?kind=tickets')
    assert.equal(csv.status, 200)
    assert.ok(csv.text.startsWith('\ufeffID,Title,Status,Priority,Assignee'))
    assert.ok(!csv.text.includes('Other tenant ticket'))
    assert.equal((await api('GET', '/api/admin/export?kind=secrets')).status, 400)
    assert.equal((await api('POST', '/api/admin/visitors/5002/purge', { body: { confirm: 'DELETE' } })).status, 200)
    const log = (await api('GET', '/api/admin/security-logs?event=')).body.items.map((e) => [e.event, e.detail])
    assert.deepEqual(log.slice(0, 2), [['visitor_purge', 'Visitor 5002'], ['csv_export', 'tickets']])
    assert.deepEqual((await api('GET', '/api/admin/security-logs?event=csv_export')).body.items.map((e) => e.event), ['csv_export'])
    assert.deepEqual((await api('GET', '/api/admin/security-logs?event=', { token: other })).body.items, [])
  })
})

describe('notification settings', () => {
  const EVENTS = { queue_backlog: { sms: true, email: false } }
  it('are stored per tenant with the six events; tenant 2 has none', async () => {
    const body = { receivers: { phones: ['13800000009'], emails: ['ops@x.test'] }, credits_low_threshold: 50, bad_ratings_count: 2, events: { ...EVENTS, legacy: { sms: true } }, quiet: 1 }
    assert.equal((await api('PUT', '/api/admin/notify-settings', { body })).status, 200)
    const got = (await api('GET', '/api/admin/notify-settings')).body
    assert.equal(got.notify_settings.quiet, 1)
    assert.deepEqual(Object.keys(got.notify_settings.events), ['queue_backlog', 'ticket_due', 'plan_expiry', 'credits_low', 'bad_ratings', 'follow_due'])
    assert.deepEqual((await api('GET', '/api/admin/notify-settings', { token: other })).body, { email_available: true, sms_balance: 10 })
    server.reset({ billing: { smsBalance: { 1: 0 } } })
    assert.equal((await api('GET', '/api/admin/notify-settings')).body.sms_balance, 0)
  })

  for (const [what, patch] of [
    ['a phone with a country code', { receivers: { phones: ['+8613800000009'], emails: [] } }],
    ['an address without a dot', { receivers: { phones: [], emails: ['ops@x'] } }],
    ['a zero threshold', { credits_low_threshold: 0 }],
    ['no events', { events: null }],
  ]) {
    it(`refuses ${what}`, async () => {
      const body = { receivers: { phones: [], emails: [] }, credits_low_threshold: 100, bad_ratings_count: 3, events: EVENTS, ...patch }
      assert.equal((await api('PUT', '/api/admin/notify-settings', { body })).status, 400)
    })
  }
})
