// The tenant admin area's frame: the menu each role gets, the title rule, the
// billing tabs and the e-mail verification banner, mounted with the real router.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, type VueWrapper } from '@vue/test-utils'
import { mountApp } from './app-harness'
import type { FakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { accountTabActive, accountTabs, merchantMenu, merchantTitleKey, needsEmailBanner } from '@/layouts/merchant-menu'

type RouterModule = typeof import('@/router')

let wrapper: VueWrapper | undefined
let http: FakeHttp
let router: RouterModule['router']

const ME = { tenant_name: 'Acme Support', tenant_currency: 'USD', email: 'boss@acme.test', email_verified: true }

async function boot(o: { storage?: Record<string, string>; at?: string; me?: unknown } = {}) {
  for (const [k, v] of Object.entries({ token: 'T', user_id: '1', ...o.storage })) localStorage.setItem(k, v)
  ;({ router, http, wrapper } = await mountApp(o.at ?? '/merchant', (fake) =>
    fake
      .on('GET', '/auth/me', o.me === undefined ? { body: ME } : (o.me as { status: number }))
      .on('GET', '/agent/notifications/unread-count', { body: { unread: 0 } })
      .on('GET', '/agent/unread-summary', { body: {} })
      .on('GET', '/agent/availability', { body: { availability: 0 } })
      .on('GET', '/admin/settings', { body: {} }),
  ))
}

const text = (sel: string) => document.querySelector(sel)?.textContent?.trim()
const texts = (sel: string) => [...document.querySelectorAll(sel)].map((e) => e.textContent?.trim())

beforeEach(() => {
  localStorage.clear()
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

describe('menu entries per role', () => {
  const ADMIN_MENU = [
    'Overview', 'Agents', 'Collaboration', 'Channels', 'Business hours', 'Messages', 'AI settings',
    'Knowledge base', 'CRM settings', 'Reports', 'Data and system', 'Account & billing', 'Workspace settings',
  ]
  const AGENT_MENU = [
    'Workspace', 'Tickets', 'Visitors', 'Customers', 'My todos', 'Deals', 'Knowledge base', 'My replies', 'My settings',
  ]
  // role as stored → where /merchant/agents lands, the menu shown and the top-bar switch
  it.each([
    ['1', '/merchant/agents', ADMIN_MENU, '← Back to workspace (join the queue)'],
    ['0', '/app', AGENT_MENU, undefined],
    ['2', '/app', AGENT_MENU, undefined],
    [' 1', '/app', AGENT_MENU, undefined],
    ['', '/app', AGENT_MENU, undefined],
  ])('role %j: %s', async (role, landing, menu, switchLabel) => {
    await boot({ storage: { role }, at: '/merchant/agents' })
    expect(router.currentRoute.value.path).toBe(landing)
    expect(texts('.nav-link')).toEqual(menu)
    expect(text('.switch-btn')).toBe(switchLabel)
  })

  it('groups in order, each heading once', () => {
    const groups = merchantMenu.map((m) => m.group).filter((g, i, a) => i === 0 || a[i - 1] !== g)
    expect(groups).toEqual(['nav.g.overview', 'nav.g.ops', 'nav.g.ai', 'nav.g.crm', 'nav.g.sys'])
  })
})

describe('title and billing tabs', () => {
  it.each([
    ['/merchant', 'nav.m.home'],
    ['/merchant/agents', 'nav.m.agents'],
    ['/merchant/account/plan', 'nav.m.account'],
    ['/merchant/channel/12', 'nav.m.channel'],
    ['/merchant/kb/edit', 'nav.m.kb'],
    ['/merchant/nowhere/deep', 'nav.m.home'],
    ['/merchant/settingsx', 'nav.m.home'],
  ])('title of %s is %s', (path, key) => {
    expect(merchantTitleKey(path)).toBe(key)
  })

  it.each([
    ['/merchant/account', ['acct.tabOverview']],
    ['/merchant/account/plan', ['nav.m.plan']],
    ['/merchant/account/orders/7', ['nav.m.orders']],
    ['/merchant/account/smsx', []],
  ])('active tabs at %s: %j', (path, want) => {
    expect(accountTabs.filter((t) => accountTabActive(t, path)).map((t) => t.key)).toEqual(want)
  })

  it('a billing tab: the area title, its tab active and not the overview', async () => {
    await boot({ storage: { role: '1' }, at: '/merchant/account/plan' })
    expect(text('.topbar .title')).toBe('Account & billing')
    expect(text('.nav-link.active')).toBe('Account & billing')
    expect(texts('.acct-tab')).toEqual(['Overview', 'Plan and subscription', 'Top up credits', 'SMS balance', 'Orders'])
    expect(texts('.acct-tab.active')).toEqual(['Plan and subscription'])
  })

  it('a sub-path without a page: the placeholder with the home title and entry', async () => {
    await boot({ storage: { role: '1' }, at: '/merchant/nothing/here' })
    expect(text('.topbar .title')).toBe('Overview')
    expect(texts('.nav-link.active')).toEqual(['Overview'])
  })
})

describe('brand and verification banner', () => {
  it('reads the tenant: brand, stored name and currency; no counters, no availability', async () => {
    await boot({ storage: { role: '1', tenant_name: 'Old' } })
    expect(text('.logo-main')).toBe('Acme Support')
    expect(text('.logo-sub')).toBe('Admin')
    expect(localStorage.getItem('tenant_name')).toBe('Acme Support')
    expect(localStorage.getItem('tenant_currency')).toBe('USD')
    expect(document.querySelector('.bell')).not.toBeNull()
    expect(document.querySelector('.avatar')).not.toBeNull()
    expect(document.querySelector('.presence')).toBeNull()
    expect(http.count('GET', '/agent/unread-summary')).toBe(0)
    expect(FakeWebSocket.instances).toHaveLength(0)
    expect(document.querySelector('.verify-banner')).toBeNull()
  })

  it('a failed read keeps the stored brand (else "Admin") and shows no banner', async () => {
    await boot({ storage: { role: '1' }, me: { status: 500 } })
    expect(text('.logo-main')).toBe('Admin')
    expect(document.querySelector('.verify-banner')).toBeNull()
  })

  it.each([
    [{ email_verified: false }, true],
    [{ email_verified: true }, false],
    [{}, false],
    [{ email_verified: 0 }, false],
    [{ email_verified: 'false' }, false],
    [null, false],
  ])('%j → banner %s', (me, want) => {
    expect(needsEmailBanner(me)).toBe(want)
  })

  it('unverified: the banner names the address; two quick clicks send one request', async () => {
    await boot({ storage: { role: '1' }, me: { body: { ...ME, email_verified: false } } })
    const { toasts } = await import('@/ui/host')
    expect(text('.verify-banner')).toContain('Email boss@acme.test is unverified.')
    const release = http.hold('POST', '/auth/resend-verify-email')
    const link = document.querySelector('.verify-resend') as HTMLElement
    link.click()
    link.click()
    await flushPromises()
    expect(link.classList.contains('sending')).toBe(true)
    expect(http.count('POST', '/auth/resend-verify-email')).toBe(1)
    release({ status: 200, body: {} })
    await settle()
    expect(link.classList.contains('sending')).toBe(false)
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['success', 'Verification email sent. Please check your inbox.']])
    // a failure shows the server's message; the link works again
    http.on('POST', '/auth/resend-verify-email', { status: 429, body: { message: 'Too many requests' } })
    link.click()
    await settle()
    expect(toasts.map((t) => t.text)).toContain('Too many requests')
    expect(link.classList.contains('sending')).toBe(false)
    expect(document.querySelector('.verify-banner')).not.toBeNull()
  })

  it('the switch goes back to the agent area', async () => {
    await boot({ storage: { role: '1' } })
    ;(document.querySelector('.switch-btn') as HTMLElement).click()
    // the agent layout is fetched on demand: on a busy machine that takes longer than waitFor's 1 s default
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/app'), { timeout: 10_000 })
  })
})
