import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'

type HostModule = typeof import('@/ui/host')
type FormatModule = typeof import('@/ui/format')

let host: HostModule
let wrapper: VueWrapper | undefined

async function fresh() {
  vi.resetModules()
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  host = await import('@/ui/host')
  const UiHost = (await import('@/ui/UiHost.vue')).default
  wrapper = mount(UiHost, { attachTo: document.body })
}

const q = (sel: string) => document.body.querySelector<HTMLElement>(sel)
const key = (target: EventTarget, type: 'keydown' | 'keyup', init: KeyboardEventInit & { keyCode?: number }) => {
  const e = new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init })
  if (init.keyCode !== undefined) Object.defineProperty(e, 'keyCode', { value: init.keyCode })
  target.dispatchEvent(e)
  return e
}

beforeEach(async () => {
  localStorage.clear()
  await fresh()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
})

describe('dialogs', () => {
  it('confirm uses the default texts and answers true on OK', async () => {
    const p = host.confirmDialog('Go on?')
    await nextTick()
    expect(q('.ui-dlg-hd')!.textContent).toBe('Confirm')
    expect(q('.ui-dlg-msg')!.textContent).toBe('Go on?')
    expect(q('.ui-btn-ghost')!.textContent!.trim()).toBe('Cancel')
    q('.ui-btn-primary')!.click()
    expect(await p).toBe(true)
    await nextTick()
    expect(q('.ui-mask')).toBeNull()
  })

  it('a second dialog answers the first as cancelled and is shown', async () => {
    const first = host.confirmDialog('one')
    const second = host.promptDialog('two', 'x')
    const third = host.choiceDialog('three', [{ value: 'a', label: 'A' }])
    expect(await first).toBe(false)
    expect(await second).toBeNull()
    await nextTick()
    expect(q('.ui-dlg-msg')!.textContent).toBe('three')
    q('.ui-btn-primary')!.click()
    expect(await third).toBe('a')
  })

  it('prompt: focused with its text selected; Enter on an empty input answers ""', async () => {
    const p = host.promptDialog('Name?', 'abc', { placeholder: 'type' })
    await nextTick()
    await nextTick()
    const input = q('.ui-dlg-input') as HTMLInputElement
    expect(document.activeElement).toBe(input)
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 3])
    expect(input.placeholder).toBe('type')
    expect(q('.ui-dlg-hd')!.textContent).toBe('Enter a value')
    input.value = ''
    input.dispatchEvent(new Event('input'))
    key(input, 'keydown', { key: 'Enter' })
    key(input, 'keyup', { key: 'Enter' })
    expect(await p).toBe('')
  })

  it('prompt: Enter that ends an input-method composition does not submit', async () => {
    const p = host.promptDialog('Name?')
    await nextTick()
    const input = q('.ui-dlg-input') as HTMLInputElement
    key(input, 'keydown', { key: 'Enter', isComposing: true, keyCode: 229 })
    key(input, 'keyup', { key: 'Enter' })
    key(input, 'keyup', { key: 'Enter' }) // a release without its press
    await nextTick()
    expect(q('.ui-mask')).not.toBeNull()
    input.value = '张三'
    input.dispatchEvent(new Event('input'))
    key(input, 'keydown', { key: 'Enter' })
    key(input, 'keyup', { key: 'Enter' })
    expect(await p).toBe('张三')
  })

  it('Esc cancels when there is a cancel text, and its default action is suppressed', async () => {
    const p = host.promptDialog('x', 'keep')
    await nextTick()
    const e = key(window, 'keydown', { key: 'Escape' })
    expect(e.defaultPrevented).toBe(true)
    expect(await p).toBeNull()
  })

  it('no cancel text: no cancel button, Esc ignored, a background click still answers false', async () => {
    const p = host.confirmDialog('forced', { cancelText: '', danger: true, okText: 'Go' })
    await nextTick()
    expect(q('.ui-btn-ghost')).toBeNull()
    expect(q('.ui-btn-primary')!.classList.contains('is-danger')).toBe(true)
    expect(q('.ui-btn-primary')!.textContent!.trim()).toBe('Go')
    const e = key(window, 'keydown', { key: 'Escape' })
    expect(e.defaultPrevented).toBe(true)
    await nextTick()
    expect(q('.ui-mask')).not.toBeNull()
    // a click inside the box does nothing
    q('.ui-dlg')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    q('.ui-dlg')!.click()
    await nextTick()
    expect(q('.ui-mask')).not.toBeNull()
    const mask = q('.ui-mask')!
    mask.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    mask.click()
    expect(await p).toBe(false)
  })

  it('choice starts at the default, else the first option, and answers the selection', async () => {
    const opts = [
      { value: 'a', label: 'Alpha' },
      { value: 'b', label: 'Beta', hint: 'second' },
    ]
    let p = host.choiceDialog('Pick', opts, { defaultValue: 'b' })
    await nextTick()
    expect(q('.ui-choice.on')!.textContent).toContain('Beta')
    expect(q('.ui-choice-hint')!.textContent).toBe('second')
    q('.ui-btn-primary')!.click()
    expect(await p).toBe('b')

    p = host.choiceDialog('Pick', opts)
    await nextTick()
    expect(q('.ui-choice.on')!.textContent).toContain('Alpha')
    ;(document.body.querySelectorAll<HTMLInputElement>('.ui-choice input')[1]).click()
    await nextTick()
    expect(q('.ui-choice.on')!.textContent).toContain('Beta')
    q('.ui-btn-primary')!.click()
    expect(await p).toBe('b')

    p = host.choiceDialog('none', [])
    await nextTick()
    q('.ui-btn-primary')!.click()
    expect(await p).toBe('')

    p = host.choiceDialog('Pick', opts)
    await nextTick()
    q('.ui-btn-ghost')!.click()
    expect(await p).toBeNull()
  })
})

