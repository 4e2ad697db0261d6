// The page kit: list loading order and failures, query building, money text,
// settings merged over defaults with saving gated on a read, form dialogs that
// keep their input, and which server-given links may be opened.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { useList, compactQuery, pageCount, MAX_PAGES } from '@/kit/list'
import { centsToText, textToCents } from '@/kit/money'
import { mergeOverDefaults, useSettingsDoc } from '@/kit/settings'
import { useFormDialog } from '@/kit/form'
import { useAction } from '@/kit/action'
import { isWebLink, openInPendingTab, type PendingTab } from '@/kit/links'
import { toasts } from '@/ui/host'
import { deferred } from './deferred'

const fail = (message: string) => Object.assign(new Error(message), { response: { data: { message } } })

beforeEach(() => toasts.splice(0))
afterEach(() => toasts.splice(0))

describe('useList', () => {
  it('applies answers in request order only: a slow page 1 never lands over page 2', async () => {
    const answers = [deferred<{ items: string[]; total: number }>(), deferred<{ items: string[]; total: number }>()]
    let n = 0
    const list = useList<string>({ fetch: () => answers[n++].promise })
    const first = list.load(1)
    const second = list.load(2)
    answers[1].resolve({ items: ['b'], total: 21 })
    expect(await second).toBe(true)
    answers[0].resolve({ items: ['a'], total: 1 })
    expect(await first).toBe(false)
    expect(list.state.rows).toEqual(['b'])
    expect(list.state.total).toBe(21)
    expect(list.state.page).toBe(2)
    expect(list.state.loading).toBe(false)
  })

  it('a failed load shows its error and no stale rows; the next success clears the error', async () => {
    let bad = false
    const seen: string[] = []
    const list = useList<number>({
      fetch: async () => {
        if (bad) throw fail('Server down')
        return { items: [1, 2], total: 2 }
      },
      onError: (t) => seen.push(t),
    })
    await list.load()
    bad = true
    expect(await list.reset()).toBe(false)
    expect(list.state.rows).toEqual([])
    expect(list.state.total).toBe(0)
    expect(list.state.error).toBe('Server down')
    expect(seen).toEqual(['Server down'])
    bad = false
    await list.load()
    expect(list.state.error).toBe('')
    expect(list.state.rows).toEqual([1, 2])
  })

  it('keepOnError: a failed load keeps the rows, the total and the page shown', async () => {
    let bad = false
    const list = useList<number>({
      keepOnError: true,
      fetch: async (page) => {
        if (bad) throw fail('Server down')
        return { items: [page], total: 41 }
      },
    })
    await list.load(2)
    bad = true
    expect(await list.load(3)).toBe(false)
    expect([list.state.rows, list.state.total, list.state.page, list.state.error]).toEqual([[2], 41, 2, 'Server down'])
  })

  it.each<[string, number, number, number, number[], number?]>([
    // rows held, the total the answers claim, the page asked for: the pages read (20 rows a page)
    ['the last row of page 2 went', 20, 20, 2, [2, 1]],
    ['the rows of pages 3 and 2 went', 20, 20, 3, [3, 1]],
    ['the rows of pages 5 and 4 went: the last page in one step', 45, 45, 5, [5, 3]],
    ['everything went', 0, 0, 3, [3, 1]],
    ['page 2 still holds a row', 21, 21, 2, [2]],
    ['page 1 empty stays page 1', 0, 0, 1, [1]],
    ['a total that claims 100,000 rows, from the last-page link', 20, 100_000, 5000, [5000, 1]],
    ['a total of 10^12, from the last page a pager counts', 20, 1e12, MAX_PAGES, [MAX_PAGES, 1]],
    ['a total that claims three pages of one: page 3 empty too', 20, 45, 5, [5, 3, 1]],
    ['a list that gives no page size: page 1', 45, 45, 5, [5, 1], 0],
  ])('an empty page past the last gives way at once: %s', async (_n, held, claimed, asked, read, size = 20) => {
    const pages: number[] = []
    const list = useList<number>({
      size: size || undefined,
      fetch: async (page) => {
        pages.push(page)
        return { items: Array.from({ length: held }, (_, i) => i).slice((page - 1) * 20, page * 20), total: claimed }
      },
    })
    expect(await list.load(asked)).toBe(true)
    expect(pages).toEqual(read)
    expect(list.state.page).toBe(read.at(-1))
    expect(list.state.total).toBe(claimed)
    expect(list.state.rows.length).toBe(Math.min(20, Math.max(0, held - (read.at(-1)! - 1) * 20)))
    expect(list.state.loading).toBe(false)
  })

  it('an answer for a page left meanwhile is dropped, also while stepping back', async () => {
    const held = deferred<{ items: number[]; total: number }>()
    let n = 0
    const list = useList<number>({ fetch: async (page) => (n++ === 1 ? held.promise : { items: page === 1 ? [1] : [], total: 1 }) })
    const first = list.load(2) // empty: steps back to page 1, whose answer is held
    await Promise.resolve()
    const second = list.reset()
    expect(await second).toBe(true)
    held.resolve({ items: [99], total: 1 })
    expect(await first).toBe(false)
    expect(list.state.rows).toEqual([1])
  })

  it('reads answers without items or total as empty', async () => {
    const list = useList<number>({ fetch: async () => ({}) as never })
    await list.load()
    expect(list.state.rows).toEqual([])
    expect(list.state.total).toBe(0)
    const list2 = useList<number>({ fetch: async () => ({ items: [1, 2, 3] }) })
    await list2.load()
    expect(list2.state.total).toBe(3)
  })
})

