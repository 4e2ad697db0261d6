// The kit's pager stays a handful of buttons for any total: the page count
// is capped at the largest 32-bit page number, and the links are condensed
// to the first and last page, the current one with two on each side, and
// gaps between.
import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { translate } from '@/i18n'
import { MAX_PAGES, pageCount, pagerItems, type PagerItem } from '@/kit/list'
import PagerBar from '@/kit/PagerBar.vue'

const g = { global: { mocks: { $t: translate } } }

/** A condensed pager as text: "1 2 3 … 100", the gaps as "…". */
const text = (items: PagerItem[]) => items.map((i) => ('page' in i ? String(i.page) : '…')).join(' ')

describe('pageCount', () => {
  it.each<[unknown, number]>([
    [0, 1],
    [1, 1],
    [20, 1],
    [21, 2],
    [100000, 5000],
    ['41', 3],
    [1e9, 50_000_000],
    [1e12, MAX_PAGES],
    [Infinity, MAX_PAGES],
    [Number.MAX_VALUE, MAX_PAGES],
    [NaN, 1],
    ['abc', 1],
    [undefined, 1],
    [-5, 1],
    [-Infinity, 1],
  ])('total %s → %s pages of 20', (total, pages) => {
    expect(pageCount(total, 20)).toBe(pages)
  })

  it('the cap is the largest 32-bit page number', () => expect(MAX_PAGES).toBe(2147483647))
})

describe('pagerItems', () => {
  it.each<[number, number, string]>([
    [1, 1, '1'],
    [1, 2, '1 2'],
    [2, 2, '1 2'],
    [1, 7, '1 2 3 … 7'],
    [4, 7, '1 2 3 4 5 6 7'],
    [1, 100, '1 2 3 … 100'],
    [4, 100, '1 2 3 4 5 6 … 100'],
    [5, 100, '1 2 3 4 5 6 7 … 100'],
    [6, 100, '1 … 4 5 6 7 8 … 100'],
    [50, 100, '1 … 48 49 50 51 52 … 100'],
    [96, 100, '1 … 94 95 96 97 98 99 100'],
    [100, 100, '1 … 98 99 100'],
    [1, MAX_PAGES, `1 2 3 … ${MAX_PAGES}`],
    [MAX_PAGES, MAX_PAGES, `1 … ${MAX_PAGES - 2} ${MAX_PAGES - 1} ${MAX_PAGES}`],
    // a page beyond the last (the total shrank) is drawn at the end
    [120, 100, '1 … 98 99 100'],
    [0, 100, '1 2 3 … 100'],
  ])('page %i of %i: %s', (page, pages, want) => {
    expect(text(pagerItems(page, pages))).toBe(want)
  })

  // Every total and current page the pages can meet: at most nine places, the
  // first and last page, the current one and two on each side, in order.
  const totals = [0, 1, 20, 21, 59, 60, 61, 100000, 1e9, 1e12, Infinity, NaN, 'abc', -3]
  const cases = totals.flatMap((total) => {
    const pages = pageCount(total, 20)
    const at = [1, 2, 3, 4, 5, 6, Math.floor(pages / 2), pages - 5, pages - 3, pages - 2, pages - 1, pages]
    return [...new Set(at.filter((p) => p >= 1 && p <= pages))].map((page) => [String(total), pages, page] as const)
  })
  it.each(cases)('total %s (%i pages), page %i', (_t, pages, page) => {
    const items = pagerItems(page, pages)
    expect(items.length).toBeLessThanOrEqual(9)
    const shown = items.flatMap((i) => ('page' in i ? [i.page] : []))
    expect(shown[0]).toBe(1)
    expect(shown[shown.length - 1]).toBe(pages)
    for (let p = Math.max(1, page - 2); p <= Math.min(pages, page + 2); p++) expect(shown).toContain(p)
    for (let i = 1; i < items.length; i++) {
      const [a, b] = [items[i - 1], items[i]]
      if ('page' in a && 'page' in b) expect(b.page).toBe(a.page + 1)
      // a gap always stands for at least two pages
      if ('gap' in b) expect((items[i + 1] as { page: number }).page - (a as { page: number }).page).toBeGreaterThan(2)
    }
  })
})

describe('PagerBar links', () => {
  const links = (w: ReturnType<typeof mount>) => w.findAll('.pg-link').map((b) => b.text())

  it.each<[number, number, string[]]>([
    [1e12, 1, ['1', '2', '3', String(MAX_PAGES)]],
    [Infinity, 7, ['1', '5', '6', '7', '8', '9', String(MAX_PAGES)]],
    [100000, 2500, ['1', '2498', '2499', '2500', '2501', '2502', '5000']],
    [NaN, 1, ['1']],
  ])('total %s on page %i', (total, page, want) => {
    const w = mount(PagerBar, { ...g, props: { mode: 'links', page, total, size: 20 } })
    expect(links(w)).toEqual(want)
    expect(w.find('.pg-link.on').text()).toBe(String(page))
    expect(w.findAll('button').length).toBeLessThanOrEqual(9)
  })

  it('a link asks for its page; the current one asks for nothing', async () => {
    const w = mount(PagerBar, { ...g, props: { mode: 'links', page: 3, total: 1e12, size: 20 } })
    await w.find(`.pg-link[data-page="${MAX_PAGES}"]`).trigger('click')
    await w.find('.pg-link[data-page="3"]').trigger('click')
    await w.find('.pg-link[data-page="5"]').trigger('click')
    expect(w.emitted('go')).toEqual([[MAX_PAGES], [5]])
    expect(w.findAll('.pg-gap').length).toBe(1)
  })

  it('arrows count the capped pages and stop at the last', async () => {
    const w = mount(PagerBar, { ...g, props: { page: MAX_PAGES, total: Infinity, size: 20, withCount: true, keepArrows: true } })
    expect(w.find('.pg-num').text()).toBe(`${MAX_PAGES} / ${MAX_PAGES}`)
    expect(w.find('.pg-next').attributes('disabled')).toBeDefined()
  })
})
