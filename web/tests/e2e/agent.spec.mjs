// The agent area against a mocked server (page.route for REST,
// page.routeWebSocket for the live channel): counters follow pushed
// messages, a busy agent gets no alerts, logout runs in its order, and in
// the (fake) desktop shell the tray bridge and the shortcuts.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { useRig } from './rig.mjs'
import { countAskedTones, fakeShellScript, mounted, seedStorage, TEST_DEFAULT_SERVER } from './support.mjs'

// The console alone: this file answers its requests itself.
const { browser, consoleOnly: server } = useRig({ api: false, consoleOnly: true })

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, PUT, DELETE, OPTIONS',
  'access-control-allow-headers': 'authorization, content-type, x-ui-lang',
}

// Records notifications in `window.__probe`, before the console runs; its
// `tones` counts every tone the page asks for (countAskedTones).
function probeScript() {
  const probe = { tones: 0, notifications: [], events: [] }
  window.__probe = probe
  window.Notification = class {
    static permission = 'granted'
    static requestPermission() {
      return Promise.resolve('granted')
    }
    constructor(title, opts) {
      probe.notifications.push({ title, body: opts && opts.body })
    }
    close() {}
  }
}

// Records the console's own socket closes (the WebSocket class in use once
// the page runs, which the socket routing may have replaced).
function watchSocketCloses() {
  const proto = window.WebSocket.prototype
  const close = proto.close
  proto.close = function (...a) {
    window.__probe.events.push('ws.close')
    return close.apply(this, a)
  }
}

/**
 * Opens the agent area. `api` maps "METHOD /path" (path under /api, no query)
 * to a JSON body or to a function (request) → {status, body}; anything else
 * answers {}. Returns the page, the request log and the live socket.
 */
async function openAgent({ desktop = false, storage = {}, api = {}, hash = '#/app', locale = 'en-US' } = {}) {
  const context = await browser.newContext({ locale })
  if (desktop) await context.addInitScript(fakeShellScript({ server_addr: TEST_DEFAULT_SERVER }))
  await context.addInitScript(probeScript)
  await context.addInitScript(countAskedTones('__probe.tones'))
  const seed = { token: 'tok-1', role: '2', user_name: 'Ann', user_id: '7', ...storage }
  if (desktop) seed.server_addr = TEST_DEFAULT_SERVER
  await seedStorage(context, seed)
  const page = await context.newPage()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  const requests = []
  const routes = { ...api }
  await page.route(/\/api\//, async (route) => {
    const req = route.request()
    if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: CORS })
    const url = new URL(req.url())
    const path = url.pathname.replace(/^\/api/, '')
    const entry = {
      method: req.method(),
      path,
      auth: (await req.headerValue('authorization')) ?? undefined,
      body: req.postData() ? JSON.parse(req.postData()) : undefined,
    }
    requests.push(entry)
    const r = routes[`${entry.method} ${path}`]
    let answer = { status: 200, body: {} }
    if (typeof r === 'function') answer = await r(entry)
    else if (r !== undefined) answer = { status: 200, body: r }
    await route.fulfill({
      status: answer.status ?? 200,
      headers: { ...CORS, 'content-type': 'application/json' },
      body: JSON.stringify(answer.body ?? {}),
    })
  })
  const live = { sockets: [], received: [] }
  await page.routeWebSocket(/\/ws\/agent$/, (ws) => {
    live.sockets.push(ws)
    ws.onMessage((m) => live.received.push(JSON.parse(String(m))))
  })
  live.push = (t, d) => live.sockets[live.sockets.length - 1].send(JSON.stringify({ t, d }))
  await page.goto(server.url + hash)
  await mounted(page)
  // the socket is open and authenticated
  await waitUntil(() => live.received.some((f) => f.t === 'auth'))
  await page.evaluate(watchSocketCloses)
  return { context, page, requests, routes, live, errors }
}

async function waitUntil(fn, what = 'condition', ms = 5000) {
  const end = Date.now() + ms
  for (;;) {
    if (await fn()) return
    if (Date.now() > end) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 20))
  }
}

const probe = (page) => page.evaluate(() => window.__probe)
const visitorMsg = (id, extra = {}) => ({ id, conversation_id: 3, sender_kind: 0, private: false, content: 'hello ' + id, ...extra })