describe('compactQuery and pageCount', () => {
  it.each([
    [{ a: '', b: null, c: undefined, d: false }, {}],
    [{ page: 3, kw: 'x', zero: 0, neg: -1 }, { page: 3, kw: 'x', zero: 0, neg: -1 }],
    [{ has_todo: true, n: Number.NaN }, { has_todo: '1' }],
    [{ owner: '0' }, { owner: '0' }],
  ])('%j → %j', (input, out) => expect(compactQuery(input)).toEqual(out))

  it.each([
    [0, 20, 1],
    [20, 20, 1],
    [21, 20, 2],
    [41, 20, 3],
  ])('%i rows of %i → %i pages', (total, size, pages) => expect(pageCount(total, size)).toBe(pages))
})

describe('money', () => {
  it.each([
    ['123.45', 12345],
    ['12', 1200],
    ['0.5', 50],
    ['.5', 50],
    [' 7.10 ', 710],
    ['1,5', 150],
    ['19.99', 1999],
    ['0.29', 29],
    ['1.005', null],
    ['', null],
    ['abc', null],
    ['1e3', null],
    ['-1', null],
    ['+1', null],
    ['1 000', null],
    ['99999999999999999', null],
  ])('textToCents(%j) = %j', (text, cents) => expect(textToCents(text)).toBe(cents))

  it('negatives and zero only when allowed', () => {
    expect(textToCents('-2.5', { allowNegative: true })).toBe(-250)
    expect(textToCents('0', { allowZero: false })).toBeNull()
    expect(textToCents('0.00')).toBe(0)
  })

  it.each([
    ['1.005', 101],
    ['1.0049', 100],
    ['9.995', 1000],
    ['.999', 100],
    ['-1.005', -101],
    ['12', 1200],
    ['1.2.3', null],
    ['1e3', null],
  ])('with rounding, textToCents(%j) = %j', (text, cents) =>
    expect(textToCents(text, { round: true, allowNegative: true })).toBe(cents),
  )

  it.each([
    [12345, '123.45'],
    [1200, '12.00'],
    [5, '0.05'],
    [-5, '-0.05'],
    [0, '0.00'],
    [null, ''],
    [Number.NaN, ''],
  ])('centsToText(%j) = %j', (cents, text) => expect(centsToText(cents as number)).toBe(text))

  it('round-trips every cent value of a range', () => {
    for (let c = 0; c < 2000; c += 7) expect(textToCents(centsToText(c))).toBe(c)
  })
})

