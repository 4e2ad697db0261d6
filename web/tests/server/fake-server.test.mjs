// The fake server's own tests: the behaviours that the console's browser
// tests and the desktop end-to-end tests lean on.
import { afterEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync, mkdirSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import WebSocket from 'ws'
import { DEMO_PASSWORD, DEMO_RECOVERY_CODE, DEMO_TOTP_CODE } from './data.mjs'
import { startFakeServer } from './fake-server.mjs'
import { request, useFakeServer } from './test-kit.mjs'

const server = useFakeServer()
// Sockets opened by a test are closed, and their closing seen by the server, before the next one.
const openSockets = []
afterEach(async () => {
  await Promise.all(openSockets.splice(0).map((s) => (s.ws.readyState === WebSocket.CLOSED ? null : (s.ws.close(), s.closed))))
  while (server.sockets().length) await new Promise((r) => setImmediate(r))
})

// Status and JSON only: tests compare whole answers.
async function api(method, path, options) {
  const { status, body } = await request(server, method, path, options)
  return { status, body }
}

const login = async (account) => (await api('POST', '/api/auth/login', { body: { email: account, password: DEMO_PASSWORD } })).body
// The client's own reading of a token: the middle part, base64 with "-_", JSON.
const claimsOf = (token) => JSON.parse(atob(token.split('.')[1].replace(/-/g, '+').replace(/_/g, '/')))

// An agent socket that has sent "auth"; `ready` resolves once the server has
// answered a first "sync" (so the socket is known to be authenticated).
function agentSocket(token, lastId = Number.MAX_SAFE_INTEGER) {
  const ws = new WebSocket(server.url.replace('http', 'ws') + '/ws/agent')
  const got = []
  const waiters = []
  ws.on('message', (data) => {
    const f = JSON.parse(String(data))
    got.push(f)
    for (const w of waiters.splice(0)) w()
  })
  const next = (t, from = 0) =>
    new Promise((resolve) => {
      const look = () => {
        const f = got.slice(from).find((x) => x.t === t)
        if (f) resolve(f)
        else waiters.push(look)
      }
      look()
    })
  const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)))
  openSockets.push({ ws, closed })
  const ready = new Promise((resolve) => {
    ws.on('open', () => {
      ws.send(JSON.stringify({ t: 'auth', d: { token } }))
      ws.send(JSON.stringify({ t: 'sync', d: { last_message_id: lastId } }))
      resolve(next('sync.batch'))
    })
  })
  return { ws, got, next, closed, ready }
}

describe('sign-in', () => {
  it('answers each demo account the way the sign-in page branches on', async () => {
    const cases = [
      ['admin@demo.test', { role: 1, must_change_password: false }],
      ['agent', { role: 2, must_change_password: false }],
      ['NEW@demo.test', { role: 2, must_change_password: true }],
    ]
    for (const [account, want] of cases) {
      const r = await login(account)
      assert.equal(r.role, want.role, account)
      assert.equal(r.must_change_password, want.must_change_password, account)
      assert.equal(typeof r.user_id, 'number')
      assert.ok(r.name)
      assert.equal(claimsOf(r.token).uid, r.user_id)
    }
    const totp = await login('totp')
    assert.equal(totp.need_totp, true)
    assert.ok(totp.pre_token)
    assert.equal(totp.token, undefined)
  })

  it('completes a two-factor sign-in once, by code or by a one-time recovery code', async () => {
    const verify = (pre, code) => api('POST', '/api/auth/totp-verify', { body: { pre_token: pre, code } })
    const first = (await login('totp')).pre_token
    assert.equal((await verify(first, '000000')).status, 401)
    const ok = await verify(first, DEMO_TOTP_CODE)
    assert.equal(ok.status, 200)
    assert.equal(ok.body.role, 2)
    assert.ok(ok.body.token)
    assert.equal((await verify(first, DEMO_TOTP_CODE)).status, 401, 'a pending sign-in is used once')
    assert.equal((await verify('', DEMO_TOTP_CODE)).status, 401, 'no pending sign-in')

    const second = (await login('totp')).pre_token
    assert.equal((await verify(second, ` ${DEMO_RECOVERY_CODE.toLowerCase()} `)).status, 200)
    const third = (await login('totp')).pre_token
    assert.equal((await verify(third, DEMO_RECOVERY_CODE)).status, 401, 'a recovery code works once')
  })

  it('refuses a wrong password in the UI language, then locks the account with 429', async () => {
    const wrong = (lang) => api('POST', '/api/auth/login', { body: { email: 'agent', password: 'nope' }, lang })
    const zh = await wrong('zh-CN')
    assert.equal(zh.status, 401)
    assert.match(zh.body.message, /密码/)
    const en = await wrong('en')
    assert.equal(en.status, 401)
    assert.match(en.body.message, /password/)
    for (let i = 0; i < 2; i++) assert.equal((await wrong()).status, 401)
    const locked = await wrong()
    assert.equal(locked.status, 429)
    assert.ok(locked.body.message)
    assert.equal((await api('POST', '/api/auth/login', { body: { email: 'agent', password: DEMO_PASSWORD } })).status, 429, 'locked even with the right password')
    server.state.clock.advance(15 * 60_000 + 1)
    assert.equal((await api('POST', '/api/auth/login', { body: { email: 'agent', password: DEMO_PASSWORD } })).status, 200)
  })

  it('signs in by SMS with the code it sent, once', async () => {
    const phone = '13800000002'
    assert.equal((await api('POST', '/api/auth/sms-code', { body: { phone: '+8613800000002' } })).status, 400)
    assert.equal((await api('POST', '/api/auth/sms-code', { body: { phone } })).status, 200)
    assert.equal((await api('POST', '/api/auth/sms-code', { body: { phone } })).status, 429, 'one code a minute')
    assert.equal((await api('POST', '/api/auth/sms-login', { body: { phone, code: '111111' } })).status, 401)
    const ok = await api('POST', '/api/auth/sms-login', { body: { phone, code: '654321' } })
    assert.equal(ok.body.user_id, 2)
    assert.equal((await api('POST', '/api/auth/sms-login', { body: { phone, code: '654321' } })).status, 401)
  })
})

