import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { freshImport, makeFakeShell, settle } from './fake-shell'

type Http = typeof import('@/api/http')
type RouterModule = typeof import('@/router')

let http: Http
let fake: FakeHttp
let push: ReturnType<typeof vi.fn>

function b64url(obj: unknown): string {
  const bytes = new TextEncoder().encode(JSON.stringify(obj))
  let bin = ''
  for (const b of bytes) bin += String.fromCharCode(b)
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

/** A token whose `exp` lies `hours` from now. */
function jwt(hours: number, extra: Record<string, unknown> = {}): string {
  const exp = Math.floor((Date.now() + hours * 3600_000) / 1000)
  return `${b64url({ alg: 'HS256' })}.${b64url({ sub: 2, exp, ...extra })}.sig`
}

async function load(shell?: ReturnType<typeof makeFakeShell>) {
  http = await freshImport<Http>('@/api/http', shell?.shell)
  const { router } = (await import('@/router')) as RouterModule
  push = vi.fn(() => Promise.resolve())
  router.push = push as unknown as typeof router.push
  fake = installFakeHttp(http.apiClient)
  fake.on('POST', '/auth/refresh', { body: { token: 'fresh' } })
  return router
}

beforeEach(async () => {
  localStorage.clear()
  await load()
})

afterEach(() => {
  delete window.__OVRIX_SHELL__
  vi.restoreAllMocks()
})

describe('realm and headers', () => {
  const stored = { token: 'A', platform_token: 'P', portal_token: 'R', lang: 'fr' }
  // [path, Authorization sent]
  const table: [string, string | undefined][] = [
    ['/agent/tickets', 'Bearer A'],
    ['/auth/me', 'Bearer A'],
    ['/admin/settings', 'Bearer A'],
    ['/public/plans', 'Bearer A'],
    ['/platform/tenants', 'Bearer P'],
    ['/platformx', 'Bearer P'],
    ['/portal/records', 'Bearer R'],
    ['/agent/portal', 'Bearer A'],
  ]
  it.each(table)('%s carries %s', async (path, auth) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v)
    fake.on('GET', path, { body: { ok: 1 } })
    const res = await http.apiClient.get(path)
    expect(res.data).toEqual({ ok: 1 })
    const req = fake.requests.find((r) => r.url === path)!
    expect(req.headers.authorization).toBe(auth)
    expect(req.headers['x-ui-lang']).toBe('fr')
    expect(req.baseURL).toBe('/api')
  })

  it('a realm without a stored token sends no Authorization, and no X-UI-Lang without a language', async () => {
    localStorage.setItem('token', 'A')
    fake.on('GET', '/platform/tenants', { body: {} })
    await http.apiClient.get('/platform/tenants')
    expect(fake.requests[0].headers.authorization).toBeUndefined()
    expect(fake.requests[0].headers['x-ui-lang']).toBeUndefined()
  })

  it('the desktop base follows the stored server address at every request', async () => {
    await load(makeFakeShell())
    localStorage.setItem('server_addr', 'https://one.example')
    fake.on('GET', '/agent/x', { body: {} })
    await http.apiClient.get('/agent/x')
    localStorage.setItem('server_addr', 'https://two.example/')
    await http.apiClient.get('/agent/x')
    expect(fake.requests.map((r) => r.baseURL)).toEqual(['https://one.example/api', 'https://two.example/api'])
  })

  it('multipart uploads and blob downloads have no time-out; other requests 15 s', async () => {
    fake.on('POST', '/admin/import', { body: {} }).on('GET', '/admin/export', { body: {} }).on('GET', '/agent/x', { body: {} })
    const form = new FormData()
    form.append('file', new Blob(['x']), 'a.csv')
    await http.apiClient.post('/admin/import', form)
    await http.apiClient.get('/admin/export', { responseType: 'blob' })
    await http.apiClient.get('/agent/x')
    await http.apiClient.get('/agent/x', { timeout: 3000 })
    expect(fake.requests.map((r) => r.timeout)).toEqual([0, 0, 15000, 3000])
  })
})

describe('tokenExpiry', () => {
  it.each([
    ['no dots', 'abc', 0],
    ['middle part not JSON', 'a.bm90IGpzb24.c', 0],
    ['middle part not base64', 'a.%%%.c', 0],
    ['no exp', `a.${b64url({ sub: 1 })}.c`, 0],
    ['exp zero', `a.${b64url({ exp: 0 })}.c`, 0],
    ['exp as text', `a.${b64url({ exp: 'soon' })}.c`, 0],
    ['JSON that is no object', `a.${b64url(5)}.c`, 0],
    ['exp 1700000000', `a.${b64url({ exp: 1700000000 })}.c`, 1700000000000],
  ])('%s', (_name, token, want) => {
    expect(http.tokenExpiry(token)).toBe(want)
  })

  it('reads unpadded base64url with a non-ASCII claim', () => {
    // "张三" and "~~~" make the base64 text need "-" / "_" and padding
    const middle = b64url({ name: '张三~~~?>', exp: 1900000000 })
    expect(middle).not.toMatch(/=/)
    expect(middle).toMatch(/[-_]/)
    expect(http.tokenExpiry(`h.${middle}.s`)).toBe(1900000000000)
  })
})