describe('agent area', () => {
  it('authenticates the socket with the stored token, and the counters follow msg.new', async () => {
    let summary = { unread_conversations: 0, queued: 0, today_todos: 0 }
    const { context, page, requests, live, errors } = await openAgent({
      api: { 'GET /agent/unread-summary': () => ({ body: summary }), 'GET /auth/me': { tenant_name: 'Acme' } },
    })
    try {
      assert.deepEqual(live.received[0], { t: 'auth', d: { token: 'tok-1' } })
      await page.locator('.logo-main', { hasText: 'Acme' }).waitFor()
      assert.equal(await page.locator('.counters').count(), 0)

      summary = { unread_conversations: 2, queued: 1, today_todos: 0 }
      live.push('msg.new', visitorMsg(11))
      await page.locator('.cnt-unread', { hasText: '2' }).waitFor()
      assert.equal(await page.locator('.cnt-queued').innerText(), '1')

      summary = { unread_conversations: 0, queued: 0, today_todos: 4 }
      live.push('conv.update', { conversation_id: 3 })
      await page.locator('.cnt-todos', { hasText: '4' }).waitFor()
      assert.equal(await page.locator('.cnt-unread').count(), 0)

      // a catch-up of 200 messages: a couple of reloads, not 200, and the counters end current
      const before = requests.filter((r) => r.path === '/agent/unread-summary').length
      summary = { unread_conversations: 7, queued: 0, today_todos: 0 }
      live.push('sync.batch', { messages: Array.from({ length: 200 }, (_, i) => visitorMsg(100 + i, { sender_kind: 1 })) })
      await page.locator('.cnt-unread', { hasText: '7' }).waitFor()
      await new Promise((r) => setTimeout(r, 200))
      const reloads = requests.filter((r) => r.path === '/agent/unread-summary').length - before
      assert.ok(reloads >= 1 && reloads <= 2, `${reloads} reloads`)

      // the next open syncs from the highest id seen
      live.sockets[0].close()
      await waitUntil(() => live.sockets.length === 2, 'a reconnect')
      await waitUntil(() => live.received.filter((f) => f.t === 'sync').length === 1, 'sync')
      assert.deepEqual(live.received.at(-1), { t: 'sync', d: { last_message_id: 299 } })
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a busy agent gets no alert; back online, the next visitor message sounds', async () => {
    const { context, page, live } = await openAgent({
      api: {
        'GET /auth/me': { sound_on: true, desktop_notify: true },
        'GET /agent/availability': { availability: 1 },
      },
    })
    try {
      await page.locator('.presence-label', { hasText: 'Busy' }).waitFor()
      live.push('msg.new', visitorMsg(1))
      live.push('sync.batch', { messages: [visitorMsg(2), visitorMsg(3)] })
      await new Promise((r) => setTimeout(r, 300))
      assert.deepEqual(await probe(page), { tones: 0, notifications: [], events: [] })

      live.push('presence', { subject_kind: 0, subject_id: 7, state: 0 })
      await page.locator('.presence-label', { hasText: 'Online' }).waitFor()
      live.push('msg.new', visitorMsg(4, { private: true }))
      live.push('msg.new', visitorMsg(5, { sender_kind: 1 }))
      live.push('msg.new', visitorMsg(6))
      await waitUntil(async () => (await probe(page)).tones === 1, 'a tone')
      await new Promise((r) => setTimeout(r, 200))
      assert.equal((await probe(page)).tones, 1)
    } finally {
      await context.close()
    }
  })

  it('logout: socket closed, server told with the token, keys removed, then the sign-in page', async () => {
    let atLogout
    const { context, page, requests } = await openAgent({
      storage: { tenant_name: 'Acme', work_lang: 'en', sound_volume: '40' },
      api: {
        // the workspace stores the work language the server holds
        'GET /auth/me': { work_lang: 'en' },
        'POST /auth/logout': async (req) => {
          atLogout = {
            auth: req.auth,
            events: (await page.evaluate(() => window.__probe.events.slice())),
            token: await page.evaluate(() => localStorage.getItem('token')),
            hash: await page.evaluate(() => location.hash),
          }
          return { status: 500, body: { message: 'down' } }
        },
      },
    })
    try {
      await page.locator('.avatar').click()
      await page.locator('.logout').click()
      await page.waitForFunction(() => location.hash === '#/login')
      assert.deepEqual(atLogout, { auth: 'Bearer tok-1', events: ['ws.close'], token: 'tok-1', hash: '#/app' })
      const ls = await page.evaluate(() => ({ ...localStorage }))
      for (const k of ['token', 'role', 'user_name', 'tenant_name']) assert.equal(ls[k], undefined, k)
      // a browser keeps the rest
      assert.equal(ls.user_id, '7')
      assert.equal(ls.work_lang, 'en')
      assert.equal(ls.sound_volume, '40')
      assert.equal(requests.filter((r) => r.path === '/auth/logout').length, 1)
    } finally {
      await context.close()
    }
  })

  it('desktop logout keeps only the server address and the language', async () => {
    const { context, page } = await openAgent({
      desktop: true,
      storage: { tenant_name: 'Acme', work_lang: 'en', sound_volume: '40', lang: 'en' },
    })
    try {
      await page.locator('.avatar').click()
      await page.locator('.logout').click()
      await page.waitForFunction(() => location.hash === '#/login')
      const ls = await page.evaluate(() => ({ ...localStorage }))
      assert.deepEqual(ls, { server_addr: TEST_DEFAULT_SERVER, lang: 'en' })
    } finally {
      await context.close()
    }
  })
})

describe('desktop shell', () => {
  const emitted = (page, name) =>
    page.evaluate((n) => window.__fakeShell.emitted.filter((e) => e.name === n).map((e) => e.payload), name)

  it('the tray bridge: language, unread badge and availability out; a tray choice goes to the server', async () => {
    let summary = { unread_conversations: 3 }
    let availability = 2
    let refuse = false
    const { context, page, requests, live } = await openAgent({
      desktop: true,
      api: {
        'GET /agent/unread-summary': () => ({ body: summary }),
        'GET /agent/availability': () => ({ body: { availability } }),
        'PUT /agent/availability': (req) => {
          if (refuse) return { status: 403, body: { message: 'no' } }
          availability = req.body.availability
          return { body: {} }
        },
      },
    })
    try {
      await waitUntil(async () => (await emitted(page, 'app:availability')).length === 1, 'app:availability')
      await waitUntil(async () => (await emitted(page, 'app:unread')).length === 1, 'app:unread')
      assert.deepEqual(await emitted(page, 'app:lang'), ['en'])
      assert.deepEqual(await emitted(page, 'app:unread'), [3])
      assert.deepEqual(await emitted(page, 'app:availability'), [2])

      summary = { unread_conversations: 12 }
      live.push('msg.new', visitorMsg(1))
      await waitUntil(async () => (await emitted(page, 'app:unread')).includes(12), 'unread 12')

      // the tray's choice, as the shell delivers it
      await page.evaluate(() => window.__OVRIX_SHELL__.__deliver('tray:set-availability', '1'))
      await waitUntil(async () => (await emitted(page, 'app:availability')).length === 2, 'confirmation')
      assert.deepEqual(await emitted(page, 'app:availability'), [2, 1])
      assert.deepEqual(
        requests.filter((r) => r.method === 'PUT').map((r) => [r.path, r.body, r.auth]),
        [['/agent/availability', { availability: 1 }, 'Bearer tok-1']],
      )

      // refused: the availability in force goes back to the tray
      refuse = true
      await page.evaluate(() => window.__OVRIX_SHELL__.__deliver('tray:set-availability', '0'))
      await waitUntil(async () => (await emitted(page, 'app:availability')).length === 3, 'the state in force')
      assert.deepEqual(await emitted(page, 'app:availability'), [2, 1, 1])

      // the own presence frames, and a language change
      live.push('presence', { subject_kind: 0, subject_id: 7, state: 0 })
      await waitUntil(async () => (await emitted(page, 'app:availability')).length === 4, 'presence')
      assert.equal((await emitted(page, 'app:availability'))[3], 0)
      await page.locator('.avatar').click()
      await page.locator('.lang-entry').click()
      await page.locator('.account-menu .menu-item', { hasText: '日本語' }).click()
      await waitUntil(async () => (await emitted(page, 'app:lang')).length === 2, 'app:lang')
      assert.deepEqual(await emitted(page, 'app:lang'), ['en', 'ja'])
      assert.equal(await page.locator('.topbar .title').innerText(), 'ワークスペース')
    } finally {
      await context.close()
    }
  })

  it('Ctrl+3 opens the visitors; Ctrl+Shift+3 and Ctrl+0 do nothing', async () => {
    const { context, page } = await openAgent({ desktop: true })
    try {
      await page.locator('.topbar .title', { hasText: 'Workspace' }).waitFor()
      await page.keyboard.press('Control+Shift+3')
      await page.keyboard.press('Control+0')
      await new Promise((r) => setTimeout(r, 200))
      assert.equal(await page.evaluate(() => location.hash), '#/app')
      await page.keyboard.press('Control+3')
      await page.waitForFunction(() => location.hash === '#/app/visitors')
      assert.equal(await page.locator('.topbar .title').innerText(), 'Visitors')
      assert.equal(await page.locator('.nav-link.active').innerText(), 'Visitors')
    } finally {
      await context.close()
    }
  })
})
