// The agent area's frame and widgets, mounted with the real router.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { mountApp } from './app-harness'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { fakeFrames, freshImport, makeFakeShell, restoreVisibility, setVisibility, settle, type FakeFrames, type FakeShell } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

type RouterModule = typeof import('@/router')

let wrapper: VueWrapper | undefined
let http: FakeHttp
let router: RouterModule['router']
let shell: FakeShell | undefined

async function boot(o: { desktop?: boolean; storage?: Record<string, string>; at?: string } = {}) {
  for (const [k, v] of Object.entries({ token: 'T', user_id: '7', server_addr: 'https://s.example', ...o.storage })) {
    localStorage.setItem(k, v)
  }
  ;({ router, http, wrapper } = await mountApp(
    o.at ?? '/app',
    (fake) =>
      fake
        .on('GET', '/auth/me', { body: { tenant_name: 'Acme Support', work_lang: 'en' } })
        .on('GET', '/agent/notifications/unread-count', { body: { unread: 3 } })
        .on('GET', '/agent/unread-summary', { body: { unread_conversations: 0, queued: 3, today_todos: 2 } })
        .on('GET', '/agent/availability', { body: { availability: 1 } })
        .on('GET', '/admin/settings', { status: 403, body: { message: 'admins only' } }),
    o.desktop ? (shell = makeFakeShell()).shell : undefined,
  ))
  return wrapper
}

const text = (sel: string) => document.querySelector(sel)?.textContent?.trim()
const key = (k: string, mods: KeyboardEventInit = {}) => {
  const e = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods })
  window.dispatchEvent(e)
  return e
}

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
  vi.useRealTimers()
  delete window.__OVRIX_SHELL__
  shell = undefined
})

describe('AppLayout', () => {
  it('connects, reads the tenant brand and stores it; the title needs an exact menu match', async () => {
    await boot({ storage: { tenant_name: 'Old name' }, at: '/app/customers/12' })
    expect(FakeWebSocket.instances).toHaveLength(1)
    expect(text('.logo-main')).toBe('Acme Support')
    expect(localStorage.getItem('tenant_name')).toBe('Acme Support')
    expect(text('.topbar .title')).toBe('Support workspace')
    expect(text('.nav-link.active')).toBe('Customers')
    await router.push('/app/visitors')
    await flushPromises()
    expect(text('.topbar .title')).toBe('Visitors')
  })

  it('without a tenant name the brand is the product workspace', async () => {
    await boot({})
    http.on('GET', '/auth/me', { status: 500 })
    expect(text('.logo-sub')).toBe('Agent Workspace')
  })

  it('the switch to the admin area is there for administrators only', async () => {
    await boot({})
    expect(document.querySelector('.switch-btn')).toBeNull()
    wrapper!.unmount()
    wrapper = undefined
    document.body.innerHTML = ''
    await boot({ storage: { role: '1' } })
    expect(text('.switch-btn')).toBe('Go to admin →')
  })

  it('desktop: Ctrl/Cmd+1–9 open the menu entries; other keys are left alone', async () => {
    await boot({ desktop: true })
    const e = key('3', { ctrlKey: true })
    expect(e.defaultPrevented).toBe(true)
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/app/visitors'))
    for (const mods of [{ ctrlKey: true, shiftKey: true }, { ctrlKey: true, altKey: true }, {}]) {
      expect(key('1', mods).defaultPrevented).toBe(false)
    }
    expect(key('0', { ctrlKey: true }).defaultPrevented).toBe(false)
    key('9', { metaKey: true })
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/app/profile'))
    // gone with the layout
    wrapper!.unmount()
    wrapper = undefined
    expect(key('2', { ctrlKey: true }).defaultPrevented).toBe(false)
  })

  it('browser: the shortcuts are the browser’s own', async () => {
    await boot({})
    expect(key('3', { ctrlKey: true }).defaultPrevented).toBe(false)
    await new Promise((r) => setTimeout(r, 100))
    expect(router.currentRoute.value.path).toBe('/app')
  })

  it('the collapse button remembers its state and shortens the brand', async () => {
    await boot({})
    ;(document.querySelector('.collapse-btn') as HTMLButtonElement).click()
    await flushPromises()
    expect(localStorage.getItem('sidebar_collapsed')).toBe('1')
    expect(text('.logo-mini')).toBe('Ac')
    expect(document.querySelector('.collapse-btn')!.getAttribute('title')).toBe('Expand')
  })
})

