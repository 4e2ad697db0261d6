// The account pages before the workspace: the two-factor step, password
// recovery by e-mail or SMS, the reset and activation links, and the forced
// change of an initial password — each against a fake server.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { defineComponent, h, type Component } from 'vue'
import { apiClient } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { toasts } from '@/ui/host'
import ActivateView from '@/views/auth/ActivateView.vue'
import ChangePasswordView from '@/views/auth/ChangePasswordView.vue'
import ForgotPasswordView from '@/views/auth/ForgotPasswordView.vue'
import ResetPasswordView from '@/views/auth/ResetPasswordView.vue'
import TotpView from '@/views/auth/TotpView.vue'
import { installFakeHttp, type FakeHttp } from './fake-http'

let wrapper: VueWrapper | undefined
let http: FakeHttp
let router: Router

const Blank = defineComponent({ render: () => h('div') })

async function open(page: Component, at: string) {
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/page', component: page },
      { path: '/:rest(.*)', component: Blank },
    ],
  })
  await router.push(at)
  await router.isReady()
  wrapper = mount({ render: () => h(page) }, { global: { plugins: [router], mocks: { $t: translate } }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const $ = (sel: string) => wrapper!.find(sel)
const path = () => router.currentRoute.value.fullPath
const shownToasts = () => toasts.map((t) => [t.type, t.text])

beforeEach(async () => {
  localStorage.clear()
  sessionStorage.clear()
  toasts.splice(0)
  await setLang('en')
  http = installFakeHttp(apiClient)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('two-factor step', () => {
  const cells = () => wrapper!.findAll('.code-cell')
  const type = async (i: number, value: string) => {
    const el = cells()[i].element as HTMLInputElement
    el.value = value
    await cells()[i].trigger('input')
    await flushPromises()
  }
  const focused = () => cells().findIndex((c) => c.element === document.activeElement)

  beforeEach(() => {
    sessionStorage.setItem('pre_token', 'PRE')
    sessionStorage.setItem('totp_email', 'agent@demo.test')
  })

  it('shows the account; a letter stays out and does not advance; the sixth digit submits', async () => {
    http.on('POST', '/auth/totp-verify', { body: { token: 'T', role: 2, name: 'Alex', user_id: 2 } })
    await open(TotpView, '/page')
    expect($('.auth-sub').text()).toContain('agent@demo.test has two-factor authentication on')
    ;(cells()[0].element as HTMLInputElement).focus()
    await type(0, 'a')
    expect((cells()[0].element as HTMLInputElement).value).toBe('')
    expect(focused()).toBe(0)
    for (const [i, d] of [...'123456'].entries()) await type(i, d)
    expect(http.requests.at(-1)!.data).toEqual({ pre_token: 'PRE', code: '123456' })
    expect(sessionStorage.getItem('pre_token')).toBeNull()
    expect(sessionStorage.getItem('totp_email')).toBe('agent@demo.test')
    expect(localStorage.getItem('token')).toBe('T')
    expect(path()).toBe('/app')
  })

  it('Backspace in an empty cell goes back one', async () => {
    await open(TotpView, '/page')
    for (const [i, d] of [...'123'].entries()) await type(i, d)
    expect(focused()).toBe(3)
    await cells()[3].trigger('keydown', { key: 'Backspace' })
    await flushPromises()
    expect(focused()).toBe(2)
  })

  it('a refused code: the error, six empty cells, the focus on the first', async () => {
    http.on('POST', '/auth/totp-verify', { status: 401, body: { message: 'The code is wrong or has expired.' } })
    await open(TotpView, '/page')
    for (const [i, d] of [...'654321'].entries()) await type(i, d)
    expect($('.totp-err').text()).toBe('The code is wrong or has expired.')
    expect(cells().map((c) => (c.element as HTMLInputElement).value)).toEqual(['', '', '', '', '', ''])
    expect(focused()).toBe(0)
    expect(sessionStorage.getItem('pre_token')).toBe('PRE')
    expect(path()).toBe('/page')
  })

  it.each([
    ['  r3c0very  ', 1, 'r3c0very'],
    ['   ', 0, ''],
  ])('recovery code %j: %i request(s)', async (typed, n, sent) => {
    http.on('POST', '/auth/totp-verify', { body: { token: 'T', role: 1, name: 'Ada', user_id: 1, must_change_password: false } })
    await open(TotpView, '/page')
    await $('.mode-link').trigger('click')
    expect(cells()).toHaveLength(0)
    await $('#totp-recovery').setValue(typed)
    await $('.totp-verify').trigger('click')
    await flushPromises()
    expect(http.count('POST', '/auth/totp-verify')).toBe(n)
    if (n) {
      expect(http.requests.at(-1)!.data).toEqual({ pre_token: 'PRE', code: sent })
      expect(path()).toBe('/merchant')
    }
  })

  it('without a pending login the empty handle is sent and the refusal shown', async () => {
    sessionStorage.clear()
    http.on('POST', '/auth/totp-verify', { status: 401, body: { message: 'The sign-in has expired.' } })
    await open(TotpView, '/page')
    for (const [i, d] of [...'123456'].entries()) await type(i, d)
    expect(http.requests.at(-1)!.data).toEqual({ pre_token: '', code: '123456' })
    expect($('.totp-err').text()).toBe('The sign-in has expired.')
  })
})

describe('forgot password', () => {
  it('without e-mail only the SMS tab shows, selected; the code button counts down from 60s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true })
    http.on('GET', '/auth/reset-methods', { body: { email_available: false } }).on('POST', '/auth/forgot', { body: {} })
    await open(ForgotPasswordView, '/page')
    expect($('.tab-email').exists()).toBe(false)
    expect($('.tab-sms').classes()).toContain('active')
    await $('#forgot-phone').setValue(' 13800000002 ')
    await $('.get-code').trigger('click')
    await flushPromises()
    expect(http.requests.at(-1)!.data).toEqual({ account: '13800000002' })
    expect($('.get-code').text()).toBe('60s')
    vi.advanceTimersByTime(60_000)
    await flushPromises()
    expect($('.get-code').text()).toBe('Get code')
  })

  it('a refused code request: an error toast and no countdown; a failed methods read keeps both tabs', async () => {
    http.on('GET', '/auth/reset-methods', { status: 500 }).on('POST', '/auth/forgot', { status: 429, body: { message: 'Too soon.' } })
    await open(ForgotPasswordView, '/page')
    expect($('.tab-email').classes()).toContain('active')
    await $('.tab-sms').trigger('click')
    await $('.get-code').trigger('click')
    await flushPromises()
    expect(shownToasts()).toEqual([['error', 'Too soon.']])
    expect($('.get-code').text()).toBe('Get code')
  })

  it('the e-mail link: the server\'s confirmation in the blue box', async () => {
    http
      .on('GET', '/auth/reset-methods', { body: { email_available: true } })
      .on('POST', '/auth/forgot', { body: { message: 'If the account exists, a reset link has been sent.' } })
    await open(ForgotPasswordView, '/page')
    await $('#forgot-email').setValue('  agent@demo.test ')
    await $('.send-link').trigger('click')
    await flushPromises()
    expect(http.requests.at(-1)!.data).toEqual({ account: 'agent@demo.test' })
    expect($('.sent-box').text()).toBe('If the account exists, a reset link has been sent.')
  })

  it('the new password by code: the message as a toast, then sign-in', async () => {
    http
      .on('GET', '/auth/reset-methods', { body: { email_available: true } })
      .on('POST', '/auth/reset', { body: { message: 'Password reset.' } })
    await open(ForgotPasswordView, '/page')
    await $('.tab-sms').trigger('click')
    await $('#forgot-phone').setValue('13800000002')
    await $('#forgot-code').setValue(' 654321 ')
    await $('#forgot-new').setValue('fresh2024pw')
    await $('.set-by-code').trigger('click')
    await flushPromises()
    expect(http.requests.at(-1)!.data).toEqual({ phone: '13800000002', code: '654321', new_password: 'fresh2024pw' })
    expect(shownToasts()).toEqual([['success', 'Password reset.']])
    expect(path()).toBe('/login')
  })
})

describe('reset and activation links', () => {
  const fill = async (a: string, b: string) => {
    await $('#setpwd-new').setValue(a)
    await $('#setpwd-again').setValue(b)
    await $('.setpwd-submit').trigger('click')
    await flushPromises()
  }

  it.each([
    [ResetPasswordView, '/auth/reset'],
    [ActivateView, '/auth/activate'],
  ])('different passwords: an error toast, nothing sent (%#)', async (page, url) => {
    await open(page, '/page?token=abc')
    await fill('fresh2024pw', 'fresh2024px')
    expect(shownToasts()).toEqual([['error', "The two passwords don't match"]])
    expect(http.count('POST', url)).toBe(0)
  })

  it('reset: the link\'s token and the new password; success lands on sign-in', async () => {
    http.on('POST', '/auth/reset', { body: { message: 'Password reset.' } })
    await open(ResetPasswordView, '/page?token=abc')
    await fill('fresh2024pw', 'fresh2024pw')
    expect(http.requests.at(-1)!.data).toEqual({ token: 'abc', new_password: 'fresh2024pw' })
    expect(shownToasts()).toEqual([['success', 'Password reset.']])
    expect(path()).toBe('/login')
  })

  it('reset: 410 shows the expiry box with the start-over link; no token sends the empty one', async () => {
    http.on('POST', '/auth/reset', { status: 410, body: { message: 'gone' } })
    await open(ResetPasswordView, '/page')
    await fill('fresh2024pw', 'fresh2024pw')
    expect(http.requests.at(-1)!.data).toEqual({ token: '', new_password: 'fresh2024pw' })
    expect($('.expired-box').text()).toContain('This link has expired or was already used.')
    expect($('.retry-forgot').attributes('href')).toBe('/forgot-password')
    expect(shownToasts()).toEqual([])
    expect(path()).toBe('/page')
  })

  it('activation: 410 shows the server\'s own text and no link; other refusals are toasts', async () => {
    http.on('POST', '/auth/activate', { status: 410, body: { message: 'Ask your admin for a new one.' } })
    await open(ActivateView, '/page?token=inv')
    await fill('fresh2024pw', 'fresh2024pw')
    expect(http.requests.at(-1)!.data).toEqual({ token: 'inv', password: 'fresh2024pw' })
    expect($('.expired-box').text()).toBe('Ask your admin for a new one.')
    expect($('.retry-forgot').exists()).toBe(false)
    http.on('POST', '/auth/activate', { status: 400, body: { message: 'Too weak.' } })
    await fill('fresh2024pw', 'fresh2024pw')
    expect($('.expired-box').exists()).toBe(false)
    expect(shownToasts()).toEqual([['error', 'Too weak.']])
  })
})

describe('change of the initial password', () => {
  const fill = async (old: string, a: string, b: string) => {
    await $('#chg-old').setValue(old)
    await $('#chg-new').setValue(a)
    await $('#chg-again').setValue(b)
    await $('.change-submit').trigger('click')
    await flushPromises()
  }

  it.each([
    ['1', '/merchant'],
    ['2', '/app'],
  ])('role %s: the new token is kept and the page goes to %s', async (role, landing) => {
    localStorage.setItem('token', 'OLD')
    localStorage.setItem('role', role)
    localStorage.setItem('user_name', 'Nora')
    http.on('PUT', '/auth/password', { body: { token: 'NEW' } })
    await open(ChangePasswordView, '/page')
    await fill('demo1234', 'fresh2024pw', 'fresh2024pw')
    expect(http.requests.at(-1)!.data).toEqual({ old_password: 'demo1234', new_password: 'fresh2024pw' })
    expect([localStorage.getItem('token'), localStorage.getItem('user_name')]).toEqual(['NEW', 'Nora'])
    expect(path()).toBe(landing)
  })

  it('mismatch and refusal show in the red box', async () => {
    await open(ChangePasswordView, '/page')
    await fill('demo1234', 'fresh2024pw', 'other2024pw')
    expect($('.change-err').text()).toBe("The two new passwords don't match")
    expect(http.count('PUT', '/auth/password')).toBe(0)
    http.on('PUT', '/auth/password', { status: 400, body: { message: "The new password can't be the same." } })
    await fill('demo1234', 'demo1234', 'demo1234')
    expect($('.change-err').text()).toBe("The new password can't be the same.")
    expect(path()).toBe('/page')
  })

  it('the back link signs out locally before the sign-in page', async () => {
    localStorage.setItem('token', 'OLD')
    localStorage.setItem('role', '2')
    await open(ChangePasswordView, '/page')
    await $('.back-login').trigger('click')
    await flushPromises()
    expect(localStorage.getItem('token')).toBeNull()
    expect(path()).toBe('/login')
  })
})
