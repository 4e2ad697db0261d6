// Page kit additions: an amount in currency units as cents (× 100 rounded, in
// decimal arithmetic), the pager whose arrows stay dimmed at the ends, reads
// of which only the newest answer counts, saving a settings document, the tab
// row, the failed-read box and the on/off switch.
import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { translate } from '@/i18n'
import { latestRead } from '@/kit/latest'
import LoadError from '@/kit/LoadError.vue'
import { unitsToCents } from '@/kit/money'
import PagerBar from '@/kit/PagerBar.vue'
import { useSettingsDoc, useSettingsSave } from '@/kit/settings'
import TabBar from '@/kit/TabBar.vue'
import ToggleSwitch from '@/kit/ToggleSwitch.vue'
import { toasts } from '@/ui/host'
import { deferred } from './deferred'

describe('unitsToCents: the amount × 100, rounded to the nearest cent', () => {
  it.each<[string | number | null | undefined, number | null]>([
    ['12.345', 1235],
    ['12.344', 1234],
    ['12.3449', 1234],
    ['1.005', 101],
    ['0.005', 1],
    ['0.004', 0],
    ['1.015', 102],
    ['8.675', 868],
    ['12.34', 1234],
    ['12.3', 1230],
    ['12', 1200],
    ['12.', 1200],
    ['.5', 50],
    [' 7.10 ', 710],
    ['0', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['12345.67', 1234567],
    ['99.995', 10000],
    ['-1.005', -101],
    ['+3', 300],
    ['1e2', 10000],
    ['1.2345e1', 1235],
    ['1e-9', 0],
    [12.345, 1235],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
    ['1e400', null],
    ['abc', null],
    ['1,5', 150],
    ['.', null],
    ['1.2.3', null],
  ])('%j → %j', (text, cents) => expect(unitsToCents(text)).toBe(cents))
})

describe('PagerBar arrows with keepArrows and withCount', () => {
  const g = { global: { mocks: { $t: translate } } }
  it.each([
    [1, 41, '1 / 3', true, false],
    [2, 41, '2 / 3', false, false],
    [3, 41, '3 / 3', false, true],
    [1, 0, '1 / 1', true, true],
  ])('page %i of %i rows shows %j; prev dimmed %s, next dimmed %s', async (page, total, text, prevOff, nextOff) => {
    const w = mount(PagerBar, { props: { page, total, size: 20, withCount: true, keepArrows: true, showTotal: false }, ...g })
    expect(w.find('.pg-num').text()).toBe(text)
    expect((w.find('.pg-prev').element as HTMLButtonElement).disabled).toBe(prevOff)
    expect((w.find('.pg-next').element as HTMLButtonElement).disabled).toBe(nextOff)
    await w.find('.pg-prev').trigger('click')
    await w.find('.pg-next').trigger('click')
    const asked = [...(prevOff ? [] : [[page - 1]]), ...(nextOff ? [] : [[page + 1]])]
    expect(w.emitted('go') ?? []).toEqual(asked)
    w.unmount()
  })
})

describe('latestRead: only the newest answer is applied', () => {
  function setup() {
    const answers: ReturnType<typeof deferred<string>>[] = []
    const applied: string[] = []
    const errors: unknown[] = []
    const read = latestRead(
      (page: number) => {
        const d = deferred<string>()
        answers[page] = d
        return d.promise
      },
      (answer, page) => applied.push(`${answer}@${page}`),
      (e) => errors.push(e),
    )
    return { answers, applied, errors, read }
  }

  it('a slow earlier answer never lands over a later one, nor does its failure', async () => {
    const { answers, applied, errors, read } = setup()
    const first = read(1)
    const second = read(2)
    answers[2].resolve('b')
    expect(await second).toBe(true)
    answers[1].resolve('a')
    expect(await first).toBe(false)
    expect(applied).toEqual(['b@2'])

    const third = read(3)
    const fourth = read(4)
    answers[3].reject(new Error('late'))
    expect(await third).toBe(false)
    answers[4].reject(new Error('now'))
    expect(await fourth).toBe(false)
    expect(errors.map((e) => (e as Error).message)).toEqual(['now'])
    expect(applied).toEqual(['b@2'])
  })

  it('cancel drops the answers on their way', async () => {
    const { answers, applied, errors, read } = setup()
    const pending = [read(1), read(2)]
    read.cancel()
    answers[1].resolve('a')
    answers[2].reject(new Error('x'))
    expect(await Promise.all(pending)).toEqual([false, false])
    expect([applied, errors]).toEqual([[], []])
  })

  it('a failure without onError changes nothing and escapes nowhere', async () => {
    const read = latestRead(
      () => Promise.reject(new Error('down')),
      () => {
        throw new Error('never applied')
      },
    )
    expect(await read()).toBe(false)
  })
})

describe('TabBar, LoadError and ToggleSwitch', () => {
  const g = { global: { mocks: { $t: translate } } }

  it('TabBar: catalogue or literal names, the shown tab marked, a click on any tab (the shown one too) emits its id', async () => {
    const tabs = [
      { id: 'a', key: 'common.save' },
      { id: 'b', text: 'Webhook' },
    ] as const
    const w = mount(TabBar, { props: { tabs, modelValue: 'b', tabClass: 'x-tab' }, ...g })
    const buttons = w.findAll('[role="tab"]')
    expect(buttons.map((b) => [b.text(), b.attributes('data-tab'), b.classes('on'), b.attributes('aria-selected')])).toEqual([
      [translate('common.save'), 'a', false, 'false'],
      ['Webhook', 'b', true, 'true'],
    ])
    expect(w.findAll('.tab.x-tab')).toHaveLength(2)
    await buttons[0].trigger('click')
    await buttons[1].trigger('click')
    expect(w.emitted('update:modelValue')).toEqual([['a'], ['b']])
    w.unmount()
  })

  it('LoadError: the message in the given text, a reload button off while busy and while the read it started runs', async () => {
    let held = deferred()
    let reloads = 0
    const onReload = () => {
      reloads++
      return held.promise
    }
    const w = mount(LoadError, { props: { error: 'Server busy', onReload }, ...g })
    expect(w.find('span').text()).toBe(translate('common.loadFailed', { msg: 'Server busy' }))
    const button = w.find('button').element as HTMLButtonElement
    button.click()
    button.click() // before the button is drawn disabled
    await flushPromises()
    expect(reloads).toBe(1)
    expect(button.disabled).toBe(true)
    held.reject(new Error('down'))
    await flushPromises()
    expect(button.disabled).toBe(false)
    held = deferred()
    button.click()
    expect(reloads).toBe(2)
    held.resolve()
    await flushPromises()
    await w.setProps({ busy: true, textKey: 'ts.readFailed' })
    expect(w.find('span').text()).toBe(translate('ts.readFailed', { msg: 'Server busy' }))
    expect((w.find('button').element as HTMLButtonElement).disabled).toBe(true)
    expect(w.attributes('role')).toBe('alert')
    w.unmount()
  })

  it.each([
    [true, 'true', false],
    [false, 'false', true],
    [undefined, 'false', true],
    [null, 'false', true],
  ])('ToggleSwitch %s: aria-checked %s, a click asks for %s', async (on, checked, next) => {
    const w = mount(ToggleSwitch, { props: { modelValue: on, label: 'Open' } })
    expect([w.attributes('role'), w.attributes('aria-checked'), w.attributes('aria-label')]).toEqual(['switch', checked, 'Open'])
    await w.trigger('click')
    expect(w.emitted('update:modelValue')).toEqual([[next]])
    w.unmount()
  })
})

describe('useSettingsSave: only after a read, one save at a time, success told only after success', () => {
  it('refuses before the read, runs once at a time after it, and toasts what happened', async () => {
    toasts.splice(0)
    let stored: unknown = Promise.reject(new Error('down'))
    const settings = useSettingsDoc(() => ({ a: 1 }), () => stored as Promise<unknown>)
    const saver = useSettingsSave(settings)
    const sent: string[] = []

    await settings.load()
    expect(saver.canSave.value).toBe(false)
    expect(await saver.save(async () => sent.push('early'))).toBe(false)

    stored = Promise.resolve({ a: 2 })
    await settings.load()
    expect(saver.canSave.value).toBe(true)
    const slow = deferred<void>()
    const first = saver.save(() => slow.promise.then(() => sent.push('first')))
    expect([saver.canSave.value, saver.busy.value]).toEqual([false, true])
    expect(await saver.save(async () => sent.push('second'))).toBe(false)
    slow.resolve()
    expect(await first).toBe(true)
    expect(await saver.save(() => Promise.reject(Object.assign(new Error('x'), { response: { data: { message: 'Refused' } } })))).toBe(false)

    expect(sent).toEqual(['first'])
    expect(toasts.map((t) => [t.type, t.text])).toEqual([
      ['success', translate('common.saved')],
      ['error', 'Refused'],
    ])
    expect(saver.canSave.value).toBe(true)
    toasts.splice(0)
  })
})