describe('TopbarWidgets', () => {
  it('agent area: the queued counter alone, the to-do counter, the availability and the bell count', async () => {
    await boot({ storage: { user_name: 'Ann' } })
    FakeWebSocket.last.open()
    await settle()
    expect(document.querySelector('.cnt-unread')).toBeNull()
    expect(text('.cnt-queued')).toBe('3')
    expect(text('.cnt-todos')).toBe('2')
    expect(text('.presence-label')).toBe('Busy ▾')
    expect(text('.badge-dot')).toBe('3')
    expect(text('.avatar')).toBe('A')
  })

  it('follows msg.new and the own presence frames', async () => {
    await boot({})
    FakeWebSocket.last.open()
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 2 } })
    FakeWebSocket.last.frame('msg.new', { id: 1, sender_kind: 0 })
    FakeWebSocket.last.frame('presence', { subject_kind: 0, subject_id: 7, state: 2 })
    await settle()
    expect(text('.cnt-unread')).toBe('2')
    expect(document.querySelector('.cnt-queued')).toBeNull()
    expect(text('.presence-label')).toBe('Offline ▾')
  })

  it('an empty user name shows "U" and "Current account"', async () => {
    await boot({})
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    expect(text('.avatar')).toBe('U')
    expect(text('.acc-name')).toBe('Current account')
  })

  it('notifications: unread with a conversation opens it; read ones send nothing; a failed mark keeps it unread', async () => {
    await boot({})
    http.on('GET', '/agent/notifications', {
      body: {
        items: [
          { id: 1, title: 'first', conversation_id: 5, read_at: '' },
          { id: 2, title_key: 'notify.ticket.overdue', title_args: { no: 8 }, title: 'x', read_at: '2030-01-01' },
          { id: 3, title: '<b>plain</b>', read_at: null },
          { id: 4, title: 'fails', conversation_id: 9 },
        ],
      },
    })
    http.on('POST', '/agent/notifications/1/read', { body: {} })
    http.on('POST', '/agent/notifications/3/read', { body: {} })
    http.on('POST', '/agent/notifications/4/read', { status: 500 })
    ;(document.querySelector('.bell') as HTMLElement).click()
    await settle()
    const rows = () => [...document.querySelectorAll<HTMLElement>('.bp-item')]
    expect(rows().map((r) => r.querySelector('.bp-text')!.textContent)).toEqual([
      'first',
      'Ticket #8 is overdue — please handle it soon',
      '<b>plain</b>',
      'fails',
    ])
    // server text stays text
    expect(document.querySelector('.bp-text b')).toBeNull()
    rows()[1].click()
    await settle()
    expect(http.requests.filter((r) => r.method === 'POST')).toEqual([])
    rows()[2].click()
    await settle()
    expect(rows()[2].classList.contains('unread')).toBe(false)
    expect(document.querySelector('.bell-panel')).not.toBeNull()
    rows()[3].click()
    await settle()
    expect(rows()[3].classList.contains('unread')).toBe(true)
    expect(router.currentRoute.value.query.conv).toBeUndefined()
    rows()[0].click()
    await settle()
    await flushPromises()
    expect(document.querySelector('.bell-panel')).toBeNull()
    expect(router.currentRoute.value.fullPath).toBe('/app?conv=5')
  })

  it('mark all read sets the count to 0', async () => {
    await boot({})
    http.on('GET', '/agent/notifications', { body: { items: [{ id: 1, title: 'a' }] } })
    http.on('POST', '/agent/notifications/read-all', { body: {} })
    ;(document.querySelector('.bell') as HTMLElement).click()
    await settle()
    ;(document.querySelector('.bp-readall') as HTMLElement).click()
    await settle()
    expect(document.querySelector('.badge-dot')).toBeNull()
    expect(document.querySelector('.bp-item.unread')).toBeNull()
  })

  it('choosing busy shows it at once, also when the server is unreachable', async () => {
    await boot({})
    FakeWebSocket.last.open()
    await settle()
    http.on('GET', '/agent/availability', { body: { availability: 0 } })
    http.on('PUT', '/agent/availability', { network: true })
    ;(document.querySelector('.presence') as HTMLElement).click()
    await flushPromises()
    ;(document.querySelectorAll('.presence-menu .menu-item')[2] as HTMLElement).click()
    await settle()
    expect(text('.presence-label')).toBe('Offline ▾')
    expect(document.querySelector('.presence-menu')).toBeNull()
  })

  it('a click outside closes the open menu', async () => {
    await boot({})
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    expect(document.querySelector('.account-menu')).not.toBeNull()
    document.querySelector<HTMLElement>('.topbar .title')!.click()
    await flushPromises()
    expect(document.querySelector('.account-menu')).toBeNull()
  })

  it('the avatar and the bell carry no tooltip while their menu is open (it would cover the menu)', async () => {
    await boot({ storage: { user_name: 'Ann' } })
    const title = (sel: string) => document.querySelector(sel)!.getAttribute('title')
    expect([title('.avatar'), title('.bell')]).toEqual(['Ann', 'Notifications'])
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    expect(title('.avatar')).toBeNull()
    ;(document.querySelector('.bell') as HTMLElement).click()
    await flushPromises()
    expect([title('.avatar'), title('.bell')]).toEqual(['Ann', null])
  })

  it('language: setLang, then PUT /auth/ui-lang', async () => {
    await boot({})
    http.on('PUT', '/auth/ui-lang', { body: {} })
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    ;(document.querySelector('.lang-entry') as HTMLElement).click()
    await flushPromises()
    const de = [...document.querySelectorAll<HTMLElement>('.account-menu .lang-list .menu-item')].find((e) =>
      e.textContent!.includes('Deutsch'),
    )!
    de.click()
    // the German catalogue is fetched on demand first: give a busy machine more than waitFor's 1 s default
    await vi.waitFor(() => expect(http.requests.some((r) => r.method === 'PUT')).toBe(true), { timeout: 10_000 })
    expect(localStorage.getItem('lang')).toBe('de')
    expect(http.requests.find((r) => r.method === 'PUT')!.data).toEqual({ lang: 'de' })
    expect(document.querySelector('.account-menu')).toBeNull()
    expect(text('.topbar .title')).toBe('Arbeitsplatz')
  })

  it('logout: disconnect, tell the server (with the token), remove the keys, then the sign-in page', async () => {
    await boot({ storage: { role: '2', user_name: 'Ann', tenant_name: 'Acme', work_lang: 'en', tenant_currency: 'CNY' } })
    FakeWebSocket.last.open()
    const sock = FakeWebSocket.last
    let atPost: { closed: boolean; auth?: string } | undefined
    http.on('POST', '/auth/logout', (req) => {
      atPost = { closed: sock.closedByClient, auth: req.headers.authorization }
      return { status: 500 }
    })
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    ;(document.querySelector('.logout') as HTMLElement).click()
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/login'))
    expect(atPost).toEqual({ closed: true, auth: 'Bearer T' })
    for (const k of ['token', 'role', 'user_name', 'tenant_name', 'tenant_currency']) expect(localStorage.getItem(k), k).toBeNull()
    // the next user's amounts show no sign of this tenant's currency
    const { fmtMoney, tenantCurrency } = await import('@/ui/format')
    expect([tenantCurrency.value, fmtMoney(800)]).toEqual(['', '8.00'])
    // a browser keeps user_id and work_lang
    expect(localStorage.getItem('user_id')).toBe('7')
    expect(localStorage.getItem('work_lang')).toBe('en')
    expect(router.currentRoute.value.path).toBe('/login')
  })
})