describe('tokens', () => {
  it('carries an exp the client can read, refreshes, and answers 401 once expired or signed out', async () => {
    const { token } = await login('agent')
    const claims = claimsOf(token)
    assert.equal(claims.exp - claims.iat, 24 * 3600)
    assert.equal((await api('GET', '/api/agent/availability', { token })).status, 200)

    const refreshed = await api('POST', '/api/auth/refresh', { token })
    assert.equal(refreshed.status, 200)
    assert.notEqual(refreshed.body.token, token)
    assert.equal((await api('GET', '/api/agent/availability', { token: refreshed.body.token })).status, 200)

    server.state.clock.advance(24 * 3600_000)
    const expired = await api('GET', '/api/agent/availability', { token })
    assert.equal(expired.status, 401)
    assert.ok(expired.body.message)
    assert.equal((await api('POST', '/api/auth/refresh', { token })).status, 401, 'an expired token cannot be refreshed')

    server.state.clock.set(null)
    const fresh = (await login('agent')).token
    assert.equal((await api('POST', '/api/auth/logout', { token: fresh })).status, 200)
    assert.equal((await api('GET', '/api/auth/me', { token: fresh })).status, 401)
  })

  it('keeps the three realms apart by path prefix', async () => {
    const app = (await login('agent')).token
    const platform = server.mintToken({ userId: 1, realm: 'platform' })
    const cases = [
      ['/api/agent/availability', app, 200],
      ['/api/agent/availability', platform, 401],
      ['/api/agent/availability', undefined, 401],
      ['/api/platform/no-such-page', app, 401],
      ['/api/platform/no-such-page', platform, 404],
      ['/api/portal/profile', platform, 401],
      ['/api/admin/settings', app, 403],
    ]
    for (const [path, token, status] of cases) assert.equal((await api('GET', path, { token })).status, status, path)
    const admin = (await login('admin')).token
    const settings = await api('GET', '/api/admin/settings', { token: admin })
    assert.equal(settings.status, 200)
    assert.equal(settings.body.limit_settings.idle_lock_min, 0)
  })

  it('sends a must-change user to the password change with 403 until it is done', async () => {
    const { token } = await login('new')
    const refused = await api('GET', '/api/agent/unread-summary', { token })
    assert.equal(refused.status, 403)
    assert.equal(refused.body.code, 'must_change_password')
    assert.equal((await api('GET', '/api/auth/me', { token })).status, 200)
    const weak = await api('PUT', '/api/auth/password', { token, body: { old_password: DEMO_PASSWORD, new_password: 'short1' } })
    assert.equal(weak.status, 400)
    const changed = await api('PUT', '/api/auth/password', { token, body: { old_password: DEMO_PASSWORD, new_password: 'NewPass123' } })
    assert.equal(changed.status, 200)
    assert.equal((await api('GET', '/api/agent/unread-summary', { token: changed.body.token })).status, 200)
    assert.equal((await api('GET', '/api/auth/me', { token })).status, 401, 'the old token ends with the change')
  })
})

