// The agent profile page: the shortcut recorder and the phone states
// (tables), the page against a fake server (preferences, phone verification
// read back after a save, two-factor, password, statistics, history), and
// the desktop block against a fake shell.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { recordedAccelerator, phoneView, resolveRate, csatRate, loginEventKey, type KeyPress } from '@/components/profile/rules'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { freshImport, makeFakeShell, settle, type FakeShell, type FakeShellOptions } from './fake-shell'

describe('shortcut recorder', () => {
  const press = (key: string, mods: string): KeyPress => ({
    key,
    ctrlKey: mods.includes('c'),
    metaKey: mods.includes('m'),
    altKey: mods.includes('a'),
    shiftKey: mods.includes('s'),
  })
  // [key, held modifiers (c ctrl, m meta, a alt, s shift), recorded]
  const table: [string, string, string | null][] = [
    ['k', 'c', 'CmdOrCtrl+K'],
    ['k', 'm', 'CmdOrCtrl+K'],
    ['K', 'cs', 'CmdOrCtrl+Shift+K'],
    ['K', 'sca', 'CmdOrCtrl+Alt+Shift+K'],
    ['j', 'a', 'Alt+J'],
    ['J', 'as', 'Alt+Shift+J'],
    ['k', 'cm', 'CmdOrCtrl+K'],
    ['!', 'cs', 'CmdOrCtrl+Shift+!'],
    ['F5', 'c', 'CmdOrCtrl+F5'],
    ['Enter', 'a', 'Alt+Enter'],
    ['ArrowUp', 'ca', 'CmdOrCtrl+Alt+ArrowUp'],
    [' ', 'c', 'CmdOrCtrl+Space'],
    ['ä', 'c', 'CmdOrCtrl+Ä'],
    // Shift alone is refused like no modifier: it would take a capital letter from every program
    ['K', 's', null],
    ['F7', 's', null],
    ['k', '', null],
    ['F5', '', null],
    ['Tab', '', null],
    ['Tab', 's', null],
    // a modifier key alone records nothing, whatever else is held
    ['Control', 'c', null],
    ['Shift', 'cs', null],
    ['Alt', 'a', null],
    ['Meta', 'm', null],
  ]
  it.each(table)('%j with "%s" → %j', (key, mods, want) => {
    expect(recordedAccelerator(press(key, mods))).toBe(want)
  })
})

describe('phone states', () => {
  // [case, field, saved, verified, code sent, {changed, notice, codeRow, getCode}]
  const table: [string, string, string, boolean, boolean, [boolean, boolean, boolean, boolean]][] = [
    ['unchanged and verified', '13800000002', '13800000002', true, false, [false, false, false, false]],
    ['unchanged, blanks around it', ' 13800000002 ', '13800000002', true, false, [false, false, false, false]],
    ['unchanged, not verified', '13800000002', '13800000002', false, false, [false, true, false, false]],
    ['unchanged, not verified, code sent', '13800000002', '13800000002', false, true, [false, true, true, false]],
    ['changed', '13900000009', '13800000002', true, false, [true, false, true, true]],
    ['changed, code sent', '13900000009', '13800000002', true, true, [true, false, true, true]],
    ['changed from an unverified number', '13900000009', '13800000002', false, false, [true, false, true, true]],
    ['edited back to the saved number', '13800000002', '13800000002', true, true, [false, false, false, false]],
    ['emptied', '  ', '13800000002', true, false, [false, false, false, false]],
    ['empty, nothing saved', '', '', false, false, [false, false, false, false]],
    ['first number', '13900000009', '', false, false, [true, false, true, true]],
  ]
  it.each(table)('%s', (_name, field, saved, verified, codeSent, [changed, notice, codeRow, getCode]) => {
    expect(phoneView({ field, saved, verified, codeSent })).toEqual({ changed, notice, codeRow, getCode })
  })
})

