import { beforeEach, describe, expect, it } from 'vitest'
import { createMemoryHistory, type RouteComponent, type RouteRecordRaw } from 'vue-router'
import { createAppRouter } from '@/router/create'
import { buildRoutes } from '@/router/routes'
import { setLang } from '@/i18n'

type Store = { server_addr?: string; token?: string; role?: string }

async function land(desktop: boolean, store: Store, target: string): Promise<string> {
  localStorage.clear()
  for (const [k, v] of Object.entries(store)) localStorage.setItem(k, v)
  const router = createAppRouter(createMemoryHistory(), desktop)
  await router.push(target)
  return router.currentRoute.value.fullPath
}

const S = 'https://s.example'

beforeEach(() => localStorage.clear())

describe('guard', () => {
  // [shell, stored keys, target, where it lands]
  const table: [boolean, Store, string, string][] = [
    // browser
    [false, {}, '/', '/login'],
    [false, {}, '/desktop-setup', '/login'],
    [false, { server_addr: S, token: 't' }, '/desktop-setup', '/login'],
    [false, {}, '/login', '/login'],
    [false, {}, '/register', '/register'],
    [false, {}, '/app/tickets', '/login'],
    [false, { token: 't' }, '/app/tickets', '/app/tickets'],
    [false, { token: 't' }, '/merchant/agents', '/app'],
    [false, { token: 't', role: '0' }, '/merchant/agents', '/app'],
    [false, { token: 't', role: ' 1' }, '/merchant/agents', '/app'],
    [false, { token: 't', role: '1' }, '/merchant/agents', '/merchant/agents'],
    [false, { role: '1' }, '/merchant', '/login'],
    [false, { token: '', role: '1' }, '/merchant', '/login'],
    [false, { token: 't', role: '1' }, '/merchant/billing/sms', '/merchant/account/sms'],
    [false, { token: 't' }, '/merchant/billing/sms', '/app'],
    [false, {}, '/platform', '/platform'],
    [false, {}, '/platform/tenants', '/platform/tenants'],
    [false, {}, '/portal/records', '/portal/records'],
    [false, {}, '/platform/login', '/platform/login'],
    // desktop without an address: everything but the set-up page goes there
    [true, {}, '/', '/desktop-setup'],
    [true, {}, '/login', '/desktop-setup'],
    [true, { server_addr: '' }, '/login', '/desktop-setup'],
    [true, { token: 't', role: '1' }, '/merchant', '/desktop-setup'],
    [true, {}, '/desktop-setup', '/desktop-setup'],
    [true, {}, '/register', '/desktop-setup'],
    // desktop with an address
    [true, { server_addr: S }, '/', '/login'],
    [true, { server_addr: S }, '/desktop-setup', '/desktop-setup'],
    [true, { server_addr: S }, '/register', '/login'],
    [true, { server_addr: S }, '/platform/login', '/login'],
    [true, { server_addr: S }, '/portal', '/login'],
    [true, { server_addr: S }, '/no/such/page', '/login'],
    [true, { server_addr: S }, '/app', '/login'],
    [true, { server_addr: S, token: 't' }, '/app/visitors/12', '/app/visitors/12'],
    [true, { server_addr: S, token: 't', role: '2' }, '/merchant/settings', '/app'],
    [true, { server_addr: S, token: 't', role: '1' }, '/merchant/settings', '/merchant/settings'],
    [true, { server_addr: S, role: '1' }, '/merchant', '/login'],
  ]
  for (const [desktop, store, target, want] of table) {
    it(`${desktop ? 'desktop' : 'browser'} ${JSON.stringify(store)} ${target} -> ${want}`, async () => {
      expect(await land(desktop, store, target)).toBe(want)
    })
  }
})

describe('route tables', () => {
  it('an unknown top-level path in a browser matches nothing (no frame)', async () => {
    const router = createAppRouter(createMemoryHistory(), false)
    await router.push('/nowhere')
    expect(router.currentRoute.value.matched).toEqual([])
  })

  it.each([
    ['/app/unknown/deep', '/app'],
    ['/merchant/nothing', '/merchant'],
    ['/platform/tenants/7', '/platform'],
    ['/portal/x', '/portal'],
  ])('%s shows the area frame with the placeholder', async (path, area) => {
    localStorage.setItem('token', 't')
    localStorage.setItem('role', '1')
    const router = createAppRouter(createMemoryHistory(), false)
    await router.push(path)
    const m = router.currentRoute.value.matched
    expect(m[0].path).toBe(area)
    expect(m[m.length - 1].path).toMatch(/:rest\(\.\*\)$/)
  })

  function walk(routes: RouteRecordRaw[], prefix = ''): { path: string; load?: () => Promise<unknown> }[] {
    return routes.flatMap((r) => {
      const path = r.path.startsWith('/') ? r.path : prefix.replace(/\/$/, '') + '/' + r.path
      const self = { path, load: r.component as (() => Promise<unknown>) | undefined }
      return [self, ...walk(r.children ?? [], path)]
    })
  }

  it('every screen module of both tables loads and is named as routed', async () => {
    const all = [...walk(buildRoutes(true)), ...walk(buildRoutes(false))]
    const names = new Set<string>()
    for (const r of all) {
      if (!r.load) continue
      const mod = (await r.load()) as { default: RouteComponent & { __name?: string } }
      expect(mod.default, r.path).toBeTruthy()
      names.add(mod.default.__name ?? '')
    }
    for (const n of ['SetupView', 'WorkspaceView', 'AccountShell', 'BillingSmsView', 'DesktopReleasesView', 'PlaceholderView'])
      expect(names.has(n), n).toBe(true)
    // Loading every page transforms most of the console's sources: on a busy
    // machine that alone can take longer than a test's usual limit.
  }, 240_000)

  it('the desktop table lacks registration, the portal and the platform console', () => {
    const paths = walk(buildRoutes(true)).map((r) => r.path)
    for (const p of ['/register', '/portal', '/portal/login', '/platform', '/platform/login', '/platform/totp'])
      expect(paths).not.toContain(p)
    expect(walk(buildRoutes(false)).map((r) => r.path)).not.toContain('/:rest(.*)')
  })
})

describe('title', () => {
  it('follows navigations and language changes once the catalogue holds app.title', async () => {
    document.title = 'ov-rix'
    const router = createAppRouter(createMemoryHistory(), false)
    await router.push('/login')
    await setLang('en')
    await Promise.resolve()
    expect(document.title).toBe('ov-rix Live Support')
    await setLang('zh-CN')
    await Promise.resolve()
    expect(document.title).toBe('ov-rix 智能客服')
    await router.push('/register')
    expect(document.title).toBe('ov-rix 智能客服')
  })
})