describe('the live link, the one unread poll and sign-out', () => {
  let frames: FakeFrames
  beforeEach(() => {
    frames = fakeFrames()
  })
  afterEach(() => frames.next(3))

  const reads = () => http.count('GET', '/agent/unread-summary')
  const sent = (name: string) => shell!.emitted.filter((e) => e.name === name).map((e) => e.payload)

  it('while the link is down the availability reads "Connecting…" and the counters hide; back up, both are read again', async () => {
    await boot({})
    // not yet open: nothing claims a live connection
    expect(text('.presence-label')).toBe('Connecting… ▾')
    FakeWebSocket.last.open()
    await settle()
    expect(text('.presence-label')).toBe('Busy ▾')
    expect(text('.cnt-queued')).toBe('3')
    const availabilityReads = http.count('GET', '/agent/availability')
    const summaryReads = reads()
    FakeWebSocket.last.drop()
    await settle()
    expect(text('.presence-label')).toBe('Connecting… ▾')
    expect(document.querySelector('.presence')!.getAttribute('data-link')).toBe('connecting')
    expect(document.querySelector('.cnt-queued')).toBeNull()
    expect(document.querySelector('.cnt-todos')).toBeNull()
    // the agent went online elsewhere meanwhile, and a conversation came
    http.on('GET', '/agent/availability', { body: { availability: 0 } })
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 1, queued: 5 } })
    const { wsClient } = await import('@/api/ws')
    wsClient.connect() // the reconnect
    FakeWebSocket.last.open()
    await frames.next()
    expect(text('.presence-label')).toBe('Online ▾')
    expect([text('.cnt-unread'), text('.cnt-queued')]).toEqual(['1', '5'])
    expect(http.count('GET', '/agent/availability')).toBe(availabilityReads + 1)
    expect(reads()).toBe(summaryReads + 1)
  })

  it('desktop: one poll feeds the counters and the tray badge — one read at start and one every 30 s', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await boot({ desktop: true })
    FakeWebSocket.last.open()
    await frames.next()
    expect(reads()).toBe(1)
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 4, queued: 1 } })
    vi.advanceTimersByTime(30000)
    await frames.next()
    expect(reads()).toBe(2)
    expect(text('.cnt-unread')).toBe('4')
    expect(sent('app:unread').at(-1)).toBe(4)
    // leaving for the admin area keeps the tray's poll alone, still one
    await router.push('/app/visitors')
    vi.advanceTimersByTime(30000)
    await frames.next()
    expect(reads()).toBe(3)
  })

  it('desktop: hidden in the tray the badge poll goes on and the bell count is not read; shown, it is read when due', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] })
    await boot({ desktop: true })
    FakeWebSocket.last.open()
    await frames.next()
    const bell = () => http.count('GET', '/agent/notifications/unread-count')
    expect([reads(), bell()]).toEqual([1, 1])
    try {
      setVisibility('hidden')
      for (let i = 0; i < 4; i++) {
        vi.advanceTimersByTime(30000)
        await settle()
      }
      expect([reads(), bell()]).toEqual([5, 1])
      http.on('GET', '/agent/notifications/unread-count', { body: { unread: 7 } })
      setVisibility('visible')
      await settle()
      expect(bell()).toBe(2)
      expect(text('.badge-dot')).toBe('7')
      vi.advanceTimersByTime(30000)
      await settle()
      expect(bell()).toBe(3)
    } finally {
      restoreVisibility()
    }
  })

  it('desktop: sign-out clears the badge and the marks, and no poll asks anything afterwards', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await boot({ desktop: true, storage: { role: '2' } })
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 2 } })
    FakeWebSocket.last.open()
    await frames.next()
    vi.advanceTimersByTime(30000)
    await frames.next()
    expect(sent('app:unread').at(-1)).toBe(2)
    expect(sent('app:availability').at(-1)).toBe(1)
    http.on('POST', '/auth/logout', { body: {} })
    ;(document.querySelector('.avatar') as HTMLElement).click()
    await flushPromises()
    ;(document.querySelector('.logout') as HTMLElement).click()
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/login'))
    await frames.next()
    expect(sent('app:unread').at(-1)).toBe(0)
    expect(sent('app:availability').at(-1)).toBe(-1)
    expect(sent('app:link').at(-1)).toBe(true)
    const before = http.requests.length
    vi.advanceTimersByTime(120000)
    await frames.next()
    expect(http.requests.slice(before)).toEqual([])
    // a tray choice while signed out changes nothing on the server; its mark goes again
    shell!.deliver('tray:set-availability', 1)
    await settle()
    expect(http.requests.slice(before)).toEqual([])
    expect(sent('app:availability').at(-1)).toBe(-1)
  })

  it('desktop: the tray hears when the link drops and when it is back, with the availability read again', async () => {
    await boot({ desktop: true })
    FakeWebSocket.last.open()
    await frames.next()
    expect(sent('app:link').at(-1)).toBe(true)
    FakeWebSocket.last.drop()
    await settle()
    expect(sent('app:link').at(-1)).toBe(false)
    http.on('GET', '/agent/availability', { body: { availability: 2 } })
    const { wsClient } = await import('@/api/ws')
    wsClient.connect()
    FakeWebSocket.last.open()
    await frames.next()
    expect(sent('app:link').at(-1)).toBe(true)
    expect(sent('app:availability').at(-1)).toBe(2)
  })
})

