// The platform console's and the reseller portal's frames, the password
// dialog they share, the operators' two-step page and the platform settings
// page, mounted against a fake REST client.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, type VueWrapper } from '@vue/test-utils'
import { mountApp } from './app-harness'
import type { FakeHttp } from './fake-http'
import { settle } from './fake-shell'

vi.mock('qrcode', () => ({ default: { toDataURL: vi.fn(async () => 'data:image/png;base64,UVI=') } }))
// The portal's home page draws charts, and jsdom has no canvas.
vi.mock('@/ui/charts', () => ({ echarts: { init: () => ({ setOption() {}, resize() {}, dispose() {} }) } }))

type RouterModule = typeof import('@/router')

let wrapper: VueWrapper | undefined
let http: FakeHttp
let router: RouterModule['router']

async function boot(at: string, routes: (fake: FakeHttp) => void = () => {}) {
  ;({ router, http, wrapper } = await mountApp(at, routes))
  return wrapper
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)
const text = (sel: string) => $(sel)?.textContent?.trim()
async function fill(sel: string, value: string) {
  const el = $<HTMLInputElement>(sel)!
  el.value = value
  el.dispatchEvent(new Event('input', { bubbles: true }))
  await flushPromises()
}
async function click(sel: string) {
  $(sel)!.click()
  await flushPromises()
  await settle()
}

// The first transform of the pages is slow on a busy machine: done once, outside the tests' time limits.
beforeAll(async () => {
  await Promise.all([
    import('@/layouts/PlatformLayout.vue'),
    import('@/layouts/PortalLayout.vue'),
    import('@/views/auth/PlatformTotpView.vue'),
    import('@/views/platform/SettingsView.vue'),
    import('@/views/portal/PortalChangePwdView.vue'),
    import('@/views/PlaceholderView.vue'),
  ])
}, 60_000)

