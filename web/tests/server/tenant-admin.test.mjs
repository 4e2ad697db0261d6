// The fake server's tenant administration areas: settings round trips, the
// seat limit, group membership rules and tenant isolation.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { request, twoTenantAdmins, useFakeServer } from './test-kit.mjs'

let admin // tenant 1
let other // tenant 2 (made an administrator for these tests)
const server = useFakeServer({ afterReset: (s) => ({ admin, other } = twoTenantAdmins(s)) })
const api = (method, path, { token = admin, body } = {}) => request(server, method, path, { token, body })

const LIMITS = {
  assign_mode: 'auto', max_concurrent: 5, queue_timeout_min: 4, queue_alert_min: 2, offline_requeue_min: 30,
  conv_visibility: 'mine', idle_lock_min: 10, retention_months: 12,
}

describe('tenant settings', () => {
  it('saves name, locale and limits; members the page does not edit are kept', async () => {
    assert.equal((await api('PUT', '/api/admin/tenant-name', { body: { name: 'Renamed Co.' } })).status, 200)
    assert.equal((await api('PUT', '/api/admin/tenant-locale', { body: { default_lang: 'ja', timezone: 'Asia/Tokyo' } })).status, 200)
    const before = (await api('GET', '/api/admin/settings')).body
    assert.equal((await api('PUT', '/api/admin/limit-settings', { body: { ...before.limit_settings, ...LIMITS } })).status, 200)
    const s = (await api('GET', '/api/admin/settings')).body
    assert.equal(s.name, 'Renamed Co.')
    assert.equal(s.default_lang, 'ja')
    assert.equal(s.timezone, 'Asia/Tokyo')
    assert.deepEqual(s.limit_settings, { ...before.limit_settings, ...LIMITS })
    assert.equal(s.limit_settings.ai_daily_limit, 500)
    assert.equal((await api('GET', '/api/auth/me')).body.tenant_name, 'Renamed Co.')
    // the other tenant's settings are its own
    assert.equal((await api('GET', '/api/admin/settings', { token: other })).body.limit_settings.idle_lock_min, 0)
  })

  for (const [what, body] of [
    ['an emptied number field', { max_concurrent: '' }],
    ['a number out of range', { queue_timeout_min: 121 }],
    ['an idle lock not offered', { idle_lock_min: 15 }],
    ['an unknown mode', { assign_mode: 'random' }],
  ]) {
    it(`refuses ${what} and stores nothing`, async () => {
      const r = await api('PUT', '/api/admin/limit-settings', { body: { ...LIMITS, ...body } })
      assert.equal(r.status, 400)
      assert.match(r.body.message, /not valid/)
      assert.equal((await api('GET', '/api/admin/settings')).body.limit_settings.assign_mode, 'manual')
    })
  }

  it('refuses a bad name, language or zone', async () => {
    assert.equal((await api('PUT', '/api/admin/tenant-name', { body: { name: '  ' } })).status, 400)
    assert.equal((await api('PUT', '/api/admin/tenant-name', { body: { name: 'x'.repeat(31) } })).status, 400)
    assert.equal((await api('PUT', '/api/admin/tenant-locale', { body: { default_lang: 'xx', timezone: 'UTC' } })).status, 400)
    assert.equal((await api('PUT', '/api/admin/tenant-locale', { body: { default_lang: 'en', timezone: 'Mars/Base' } })).status, 400)
  })

  it('a seeded idle lock and JSON-text limits reach the idle lock reader', async () => {
    server.reset({ idleLockMin: 10 })
    assert.equal((await api('GET', '/api/admin/settings')).body.limit_settings.idle_lock_min, 10)
    server.reset({ tenantSettings: { 1: { limit_settings: '{"idle_lock_min":30}' } } })
    assert.equal((await api('GET', '/api/admin/settings')).body.limit_settings, '{"idle_lock_min":30}')
  })

  it('signs the agreement once per version', async () => {
    assert.equal((await api('POST', '/api/admin/compliance/sign-dpa')).status, 200)
    const c = (await api('GET', '/api/admin/compliance')).body
    assert.deepEqual([c.signed, c.signed_by, c.signed_version], [true, 'Ada Admin', '2.1'])
    assert.equal((await api('POST', '/api/admin/compliance/sign-dpa')).status, 409)
  })
})