describe('WebSocket', () => {
  it('closes a socket whose first frame is no valid auth', async () => {
    const bad = agentSocket('not-a-token')
    assert.equal(await bad.closed, 4001)
    const { token } = await login('agent')
    const early = new WebSocket(server.url.replace('http', 'ws') + '/ws/agent')
    early.on('open', () => early.send(JSON.stringify({ t: 'sync', d: { last_message_id: 1 } })))
    assert.equal(await new Promise((r) => early.on('close', r)), 4001)
    const good = agentSocket(token)
    await good.ready
    assert.deepEqual(server.sockets(), [{ user_id: 2 }])
    good.ws.close()
  })

  it('replays the messages after the given id as one sync.batch, oldest first, own tenant only', async () => {
    const { token } = await login('agent')
    const sock = agentSocket(token, 13)
    const batch = await sock.ready
    const ids = batch.d.messages.map((m) => m.id)
    // Demo messages 14 and 15 belong to the tenant, 16 to another one.
    assert.deepEqual(ids, [14, 15])
    assert.ok(batch.d.messages.every((m) => typeof m.conversation_id === 'number' && 'content' in m))
    sock.ws.close()
  })

  it('echoes a sent message as msg.new to the tenant and replays it after a reconnect', async () => {
    const agent = (await login('agent')).token
    const admin = (await login('admin')).token
    const other = (await login('other')).token
    const a = agentSocket(agent)
    const b = agentSocket(admin)
    const c = agentSocket(other)
    await Promise.all([a.ready, b.ready, c.ready])
    const sent = await api('POST', '/api/agent/conversations/1/messages', { token: agent, body: { content: 'On its way', private: false, force: false } })
    assert.equal(sent.status, 200)
    assert.equal(sent.body.sender_kind, 1)
    assert.equal(sent.body.sender_name, 'Alex Agent')
    for (const s of [a, b]) assert.deepEqual((await s.next('msg.new')).d, sent.body)
    const late = agentSocket(agent, sent.body.id - 1)
    assert.deepEqual((await late.ready).d.messages, [sent.body])
    assert.equal(c.got.filter((f) => f.t === 'msg.new').length, 0, 'another tenant hears nothing')
    for (const s of [a, b, c, late]) s.ws.close()
  })

  it('clears a conversation\'s unread mark on "seen" and broadcasts presence on an availability change', async () => {
    const { token } = await login('agent')
    const sock = agentSocket(token)
    await sock.ready
    assert.equal((await api('GET', '/api/agent/unread-summary', { token })).body.unread_conversations, 1)
    sock.ws.send(JSON.stringify({ t: 'seen', d: { conversation_id: 1 } }))
    await sock.ws.send(JSON.stringify({ t: 'sync', d: { last_message_id: 1e9 } }))
    await sock.next('sync.batch', 1)
    assert.equal((await api('GET', '/api/agent/unread-summary', { token })).body.unread_conversations, 0)

    assert.equal((await api('PUT', '/api/agent/availability', { token, body: { availability: 3 } })).status, 400)
    assert.equal((await api('PUT', '/api/agent/availability', { token, body: { availability: 1 } })).status, 200)
    assert.deepEqual((await sock.next('presence')).d, { subject_kind: 0, subject_id: 2, state: 1 })
    assert.deepEqual((await api('GET', '/api/agent/availability', { token })).body, { availability: 1 })
    sock.ws.close()
  })
})

