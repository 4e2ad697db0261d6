// The sign-in form: the phone pattern, the code request with its countdown,
// the checks before a sign-in is handed to the page, and Enter inside an
// input-method composition.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { apiClient } from '@/api/http'
import DualLogin from '@/components/DualLogin.vue'
import { useEnterKey } from '@/composables/enterKey'
import { isPhone } from '@/composables/phone'
import { setLang, translate } from '@/i18n'

let wrapper: VueWrapper | undefined

beforeEach(async () => {
  localStorage.clear()
  await setLang('en')
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.restoreAllMocks()
  vi.useRealTimers()
})

function mountForm(props: Record<string, unknown> = {}) {
  wrapper = mount(DualLogin, {
    props: { title: 'T', subtitle: 'S', base: '/auth', ...props },
    global: { mocks: { $t: translate } },
    attachTo: document.body,
  })
  return wrapper
}

const key = (el: Element, type: 'keydown' | 'keyup', init: KeyboardEventInit & { keyCode?: number } = {}) => {
  const e = new KeyboardEvent(type, { key: 'Enter', bubbles: true, cancelable: true, ...init })
  if (init.keyCode !== undefined) Object.defineProperty(e, 'keyCode', { value: init.keyCode })
  el.dispatchEvent(e)
}

describe('phone pattern', () => {
  const table: [string, boolean][] = [
    ['13800000001', true],
    ['19912345678', true],
    ['+8613800000001', false],
    ['8613800000001', false],
    ['13800000001 ', false],
    [' 13800000001', false],
    ['138-0000-0001', false],
    ['138 0000 0001', false],
    ['1380000000', false],
    ['138000000012', false],
    ['23800000001', false],
    ['１３８００００００01', false],
    ['', false],
  ]
  for (const [text, ok] of table) {
    it(`${JSON.stringify(text)} ${ok ? 'passes' : 'fails'}`, () => expect(isPhone(text)).toBe(ok))
  }
})

describe('Enter key', () => {
  // [events on one input, submits]
  const table: [string, [('keydown' | 'keyup'), KeyboardEventInit & { keyCode?: number }][], number][] = [
    ['a plain Enter', [['keydown', {}], ['keyup', {}]], 1],
    ['the Enter that ends a composition', [['keydown', { isComposing: true }], ['keyup', {}]], 0],
    ['an Enter the input method took (keyCode 229)', [['keydown', { keyCode: 229 }], ['keyup', {}]], 0],
    ['a key-up still inside a composition', [['keydown', {}], ['keyup', { isComposing: true }]], 0],
    ['a key-up without its key-down here', [['keyup', {}]], 0],
    ['another key', [['keydown', { key: 'a' }], ['keyup', { key: 'a' }]], 0],
    ['composition, then a plain Enter', [['keydown', { isComposing: true }], ['keyup', {}], ['keydown', {}], ['keyup', {}]], 1],
  ]
  for (const [name, events, submits] of table) {
    it(name, () => {
      const submit = vi.fn()
      const h = useEnterKey(submit)
      const input = document.createElement('input')
      input.addEventListener('keydown', h.onKeydown)
      input.addEventListener('keyup', h.onKeyup)
      for (const [type, init] of events) key(input, type, init)
      expect(submit).toHaveBeenCalledTimes(submits)
    })
  }

  it('signs in on Enter in the password field, but not when Enter ends a composition', async () => {
    const w = mountForm()
    await w.get('#login-account').setValue('  agent ')
    await w.get('#login-password').setValue(' demo1234 ')
    const pwd = w.get('#login-password').element
    key(pwd, 'keydown', { isComposing: true })
    key(pwd, 'keyup')
    expect(w.emitted('password-submit')).toBeUndefined()
    key(pwd, 'keydown')
    key(pwd, 'keyup')
    // the account is trimmed, the password is sent as typed
    expect(w.emitted('password-submit')).toEqual([[{ account: 'agent', password: ' demo1234 ' }]])
  })
})

describe('password tab', () => {
  const table: [string, string, string, unknown][] = [
    ['empty account', '', 'x', null],
    ['empty password', 'agent', '', null],
    ['blank account passes as the empty text', '   ', 'x', { account: '', password: 'x' }],
  ]
  for (const [name, account, password, emitted] of table) {
    it(name, async () => {
      const w = mountForm()
      await w.get('#login-account').setValue(account)
      await w.get('#login-password').setValue(password)
      await w.get('.btn-lg-full').trigger('click')
      if (emitted) {
        expect(w.emitted('password-submit')).toEqual([[emitted]])
      } else {
        expect(w.emitted('password-submit')).toBeUndefined()
        expect(w.get('.help.err').text()).toBe('Enter your account and password')
      }
    })
  }

  it('shows the page error under the form and the lock box above the button', async () => {
    const w = mountForm({ error: 'Wrong password', lockError: '' })
    expect(w.get('.help.err').text()).toBe('Wrong password')
    expect(w.find('.lock-box').exists()).toBe(false)
    await w.setProps({ error: '', lockError: 'Too many attempts' })
    expect(w.find('.help.err').exists()).toBe(false)
    expect(w.get('.lock-box').text()).toBe('Too many attempts')
    await w.setProps({ loading: true })
    expect(w.get('.btn-lg-full').attributes('disabled')).toBeDefined()
  })
})