describe('settings over defaults', () => {
  it('keeps members the page does not know, merges nested objects, replaces arrays', () => {
    const defaults = { lang: 'zh-CN', limits: { idle: 0, max: 5 }, words: ['a'] }
    const stored = { limits: { idle: 15, extra: true }, words: [], unknown: { x: 1 }, lang: null }
    expect(mergeOverDefaults(defaults, stored)).toEqual({
      lang: 'zh-CN',
      limits: { idle: 15, max: 5, extra: true },
      words: [],
      unknown: { x: 1 },
    })
    expect(defaults.limits).toEqual({ idle: 0, max: 5 }) // defaults untouched
  })

  it('a failed read keeps saving disabled with the error; a later read enables it', async () => {
    let bad = true
    const s = useSettingsDoc(
      () => ({ tz: 'UTC', lock: 0 }),
      async () => {
        if (bad) throw fail('Read failed')
        return { tz: 'Asia/Shanghai', other: 1 }
      },
    )
    expect(s.canSave.value).toBe(false)
    expect(await s.load()).toBe(false)
    expect(s.loadError.value).toBe('Read failed')
    expect(s.canSave.value).toBe(false)
    bad = false
    expect(await s.load()).toBe(true)
    expect(s.canSave.value).toBe(true)
    expect(s.loadError.value).toBe('')
    expect({ ...s.doc }).toEqual({ tz: 'Asia/Shanghai', lock: 0, other: 1 })
  })
})

describe('useFormDialog', () => {
  it('keeps the input and stays open on failure; closes only on success; memo lasts until close', async () => {
    const d = useFormDialog(() => ({ name: '', phone: '' }))
    d.open({ name: 'Ann' })
    d.form.phone = '138'
    let creates = 0
    const task = async () => {
      if (!d.memo.id) {
        creates++
        d.memo.id = 7
      }
      if (d.form.phone === '138') throw fail('Bad phone')
    }
    expect(await d.submit(task)).toBe(false)
    expect(d.visible.value).toBe(true)
    expect(d.form).toMatchObject({ name: 'Ann', phone: '138' })
    expect(d.error.value).toBe('Bad phone')
    expect(toasts.map((t) => t.text)).toEqual(['Bad phone'])
    d.form.phone = '13800000000'
    expect(await d.submit(task)).toBe(true)
    expect(creates).toBe(1)
    expect(d.visible.value).toBe(false)
    d.open()
    expect(d.form).toEqual({ name: '', phone: '' })
    expect(d.memo).toEqual({})
  })

  it('a second submit while one runs does nothing; a check that answers false keeps it open silently', async () => {
    const d = useFormDialog(() => ({ title: '' }))
    d.open()
    const gate = deferred<void>()
    let runs = 0
    const first = d.submit(async () => {
      runs++
      await gate.promise
    })
    expect(await d.submit(async () => runs++)).toBe(false)
    gate.resolve()
    expect(await first).toBe(true)
    expect(runs).toBe(1)
    d.open()
    expect(await d.submit(async () => false)).toBe(false)
    expect(d.visible.value).toBe(true)
    expect(toasts).toEqual([])
  })
})

describe('useAction', () => {
  it('reports success only for a request that succeeded', async () => {
    const a = useAction()
    expect(await a.run(async () => Promise.reject(fail('No')), { success: true })).toBe(false)
    expect(toasts.map((t) => [t.type, t.text])).toEqual([['error', 'No']])
    expect(await a.run(async () => {}, { success: true })).toBe(true)
    expect(toasts.map((t) => t.type)).toEqual(['error', 'success'])
  })
})

describe('isWebLink', () => {
  it.each([
    ['https://pay.example.com/x?y=1', true],
    ['http://127.0.0.1:8787/files/1', true],
    ['/api/files/1', true],
    ['//evil.example.com/x', false],
    ['/\\evil.example.com', false],
    ['javascript:alert(1)', false],
    ['data:text/html,hi', false],
    ['file:///etc/passwd', false],
    ['ftp://example.com', false],
    ['relative/path', false],
    ['', false],
    [null, false],
  ])('%j → %j', (url, ok) => expect(isWebLink(url)).toBe(ok))
})