describe('toasts', () => {
  it('stack newest last and each goes after its own duration; null shows empty text', async () => {
    vi.useFakeTimers()
    host.toast(null)
    host.toast('saved', 'success', 1000)
    await nextTick()
    expect([...document.body.querySelectorAll('.ui-toast')].map((e) => [e.className, e.textContent])).toEqual([
      ['ui-toast is-info', ''],
      ['ui-toast is-success', 'saved'],
    ])
    vi.advanceTimersByTime(1000)
    await nextTick()
    expect(host.toasts.map((t) => t.text)).toEqual([''])
    vi.advanceTimersByTime(2000)
    expect(host.toasts).toEqual([])
    expect(host.toasts.length).toBe(0)
  })
})

describe('formatters', () => {
  // Locale data differ in their kinds of blank between ICU versions.
  const plain = (s: string) => s.replace(/\s/g, ' ')

  async function fmt(lang = 'en'): Promise<FormatModule> {
    vi.resetModules()
    await (await import('@/i18n')).setLang(lang)
    return await import('@/ui/format')
  }

  it.each([[0], [''], [null], [undefined], ['not a date'], [NaN]])('fmtDate(%j) is empty', async (v) => {
    expect((await fmt()).fmtDate(v)).toBe('')
  })

  it('fmtDate modes follow the UI language', async () => {
    const f = await fmt('en')
    const d = new Date(2024, 2, 5, 9, 7)
    expect(plain(f.fmtDate(d, 'date'))).toBe('Mar 5, 2024')
    expect(plain(f.fmtDate(d, 'time'))).toBe('09:07 AM')
    expect(plain(f.fmtDate(d.getTime()))).toBe('Mar 5, 2024, 09:07 AM')
    expect(f.fmtDate(d, 'other')).toBe(f.fmtDate(d))
    const de = await fmt('de')
    expect(plain(de.fmtDate(d, 'date'))).toBe('5. März 2024')
  })

  it('fmtNumber', async () => {
    const f = await fmt('de')
    expect(plain(f.fmtNumber(1234.5))).toBe('1.234,5')
    expect(plain(f.fmtNumber(0.256, { style: 'percent' }))).toBe('26 %')
    expect(plain(f.fmtNumber(null))).toBe('')
    expect(plain(f.fmtNumber(undefined))).toBe('')
    expect(plain(f.fmtNumber(NaN))).toBe('')
  })

  it('fmtMoney: a given code, the plain form for a rejected code, cents absent as 0', async () => {
    const f = await fmt('en')
    expect(plain(f.fmtMoney(12345, 'USD'))).toBe('$123.45')
    expect(plain(f.fmtMoney(12345, 'NOT-A-CODE'))).toBe('NOT-A-CODE 123.45')
    expect(plain(f.fmtMoney(undefined, 'USD'))).toBe('$0.00')
    f.setTenantCurrency('CNY')
    expect(plain(f.fmtMoney(12345))).toBe('CN¥123.45')
  })

  it.each([
    ['4500', 'CNY', 'CN¥45.00'],
    [' 4500 ', 'USD', '$45.00'],
    ['-120', 'EUR', '-€1.20'],
    ['12.5', 'USD', '$0.13'],
    ['45 00', 'USD', '$0.00'],
    ['0x10', 'USD', '$0.00'],
    [true, 'USD', '$0.00'],
  ])('fmtMoney reads amounts sent as text: %j %s → %s', async (cents, code, want) => {
    expect(plain((await fmt('en')).fmtMoney(cents, code))).toBe(want)
  })

  it('fmtNumber reads figures sent as text', async () => {
    const f = await fmt('de')
    expect(plain(f.fmtNumber('4500'))).toBe('4.500')
    expect(plain(f.fmtNumber(' -3.5 '))).toBe('-3,5')
    expect(f.fmtNumber('many')).toBe('')
    expect(f.fmtNumber('')).toBe('')
  })

  it('before the tenant is known an amount shows no currency sign; sign-out forgets the currency', async () => {
    let f = await fmt('en')
    expect(f.tenantCurrency.value).toBe('')
    expect(plain(f.fmtMoney(800))).toBe('8.00')
    expect(plain(f.fmtMoney(800, 'USD'))).toBe('$8.00')
    f.tenantCurrencyFrom({ tenant_currency: 'USD' })
    expect(plain(f.fmtMoney(800))).toBe('$8.00')
    f.forgetTenantCurrency()
    expect(f.tenantCurrency.value).toBe('')
    expect(localStorage.getItem('tenant_currency')).toBeNull()
    expect(plain(f.fmtMoney(800))).toBe('8.00')
    // an answer that names no currency: the tenant default
    f.tenantCurrencyFrom({ tenant_name: 'Old server' })
    expect(f.tenantCurrency.value).toBe('CNY')
    f.forgetTenantCurrency()
    f = await fmt('en') // a reload after sign-out still knows none
    expect(plain(f.fmtMoney(800))).toBe('8.00')
  })

  it('setTenantCurrency trims, stores, and is used after a reload', async () => {
    let f = await fmt('en')
    f.setTenantCurrency('  EUR ')
    expect(f.tenantCurrency.value).toBe('EUR')
    expect(plain(f.fmtMoney(100))).toBe('€1.00')
    f.setTenantCurrency('')
    expect(f.tenantCurrency.value).toBe('EUR')
    f = await fmt('en')
    expect(localStorage.getItem('tenant_currency')).toBe('EUR')
    expect(plain(f.fmtMoney(100))).toBe('€1.00')
  })
})