describe('statistics and history texts', () => {
  it.each([
    [{ handled: 0, resolved: 0, csat_good: 0, csat_total: 0 }, '0%', '-'],
    [{ handled: 12, resolved: 9, csat_good: 2, csat_total: 3 }, '75%', '67%'],
    [{ handled: 3, resolved: 1, csat_good: 1, csat_total: 8 }, '33%', '13%'],
  ])('%j → %s, %s', (s, rate, csat) => {
    expect([resolveRate(s), csatRate(s)]).toEqual([rate, csat])
  })
  it.each([
    ['login_ok', 'pf.ev.login_ok'],
    ['login_locked', 'pf.ev.login_locked'],
    ['sso_login', null],
    ['', null],
  ])('%j → %j', (event, key) => expect(loginEventKey(event)).toBe(key))
})

// ---- the page ----

type ViewModule = typeof import('@/views/app/ProfileView.vue')
type HostModule = typeof import('@/ui/host')

let wrapper: VueWrapper | undefined
let http: FakeHttp
let host: HostModule
let fake: FakeShell | undefined

const ME = {
  name: 'Alex Agent',
  display_name: 'Alex',
  avatar_path: '',
  phone: '13800000002',
  sound_on: true,
  desktop_notify: false,
  totp_enabled: false,
  work_lang: 'en',
}

async function open(o: { me?: Record<string, unknown> | null; shell?: FakeShellOptions } = {}) {
  fake = o.shell ? makeFakeShell(o.shell) : undefined
  const view = await freshImport<ViewModule>('@/views/app/ProfileView.vue', fake?.shell)
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  host = await import('@/ui/host')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient).on('GET', '/auth/me', o.me === null ? { status: 500 } : { body: { ...ME, ...o.me } })
  const push = vi.fn()
  wrapper = mount(view.default, {
    global: { mocks: { $t: i18n.translate, $router: { push } }, provide: {}, stubs: { RouterLink: true } },
    attachTo: document.body,
  })
  await flushPromises()
  await settle()
  return wrapper
}

const $ = (sel: string) => wrapper!.find(sel)
const texts = (sel: string) => wrapper!.findAll(sel).map((w) => w.text())
const toasts = () => host.toasts.map((t) => [t.type, t.text])
const requests = () => http.requests.map((r) => `${r.method} ${r.url}`)

async function tab(id: string) {
  await $(`.pf-tab[data-tab="${id}"]`).trigger('click')
  await flushPromises()
}

beforeEach(() => {
  localStorage.clear()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  delete window.__OVRIX_SHELL__
  vi.useRealTimers()
})