beforeEach(() => {
  localStorage.clear()
  sessionStorage.clear()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('frames', () => {
  it.each([
    ['Rita', 'R'],
    ['  ümit', 'ü'],
    ['', 'A'],
  ])('platform badge for the stored name "%s" is "%s"', async (name, initial) => {
    if (name) localStorage.setItem('platform_name', name)
    await boot('/platform/packs')
    expect(text('.op-badge')).toBe(initial)
    expect(text('.topbar .title')).toBe('Credit pack management')
    expect(text('.nav-link.active')).toBe('Credit packs')
  })

  it('platform sign-out tells the server, drops the token whatever it answers, keeps the name', async () => {
    localStorage.setItem('platform_token', 'P')
    localStorage.setItem('platform_name', 'Rita')
    await boot('/platform', (f) => f.on('POST', '/platform/logout', { network: true }))
    await click('.switch-btn')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/platform/login'))
    expect(http.count('POST', '/platform/logout')).toBe(1)
    expect(localStorage.getItem('platform_token')).toBeNull()
    expect(localStorage.getItem('platform_name')).toBe('Rita')
  })

  it('portal sign-out is local: no request, the token gone', async () => {
    localStorage.setItem('portal_token', 'R')
    await boot('/portal/records')
    expect(text('.topbar .title')).toBe('Referrals')
    expect($('.logo-sub')).toBeNull()
    await click('.switch-btn')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/portal/login'))
    expect(http.requests.filter((r) => r.method !== 'GET')).toEqual([])
    expect(localStorage.getItem('portal_token')).toBeNull()
  })
})

describe('password dialog', () => {
  async function openDialog(area: '/platform' | '/portal') {
    localStorage.setItem(area === '/platform' ? 'platform_token' : 'portal_token', 'OLD')
    await boot(area)
    await click('.pwd-link')
    expect($('.modal[data-modal=change-pwd]')).not.toBeNull()
  }

  it('different new entries: the mismatch error, nothing sent', async () => {
    await openDialog('/platform')
    await fill('#cp-old', 'demo1234')
    await fill('#cp-new', 'abc12345')
    await fill('#cp-confirm', 'abc12346')
    await click('.cp-save')
    expect(text('.cp-err')).toBe("The two new passwords don't match")
    expect(http.count('PUT', '/platform/password')).toBe(0)
  })

  it.each([
    ['/platform', '/platform/password', 'platform_token'],
    ['/portal', '/portal/password', 'portal_token'],
  ] as const)('%s: a change replaces the realm token at once and closes 1200 ms later', async (area, endpoint, key) => {
    await openDialog(area)
    http.on('PUT', endpoint, { body: { token: 'NEW' } })
    await fill('#cp-old', 'demo1234')
    await fill('#cp-new', 'abc12345')
    await fill('#cp-confirm', 'abc12345')
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    $<HTMLButtonElement>('.cp-save')!.click()
    // the answer arrives through the client's promise chain; the close timer is fake
    for (let i = 0; i < 50 && !text('.cp-ok'); i++) await flushPromises()
    expect(text('.cp-ok')).toBe('Password changed. All other devices have been signed out.')
    expect(http.requests.find((r) => r.method === 'PUT')?.data).toEqual({ old_password: 'demo1234', new_password: 'abc12345' })
    expect(localStorage.getItem(key)).toBe('NEW')
    expect($<HTMLButtonElement>('.cp-save')!.disabled).toBe(true)
    vi.advanceTimersByTime(1199)
    await flushPromises()
    expect($('.modal[data-modal=change-pwd]')).not.toBeNull()
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect($('.modal[data-modal=change-pwd]')).toBeNull()
  })

  it('a refusal shows the server message and keeps the token', async () => {
    await openDialog('/portal')
    http.on('PUT', '/portal/password', { status: 400, body: { message: 'Wrong password.' } })
    await fill('#cp-new', 'x')
    await fill('#cp-confirm', 'x')
    await click('.cp-save')
    expect(text('.cp-err')).toBe('Wrong password.')
    expect(localStorage.getItem('portal_token')).toBe('OLD')
    expect($<HTMLButtonElement>('.cp-save')!.disabled).toBe(false)
  })
})

describe('reseller password change page', () => {
  it.each([
    [{ token: 'NEW' }, 'NEW'],
    [{}, 'OLD'],
  ])('answer %j leaves the token %s and opens the portal', async (answer, token) => {
    localStorage.setItem('portal_token', 'OLD')
    await boot('/portal/change-password', (f) => f.on('PUT', '/portal/password', { body: answer }))
    // the page has no menu entry: none is marked (not "My customers", whose path begins it)
    expect(document.querySelectorAll('.nav-link.active')).toHaveLength(0)
    await fill('#pcp-old', 'demo1234')
    await fill('#pcp-new', 'Partner2024')
    await fill('#pcp-confirm', 'Partner2025')
    await click('.pcp-btn')
    expect(text('.pcp-err')).toBe("The two new passwords don't match")
    expect(http.count('PUT', '/portal/password')).toBe(0)
    await fill('#pcp-confirm', 'Partner2024')
    await click('.pcp-btn')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/portal'))
    expect(localStorage.getItem('portal_token')).toBe(token)
    expect([...document.querySelectorAll('.nav-link.active')].map((a) => a.getAttribute('href'))).toEqual(['#/portal'])
  })
})

describe('operators’ two-step page', () => {
  // [stored mode, asks for an enrolment, QR shown, recovery link]
  it.each([
    ['setup', true, true, false],
    ['verify', false, false, true],
    ['', false, false, true],
  ])('mode "%s"', async (mode, asksSetup, qr, link) => {
    sessionStorage.setItem('p_pre_token', 'PRE')
    if (mode) sessionStorage.setItem('p_totp_mode', mode)
    await boot('/platform/totp', (f) =>
      f.on('POST', '/platform/totp-setup', { body: { otpauth_url: 'otpauth://totp/x?secret=ABC', secret: 'ABC' } }),
    )
    expect(http.count('POST', '/platform/totp-setup')).toBe(asksSetup ? 1 : 0)
    expect(!!$('img.qr')).toBe(qr)
    expect(!!$('.flip-link')).toBe(link)
    if (asksSetup) expect(http.requests[0].data).toEqual({ pre_token: 'PRE' })
  })

  it('cells: digits only, focus moves, Backspace goes back, the sixth digit submits; a refusal empties them', async () => {
    sessionStorage.setItem('p_pre_token', 'PRE')
    sessionStorage.setItem('p_totp_mode', 'verify')
    await boot('/platform/totp', (f) => f.on('POST', '/platform/totp-verify', { status: 401, body: { message: 'Bad code.' } }))
    const cells = [...document.querySelectorAll<HTMLInputElement>('.code-cell')]
    const type = async (i: number, v: string) => {
      cells[i].value = v
      cells[i].dispatchEvent(new Event('input', { bubbles: true }))
      await flushPromises()
    }
    await type(0, 'a')
    expect(cells[0].value).toBe('')
    expect(document.activeElement).toBe(cells[0])
    await type(0, '1')
    expect(document.activeElement).toBe(cells[1])
    await type(1, '2')
    await type(2, '3')
    cells[3].dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true }))
    await flushPromises()
    expect(document.activeElement).toBe(cells[2])
    for (const [i, d] of [[3, '4'], [4, '5']] as const) await type(i, d)
    expect(http.count('POST', '/platform/totp-verify')).toBe(0)
    await type(5, '6')
    await settle()
    expect(http.requests.at(-1)?.data).toEqual({ pre_token: 'PRE', code: '123456' })
    expect(text('.alert.err')).toBe('Bad code.')
    expect(cells.map((c) => c.value)).toEqual(['', '', '', '', '', ''])
    expect(document.activeElement).toBe(cells[0])
  })

  it('a confirmation without recovery codes leaves the enrolment in place', async () => {
    sessionStorage.setItem('p_pre_token', 'PRE')
    sessionStorage.setItem('p_totp_mode', 'setup')
    await boot('/platform/totp', (f) =>
      f
        .on('POST', '/platform/totp-setup', { body: { otpauth_url: 'otpauth://totp/x', secret: 'ABC' } })
        .on('POST', '/platform/totp-confirm', { body: { login: { token: 'T', name: 'X' } } }),
    )
    const cells = [...document.querySelectorAll<HTMLInputElement>('.code-cell')]
    for (let i = 0; i < 6; i++) {
      cells[i].value = String(i)
      cells[i].dispatchEvent(new Event('input', { bubbles: true }))
    }
    await settle()
    expect(http.count('POST', '/platform/totp-confirm')).toBe(1)
    expect($('.recovery-pill')).toBeNull()
    expect($('img.qr')).not.toBeNull()
    expect(router.currentRoute.value.path).toBe('/platform/totp')
  })

  it('after enrolment the console is entered with the confirmation’s sign-in, honouring its password change', async () => {
    sessionStorage.setItem('p_pre_token', 'PRE')
    sessionStorage.setItem('p_totp_mode', 'setup')
    await boot('/platform/totp', (f) =>
      f
        .on('POST', '/platform/totp-setup', { body: { otpauth_url: 'otpauth://totp/x', secret: 'ABC' } })
        .on('POST', '/platform/totp-confirm', {
          body: { recovery_codes: ['AAAA1111', 'BBBB2222'], login: { token: 'T', name: 'Omar', must_change_password: true } },
        }),
    )
    const cells = [...document.querySelectorAll<HTMLInputElement>('.code-cell')]
    for (let i = 0; i < 6; i++) {
      cells[i].value = String(i)
      cells[i].dispatchEvent(new Event('input', { bubbles: true }))
    }
    await settle()
    expect([...document.querySelectorAll('.recovery-pill')].map((e) => e.textContent)).toEqual(['AAAA1111', 'BBBB2222'])
    expect(localStorage.getItem('platform_token')).toBeNull()
    await click('.enter-btn')
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/platform/change-password'))
    expect(localStorage.getItem('platform_token')).toBe('T')
    expect(sessionStorage.getItem('p_pre_token')).toBeNull()
  })
})