describe('the keyboard and the screen reader', () => {
  const ticks = async () => {
    await nextTick()
    await nextTick()
  }
  /** A button of the page that asks the question. */
  function opener(): HTMLButtonElement {
    const b = document.createElement('button')
    b.textContent = 'ask'
    document.body.append(b)
    b.focus()
    return b
  }
  const press = (k: string, shiftKey = false) => key(document.activeElement!, 'keydown', { key: k, shiftKey })
  const opts = [
    { value: 'a', label: 'Alpha' },
    { value: 'b', label: 'Beta' },
  ]

  it.each<[string, () => Promise<unknown>, string]>([
    ['a confirmation: on OK', () => host.confirmDialog('Go on?'), '.ui-btn-primary'],
    ['a danger confirmation: on Cancel', () => host.confirmDialog('Delete it?', { danger: true }), '.ui-btn-ghost'],
    ['a danger confirmation without Cancel: on OK', () => host.confirmDialog('Delete it?', { danger: true, cancelText: '' }), '.ui-btn-primary'],
    ['a choice: on the option chosen', () => host.choiceDialog('Pick', opts, { defaultValue: 'b' }), '.ui-choice input[value="b"]'],
    ['a prompt: in its input', () => host.promptDialog('Name?', 'x'), '.ui-dlg-input'],
  ])('%s; Tab and Shift+Tab go round the dialog; the focus goes back to the page', async (_what, ask, start) => {
    const button = opener()
    const answer = ask()
    await ticks()
    expect(document.activeElement).toBe(q(start))
    for (const shift of [false, false, false, true, true, true]) {
      press('Tab', shift)
      expect(q('.ui-dlg')!.contains(document.activeElement)).toBe(true)
    }
    q('.ui-btn-primary')!.click()
    await answer
    await ticks()
    expect(document.activeElement).toBe(button)
  })

  it('a question that takes the place of another gives the focus back to what had it before the first', async () => {
    const button = opener()
    void host.confirmDialog('one')
    await ticks()
    const second = host.confirmDialog('two', { danger: true })
    await ticks()
    expect(document.activeElement).toBe(q('.ui-btn-ghost'))
    key(window, 'keydown', { key: 'Escape' })
    expect(await second).toBe(false)
    await ticks()
    expect(document.activeElement).toBe(button)
  })

  it('is named by its title and described by its message', async () => {
    void host.confirmDialog('Delete it?', { title: 'Delete', danger: true })
    await ticks()
    const box = q('.ui-dlg')!
    expect(box.getAttribute('role')).toBe('dialog')
    expect(document.getElementById(box.getAttribute('aria-labelledby')!)!.textContent).toBe('Delete')
    expect(document.getElementById(box.getAttribute('aria-describedby')!)!.textContent).toBe('Delete it?')
  })

  it('toasts are read out from regions on the page before them: info and success politely, errors as an alert', async () => {
    const status = q('.ui-live[role="status"]')!
    const alert = q('.ui-live[role="alert"]')!
    expect([status.textContent, alert.textContent]).toEqual(['', ''])
    host.toast('Saved', 'success')
    host.toast('Refused', 'error')
    host.toast('Note')
    await nextTick()
    expect(q('.ui-live[role="status"]')).toBe(status)
    expect(q('.ui-live[role="alert"]')).toBe(alert)
    expect([...status.children].map((e) => e.textContent)).toEqual(['Saved', 'Note'])
    expect([...alert.children].map((e) => e.textContent)).toEqual(['Refused'])
    // the toasts drawn are not read a second time
    expect(q('.ui-toasts')!.getAttribute('aria-hidden')).toBe('true')
  })
})