describe('openInPendingTab', () => {
  const tab = () => {
    const seen: string[] = []
    const t: PendingTab = { go: (u) => void seen.push(`go ${u}`), close: () => void seen.push('close') }
    return { t, seen }
  }

  it.each([
    ['a web address goes into the tab', 'https://pay.example.com/o/1', true, 'opened', ['go https://pay.example.com/o/1'], 0],
    ['no web address closes the tab with an error', 'javascript:alert(1)', true, 'refused', ['close'], 1],
    ['a blocked tab gives the address back to offer', 'https://pay.example.com/o/1', false, 'blocked', [], 0],
    ['no web address and no tab: refused, not blocked', 'data:text/html,x', false, 'refused', [], 1],
  ] as const)('%s', async (_name, url, withTab, outcome, steps, errors) => {
    const { t, seen } = tab()
    const shown = await openInPendingTab(withTab ? t : null, url)
    expect(shown.outcome).toBe(outcome)
    expect(shown.address).toBe(outcome === 'refused' ? '' : url)
    expect(seen).toEqual(steps)
    expect(toasts.filter((x) => x.type === 'error')).toHaveLength(errors)
  })
})

describe('PagerBar and ModalBox', async () => {
  const { mount } = await import('@vue/test-utils')
  const { defineComponent, h, ref } = await import('vue')
  const { translate } = await import('@/i18n')
  const PagerBar = (await import('@/kit/PagerBar.vue')).default
  const ModalBox = (await import('@/kit/ModalBox.vue')).default
  const g = { global: { mocks: { $t: translate } } }

  it.each([
    [1, 20, false, false],
    [1, 21, false, true],
    [2, 40, true, false],
    [2, 41, true, true],
  ])('arrows on page %i of %i rows: prev %s, next %s', (page, total, prev, next) => {
    const w = mount(PagerBar, { props: { page, total, size: 20 }, ...g })
    expect(w.find('.pg-prev').exists()).toBe(prev)
    expect(w.find('.pg-next').exists()).toBe(next)
    w.unmount()
  })

  it.each([
    [1, 21, true, '1 / 2'],
    [2, 40, false, '2'],
    [2, 40, true, '2 / 2'],
  ])('arrows on page %i of %i rows, withCount %s: %s', (page, total, withCount, text) => {
    const w = mount(PagerBar, { props: { page, total, size: 20, withCount }, ...g })
    expect(w.find('.pg-num').text()).toBe(text)
    w.unmount()
  })

  it('links: one per page, at least one, the current marked; a click asks for its page', async () => {
    const w = mount(PagerBar, { props: { page: 2, total: 41, size: 20, mode: 'links' as const }, ...g })
    expect(w.findAll('.pg-link').map((b) => b.text())).toEqual(['1', '2', '3'])
    expect(w.find('.pg-link.on').text()).toBe('2')
    await w.find('.pg-link[data-page="3"]').trigger('click')
    expect(w.emitted('go')).toEqual([[3]])
    const empty = mount(PagerBar, { props: { page: 1, total: 0, mode: 'links' as const }, ...g })
    expect(empty.findAll('.pg-link')).toHaveLength(1)
    w.unmount()
    empty.unmount()
  })

  it('Esc closes only the top-most box, and none while the event was already taken', async () => {
    const closed: string[] = []
    const Two = defineComponent({
      setup() {
        const second = ref(true)
        return () =>
          h('div', [
            h(ModalBox, { name: 'a', title: 'A', onClose: () => closed.push('a') }),
            second.value
              ? h(ModalBox, { name: 'b', title: 'B', onClose: () => ((second.value = false), closed.push('b')) })
              : null,
          ])
      },
    })
    const w = mount(Two, { ...g, attachTo: document.body })
    await new Promise((r) => setTimeout(r, 0))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))
    await new Promise((r) => setTimeout(r, 0))
    expect(closed).toEqual(['b'])
    const taken = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true })
    taken.preventDefault()
    window.dispatchEvent(taken)
    expect(closed).toEqual(['b'])
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))
    expect(closed).toEqual(['b', 'a'])
    w.unmount()
  })

  it('with escClosable false Esc is left to the page: not taken, nothing closed; ✕ still closes', async () => {
    const closed: string[] = []
    const w = mount(ModalBox, { ...g, props: { name: 'c', title: 'C', escClosable: false, onClose: () => closed.push('c') }, attachTo: document.body })
    await new Promise((r) => setTimeout(r, 0))
    const esc = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true })
    window.dispatchEvent(esc)
    expect([closed, esc.defaultPrevented]).toEqual([[], false])
    ;(document.querySelector('[data-modal="c"] .m-close') as HTMLElement).click()
    expect(closed).toEqual(['c'])
    w.unmount()
  })
})