describe('conversations and messages', () => {
  it('pages messages by 100 newest first, with before_id', async () => {
    const messages = Array.from({ length: 250 }, (_, i) => ({ conversation_id: 1, content: `m${i + 1}` }))
    server.reset({ conversations: [{ id: 1, status: 2, assignee_id: 2 }], messages })
    const { token } = await login('agent')
    const first = (await api('GET', '/api/agent/conversations/1/messages', { token })).body.items
    assert.equal(first.length, 100)
    assert.equal(first[0].id, 250)
    assert.equal(first[99].id, 151)
    const older = await api('GET', '/api/agent/conversations/1/messages?before_id=151', { token })
    assert.deepEqual([older.body.items[0].id, older.body.items.length], [150, 100])
    const last = await api('GET', '/api/agent/conversations/1/messages?before_id=51', { token })
    assert.equal(last.body.items.length, 50)
  })

  it('lists mine, the queue and all (50 a page, with filters), and claims a queued conversation once', async () => {
    server.reset({ bulk: { conversations: 120, messages: 0 } })
    const { token } = await login('agent')
    const all1 = (await api('GET', '/api/agent/conversations/all?status=-1&page=1', { token })).body
    assert.equal(all1.items.length, 50)
    assert.equal(all1.total, 120)
    const all3 = (await api('GET', '/api/agent/conversations/all?status=-1&page=3', { token })).body
    assert.equal(all3.items.length, 20)
    const queued = (await api('GET', '/api/agent/conversations/all?status=1&page=1&channel=1', { token })).body
    assert.ok(queued.items.length > 0 && queued.items.every((c) => c.status === 1 && c.channel_id === 1))
    const mine = (await api('GET', '/api/agent/conversations/my', { token })).body.items
    assert.ok(mine.every((c) => c.assignee_id === 2 && c.status !== 3))

    const queue = (await api('GET', '/api/agent/conversations/queue', { token })).body.items
    const id = queue[0].id
    const sock = agentSocket(token)
    await sock.ready
    assert.equal((await api('POST', `/api/agent/conversations/${id}/claim`, { token })).status, 200)
    assert.equal((await sock.next('conv.update')).d.conversation_id, id)
    assert.equal((await api('POST', `/api/agent/conversations/${id}/claim`, { token })).status, 409)
    const detail = (await api('GET', `/api/agent/conversations/${id}`, { token })).body
    assert.deepEqual([detail.status, detail.assignee_id, detail.customer], [2, 2, null])
    sock.ws.close()
  })

  it('lets an agent take a conversation over from the AI once', async () => {
    const { token } = await login('agent')
    const sock = agentSocket(token)
    await sock.ready
    const first = await api('POST', '/api/agent/conversations/5/takeover', { token })
    assert.deepEqual(first, { status: 200, body: { status: 2, assignee_id: 2 } })
    assert.deepEqual((await sock.next('conv.update')).d, { conversation_id: 5, status: 2, assignee_id: 2 })
    const again = await api('POST', '/api/agent/conversations/5/takeover', { token, lang: 'en' })
    assert.deepEqual(again, { status: 409, body: { message: 'The AI is not handling this conversation.' } })
    assert.equal((await api('POST', '/api/agent/conversations/8/takeover', { token })).status, 404)
    sock.ws.close()
  })

  it('lets an agent unsend an agent\'s message only within 120 s by the server clock', async () => {
    server.state.clock.set(Date.parse('2030-01-01T00:00:00Z'))
    const { token } = await login('agent')
    const admin = (await login('admin')).token
    const send = async (content) => (await api('POST', '/api/agent/conversations/1/messages', { token: admin, body: { content } })).body
    const sock = agentSocket(token)
    await sock.ready

    const young = await send('first')
    const old = await send('second')
    server.state.clock.advance(119_000)
    assert.equal((await api('POST', `/api/agent/messages/${young.id}/revoke`, { token })).status, 200, 'another agent\'s message at 119 s')
    assert.deepEqual((await sock.next('msg.status')).d, { status: 'revoked', message_id: young.id, conversation_id: 1 })
    assert.equal((await api('POST', `/api/agent/messages/${young.id}/revoke`, { token })).status, 409)
    server.state.clock.advance(1_000)
    assert.equal((await api('POST', `/api/agent/messages/${old.id}/revoke`, { token })).status, 400, 'at 120 s')
    assert.equal((await api('POST', '/api/agent/messages/1/revoke', { token })).status, 403, 'a visitor\'s message')
    const page = (await api('GET', '/api/agent/conversations/1/messages', { token })).body.items
    assert.equal(page.find((m) => m.id === young.id).revoked_at, '2030-01-01T00:01:59.000Z')
    assert.equal(page.find((m) => m.id === old.id).revoked_at, null)
    sock.ws.close()
  })

  it('lets only an administrator hide a visitor\'s message', async () => {
    const agent = (await login('agent')).token
    const admin = (await login('admin')).token
    assert.equal((await api('POST', '/api/agent/messages/1/block', { token: agent })).status, 403)
    assert.equal((await api('POST', '/api/agent/messages/2/block', { token: admin })).status, 400, 'an agent\'s message')
    assert.equal((await api('POST', '/api/agent/messages/1/block', { token: admin })).status, 200)
    assert.equal((await api('POST', '/api/agent/messages/16/block', { token: admin })).status, 404, 'another tenant\'s message')
    assert.equal((await api('GET', '/api/agent/conversations/8', { token: admin })).status, 404, 'another tenant\'s conversation')
    const page = (await api('GET', '/api/agent/conversations/1/messages', { token: agent })).body.items
    assert.ok(page.find((m) => m.id === 1).blocked_at)
  })

  it('warns about blocked words unless forced, and refuses to send into a resolved conversation', async () => {
    const { token } = await login('agent')
    const warned = await api('POST', '/api/agent/conversations/1/messages', { token, body: { content: 'a BlockedWord here', private: false, force: false }, lang: 'en' })
    assert.match(warned.body.warning, /blockedword/)
    assert.equal(warned.body.id, undefined)
    const forced = await api('POST', '/api/agent/conversations/1/messages', { token, body: { content: 'a BlockedWord here', private: false, force: true } })
    assert.equal(typeof forced.body.id, 'number')
    assert.equal((await api('POST', '/api/agent/conversations/6/messages', { token, body: { content: 'hi' } })).status, 400)
  })

  it('gives file addresses that are server-relative and signed', async () => {
    const { token } = await login('agent')
    const { url } = (await api('GET', '/api/agent/files/1/url', { token })).body
    assert.match(url, /^\/files\/1\?sig=/)
    const res = await fetch(server.url + url)
    assert.equal(res.headers.get('content-type'), 'image/png')
    assert.equal((await fetch(server.url + '/files/1?sig=forged')).status, 404)
  })
})