describe('profile page', () => {
  it('loads the user: fields, work language stored, no desktop block and no shell call in a browser', async () => {
    await open()
    expect(localStorage.getItem('work_lang')).toBe('en')
    await tab('prefs')
    expect(($('#pf-display-name').element as HTMLInputElement).value).toBe('Alex')
    expect(($('#pf-phone').element as HTMLInputElement).value).toBe('13800000002')
    expect(($('#pf-work-lang').element as HTMLSelectElement).value).toBe('en')
    expect($('.avatar.initial').text()).toBe('A')
    // phone_verified absent: verified, no notice
    expect($('.phone-notice').exists()).toBe(false)
    expect($('.desktop-block').exists()).toBe(false)
  })

  it('a failed load leaves the fields empty, without a message; the avatar shows "U"', async () => {
    await open({ me: null })
    await tab('prefs')
    expect(($('#pf-display-name').element as HTMLInputElement).value).toBe('')
    expect($('.avatar.initial').text()).toBe('U')
    expect(toasts()).toEqual([])
    expect(localStorage.getItem('work_lang')).toBeNull()
  })

  describe('saving preferences', () => {
    it('a changed phone saved without a code is shown as the server reads it back: not verified', async () => {
      await open()
      await tab('prefs')
      await $('#pf-phone').setValue(' 13900000009 ')
      expect($('.phone-item').attributes('data-changed')).toBe('true')
      expect($('.phone-get-code').exists()).toBe(true)
      await $('.sound-on').setValue(false)
      http
        .on('PUT', '/auth/profile', { body: {} })
        .on('PUT', '/auth/work-lang', { body: {} })
        .on('GET', '/auth/me', { body: { ...ME, phone: '13900000009', phone_verified: false } })
      await $('.prefs-save').trigger('click')
      await flushPromises()
      expect(requests().slice(-3)).toEqual(['PUT /auth/profile', 'PUT /auth/work-lang', 'GET /auth/me'])
      expect(http.requests.at(-3)!.data).toEqual({
        display_name: 'Alex',
        sound_on: false,
        desktop_notify: false,
        phone: ' 13900000009 ',
        phone_code: '',
      })
      expect($('.prefs-result').text()).toBe('Preferences saved')
      expect($('.phone-item').attributes('data-verified')).toBe('false')
      expect($('.phone-notice').exists()).toBe(true)
      expect($('.code-row').exists()).toBe(false)
      const alerts = await import('@/composables/alerts')
      expect(alerts.alertState()).toMatchObject({ soundOn: false, desktopNotify: false })
    })

    it('with the code the server verifies it: no notice', async () => {
      await open()
      await tab('prefs')
      await $('#pf-phone').setValue('13900000009')
      await $('.phone-code').setValue('654321')
      http
        .on('PUT', '/auth/profile', { body: {} })
        .on('PUT', '/auth/work-lang', { body: {} })
        .on('GET', '/auth/me', { body: { ...ME, phone: '13900000009', phone_verified: true } })
      await $('.prefs-save').trigger('click')
      await flushPromises()
      expect(http.requests.find((r) => r.url === '/auth/profile')!.data).toMatchObject({ phone_code: '654321' })
      expect($('.phone-item').attributes()).toMatchObject({ 'data-changed': 'false', 'data-verified': 'true' })
      expect($('.phone-notice').exists()).toBe(false)
    })

    it('when the read-back fails a new number still counts as not verified', async () => {
      await open()
      await tab('prefs')
      await $('#pf-phone').setValue('13900000009')
      http
        .on('PUT', '/auth/profile', { body: {} })
        .on('PUT', '/auth/work-lang', { body: {} })
        .on('GET', '/auth/me', { network: true })
      await $('.prefs-save').trigger('click')
      await flushPromises()
      expect($('.prefs-result').text()).toBe('Preferences saved')
      expect($('.phone-item').attributes()).toMatchObject({ 'data-changed': 'false', 'data-verified': 'false' })
    })

    it('the profile saved but the work language refused: the error shows, nothing local changes', async () => {
      await open()
      await tab('prefs')
      await $('#pf-work-lang').setValue('ja')
      await $('#pf-phone').setValue('13900000009')
      http
        .on('PUT', '/auth/profile', { body: {} })
        .on('PUT', '/auth/work-lang', { status: 400, body: { message: 'This language is not supported.' } })
      await $('.prefs-save').trigger('click')
      await flushPromises()
      expect($('.prefs-result').text()).toBe('This language is not supported.')
      expect(localStorage.getItem('work_lang')).toBe('en')
      expect($('.phone-item').attributes('data-changed')).toBe('true')
      expect(http.count('GET', '/auth/me')).toBe(1)
      expect(($('.prefs-save').element as HTMLButtonElement).disabled).toBe(false)
    })
  })

  describe('phone code', () => {
    it('an unverified number: the notice sends a code, counts down, and shows the code row', async () => {
      vi.useFakeTimers({ shouldAdvanceTime: true })
      await open({ me: { phone_verified: false } })
      await tab('prefs')
      expect($('.phone-notice').text()).toContain('entered by an administrator')
      expect($('.code-row').exists()).toBe(false)
      http.on('POST', '/auth/phone-code', { body: {} })
      await $('.phone-activate').trigger('click')
      await flushPromises()
      expect(http.requests.at(-1)!.data).toEqual({ phone: '13800000002' })
      expect(toasts()).toContainEqual(['success', 'Code sent'])
      expect($('.code-row').exists()).toBe(true)
      expect($('.pf-help').text()).toBe('This number can log you in, so changing it requires SMS verification')
      expect($('.phone-activate').text()).toBe('Resend in 60s')
      expect(($('.phone-activate').element as HTMLButtonElement).disabled).toBe(true)
      vi.advanceTimersByTime(60_000)
      await flushPromises()
      expect($('.phone-activate').text()).toBe('Verify and enable')
    })

    it('a refused request: an error toast and no countdown', async () => {
      await open()
      await tab('prefs')
      await $('#pf-phone').setValue('13900000009')
      http.on('POST', '/auth/phone-code', { status: 429, body: { message: 'Wait a minute.' } })
      await $('.phone-get-code').trigger('click')
      await flushPromises()
      expect(toasts()).toContainEqual(['error', 'Wait a minute.'])
      expect($('.phone-get-code').text()).toBe('Get code')
    })
  })

  describe('account tab', () => {
    it('mismatched new passwords: an error box, nothing sent', async () => {
      await open()
      await $('#pf-pwd-old').setValue('old1234a')
      await $('#pf-pwd-new').setValue('new1234a')
      await $('#pf-pwd-confirm').setValue('new1234b')
      await $('.pwd-save').trigger('click')
      await flushPromises()
      expect($('.pwd-result').classes()).toContain('err')
      expect($('.pwd-result').text()).toBe("The two new passwords don't match")
      expect(http.count('PUT', '/auth/password')).toBe(0)
    })

    it('a changed password keeps this session with the new token and empties the fields', async () => {
      localStorage.setItem('token', 'OLD')
      await open()
      http.on('PUT', '/auth/password', { body: { token: 'NEW' } })
      await $('#pf-pwd-old').setValue('old1234a')
      await $('#pf-pwd-new').setValue('new1234a')
      await $('#pf-pwd-confirm').setValue('new1234a')
      await $('.pwd-save').trigger('click')
      await flushPromises()
      expect(http.requests.at(-1)!.data).toEqual({ old_password: 'old1234a', new_password: 'new1234a' })
      expect(localStorage.getItem('token')).toBe('NEW')
      expect($('.pwd-result').classes()).toContain('info')
      expect(($('#pf-pwd-new').element as HTMLInputElement).value).toBe('')
    })

    it('two-factor: a failed start stays off with the error; start, confirm, the codes; off', async () => {
      await open()
      expect($('.totp').attributes('data-state')).toBe('off')
      expect($('.recovery-hint').exists()).toBe(true)
      http.on('POST', '/auth/totp', { status: 500, body: { message: 'Try later.' } })
      await $('.totp-start').trigger('click')
      await flushPromises()
      expect($('.totp').attributes('data-state')).toBe('off')
      expect($('.totp-error').text()).toBe('Try later.')

      http.on('POST', '/auth/totp', { body: { secret: 'JBSWY3DPEHPK3PXP' } })
      await $('.totp-start').trigger('click')
      await flushPromises()
      expect($('.totp').attributes('data-state')).toBe('enrolling')
      expect($('.totp-error').exists()).toBe(false)
      expect($('.secret').text()).toBe('JBSWY3DPEHPK3PXP')
      expect($('svg.qr').attributes('aria-label')).toBeTruthy()

      const codes = Array.from({ length: 10 }, (_, i) => `CODE000${i}`)
      http.on('POST', '/auth/totp/confirm', { body: { recovery_codes: codes } })
      await $('.totp-code').setValue('123456')
      await $('.totp-confirm').trigger('click')
      await flushPromises()
      expect(http.requests.at(-1)!.data).toEqual({ code: '123456' })
      expect($('.totp').attributes('data-state')).toBe('on')
      expect(texts('.recovery .code')).toEqual(codes)

      http.on('DELETE', '/auth/totp', { status: 400, body: { message: 'Wrong password.' } })
      await $('#pf-totp-off-pwd').setValue('nope')
      await $('.totp-disable').trigger('click')
      await flushPromises()
      expect(toasts()).toContainEqual(['error', 'Wrong password.'])
      expect($('.totp').attributes('data-state')).toBe('on')

      http.on('DELETE', '/auth/totp', { body: {} })
      await $('#pf-totp-off-pwd').setValue('demo1234')
      await $('.totp-disable').trigger('click')
      await flushPromises()
      expect(http.requests.at(-1)!.data).toEqual({ password: 'demo1234' })
      expect($('.totp').attributes('data-state')).toBe('off')
      expect($('.recovery').exists()).toBe(false)
    })

    it('a failed confirmation stays enrolling with the error', async () => {
      await open()
      http.on('POST', '/auth/totp', { body: { secret: 'S' } }).on('POST', '/auth/totp/confirm', {
        status: 400,
        body: { message: 'The code is wrong.' },
      })
      await $('.totp-start').trigger('click')
      await flushPromises()
      await $('.totp-confirm').trigger('click')
      await flushPromises()
      expect($('.totp').attributes('data-state')).toBe('enrolling')
      expect($('.totp-error').text()).toBe('The code is wrong.')
    })
  })

  it('statistics: loaded when the tab is chosen and per range; a failed load keeps the numbers', async () => {
    await open()
    http.on('GET', '/agent/my-stats', { body: { handled: 0, resolved: 0, csat_total: 0 } })
    await tab('stats')
    expect(http.requests.at(-1)!.params).toEqual({ days: 7 })
    expect(texts('.t-num')).toEqual(['0', '0', '0%', '-'])
    expect($('.t-sub').text()).toBe('0 ratings')
    http.on('GET', '/agent/my-stats', { body: { handled: 12, resolved: 9, csat_good: 2, csat_total: 3 } })
    await $('.range.r30').trigger('click')
    await flushPromises()
    expect(http.requests.at(-1)!.params).toEqual({ days: 30 })
    expect(texts('.t-num')).toEqual(['12', '9', '75%', '67%'])
    http.on('GET', '/agent/my-stats', { status: 500 })
    await $('.range.r7').trigger('click')
    await flushPromises()
    expect(texts('.t-num')).toEqual(['12', '9', '75%', '67%'])
    // choosing the tab it is already on loads nothing more
    const n = http.count('GET', '/agent/my-stats')
    await tab('stats')
    expect(http.count('GET', '/agent/my-stats')).toBe(n)
  })

  it('sign-in history: known events by name, others raw; loaded on every click; empty after a failure', async () => {
    await open()
    http.on('GET', '/auth/login-logs', {
      body: {
        items: [
          { time: '2030-01-02T03:04:05Z', ip: '203.0.113.7', event: 'login_ok', detail: 'password' },
          { time: '2030-01-01T03:04:05Z', ip: '198.51.100.2', event: 'sso_login', detail: '<b>x</b>' },
        ],
      },
    })
    await tab('logins')
    expect(wrapper!.findAll('.login-row').map((r) => r.findAll('td').slice(1).map((td) => td.text()))).toEqual([
      ['203.0.113.7', 'Signed in', 'password'],
      ['198.51.100.2', 'sso_login', '<b>x</b>'],
    ])
    await tab('logins')
    expect(http.count('GET', '/auth/login-logs')).toBe(2)
    http.on('GET', '/auth/login-logs', { status: 500 })
    await tab('logins')
    expect(wrapper!.findAll('.login-row')).toHaveLength(0)
    expect($('.logins .empty').text()).toBe('No records')
  })
})

