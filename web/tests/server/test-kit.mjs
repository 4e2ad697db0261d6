// What the tests that run the fake server share (its own *.test.mjs and the
// browser tests' rig): one server per test file, a plain HTTP call, the control
// interface and the usual fixtures.
import { after, before, beforeEach } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'

/**
 * Something a test file starts once: `start()` before its tests, `stop(it)`
 * after them. The answer stands for the running object while the tests run
 * (its members are read from it, its functions called on it); `own(it)`
 * may give members of the answer's own that take the place of the object's.
 */
export function late(start, stop, own = () => ({})) {
  let live = null
  let mine = {}
  before(async () => {
    live = await start()
    mine = own(live)
  })
  after(async () => {
    if (live) await stop(live)
  })
  const running = () => live ?? assert.fail('it runs only while the tests do')
  return new Proxy({}, {
    get(_, key) {
      if (Object.hasOwn(mine, key)) return mine[key]
      const value = running()[key]
      return typeof value === 'function' ? value.bind(live) : value
    },
    set(_, key, value) {
      running()[key] = value
      return true
    },
  })
}

/**
 * One fake server for the test file (started with `options()`), reset before
 * each test (with `seed`). The answer stands for the running server
 * (`server.url`, `server.state`, `server.mintToken(…)` …); its `reset(seed)`
 * also runs `afterReset(server)`, the test file's own fixture.
 */
export function useFakeServer({ options = () => ({}), seed, afterReset } = {}) {
  const server = late(
    () => startFakeServer({ port: 0, ...options() }),
    (live) => live.close(),
    (live) => ({
      reset(s) {
        live.reset(s)
        afterReset?.(live)
      },
    }),
  )
  beforeEach(() => server.reset(seed))
  return server
}

/**
 * One request to the fake server. `body` goes as JSON, `raw` as it is (text,
 * bytes, a FormData) with the content type `type`; `token` is the bearer
 * token (none when empty), `lang` the X-UI-Lang header. The answer: `status`,
 * `body` (the JSON, or null), `text` (a byte-order mark kept), `raw` (the
 * bytes), `type` (the content type) and `headers`.
 */
export async function request(server, method, path, { token, body, raw, type, lang, headers = {} } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: {
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(type ? { 'Content-Type': type } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(lang ? { 'X-UI-Lang': lang } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  })
  const bytes = Buffer.from(await res.arrayBuffer())
  const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes)
  let json = null
  try {
    json = JSON.parse(text)
  } catch {
    /* a file or a page */
  }
  return { status: res.status, body: json, text, raw: bytes, type: res.headers.get('content-type'), headers: res.headers }
}

/** A call of the control interface ("/__control…", test equipment): its JSON answer. */
export async function control(server, method, path, body) {
  const res = await fetch(server.url + '/__control' + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  return res.json()
}

/** The JSON of a 200 answer; anything else fails the test with the answer shown. */
export const ok = (r) => {
  assert.equal(r.status, 200, JSON.stringify(r.body))
  return r.body
}

/**
 * The two tenants' administrators: Ada (user 1) of tenant 1, and the agent of
 * tenant 2 (user 5) made its administrator. Run after every reset (it changes
 * the user's role); answers their tokens.
 */
export function twoTenantAdmins(server) {
  server.state.users.find((u) => u.id === 5).role = 1
  return { admin: server.mintToken({ userId: 1 }), other: server.mintToken({ userId: 5 }) }
}