describe('test controls', () => {
  it('logs requests and answers with overrides, a limited number of times', async () => {
    const { token } = await login('agent')
    server.setAnswer('GET', '/api/agent/conversations/1', { status: 500, body: { message: 'boom' }, times: 1 })
    const forced = await api('GET', '/api/agent/conversations/1?x=1', { token, lang: 'ja' })
    assert.deepEqual(forced, { status: 500, body: { message: 'boom' } })
    assert.equal((await api('GET', '/api/agent/conversations/1', { token })).status, 200, 'used up')

    const log = server.requests.filter((r) => r.path === '/api/agent/conversations/1')
    assert.equal(log.length, 2)
    assert.deepEqual(log[0].query, { x: '1' })
    assert.equal(log[0].headers['x-ui-lang'], 'ja')
    assert.equal(log[0].headers.authorization, `Bearer ${token}`)
    assert.equal(log[0].status, 500)
    const loginEntry = server.requests.find((r) => r.path === '/api/auth/login')
    assert.deepEqual(loginEntry.body, { email: 'agent', password: DEMO_PASSWORD })

    // A delay without a status holds the real answer back while later requests pass it.
    server.setAnswer('GET', '/api/agent/conversations/2', { delayMs: 600_000, times: 1 })
    const abort = new AbortController()
    let slowSettled = false
    const slow = fetch(server.url + '/api/agent/conversations/2', { headers: { Authorization: `Bearer ${token}` }, signal: abort.signal })
      .catch(() => null)
      .finally(() => (slowSettled = true))
    assert.equal((await api('GET', '/api/agent/conversations/3', { token })).status, 200)
    assert.equal(slowSettled, false)
    abort.abort()
    await slow
    server.setAnswer('GET', '/api/agent/conversations/2', { delayMs: 20 })
    const delayed = await api('GET', '/api/agent/conversations/2', { token })
    assert.deepEqual([delayed.status, delayed.body.id], [200, 2], 'the real answer after the delay')
  })

  it('holds answers until the test releases them (the real answer or the override), and reset lets them go', async () => {
    const { token } = await login('agent')
    const get = (id) => api('GET', `/api/agent/conversations/${id}`, { token })
    const until = async (cond) => {
      while (!cond()) await new Promise((r) => setTimeout(r, 5))
    }
    server.setAnswer('GET', '/api/agent/conversations/2', { hold: true })
    server.setAnswer('GET', '/api/agent/conversations/3', { hold: true, status: 409, body: { message: 'taken' }, times: 1 })
    const settled = []
    const two = get(2).then((r) => (settled.push(2), r))
    const three = get(3).then((r) => (settled.push(3), r))
    await until(() => server.holding('GET', '/api/agent/conversations/2') === 1 && server.holding('GET', '/api/agent/conversations/3') === 1)
    assert.equal((await get(1)).status, 200, 'other paths pass')
    assert.equal((await get(3)).status, 200, 'the override was used up by the held request')
    assert.deepEqual(settled, [])
    assert.equal(server.release('GET', '/api/agent/conversations/3'), 1)
    assert.deepEqual(await three, { status: 409, body: { message: 'taken' } })
    assert.deepEqual(settled, [3])
    const again = get(2)
    await until(() => server.holding('GET', '/api/agent/conversations/2') === 2)
    server.reset()
    assert.deepEqual([(await two).status, (await again).body.id], [200, 2], 'reset answers every held request for real')
  })

  it('works over HTTP from another process: push, answer, requests, clock, visitor events, reset', async () => {
    const control = (method, path, body) =>
      api(method, '/__control' + path, { body })
    const { token } = await login('agent')
    const sock = agentSocket(token)
    await sock.ready
    assert.deepEqual((await control('GET', '/sockets')).body, { items: [{ user_id: 2 }] })

    const typing = { t: 'typing', d: { conversation_id: 1, from: 'visitor' } }
    assert.deepEqual((await control('POST', '/push', { frame: typing, user_id: 2 })).body, { delivered: 1 })
    assert.deepEqual(await sock.next('typing'), typing)

    const msg = (await control('POST', '/visitor-message', { conversation_id: 2, content: 'hello?' })).body
    assert.deepEqual((await sock.next('msg.new')).d, msg)
    assert.equal((await api('GET', '/api/agent/unread-summary', { token })).body.unread_conversations, 2)
    assert.equal((await control('POST', '/visitor-read', { conversation_id: 1 })).body.updated, 0, 'demo reply already read')
    assert.deepEqual((await sock.next('msg.status')).d, { status: 'read', conversation_id: 1 })

    const arrived = (await control('POST', '/conversation', { id: 40, status: 1, visitor_name: 'Newcomer' })).body
    assert.deepEqual((await sock.next('conv.update')).d, { conversation_id: 40, status: 1, assignee_id: 0 })
    const queue = (await api('GET', '/api/agent/conversations/queue', { token })).body.items
    assert.deepEqual(queue.find((c) => c.id === 40), (({ summary, customer, ...row }) => row)(arrived))

    await control('POST', '/answer', { method: 'GET', path: '/healthz', status: 503, body: { message: 'down' } })
    assert.equal((await api('GET', '/healthz')).status, 503)
    const log = (await control('GET', '/requests?path=/healthz')).body.items
    assert.deepEqual(log.map((r) => [r.method, r.status]), [['GET', 503]])

    const clock = (await control('POST', '/clock', { now: '2030-05-01T12:00:00Z' })).body
    assert.equal(clock.now, '2030-05-01T12:00:00.000Z')
    assert.equal((await control('POST', '/clock', { advance_ms: 1500 })).body.now, '2030-05-01T12:00:01.500Z')

    const minted = (await control('POST', '/token', { user_id: 2, ttl_s: 11 * 3600 })).body.token
    assert.equal(claimsOf(minted).exp - claimsOf(minted).iat, 11 * 3600)

    // A cross-site page could send a plain-text POST without a preflight; refused.
    const plain = await fetch(server.url + '/__control/reset', { method: 'POST', body: '{}', headers: { 'Content-Type': 'text/plain' } })
    assert.equal(plain.status, 415)

    assert.equal((await control('POST', '/reset', {})).status, 200)
    assert.equal((await api('GET', '/healthz')).status, 200, 'overrides gone')
    assert.equal(server.requests.length, 1, 'log starts again')
    assert.notEqual(server.state.clock.now(), Date.parse('2030-05-01T12:00:01.500Z'), 'real clock again')
    sock.ws.close()
  })

  it('answers preflights for other origins, and serves a built console without leaving its folder', async () => {
    const pre = await fetch(server.url + '/api/agent/availability', {
      method: 'OPTIONS',
      headers: { Origin: 'ovrix://localhost', 'Access-Control-Request-Method': 'PUT', 'Access-Control-Request-Headers': 'authorization,content-type,x-ui-lang' },
    })
    assert.equal(pre.status, 204)
    assert.equal(pre.headers.get('access-control-allow-origin'), '*')
    assert.match(pre.headers.get('access-control-allow-headers'), /X-UI-Lang/)

    const dir = mkdtempSync(join(tmpdir(), 'fake-console-'))
    mkdirSync(join(dir, 'assets'))
    writeFileSync(join(dir, 'index.html'), '<!doctype html><title>console</title>')
    writeFileSync(join(dir, 'assets', 'app.js'), 'export {}')
    writeFileSync(join(tmpdir(), 'fake-console-secret.txt'), 'outside')
    const site = await startFakeServer({ staticDir: dir })
    try {
      const get = async (p) => {
        const r = await fetch(site.url + p)
        return [r.status, r.headers.get('content-type'), await r.text()]
      }
      assert.deepEqual((await get('/app/tickets')).slice(0, 2), [200, 'text/html; charset=utf-8'])
      assert.deepEqual(await get('/assets/app.js'), [200, 'text/javascript; charset=utf-8', 'export {}'])
      assert.equal((await get('/assets/missing.js'))[0], 404)
      assert.equal((await get('/%2e%2e/fake-console-secret.txt'))[0], 404)
    } finally {
      await site.close()
    }
  })
})

