// Kit pieces the platform and portal pages share: reading list answers, the
// dated lists' filter bar (its export sends the dates shown), the pager that
// appears only past one page, and the password change form's submit.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'
import { count, enc, items, num, paged, records, texts, UnreadableAnswer } from '@/kit/answer'
import { usePasswordChange } from '@/kit/password-change'

const g = { global: { mocks: { $t: translate } } }

afterEach(() => {
  vi.restoreAllMocks()
  vi.resetModules()
})

describe('answers', () => {
  const a = { id: 1 }
  const b = { id: 2 }
  it.each<[unknown, unknown[]]>([
    [{ items: [a, b] }, [a, b]],
    [{ items: [a, null, 7, 'x', [3], true, undefined, b] }, [a, b]],
    [{ items: [null, 1, 'x'] }, []],
    [{ items: [] }, []],
    [{ items: null, total: 0 }, []],
    [{ total: 0 }, []],
    // a server may leave an empty list out: the object is a list of no rows
    [{}, []],
    [{ message: 'ok', name: 'x' }, []],
  ])('items of %j: %j', (data, want) => {
    expect(items(data)).toEqual(want)
  })

  // An answer that is no object is a failed read, never an empty list: a
  // proxy's HTML page must not look like "no rows".
  it.each<[string, unknown]>([
    ['a list member that is no list', { items: 'x' }],
    ['a list member that is a record', { items: { id: 1 } }],
    ['a text', 'items'],
    ['an HTML page', '<!doctype html><html><body>Sign in to the Wi-Fi</body></html>'],
    ['null', null],
    ['nothing', undefined],
    ['a bare list', [a, b]],
  ])('items of %s: a failed read', (_what, data) => {
    expect(() => items(data)).toThrow(UnreadableAnswer)
    expect(() => paged(data)).toThrow(UnreadableAnswer)
    let caught: unknown
    try {
      items(data)
    } catch (e) {
      caught = e
    }
    expect(errorText(caught)).toBe(translate('common.badAnswer'))
  })

  it('a list under another name is read the same way', () => {
    expect(items({ chat: [a, null, b] }, 'chat')).toEqual([a, b])
    expect(items({ items: [a] }, 'chat')).toEqual([])
    expect(() => items({ chat: 'x' }, 'chat')).toThrow(UnreadableAnswer)
    expect(() => items('chat', 'chat')).toThrow(UnreadableAnswer)
  })

  it.each<[unknown, { items: unknown[]; total: number }]>([
    [{ items: [a], total: 7 }, { items: [a], total: 7 }],
    [{ items: [a], total: '7' }, { items: [a], total: 7 }],
    [{ items: [a], total: ' 12 ' }, { items: [a], total: 12 }],
    [{ items: [a, null, b], total: 'many' }, { items: [a, b], total: 2 }],
    [{ items: [a, b] }, { items: [a, b], total: 2 }],
    [{ items: [a], total: null }, { items: [a], total: 1 }],
    [{ items: [a], total: '' }, { items: [a], total: 1 }],
    [{ items: [a], total: Infinity }, { items: [a], total: 1 }],
    [{ items: [a], total: '1e999' }, { items: [a], total: 1 }],
    [{ items: [a], total: 1e12 }, { items: [a], total: 1e12 }],
    [{ items: [a], total: -5 }, { items: [a], total: 0 }],
    [{ items: [a], total: 7.9 }, { items: [a], total: 7 }],
    [{ items: [], total: 0 }, { items: [], total: 0 }],
    [{ total: '3' }, { items: [], total: 3 }],
    [{}, { items: [], total: 0 }],
    [{ total: 0 }, { items: [], total: 0 }],
  ])('paged %j: %j', (data, want) => {
    expect(paged(data)).toEqual(want)
  })

  it.each<[unknown, number]>([
    [3, 3],
    ['3', 3],
    [' 4.5 ', 4.5],
    ['', NaN],
    ['  ', NaN],
    ['abc', NaN],
    [null, NaN],
    [undefined, NaN],
    [true, NaN],
    [[1], NaN],
    [{}, NaN],
  ])('num(%j) = %s', (v, want) => {
    expect(num(v)).toBe(want)
    expect(count(v)).toBe(Number.isFinite(want) ? want : 0)
  })

  it('records and texts keep the entries of their kind', () => {
    expect(records([a, null, 'x', 2, [a], b])).toEqual([a, b])
    expect(records({ items: [a] })).toEqual([])
    expect(texts(['x', null, 7, { y: 1 }, 'z'])).toEqual(['x', 'z'])
    expect(texts('x')).toEqual([])
  })

  it('an id is one path segment', () => {
    expect(enc('a/b?c')).toBe('a%2Fb%3Fc')
    expect(enc(12)).toBe('12')
  })
})