describe('SMS tab', () => {
  async function smsTab(phone: string) {
    const w = mountForm()
    await w.findAll('.login-tab')[1].trigger('click')
    await w.get('#login-phone').setValue(phone)
    return w
  }
  const codeButton = (w: VueWrapper) => w.get('.code-btn')

  it('a bad number sends nothing, for the code and for the sign-in', async () => {
    const post = vi.spyOn(apiClient, 'post')
    const w = await smsTab('+8613800000002')
    await codeButton(w).trigger('click')
    expect(w.get('.help.err').text()).toBe('Enter a valid phone number')
    await w.get('#login-code').setValue('654321')
    await w.get('.btn-lg-full').trigger('click')
    expect(w.get('.help.err').text()).toBe('Enter a valid phone number')
    expect(post).not.toHaveBeenCalled()
    expect(w.emitted('sms-submit')).toBeUndefined()
  })

  it('an empty code asks for it; a code is sent trimmed, the phone as typed', async () => {
    const w = await smsTab('13800000002')
    await w.get('#login-code').setValue('   ')
    await w.get('.btn-lg-full').trigger('click')
    expect(w.get('.help.err').text()).toBe('Enter the verification code')
    await w.get('#login-code').setValue(' 654321 ')
    await w.get('.btn-lg-full').trigger('click')
    expect(w.emitted('sms-submit')).toEqual([[{ phone: '13800000002', code: '654321' }]])
  })

  it('a sent code starts a 60 s countdown that keeps the button disabled, then stops', async () => {
    vi.useFakeTimers()
    const post = vi.spyOn(apiClient, 'post').mockResolvedValue({ data: {} })
    const w = mountForm({ base: '/portal' })
    await w.findAll('.login-tab')[1].trigger('click')
    await w.get('#login-phone').setValue('13800000002')
    await codeButton(w).trigger('click')
    await flushPromises()
    expect(post).toHaveBeenCalledWith('/portal/sms-code', { phone: '13800000002' })
    expect(w.get('.help.info').text()).toBe('Code sent')
    expect(codeButton(w).text()).toBe('Resend in 60s')
    expect(codeButton(w).attributes('disabled')).toBeDefined()

    await vi.advanceTimersByTimeAsync(1000)
    expect(codeButton(w).text()).toBe('Resend in 59s')
    await vi.advanceTimersByTimeAsync(58_000)
    expect(codeButton(w).text()).toBe('Resend in 1s')
    expect(codeButton(w).attributes('disabled')).toBeDefined()
    await vi.advanceTimersByTimeAsync(1000)
    expect(codeButton(w).text()).toBe('Get code')
    expect(codeButton(w).attributes('disabled')).toBeUndefined()
    expect(vi.getTimerCount()).toBe(0)
    // the info line stays after the countdown
    expect(w.get('.help.info').text()).toBe('Code sent')
  })

  it("the server's own message replaces the sent line", async () => {
    vi.spyOn(apiClient, 'post').mockResolvedValue({ data: { message: 'Sent to 138****0002' } })
    const w = await smsTab('13800000002')
    await codeButton(w).trigger('click')
    await flushPromises()
    expect(w.get('.help.info').text()).toBe('Sent to 138****0002')
  })

  it('a refused request shows its error and starts no countdown', async () => {
    vi.useFakeTimers()
    vi.spyOn(apiClient, 'post').mockRejectedValue({ response: { status: 429, data: { message: 'Wait a minute' } } })
    const w = await smsTab('13800000002')
    await codeButton(w).trigger('click')
    await flushPromises()
    expect(w.get('.help.err').text()).toBe('Wait a minute')
    expect(codeButton(w).text()).toBe('Get code')
    expect(codeButton(w).attributes('disabled')).toBeUndefined()
    expect(vi.getTimerCount()).toBe(0)
  })

  it('the button is disabled while the request is under way', async () => {
    let answer!: (v: unknown) => void
    vi.spyOn(apiClient, 'post').mockReturnValue(new Promise((r) => (answer = r)))
    const w = await smsTab('13800000002')
    await codeButton(w).trigger('click')
    expect(codeButton(w).attributes('disabled')).toBeDefined()
    answer({ data: {} })
    await flushPromises()
    expect(codeButton(w).text()).toBe('Resend in 60s')
  })

  it('leaving the page stops the countdown', async () => {
    vi.useFakeTimers()
    vi.spyOn(apiClient, 'post').mockResolvedValue({ data: {} })
    const w = await smsTab('13800000002')
    await codeButton(w).trigger('click')
    await flushPromises()
    expect(vi.getTimerCount()).toBe(1)
    w.unmount()
    wrapper = undefined
    expect(vi.getTimerCount()).toBe(0)
  })

  it('switching tabs clears only the local error', async () => {
    vi.spyOn(apiClient, 'post').mockResolvedValue({ data: {} })
    const w = await smsTab('13800000002')
    await codeButton(w).trigger('click')
    await flushPromises()
    await w.get('#login-code').setValue('')
    await w.get('.btn-lg-full').trigger('click')
    expect(w.get('.help.err').text()).toBe('Enter the verification code')
    await w.findAll('.login-tab')[0].trigger('click')
    await w.findAll('.login-tab')[1].trigger('click')
    expect(w.find('.help.err').exists()).toBe(false)
    expect((w.get('#login-phone').element as HTMLInputElement).value).toBe('13800000002')
    expect(w.get('.help.info').text()).toBe('Code sent')
    expect(codeButton(w).text()).toMatch(/^Resend in \d+s$/)
  })
})