describe('platform settings page', () => {
  const STORED = {
    basic: { platform_name: 'Acme', site_url: 'https://acme.test', contact: 'ops@acme.test' },
    register_mode: 'invite',
    trial: { days: 30 },
    register_guard: { blocked_domains: ['a.test', 'b.test'] },
    agreements: { terms: 'T', privacy: 'P', dpa: 'old DPA' },
    compliance: { subprocessors: [{ name: 'Cloud', purpose: 'hosting', region: 'EU' }] },
    sms: { enabled: true, method: 'JSON', url: 'https://sms.test/send', lang_params: { de: { content: 'Code {code}' } } },
    payment: { channels: ['kept by the server'] },
  }

  async function openSettings(stored: unknown = STORED) {
    localStorage.setItem('platform_token', 'P')
    await boot('/platform/settings', (f) =>
      f
        .on('GET', '/platform/settings', typeof stored === 'function' ? (stored as () => { status: number }) : { body: stored })
        .on('PUT', '/platform/settings', { body: {} })
        .on('GET', '/platform/invite-codes', { body: { items: [] } })
        .on('GET', '/platform/smtp-accounts', { body: { items: [] } })
        .on('GET', '/platform/settings/enc-key', { body: { fingerprint: 'FP', rotated_at: '' } })
        .on('GET', '/platform/sensitive-words', { body: { items: [{ id: 1, word: 'casino' }] } }),
    )
  }
  const tab = (t: string) => click(`.ps-tab[data-tab=${t}]`)
  const lastPut = () => http.requests.filter((r) => r.method === 'PUT').at(-1)?.data as Record<string, unknown>

  it('fills the gaps of what is stored with the defaults', async () => {
    await openSettings()
    expect($<HTMLInputElement>('.brand-badge')!.checked).toBe(true)
    expect($<HTMLInputElement>('.trial-days')!.value).toBe('30')
    expect($<HTMLInputElement>('.trial-agents')!.value).toBe('2')
    expect($<HTMLInputElement>('.trial-credits')!.value).toBe('500')
    expect($<HTMLTextAreaElement>('#ps-domains')!.value).toBe('a.test\nb.test')
    expect($<HTMLInputElement>('input[name=reg-mode][value=invite]')!.checked).toBe(true)
    expect($<HTMLInputElement>('#ps-widget-privacy')!.value).toBe('By submitting you agree we may use this to contact you about support')
    expect(http.count('GET', '/platform/sensitive-words')).toBe(1)
    expect(text('.chip-word')).toBe('casino')
  })

  it('each tab sends only its own members; blocked domains go trimmed and lower-cased', async () => {
    await openSettings()
    await tab('register')
    await fill('#ps-domains', '  Spam.TEST \n\n  other.test ')
    await click('[data-panel=register] .ps-save')
    expect(lastPut()).toEqual({
      register_mode: 'invite',
      trial: { days: 30, max_agents: 2, gift_credits: 500 },
      register_guard: { blocked_domains: ['spam.test', 'other.test'] },
    })
    expect(text('.ps-strip')).toBe('Saved — takes effect immediately')
    await tab('defaults')
    await click('[data-panel=defaults] .ps-save')
    expect(Object.keys(lastPut())).toEqual(['tenant_defaults'])
    expect(text('.ps-strip')).toBe('Saved — applies only to workspaces registered from now on')
  })

  it('the legal texts keep a DPA changed on the compliance tab; blank subprocessors are dropped', async () => {
    await openSettings()
    await tab('compliance')
    await fill('#ps-dpa', 'new DPA')
    await click('.sp-add')
    await click('.sp-add')
    const names = document.querySelectorAll<HTMLInputElement>('.sp-name')
    names[1].value = '  '
    names[1].dispatchEvent(new Event('input'))
    names[2].value = 'Mail Co'
    names[2].dispatchEvent(new Event('input'))
    await click('[data-panel=compliance] .ps-save')
    expect(lastPut()).toEqual({
      compliance: {
        subprocessors: [
          { name: 'Cloud', purpose: 'hosting', region: 'EU' },
          { name: 'Mail Co', purpose: '', region: '' },
        ],
      },
      agreements: { terms: 'T', privacy: 'P', dpa: 'new DPA', widget_privacy_template: expect.any(String) },
    })
    await tab('agreements')
    await click('[data-panel=agreements] .ps-save')
    expect((lastPut().agreements as { dpa: string }).dpa).toBe('new DPA')
  })

  it('a gateway without parameters shows the three default rows and saves them', async () => {
    await openSettings()
    await tab('sms')
    const rows = [...document.querySelectorAll<HTMLInputElement>('[data-params=code] .p-name')].map((i) => i.value)
    expect(rows).toEqual(['username', 'password', 'content'])
    expect($<HTMLInputElement>('[data-params=code] .param-row:nth-child(2) .p-value')!.type).toBe('password')
    // en has no rows: the fallback note, no copy button
    expect(text('.lang-state')).toBe('Not configured — falls back to the default parameters')
    expect($('.copy-default')).toBeNull()
    await click('[data-panel=sms] .ps-save')
    const sms = lastPut().sms as Record<string, unknown>
    expect(sms.params).toEqual({
      username: '',
      password: '',
      content: '【Veltaro】你的本次的注册验证码是{code}，有效期5分钟请勿泄露！',
    })
    expect(sms.notify_params).toEqual({})
    expect(sms.lang_params).toEqual({ de: { content: 'Code {code}' } })
    expect(sms.method).toBe('JSON')
    expect(sms.success_contains).toBe('"code":200')
    expect(Object.keys(lastPut())).toEqual(['sms'])
  })

  it('a failed read shows the error, keeps every save off and sends nothing; a good reread turns them on', async () => {
    let fail = true
    await openSettings(() => (fail ? { status: 500, body: { message: 'down' } } : { body: STORED }))
    expect(text('.ps-load-error')).toContain("Couldn't load: down")
    const saves = () => [...document.querySelectorAll<HTMLButtonElement>('.ps-save')]
    expect(saves()).toHaveLength(7)
    expect(saves().every((b) => b.disabled)).toBe(true)
    saves()[0].click()
    await flushPromises()
    expect(http.count('PUT', '/platform/settings')).toBe(0)
    expect(http.count('GET', '/platform/sensitive-words')).toBe(0)
    expect(http.count('GET', '/platform/invite-codes')).toBe(1)
    fail = false
    await click('.ps-load-error .reload')
    expect($('.ps-load-error')).toBeNull()
    expect(saves().every((b) => !b.disabled)).toBe(true)
    expect($<HTMLInputElement>('#ps-name')!.value).toBe('Acme')
    expect(http.count('GET', '/platform/sensitive-words')).toBe(1)
  })

  it('rotation with an empty password sends nothing; a refusal keeps the dialog open', async () => {
    await openSettings()
    await tab('security')
    expect(text('.fingerprint')).toBe('FP')
    expect(text('.rotated-at')).toBe('Never rotated (original key)')
    await click('.rotate')
    await click('.confirm-rotate')
    expect(text('.ps-strip')).toBe('Enter the admin password')
    expect(http.count('POST', '/platform/settings/enc-key/rotate')).toBe(0)
    http.on('POST', '/platform/settings/enc-key/rotate', { status: 400, body: { message: 'Wrong password.' } })
    await fill('#rotate-pwd', 'nope')
    await click('.confirm-rotate')
    expect(text('.ps-strip')).toBe('Wrong password.')
    expect($('.modal[data-modal=rotate]')).not.toBeNull()
  })
})
