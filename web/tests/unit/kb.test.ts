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
})