describe('composer and translation', () => {
  it('takes a multipart upload, posts it as a file message and serves it only as an image, text or a download', async () => {
    const { token } = await login('agent')
    const up = async (name, type, content) => {
      const form = new FormData()
      form.append('file', new Blob([content], { type }), name)
      const res = await fetch(server.url + '/api/agent/upload', { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form })
      return { status: res.status, body: await res.json() }
    }
    const png = await up('a.png', 'image/png', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 255]))
    assert.equal(png.status, 200)
    assert.deepEqual(Object.keys(png.body).sort(), ['id', 'mime', 'orig_name'])
    assert.equal(png.body.mime, 'image/png')
    assert.deepEqual([...server.state.files.find((f) => f.id === png.body.id).body], [0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 255])
    const sent = await api('POST', '/api/agent/conversations/1/messages', { token, body: { content: 'a.png', content_type: 1, file_id: png.body.id } })
    assert.equal(sent.status, 200)
    assert.deepEqual(sent.body.attrs, { file_id: png.body.id })
    const html = await up('x.html', 'text/html', '<script>alert(1)</script>')
    const { url } = (await api('GET', `/api/agent/files/${html.body.id}/url`, { token })).body
    const served = await fetch(server.url + url)
    assert.equal(served.headers.get('content-type'), 'application/octet-stream')
    assert.equal(served.headers.get('content-disposition'), 'attachment')
    const none = await fetch(server.url + '/api/agent/upload', { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: new FormData() })
    assert.equal(none.status, 400)
  })

  it('suggests, retranslates, and delivers translations and reconnects on the test controls', async () => {
    server.reset({ conversations: [{ id: 1, status: 2, assignee_id: 2, visitor_lang: 'de' }], messages: [{ conversation_id: 1, content: 'Hallo' }, { conversation_id: 1, sender_kind: 1, sender_id: 2, content: 'Hi' }], translateOn: { 2: true }, workLang: { 2: 'en' } })
    const { token } = await login('agent')
    assert.deepEqual((await api('GET', '/api/auth/me', { token })).body.translate_on, true)
    assert.equal((await api('POST', '/api/agent/conversations/1/suggest', { token })).body.suggestion.length > 0, true)
    assert.deepEqual((await api('POST', '/api/agent/conversations/1/retranslate', { token })).body, { translated: 1 })
    assert.deepEqual(server.state.messages[0].translations, { en: '[en] Hallo' })
    assert.deepEqual((await api('POST', '/api/agent/messages/2/retry-translate', { token })).body, { lang: 'de', text: '[de] Hi' })
    const s = agentSocket(token)
    await s.ready
    server.translateMessage({ message_id: 1, lang: 'en', text: 'Hello' })
    assert.deepEqual((await s.next('msg.translated')).d, { message_id: 1, lang: 'en', text: 'Hello' })
    assert.equal(server.dropSockets(), 1)
    assert.equal(await s.closed, 1006)
  })
})

