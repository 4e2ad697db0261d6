// The fake server's channel, business-hours, offline-message and AI areas:
// the plan's channel limit, whole-channel saves, settings sent as JSON text
// when asked, hours stored in the tenant settings, the CSV export, the AI
// saves and blocked words — each scoped to the caller's tenant.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'

let server
let admin // tenant 1
let other // tenant 2 (made an administrator here)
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
  const text = Buffer.from(await res.arrayBuffer()).toString('utf8') // keeps a byte-order mark
  let json = null
  try {
    json = JSON.parse(text)
  } catch {
    /* a file */
  }
  return { status: res.status, body: json, text, type: res.headers.get('content-type') }
}

describe('channels', () => {
  it('creates up to the plan limit, then refuses; names are checked and unique', async () => {
    fresh({ channelLimit: { 1: 4 } })
    assert.equal((await api('POST', '/api/admin/channels', { body: { name: 'x' } })).status, 400)
    assert.equal((await api('POST', '/api/admin/channels', { body: { name: 'website' } })).status, 400)
    const made = await api('POST', '/api/admin/channels', { body: { name: ' Storefront ' } })
    assert.equal(made.status, 200)
    assert.equal(made.body.name, 'Storefront')
    assert.match(made.body.widget_key, /^wk_/)
    const full = await api('POST', '/api/admin/channels', { body: { name: 'One more' } })
    assert.equal(full.status, 403)
    const list = await api('GET', '/api/admin/channels')
    assert.equal(list.body.limit, 4)
    assert.deepEqual(list.body.items.map((c) => c.name), ['Website', 'WeChat', 'Old landing page', 'Storefront'])
    // the workspace's channel list sees it too
    assert.equal((await api('GET', '/api/agent/channels')).body.items.length, 4)
    // tenant 2 has no limit and its own list
    assert.equal((await api('GET', '/api/admin/channels', { token: other })).body.limit, 0)
    assert.equal((await api('GET', `/api/admin/channels/${made.body.id}`, { token: other })).status, 404)
  })

  it('a save stores the whole channel and answers it; settings come as text when seeded so', async () => {
    const cats = server.state.kbCategories.filter((k) => k.tenant_id === 1).map((k) => k.id)
    const body = { name: 'Web', settings: { title: 'Hi', allowed_domains: ['a.test'] }, kb_scope: cats.slice(0, 2), group_id: 1 }
    const saved = await api('PUT', '/api/admin/channels/1', { body })
    assert.equal(saved.status, 200)
    assert.deepEqual(saved.body, { id: 1, name: 'Web', status: 0, widget_key: saved.body.widget_key, ...body })
    assert.deepEqual((await api('GET', '/api/admin/channels/1')).body.settings, body.settings)
    for (const bad of [{ ...body, settings: '{}' }, { ...body, kb_scope: ['a'] }, { ...body, kb_scope: [999] }, { ...body, group_id: 99 }, { ...body, settings: { default_lang: 'xx' } }]) {
      assert.equal((await api('PUT', '/api/admin/channels/1', { body: bad })).status, 400)
    }
    fresh({ channelSettingsText: true })
    const asText = await api('PUT', '/api/admin/channels/2', { body: { ...body, name: 'Chat', group_id: null } })
    assert.equal(asText.body.settings, JSON.stringify(body.settings))
    assert.equal(typeof (await api('GET', '/api/admin/channels/2')).body.settings, 'string')
  })

  it('status, key reset and secret; quick questions per channel', async () => {
    assert.deepEqual((await api('PUT', '/api/admin/channels/1/status', { body: { status: 1 } })).body, { status: 1 })
    assert.equal((await api('PUT', '/api/admin/channels/1/status', { body: { status: 2 } })).status, 400)
    const before = (await api('GET', '/api/admin/channels/1')).body.widget_key
    const reset = await api('POST', '/api/admin/channels/1/widget-key/reset')
    assert.notEqual(reset.body.widget_key, before)
    assert.match((await api('GET', '/api/admin/channels/1/widget-secret')).body.widget_secret, /^ws_/)

    assert.equal((await api('POST', '/api/admin/quick-questions', { body: { question: ' ', answer: 'a', channel_id: 1 } })).status, 400)
    assert.equal((await api('POST', '/api/admin/quick-questions', { body: { question: 'q', answer: 'a', channel_id: 4 } })).status, 404)
    const made = await api('POST', '/api/admin/quick-questions', { body: { question: 'First?', answer: 'Yes', sort: 0, enabled: true, channel_id: 1 } })
    const items = (await api('GET', '/api/admin/quick-questions?channel_id=1')).body.items
    assert.deepEqual(items.map((q) => q.question), ['First?', 'Where is my order?', 'Can I return an item?'])
    assert.equal((await api('DELETE', `/api/admin/quick-questions/${made.body.id}`, { token: other })).status, 404)
    assert.equal((await api('DELETE', '/api/admin/channels/1')).status, 200)
    assert.deepEqual((await api('GET', '/api/admin/quick-questions?channel_id=1')).body.items, [])
  })
})

