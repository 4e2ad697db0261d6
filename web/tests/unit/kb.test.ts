// Knowledge base: the list's summary and category columns, and the editor's
// look-up of an entry through the pages of the list.
import { describe, expect, it, vi } from 'vitest'
import { categoryName, entrySummary, findEntry, type EntryQuery, type KbEntry } from '@/api/kb'

describe('list columns', () => {
  it.each([
    ['short', 'short'],
    ['x'.repeat(60), 'x'.repeat(60)],
    ['x'.repeat(61), 'x'.repeat(60) + '…'],
    ['字'.repeat(61), '字'.repeat(60) + '…'],
    ['😀'.repeat(61), '😀'.repeat(60) + '…'],
    [undefined, ''],
  ])('summary of %j', (content, out) => {
    expect(entrySummary(content)).toBe(out)
  })

  const cats = [
    { id: 1, name: 'Orders' },
    { id: 2, name: 'Billing' },
  ]
  it.each([
    [1, 'Orders'],
    ['2', 'Billing'],
    [null, null],
    [0, null],
    [undefined, null],
    [9, '-'],
  ])('category %j → %j (null: uncategorized)', (id, out) => {
    expect(categoryName({ category_id: id as number | null }, cats)).toBe(out)
  })
})

describe('the editor finds its entry page by page', () => {
  const entries: KbEntry[] = Array.from({ length: 45 }, (_, i) => ({ id: 100 + i, title: `E${i + 1}`, content: `c${i + 1}` }))
  const server = (total = entries.length) =>
    vi.fn(async (q: EntryQuery) => ({ items: entries.slice((q.page - 1) * 20, q.page * 20), total }))

  it('the 30th of 45 is on page 2: two requests, always category 0 and no keyword', async () => {
    const fetch = server()
    expect(await findEntry(129, fetch)).toMatchObject({ id: 129, title: 'E30' })
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([
      { category: 0, kw: '', page: 1 },
      { category: 0, kw: '', page: 2 },
    ])
  })

  it('an id nobody has: the pages run out at page × 20 ≥ total', async () => {
    const fetch = server()
    expect(await findEntry(999, fetch)).toBeNull()
    expect(fetch).toHaveBeenCalledTimes(3)
  })

  it('a page without items ends the search even when the total says more', async () => {
    const fetch = vi.fn(async (q: EntryQuery) => ({ items: q.page === 1 ? entries.slice(0, 20) : [], total: 500 }))
    expect(await findEntry(999, fetch)).toBeNull()
    expect(fetch).toHaveBeenCalledTimes(2)
  })

  // A list whose pages bring back rows already seen under a total that claims
  // more (a server that ignores the page) ends at the first page that brings
  // no entry not seen before; `page` gives the rows of each page asked for.
  // A read past 50 pages answers nothing, so a search that walks on fails
  // here instead of running without end.
  it.each([
    ['every page repeats page 1 under a total of 10⁹', 999, (_p: number) => entries.slice(0, 20), 2, null],
    ['page 3 repeats page 2 under a total of 10⁹', 999, (p: number) => entries.slice(p === 1 ? 0 : 20, p === 1 ? 20 : 40), 3, null],
    ['pages that repeat all but one row go on', 124, (p: number) => entries.slice(p - 1, p + 19), 6, 'E25'],
    ['page 2 repeats page 1 with the ids as text', 999, (p: number) => entries.slice(0, 20).map((e) => ({ ...e, id: p === 1 ? e.id : String(e.id) })), 2, null],
  ] as const)('%s', async (_w, id, rows, reads, title) => {
    const fetch = vi.fn(async (q: EntryQuery) => ({ items: q.page > 50 ? [] : (rows(q.page) as KbEntry[]), total: 1e9 }))
    const found = await findEntry(id, fetch)
    expect(found?.title ?? null).toBe(title)
    expect(fetch).toHaveBeenCalledTimes(reads)
  })
})