describe('desktop block', () => {
  const desktop = (shell: FakeShellOptions = {}) => open({ shell: { settings: { server_addr: 'https://s.example' }, ...shell } })

  const keydown = async (init: KeyboardEventInit) => {
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
    $('.shortcut').element.dispatchEvent(e)
    await settle()
    return e
  }

  it('reads launch at login and the stored settings when the page is created', async () => {
    localStorage.setItem('server_addr', 'https://s.example')
    await desktop({ autostartEnabled: true, settings: { shortcut: 'Alt+Shift+F7', sound_volume: 40 } })
    expect(fake!.autostartCalls).toEqual(['isEnabled'])
    await tab('prefs')
    expect(($('.auto-start').element as HTMLInputElement).checked).toBe(true)
    expect(($('.shortcut').element as HTMLInputElement).value).toBe('Alt+Shift+F7')
    expect(($('.volume').element as HTMLInputElement).value).toBe('40')
    expect($('.server-addr').text()).toBe('https://s.example')
  })

  it.each([
    ['nothing stored', {}, 'CmdOrCtrl+Shift+K', '100'],
    ['a volume stored as text', { sound_volume: '50', shortcut: '' }, 'CmdOrCtrl+Shift+K', '100'],
  ])('%s: the defaults', async (_n, settings, shortcut, volume) => {
    await desktop({ settings })
    await tab('prefs')
    expect(($('.shortcut').element as HTMLInputElement).value).toBe(shortcut)
    expect(($('.volume').element as HTMLInputElement).value).toBe(volume)
  })

  it('a store that cannot be loaded shows the default shortcut', async () => {
    await desktop({ storeLoadFails: true })
    await tab('prefs')
    expect(($('.shortcut').element as HTMLInputElement).value).toBe('CmdOrCtrl+Shift+K')
  })

  it('a recorded combination is shown, stored and announced; refused presses change nothing', async () => {
    await desktop()
    await tab('prefs')
    for (const init of [{ key: 'K', shiftKey: true }, { key: 'k' }, { key: 'Control', ctrlKey: true }, { key: 'Tab' }]) {
      const e = await keydown(init)
      expect(e.defaultPrevented).toBe(true)
    }
    expect(fake!.emitted.filter((e) => e.name === 'app:shortcut')).toEqual([])
    expect(fake!.settings.has('shortcut')).toBe(false)
    expect(($('.shortcut').element as HTMLInputElement).value).toBe('CmdOrCtrl+Shift+K')

    await keydown({ key: 'j', ctrlKey: true, altKey: true })
    expect(($('.shortcut').element as HTMLInputElement).value).toBe('CmdOrCtrl+Alt+J')
    expect(fake!.emitted.filter((e) => e.name === 'app:shortcut')).toEqual([{ name: 'app:shortcut', payload: 'CmdOrCtrl+Alt+J' }])
    expect(fake!.settings.get('shortcut')).toBe('CmdOrCtrl+Alt+J')
    expect(fake!.saves).toBe(1)
  })

  it('launch at login: on and off reach the service', async () => {
    await desktop()
    await tab('prefs')
    await $('.auto-start').setValue(true)
    await settle()
    expect(fake!.autostart).toBe(true)
    await $('.auto-start').setValue(false)
    await settle()
    expect(fake!.autostartCalls).toEqual(['isEnabled', 'enable', 'disable'])
    expect(toasts()).toEqual([])
  })

  it('launch at login refused: an error toast and the box back to what the service reports', async () => {
    await desktop({ autostartFails: ['enable'] })
    await tab('prefs')
    await $('.auto-start').setValue(true)
    await settle()
    expect(toasts()).toEqual([['error', "Couldn't change launch at startup: cannot create /home/u/.config/autostart"]])
    expect(fake!.autostartCalls).toEqual(['isEnabled', 'enable', 'isEnabled'])
    expect(($('.auto-start').element as HTMLInputElement).checked).toBe(false)
  })

  it('switching off refused while the service cannot even answer: the box shows what it showed', async () => {
    await desktop({ autostartEnabled: true, autostartFails: ['disable'] })
    await tab('prefs')
    fake!.autostart = true
    await $('.auto-start').setValue(false)
    await settle()
    expect(($('.auto-start').element as HTMLInputElement).checked).toBe(true)
    expect(toasts()[0][0]).toBe('error')
  })

  it('the volume: the percentage follows the slider, the store only on release', async () => {
    await desktop()
    await tab('prefs')
    const slider = $('.volume')
    ;(slider.element as HTMLInputElement).value = '30'
    await slider.trigger('input')
    expect($('.volume-value').text()).toBe('30%')
    expect(fake!.settings.has('sound_volume')).toBe(false)
    expect(localStorage.getItem('sound_volume')).toBeNull()
    await slider.trigger('change')
    await settle()
    expect(fake!.settings.get('sound_volume')).toBe(30)
    expect(localStorage.getItem('sound_volume')).toBe('30')
  })
})