describe('IdleLock', () => {
  async function idle(o: { settings?: unknown; stored?: string; desktop?: boolean } = {}) {
    vi.useFakeTimers()
    if (o.stored) localStorage.setItem('idle_lock_min', o.stored)
    localStorage.setItem('token', 'T')
    const mod = await freshImport<RouterModule>('@/router', o.desktop ? makeFakeShell().shell : undefined)
    router = mod.router
    const i18n = await import('@/i18n')
    await i18n.setLang('en')
    const { apiClient } = await import('@/api/http')
    http = installFakeHttp(apiClient)
    http.on('GET', '/admin/settings', o.settings === undefined ? { status: 403 } : { body: { name: 'Acme', ...(o.settings as object) } })
    const IdleLock = (await import('@/components/IdleLock.vue')).default
    wrapper = mount(IdleLock, { global: { mocks: { $t: i18n.translate } }, attachTo: document.body })
    await vi.advanceTimersByTimeAsync(0)
  }
  const locked = () => document.querySelector('.idle-lock') !== null
  const minutes = (n: number) => vi.advanceTimersByTimeAsync(n * 60000)

  it('with the server unreadable, the minutes stored in this browser apply', async () => {
    await idle({ stored: '15' })
    await minutes(15)
    expect(locked()).toBe(false)
    await vi.advanceTimersByTimeAsync(10000)
    expect(locked()).toBe(true)
    expect(text('.lock-title')).toBe('Workspace locked')
    expect(text('.lock-sub')).toBe('Locked after 15 minutes of inactivity. Enter your password to unlock.')
  })

  it.each([
    ['an object', { limit_settings: { idle_lock_min: 5 } }],
    ['JSON text', { limit_settings: '{"idle_lock_min":5}' }],
  ])('the server setting as %s is used and stored', async (_n, settings) => {
    await idle({ settings, stored: '30' })
    expect(localStorage.getItem('idle_lock_min')).toBe('5')
    await minutes(3)
    window.dispatchEvent(new Event('mousemove'))
    await minutes(4)
    expect(locked()).toBe(false)
    await minutes(2)
    expect(locked()).toBe(true)
  })

  it.each([
    ['0 minutes', { limit_settings: { idle_lock_min: 0 } }, undefined],
    ['no value', { limit_settings: {} }, undefined],
    ['nothing stored either', undefined, undefined],
  ])('%s: never locks', async (_n, settings, stored) => {
    await idle({ settings, stored })
    await minutes(600)
    expect(locked()).toBe(false)
  })

  it('a wrong password shows the server message and keeps the lock (and the sign-in); the right one unlocks', async () => {
    await idle({ settings: { limit_settings: { idle_lock_min: 1 } } })
    await minutes(2)
    expect(locked()).toBe(true)
    http.on('POST', '/auth/verify-password', (req) =>
      (req.data as { password: string }).password === 'right' ? { body: {} } : { status: 401, body: { message: 'Wrong password' } },
    )
    const input = document.querySelector<HTMLInputElement>('.lock-input')!
    input.value = 'wrong'
    input.dispatchEvent(new Event('input'))
    input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }))
    await vi.advanceTimersByTimeAsync(0)
    expect(text('.lock-error')).toBe('Wrong password')
    expect(locked()).toBe(true)
    expect(localStorage.getItem('token')).toBe('T')
    input.value = 'right'
    input.dispatchEvent(new Event('input'))
    document.querySelector<HTMLButtonElement>('.lock-btn')!.click()
    await vi.advanceTimersByTimeAsync(0)
    expect(locked()).toBe(false)
    // the clock starts again from the unlock
    await vi.advanceTimersByTimeAsync(50000)
    expect(locked()).toBe(false)
  })

  it('holds the focus: everything beside it is inert, Tab goes round its own fields, and all is given back', async () => {
    const page = document.createElement('div')
    page.innerHTML = '<button class="beneath">menu</button>'
    document.body.prepend(page)
    await idle({ settings: { limit_settings: { idle_lock_min: 1 } } })
    await minutes(2)
    const lock = document.querySelector<HTMLElement>('.idle-lock')!
    expect(page.hasAttribute('inert')).toBe(true)
    expect(lock.hasAttribute('inert')).toBe(false)
    const input = lock.querySelector<HTMLInputElement>('.lock-input')!
    const button = lock.querySelector<HTMLButtonElement>('.lock-btn')!
    const tab = (shiftKey = false) => {
      const e = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true })
      document.activeElement!.dispatchEvent(e)
      return e
    }
    expect(document.activeElement).toBe(input)
    expect(tab().defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(button)
    tab()
    expect(document.activeElement).toBe(input)
    tab(true)
    expect(document.activeElement).toBe(button)
    // focus moved beneath by other means comes back
    page.querySelector<HTMLButtonElement>('.beneath')!.focus()
    expect(lock.contains(document.activeElement)).toBe(true)

    http.on('POST', '/auth/verify-password', { body: {} })
    button.click()
    await vi.advanceTimersByTimeAsync(0)
    expect(locked()).toBe(false)
    expect(page.hasAttribute('inert')).toBe(false)
    page.querySelector<HTMLButtonElement>('.beneath')!.focus()
    expect(document.activeElement).toBe(page.querySelector('.beneath'))
    page.remove()
  })

  describe('without polling', () => {
    afterEach(restoreVisibility)
    const fiveMinutes = { limit_settings: { idle_lock_min: 5 } }

    it('a hidden page has no timer and never locks while hidden; showing it compares the times', async () => {
      await idle({ settings: fiveMinutes })
      setVisibility('hidden')
      expect(vi.getTimerCount()).toBe(0)
      await minutes(60)
      expect(locked()).toBe(false)
      setVisibility('visible')
      await vi.advanceTimersByTimeAsync(0)
      expect(locked()).toBe(true)
    })

    it('shown again before the idle time is up: it locks when the time is up, counted from the last activity', async () => {
      await idle({ settings: fiveMinutes })
      setVisibility('hidden')
      await minutes(2)
      setVisibility('visible')
      await minutes(2.9)
      expect(locked()).toBe(false)
      await minutes(0.2)
      expect(locked()).toBe(true)
    })

    it('the first activity after a pause longer than the idle time (the timer held up: a sleeping machine) locks', async () => {
      await idle({ settings: fiveMinutes })
      vi.setSystemTime(Date.now() + 6 * 60000)
      window.dispatchEvent(new Event('mousemove'))
      await vi.advanceTimersByTimeAsync(0)
      expect(locked()).toBe(true)
    })

    it('a lock many days away is one timer that neither fires early nor spins', async () => {
      await idle({ settings: { limit_settings: { idle_lock_min: 50000 } } })
      expect(vi.getTimerCount()).toBe(1)
      await minutes(30 * 24 * 60)
      expect(locked()).toBe(false)
      expect(vi.getTimerCount()).toBe(1)
      await minutes(5 * 24 * 60)
      expect(locked()).toBe(true)
    })
  })

  it('is inert in the desktop shell', async () => {
    await idle({ desktop: true, stored: '1' })
    await minutes(10)
    expect(locked()).toBe(false)
    expect(http.requests).toEqual([])
  })
})