describe('refresh', () => {
  // [stored token, request path, refreshes]
  const table: [string, () => string, string, boolean][] = [
    ['11 h ahead', () => jwt(11), '/agent/tickets', true],
    ['13 h ahead', () => jwt(13), '/agent/tickets', false],
    ['expired', () => jwt(-2), '/agent/tickets', true],
    ['malformed', () => 'not-a-jwt', '/agent/tickets', false],
    ['middle part not JSON', () => 'a.bm90IGpzb24.c', '/agent/tickets', false],
    ['unpadded, non-ASCII claim, 11 h', () => jwt(11, { name: '张三~~~?>' }), '/agent/tickets', true],
    ['11 h ahead, a call under /auth/', () => jwt(11), '/auth/me', false],
    ['11 h ahead, a platform call', () => jwt(11), '/platform/tenants', false],
    ['11 h ahead, an admin call', () => jwt(11), '/admin/settings', true],
  ]
  it.each(table)('%s', async (_name, token, path, refreshes) => {
    const t = token()
    localStorage.setItem('token', t)
    fake.on('GET', path, { body: {} })
    await http.apiClient.get(path)
    await settle()
    expect(fake.count('POST', '/auth/refresh')).toBe(refreshes ? 1 : 0)
    expect(localStorage.getItem('token')).toBe(refreshes ? 'fresh' : t)
    // the request itself went out at once with the token it had
    expect(fake.requests[0].url).toBe(path)
    expect(fake.requests[0].headers.authorization).toBe(path.startsWith('/platform') ? undefined : 'Bearer ' + t)
  })

  it('two requests at once make one refresh; requests during it go out with the old token', async () => {
    const old = jwt(1)
    localStorage.setItem('token', old)
    fake.on('GET', '/agent/a', { body: {} }).on('GET', '/agent/b', { body: {} })
    const release = fake.hold('POST', '/auth/refresh')
    await Promise.all([http.apiClient.get('/agent/a'), http.apiClient.get('/agent/b')])
    await http.apiClient.get('/agent/a')
    expect(http.isRefreshing()).toBe(true)
    expect(fake.count('POST', '/auth/refresh')).toBe(1)
    expect(fake.requests.filter((r) => r.url !== '/auth/refresh').every((r) => r.headers.authorization === 'Bearer ' + old)).toBe(true)
    // the refresh itself carries the current token
    expect(fake.requests.find((r) => r.url === '/auth/refresh')!.headers.authorization).toBe('Bearer ' + old)
    release({ status: 200, body: { token: 'fresh' } })
    await settle()
    expect(http.isRefreshing()).toBe(false)
    expect(localStorage.getItem('token')).toBe('fresh')
  })

  it.each([
    ['fails', { status: 500, body: { message: 'x' } }],
    ['answers no token', { status: 200, body: {} }],
    ['answers an empty token', { status: 200, body: { token: '' } }],
  ])('a refresh that %s keeps the old token and can run again', async (_n, answer) => {
    const old = jwt(1)
    localStorage.setItem('token', old)
    fake.on('GET', '/agent/a', { body: {} }).on('POST', '/auth/refresh', answer)
    await http.apiClient.get('/agent/a')
    await settle()
    expect(localStorage.getItem('token')).toBe(old)
    await http.apiClient.get('/agent/a')
    await settle()
    expect(fake.count('POST', '/auth/refresh')).toBe(2)
    // a failed refresh (401 on a "refresh" path) signs nobody out
    expect(push).not.toHaveBeenCalled()
  })

  it('an answer that arrives after logout does not store its token', async () => {
    localStorage.setItem('token', jwt(1))
    fake.on('GET', '/agent/a', { body: {} })
    const release = fake.hold('POST', '/auth/refresh')
    await http.apiClient.get('/agent/a')
    localStorage.removeItem('token') // logout
    release({ status: 200, body: { token: 'late' } })
    await settle()
    expect(localStorage.getItem('token')).toBeNull()
  })

  it('an answer that arrives after another sign-in does not replace its token', async () => {
    localStorage.setItem('token', jwt(1))
    fake.on('GET', '/agent/a', { body: {} })
    const release = fake.hold('POST', '/auth/refresh')
    await http.apiClient.get('/agent/a')
    http.afterLogin({ token: 'second-user', role: 2, name: 'B', user_id: 9 })
    release({ status: 200, body: { token: 'late' } })
    await settle()
    expect(localStorage.getItem('token')).toBe('second-user')
  })
})