describe('DateRangeBar', () => {
  it('binds the dates, filters, and exports with the dates shown', async () => {
    const download = await import('@/kit/download')
    const spy = vi.spyOn(download, 'downloadFile').mockResolvedValue(true)
    const DateRangeBar = (await import('@/kit/DateRangeBar.vue')).default
    const range = { from: '', to: '2024-05-31' }
    const w = mount(DateRangeBar, {
      props: {
        from: range.from,
        to: range.to,
        'onUpdate:from': (v: string) => (range.from = v),
        'onUpdate:to': (v: string) => (range.to = v),
        prefix: 'x',
        exportPath: '/portal/things/export',
        exportName: 'things.csv',
      },
      ...g,
    })
    expect((w.get('.x-to').element as HTMLInputElement).value).toBe('2024-05-31')
    await w.get('.x-from').setValue('2024-05-01')
    expect(range.from).toBe('2024-05-01')
    await w.setProps({ from: range.from })
    await w.get('.x-filter').trigger('click')
    expect(w.emitted('filter')).toHaveLength(1)
    await w.get('.x-export').trigger('click')
    expect(spy).toHaveBeenCalledWith('/portal/things/export', 'things.csv', { params: { from: '2024-05-01', to: '2024-05-31' } })
    w.unmount()
  })
})

describe('ListPager', () => {
  it.each([
    [20, 1, false, ''],
    [21, 1, true, '1 / 2'],
    [45, 3, true, '3 / 3'],
  ])('%i rows on page %i: shown %s %s', async (total, page, shown, text) => {
    const ListPager = (await import('@/kit/ListPager.vue')).default
    const w = mount(ListPager, { props: { state: { total, page }, size: 20 }, ...g })
    expect(w.find('.pg-num').exists()).toBe(shown)
    if (shown) {
      expect(w.get('.pg-num').text()).toBe(text)
      expect(w.find('.pg-total').exists()).toBe(false)
    }
    w.unmount()
  })

  it('asks for the page chosen', async () => {
    const ListPager = (await import('@/kit/ListPager.vue')).default
    const w = mount(ListPager, { props: { state: { total: 100, page: 2 }, size: 20 }, ...g })
    await w.get('.pg-next').trigger('click')
    await w.get('.pg-prev').trigger('click')
    expect(w.emitted('go')).toEqual([[3], [1]])
    w.unmount()
  })
})

describe('usePasswordChange', () => {
  it('refuses different new entries without asking the server', async () => {
    const change = vi.fn()
    const f = usePasswordChange(change)
    f.newPassword.value = 'abc12345'
    f.confirm.value = 'abc12346'
    expect(await f.submit()).toBe(false)
    expect(f.error.value).toBe(translate('pwd.mismatch'))
    expect(change).not.toHaveBeenCalled()
  })

  it('runs one change at a time; a failure keeps the entries and says why', async () => {
    let fail: (e: unknown) => void = () => {}
    const change = vi.fn(() => new Promise((_, reject) => (fail = reject)))
    const f = usePasswordChange(change)
    f.oldPassword.value = 'old'
    f.newPassword.value = f.confirm.value = 'new12345'
    const first = f.submit()
    expect(await f.submit()).toBe(false)
    expect(change).toHaveBeenCalledTimes(1)
    expect(change).toHaveBeenCalledWith('old', 'new12345')
    const refusal = { isAxiosError: true, response: { status: 400, data: { message: 'Wrong password' } } }
    fail(refusal)
    expect(await first).toBe(false)
    expect(f.error.value).toBe(errorText(refusal))
    expect(f.error.value).toContain('Wrong password')
    expect([f.oldPassword.value, f.newPassword.value, f.busy.value]).toEqual(['old', 'new12345', false])
    change.mockResolvedValueOnce(undefined)
    expect(await f.submit()).toBe(true)
    expect(f.error.value).toBe('')
  })
})