describe('LangMenu', () => {
  async function langMenu(endpoint?: string) {
    await freshImport('@/i18n')
    const i18n = await import('@/i18n')
    await i18n.setLang('en')
    const { apiClient } = await import('@/api/http')
    http = installFakeHttp(apiClient).on('PUT', endpoint ?? '/none', { status: 500 })
    const LangMenu = (await import('@/components/LangMenu.vue')).default
    wrapper = mount(LangMenu, { props: { endpoint }, global: { mocks: { $t: i18n.translate } }, attachTo: document.body })
    return i18n
  }

  it('shows the language in force; a choice changes it and tells the endpoint (a failure is ignored)', async () => {
    const i18n = await langMenu('/platform/ui-lang')
    expect(text('.lang-name')).toBe('English')
    ;(document.querySelector('.lang-btn') as HTMLElement).click()
    await flushPromises()
    expect(document.querySelectorAll('.lang-item')).toHaveLength(10)
    expect(text('.lang-item[aria-checked="true"]')).toBe('✓English')
    ;[...document.querySelectorAll<HTMLElement>('.lang-item')].find((e) => e.textContent!.includes('Français'))!.click()
    await vi.waitFor(() => expect(http.requests).toHaveLength(1))
    expect(i18n.currentLang.value).toBe('fr')
    expect(http.requests[0]).toMatchObject({ method: 'PUT', url: '/platform/ui-lang', data: { lang: 'fr' } })
    expect(document.querySelector('.lang-list')).toBeNull()
    expect(text('.lang-name')).toBe('Français')
  })

  it('without an endpoint the server is not told; a click outside closes the list', async () => {
    const i18n = await langMenu()
    expect(document.querySelector('.lang-btn')!.getAttribute('title')).toBe('Language')
    ;(document.querySelector('.lang-btn') as HTMLElement).click()
    await flushPromises()
    // no tooltip over the open list
    expect(document.querySelector('.lang-btn')!.getAttribute('title')).toBeNull()
    document.body.click()
    await flushPromises()
    expect(document.querySelector('.lang-list')).toBeNull()
    ;(document.querySelector('.lang-btn') as HTMLElement).click()
    await flushPromises()
    ;[...document.querySelectorAll<HTMLElement>('.lang-item')].find((e) => e.textContent!.includes('한국어'))!.click()
    await vi.waitFor(() => expect(i18n.currentLang.value).toBe('ko'))
    expect(http.requests).toEqual([])
  })
})