describe('401', () => {
  const all = { token: 'A', platform_token: 'P', portal_token: 'R' }
  // [path, stored, key removed (or none), sign-in page (or none)]
  const table: [string, Record<string, string>, string | null, string | null][] = [
    ['/agent/tickets', all, 'token', '/login'],
    ['/admin/settings', all, 'token', '/login'],
    ['/platform/tenants', all, 'platform_token', '/platform/login'],
    ['/portal/records', all, 'portal_token', '/portal/login'],
    ['/platform/tenants', { token: 'A', portal_token: 'R' }, null, null],
    ['/agent/tickets', { platform_token: 'P' }, null, null],
    ['/auth/me', all, null, null],
    ['/auth/verify-password', all, null, null],
    ['/auth/refresh', all, null, null],
    ['/auth/login', all, null, null],
    ['/platform/login', all, null, null],
    ['/platform/totp-setup', all, null, null],
    ['/portal/auth/sms-code', all, null, null],
    ['/agent/verify-password', all, null, null],
  ]
  it.each(table)('%s with %j', async (path, stored, removed, page) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v)
    fake.on('GET', path, { status: 401, body: { message: 'expired' } })
    const err = await http.apiClient.get(path).catch((e) => e)
    // the caller always sees the failure itself
    expect(err.response.status).toBe(401)
    expect(http.errorText(err)).toBe('expired')
    for (const [k, v] of Object.entries(stored)) {
      expect(localStorage.getItem(k), k).toBe(k === removed ? null : v)
    }
    if (page) expect(push).toHaveBeenCalledWith(page)
    else expect(push).not.toHaveBeenCalled()
  })

  it('of several 401s together only the first signs out', async () => {
    localStorage.setItem('token', 'A')
    fake.on('GET', '/agent/a', { status: 401 }).on('GET', '/agent/b', { status: 401 })
    await Promise.all([http.apiClient.get('/agent/a').catch(() => {}), http.apiClient.get('/agent/b').catch(() => {})])
    expect(push).toHaveBeenCalledTimes(1)
  })
})

describe('403 must_change_password', () => {
  it.each([
    ['/agent/tickets', 'must_change_password', '/login', true],
    ['/platform/tenants', 'must_change_password', '/login', true],
    ['/agent/tickets', 'must_change_password', '/change-password', false],
    ['/agent/tickets', 'forbidden', '/login', false],
    ['/admin/settings', undefined, '/login', false],
  ])('%s code %s on %s navigates: %s', async (path, code, at, navigates) => {
    localStorage.setItem('token', 'A')
    const router = await load()
    router.currentRoute.value = { ...router.currentRoute.value, path: at }
    fake.on('GET', path, { status: 403, body: { code, message: 'm' } })
    const err = await http.apiClient.get(path).catch((e) => e)
    expect(err.response.status).toBe(403)
    if (navigates) expect(push).toHaveBeenCalledWith('/change-password')
    else expect(push).not.toHaveBeenCalled()
    expect(localStorage.getItem('token')).toBe('A')
  })
})

describe('errorText', () => {
  it.each([
    ['the server message', { response: { data: { message: 'Bad input' } } }, 'Bad input'],
    ['an empty message', { response: { data: { message: '' } } }, 'common.netError'],
    ['no body', { response: {} }, 'common.netError'],
    ['a text body', { response: { data: 'oops' } }, 'common.netError'],
    ['no answer', new Error('Network Error'), 'common.netError'],
    ['nothing', null, 'common.netError'],
  ])('%s', (_n, err, want) => {
    expect(http.errorText(err)).toBe(want)
  })
})

describe('afterLogin', () => {
  const table: [string, Parameters<Http['afterLogin']>[0], string, Record<string, string | null>][] = [
    ['agent', { token: 'T', role: 2, name: 'Ann', user_id: 7 }, '/app', { token: 'T', role: '2', user_name: 'Ann', user_id: '7' }],
    ['administrator', { token: 'T', role: 1, name: 'Bo', user_id: 1 }, '/merchant', { token: 'T', role: '1', user_id: '1' }],
    [
      'administrator who must change the password',
      { token: 'T', role: 1, name: 'Bo', user_id: 1, must_change_password: true },
      '/change-password',
      { token: 'T', role: '1' },
    ],
    ['agent who must change the password', { token: 'T', role: 2, must_change_password: true }, '/change-password', {}],
    // no token in the answer: the earlier user's token must not stay paired with this user's name and role
    ['no token', { role: 2, name: 'Cy', user_id: 3 }, '/app', { token: null, role: '2', user_name: 'Cy', user_id: '3' }],
  ]
  it.each(table)('%s', (_n, answer, landing, keys) => {
    localStorage.setItem('token', 'previous')
    localStorage.setItem('user_name', 'Previous')
    expect(http.afterLogin(answer)).toBe(landing)
    for (const [k, v] of Object.entries(keys)) expect(localStorage.getItem(k), k).toBe(v)
  })
})