describe('agents', () => {
  const newAgent = (n, extra = {}) => ({
    name: `New ${n}`, display_name: '', email: `new${n}@demo.test`, password: 'secret123', role: 0, invite: false, username: '', phone: '', ...extra,
  })

  it('creates up to the seat limit, then refuses with the limit in the message; disabling frees a seat', async () => {
    let page = (await api('GET', '/api/admin/users')).body
    assert.deepEqual([page.used, page.max_agents, page.total], [4, 5, 4])
    assert.equal((await api('POST', '/api/admin/users', { body: newAgent(1) })).status, 200)
    const refused = await api('POST', '/api/admin/users', { body: newAgent(2, { invite: true, password: '' }) })
    assert.equal(refused.status, 400)
    assert.match(refused.body.message, /allows 5 accounts/)
    page = (await api('GET', '/api/admin/users')).body
    assert.equal(page.used, 5)
    const created = page.items.find((u) => u.email === 'new1@demo.test')
    assert.equal((await api('POST', `/api/admin/users/${created.id}/disable`)).status, 200)
    assert.equal((await api('GET', '/api/admin/users')).body.used, 4)
    // the freed seat takes an invitation; enabling the disabled one is then refused
    assert.equal((await api('POST', '/api/admin/users', { body: newAgent(3, { invite: true, password: '' }) })).status, 200)
    assert.equal((await api('POST', `/api/admin/users/${created.id}/enable`)).status, 400)
  })

  for (const [what, extra, pattern] of [
    ['a weak password', { password: 'letters' }, /initial password/],
    ['a taken email', { email: 'AGENT@demo.test' }, /already in use/],
    ['a user name with @', { username: 'a@b' }, /no @/],
    ['a missing name', { name: ' ' }, /Enter a name/],
  ]) {
    it(`refuses ${what}`, async () => {
      const r = await api('POST', '/api/admin/users', { body: newAgent(9, extra) })
      assert.equal(r.status, 400)
      assert.match(r.body.message, pattern)
    })
  }

  it('searches, pages by 20 and serves only the own tenant', async () => {
    server.reset({ maxAgents: { 1: 40 } })
    for (let i = 0; i < 17; i++) assert.equal((await api('POST', '/api/admin/users', { body: newAgent(i) })).status, 200)
    const p1 = (await api('GET', '/api/admin/users?page=1&page_size=20')).body
    const p2 = (await api('GET', '/api/admin/users?page=2&page_size=20')).body
    assert.deepEqual([p1.items.length, p2.items.length, p1.total], [20, 1, 21])
    assert.deepEqual((await api('GET', '/api/admin/users?q=ALEX')).body.items.map((u) => u.email), ['agent@demo.test'])
    assert.equal((await api('GET', '/api/admin/users/2/disable-preview', { token: other })).status, 404)
    assert.equal((await api('DELETE', '/api/admin/users/2', { token: other })).status, 404)
  })

  it('an invited account is pending until it is activated with the mailed token', async () => {
    assert.equal((await api('POST', '/api/admin/users', { body: newAgent(5, { invite: true, password: '' }) })).status, 200)
    const pending = () => (server.state.users.find((u) => u.email === 'new5@demo.test') ?? {})
    const row = async () => (await api('GET', '/api/admin/users?q=new5')).body.items[0]
    assert.equal((await row()).pending_invite, true)
    assert.equal((await api('POST', `/api/admin/users/${pending().id}/resend-invite`)).status, 200)
    const mails = server.state.outbox.filter((m) => m.kind === 'invite' && m.to === 'new5@demo.test')
    assert.equal(mails.length, 2)
    const res = await fetch(server.url + '/api/auth/activate', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: mails[1].token, password: 'mypass123' }),
    })
    assert.equal(res.status, 200)
    assert.equal((await row()).pending_invite, false)
    assert.equal((await api('POST', `/api/admin/users/${pending().id}/resend-invite`)).status, 400)
  })

  it('disabling signs the account out and returns its conversations to the queue', async () => {
    const agentToken = server.mintToken({ userId: 2 })
    assert.deepEqual((await api('GET', '/api/admin/users/2/disable-preview')).body, { active_conversations: 2, open_tickets: 1 }) // ticket 1 of the tickets area
    assert.equal((await api('POST', '/api/admin/users/2/disable')).status, 200)
    assert.equal((await api('GET', '/api/agent/availability', { token: agentToken })).status, 401)
    assert.deepEqual((await api('GET', '/api/admin/users/2/disable-preview')).body.active_conversations, 0)
    assert.equal((await api('POST', '/api/admin/users/1/disable')).status, 400)
  })
})