describe('the live link held down', () => {
  it('cuts the sockets and refuses new ones while down; REST still answers; back up, a socket opens', async () => {
    const { token } = await login('agent')
    const s = agentSocket(token)
    await s.ready
    const control = (down) => request(server, 'POST', '/__control/link-down', { body: { down } })
    assert.deepEqual((await control(true)).body, { down: true, dropped: 1 })
    assert.equal(await s.closed, 1006)
    const refused = new WebSocket(server.url.replace('http', 'ws') + '/ws/agent')
    refused.on('error', () => {})
    assert.equal(await new Promise((resolve) => refused.on('close', () => resolve('closed')).on('open', () => resolve('open'))), 'closed')
    assert.equal((await api('GET', '/api/agent/availability', { token })).status, 200)
    assert.deepEqual((await control(false)).body, { down: false, dropped: 0 })
    const again = agentSocket(token)
    await again.ready
  })
})

describe('canned replies and the knowledge base', () => {
  it('keeps personal replies to their agent and shared ones to their tenant; kw searches both', async () => {
    const agent = (await login('agent')).token
    const admin = (await login('admin')).token
    const other = (await login('other')).token
    const ids = (r) => r.body.items.map((x) => x.id)
    assert.deepEqual(ids(await api('GET', '/api/agent/canned', { token: agent })), [1, 2, 4, 5])
    assert.deepEqual(ids(await api('GET', '/api/agent/canned/mine', { token: agent })), [1, 2])
    assert.deepEqual(ids(await api('GET', '/api/agent/canned?kw=' + encodeURIComponent('退款'), { token: agent })), [5])
    assert.equal((await api('PUT', '/api/agent/canned/3', { token: agent, body: { title: 't', content: 'c' } })).status, 404)
    assert.equal((await api('DELETE', '/api/agent/canned/1', { token: other })).status, 404)
    assert.equal((await api('POST', '/api/agent/canned', { token: agent, body: { title: ' ', content: 'c' } })).status, 400)
    assert.equal((await api('POST', '/api/admin/public-canned', { token: agent, body: { title: 't', content: 'c' } })).status, 403)
    const made = await api('POST', '/api/admin/public-canned', { token: admin, body: { title: 'Shared', content: 'For all' } })
    assert.equal(made.body.owner_id, 0)
    assert.ok(ids(await api('GET', '/api/agent/canned', { token: agent })).includes(made.body.id))
  })

  it('pages entries by 20 with the category filter; deleting a category leaves its entries uncategorized', async () => {
    server.reset({
      kbCategories: [{ id: 1, name: 'A' }],
      kbEntries: Array.from({ length: 45 }, (_, i) => ({ id: i + 1, title: `E${i + 1}`, content: 'text', category_id: i < 5 ? 1 : null })),
    })
    const { token } = await login('admin')
    const p2 = await api('GET', '/api/agent/kb/entries?category=0&kw=&page=2', { token })
    assert.equal(p2.body.total, 45)
    assert.equal(p2.body.items.length, 20)
    assert.equal((await api('GET', '/api/agent/kb/entries?category=1&page=1', { token })).body.total, 5)
    assert.equal((await api('GET', '/api/agent/kb/entries?category=-1&page=1', { token })).body.total, 40)
    assert.deepEqual((await api('GET', '/api/agent/kb/categories', { token })).body.items, [{ id: 1, name: 'A', entry_count: 5 }])
    assert.equal((await api('DELETE', '/api/agent/kb/categories/1', { token })).status, 200)
    assert.equal((await api('GET', '/api/agent/kb/entries?category=-1&page=1', { token })).body.total, 45)
    const put = await api('PUT', '/api/agent/kb/entries/3', { token, body: { category_id: null, title: 'x', content: 'y', enabled: false } })
    assert.deepEqual(put.body, { id: 3, category_id: null, title: 'x', content: 'y', enabled: false, vectorized: false })
    const other = (await login('other')).token
    assert.equal((await api('GET', '/api/agent/kb/entries?page=1', { token: other })).body.total, 0)
  })
})

describe('the large data mode', () => {
  it('answers reads with long names and large figures, leaving ids, states and the records themselves alone', async () => {
    server.reset({ large: true })
    const token = server.mintToken({ userId: 1 })
    const me = (await api('GET', '/api/auth/me', { token })).body
    assert.match(me.tenant_name, /^Demo Support Co\. · Northwind Global Trading/)
    assert.equal(me.user_id ?? me.id, 1)
    const orders = (await api('GET', '/api/admin/billing/orders', { token })).body.items
    assert.ok(orders.length > 0)
    for (const o of orders) {
      assert.equal(o.amount_cents, 123_456_789)
      assert.ok(Number.isInteger(o.id) && o.id < 1000 && [0, 1, 2, 3].includes(o.status), JSON.stringify(o))
    }
    // the stored records keep their own names and amounts
    assert.equal(server.state.tenants.find((t) => t.id === 1).name, 'Demo Support Co.')
    server.reset()
    assert.equal((await api('GET', '/api/auth/me', { token })).body.tenant_name, 'Demo Support Co.')
  })
})