describe('business hours and offline messages', () => {
  const week = [[{ start: '09:00', end: '12:00' }, { start: '13:30', end: '18:00' }], [], [], [], [], [], []]

  it('stores the hours in the tenant settings; malformed hours are refused', async () => {
    const body = { enabled: true, weekly: week, holidays: ['2025-10-01'] }
    assert.equal((await api('PUT', '/api/admin/business-hours', { body })).status, 200)
    assert.deepEqual((await api('GET', '/api/admin/settings')).body.business_hours, body)
    assert.notDeepEqual((await api('GET', '/api/admin/settings', { token: other })).body.business_hours, body)
    for (const bad of [
      { ...body, weekly: week.slice(0, 6) },
      { ...body, weekly: [['09:00-18:00'], [], [], [], [], [], []] },
      { ...body, holidays: ['1.10.2025'] },
      { ...body, enabled: 'yes' },
    ]) {
      assert.equal((await api('PUT', '/api/admin/business-hours', { body: bad })).status, 400)
    }
  })

  it('lists by handled flag, newest first; flips a flag; exports every message of the tenant as CSV', async () => {
    const all = await api('GET', '/api/admin/leave-messages?page=1')
    assert.deepEqual(all.body.items.map((m) => m.id), [1, 2, 3, 4])
    assert.equal(all.body.total, 4)
    assert.deepEqual((await api('GET', '/api/admin/leave-messages?handled=true')).body.items.map((m) => m.id), [3])
    assert.equal((await api('PUT', '/api/admin/leave-messages/1/handled', { body: { handled: 'yes' } })).status, 400)
    assert.equal((await api('PUT', '/api/admin/leave-messages/5/handled', { body: { handled: true } })).status, 404)
    await api('PUT', '/api/admin/leave-messages/1/handled', { body: { handled: true } })
    assert.deepEqual((await api('GET', '/api/admin/leave-messages?handled=false')).body.items.map((m) => m.id), [2, 4])

    const csv = await api('GET', '/api/admin/export?kind=leave_messages')
    assert.match(csv.type, /text\/csv/)
    assert.ok(csv.text.startsWith('\ufeffID,Visitor,Contact,Content,Handled,Created\r\n'))
    assert.match(csv.text, /"你好，想咨询一下退货流程。\n谢谢！"/)
    assert.ok(!csv.text.includes('Other tenant'))
    assert.equal((await api('GET', '/api/admin/export?kind=nope')).status, 400)
  })
})

describe('AI', () => {
  it('model, settings and limits are saved into the tenant settings and checked', async () => {
    assert.equal((await api('PUT', '/api/admin/ai-model', { body: { model_id: 9 } })).status, 400)
    assert.equal((await api('PUT', '/api/admin/ai-model', { body: { model_id: 2 } })).status, 200)
    const ai = { handoff_rounds: 7, similarity_threshold: 0.55, enabled: false, custom: { kept: 1 } }
    assert.equal((await api('PUT', '/api/admin/ai-settings', { body: ai })).status, 200)
    const s = (await api('GET', '/api/admin/settings')).body
    assert.equal(s.chat_model_id, 2)
    assert.deepEqual(s.ai_settings, ai)
    for (const bad of [{ handoff_rounds: 51 }, { handoff_rounds: '' }, { similarity_threshold: 1.5 }, { translate_glossary: Array(51).fill('x') }, { translate_model_id: 9 }]) {
      assert.equal((await api('PUT', '/api/admin/ai-settings', { body: bad })).status, 400, JSON.stringify(bad))
    }
    const limits = { ...s.limit_settings, visitor_daily_ai: 9 }
    assert.equal((await api('PUT', '/api/admin/limit-settings', { body: limits })).status, 200)
    assert.equal((await api('PUT', '/api/admin/limit-settings', { body: { ...limits, upload_daily_mb: '' } })).status, 400)
    assert.equal((await api('GET', '/api/admin/settings')).body.limit_settings.visitor_daily_ai, 9)
  })

  it('blocked words: add, rename, refuse duplicates and empty words, delete; per tenant', async () => {
    assert.equal((await api('POST', '/api/admin/sensitive-words', { body: { word: '  ', aliases: [] } })).status, 400)
    assert.equal((await api('POST', '/api/admin/sensitive-words', { body: { word: 'CASINO', aliases: [] } })).status, 400)
    const made = await api('POST', '/api/admin/sensitive-words', { body: { word: ' spam ', aliases: ['Spam', ' '] } })
    assert.equal((await api('PUT', `/api/admin/sensitive-words/${made.body.id}`, { body: { word: 'spam2', aliases: ['x'] } })).status, 200)
    const items = (await api('GET', '/api/admin/sensitive-words')).body.items
    assert.deepEqual(items.map((w) => [w.word, w.aliases]), [['spam2', ['x']], ['casino', []], ['刷单', ['fake orders', 'bestellbetrug']]])
    assert.equal((await api('DELETE', `/api/admin/sensitive-words/${made.body.id}`, { token: other })).status, 404)
    assert.deepEqual((await api('GET', '/api/admin/sensitive-words', { token: other })).body.items.map((w) => w.word), ['other-tenant-word'])
  })
})