describe('team', () => {
  it('groups: members in one group only, leaders among members, disband unbinds', async () => {
    const g = (await api('POST', '/api/admin/groups', { body: { name: 'After-sales' } })).body
    // Alex (2) is in Pre-sales already
    let r = await api('PUT', `/api/admin/groups/${g.id}/members`, { body: { member_ids: [2, 3], leader_ids: [] } })
    assert.equal(r.status, 400)
    assert.match(r.body.message, /Alex Agent is already in another group/)
    r = await api('PUT', `/api/admin/groups/${g.id}/members`, { body: { member_ids: [3], leader_ids: [4] } })
    assert.equal(r.status, 400)
    assert.equal((await api('PUT', `/api/admin/groups/${g.id}/members`, { body: { member_ids: [3, 4], leader_ids: [4] } })).status, 200)
    const rows = (await api('GET', '/api/admin/groups')).body.items
    assert.deepEqual(rows.map((x) => [x.name, x.member_count, x.leader_names, x.channel_count]), [
      ['Pre-sales', 1, 'Alex Agent', 1],
      ['After-sales', 2, 'Tara Totp', 0],
    ])
    assert.deepEqual((await api('GET', '/api/admin/groups/1/channels')).body.items, [{ id: 1, name: 'Website' }])
    assert.equal((await api('DELETE', '/api/admin/groups/1')).status, 200)
    const members = (await api('GET', `/api/admin/groups/${g.id}/members`)).body
    assert.equal(members.agents.find((a) => a.id === 2).group_id, null)
    assert.equal((await api('GET', '/api/admin/groups', { token: other })).body.items.length, 0)
  })

  it('labels, categories and replies check their names; the blocklist unblocks', async () => {
    assert.equal((await api('POST', '/api/admin/labels', { body: { name: 'Urgent', color: '#FF0000' } })).status, 200)
    assert.equal((await api('POST', '/api/admin/labels', { body: { name: 'urgent', color: '#FF0000' } })).status, 400)
    assert.equal((await api('POST', '/api/admin/labels', { body: { name: 'Bad', color: 'red' } })).status, 400)
    assert.equal((await api('POST', '/api/agent/ticket-categories', { body: { name: 'Shipping' } })).status, 200)
    assert.equal((await api('POST', '/api/agent/ticket-categories', { token: server.mintToken({ userId: 2 }), body: { name: 'X' } })).status, 403)
    assert.equal((await api('POST', '/api/admin/public-canned', { body: { title: ' ', content: 'x' } })).status, 400)
    // the kept entry 901 and the visitors area's blocked visitor 5004
    assert.deepEqual((await api('GET', '/api/admin/blacklist')).body.items.map((v) => v.id), [901, 5004])
    assert.equal((await api('POST', '/api/agent/visitors/901/unblock', { token: other })).status, 404)
    assert.equal((await api('POST', '/api/agent/visitors/901/unblock')).status, 200)
    assert.equal((await api('POST', '/api/agent/visitors/5004/unblock')).status, 200)
    assert.deepEqual((await api('GET', '/api/admin/blacklist')).body.items, [])
  })
})
