// What the fake server's own tests (*.test.mjs) share: one server per test
// file, a plain HTTP call, the control interface and the usual fixtures.
import { after, before, beforeEach } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'

/**
 * One fake server for the test file: started before its tests, reset before
 * each one, closed after them. The answer stands for the running server
 * (`server.url`, `server.state`, `server.mintToken(…)` …); its `reset(seed)`
 * also runs `afterReset(server)`, the test file's own fixture.
 */
export function useFakeServer({ afterReset } = {}) {
  let live = null
  const reset = (seed) => {
    live.reset(seed)
    afterReset?.(live)
  }
  before(async () => {
    live = await startFakeServer()
  })
  after(async () => {
    await live?.close()
  })
  beforeEach(() => reset())
  const running = () => live ?? assert.fail('the fake server runs only while the tests do')
  return new Proxy({}, {
    get(_, key) {
      if (key === 'reset') return reset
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
