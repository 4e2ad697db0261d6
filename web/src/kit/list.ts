// A server-paged list: rows and total of the page shown, the page number, a
// loading flag and the last failure. Answers are applied in request order
// only: an answer that arrives after a newer load was started is dropped, so
// a slow page 1 never overwrites page 2. A failed load empties the rows (no
// stale rows under new filters; `keepOnError` keeps them and the page number
// instead) and keeps the error text for the page to show. A page that comes
// back empty while pages before it hold rows (its last rows were deleted or
// restored, or the total claimed more rows than there are) gives way in one
// step to the last page of the total that answer gave, and to page 1 when
// that one is empty too: at most two more requests, whatever the total.
import { reactive } from 'vue'
import { errorText } from '@/api/http'

export interface ListAnswer<Row> {
  items?: Row[] | null
  total?: number | null
}

export interface ListState<Row> {
  rows: Row[]
  total: number
  page: number
  loading: boolean
  /** errorText of the last failed load; "" after a success */
  error: string
  /** at least one load has succeeded */
  loaded: boolean
}

export interface ListPage<Row> {
  state: ListState<Row>
  /** Loads `page` (default: the current one); true when this load's answer was applied. */
  load(page?: number): Promise<boolean>
  /** Back to page 1 and load (a filter changed). */
  reset(): Promise<boolean>
  /** Drops answers still on their way (the page is left). */
  cancel(): void
}

export interface ListOptions<Row> {
  /** Fetches one page; the query building is the page's (see compactQuery). */
  fetch(page: number): Promise<ListAnswer<Row>>
  /** Called with errorText when a load fails (e.g. a toast); the rows are emptied unless `keepOnError`. */
  onError?(text: string, error: unknown): void
  /** a failed load keeps the rows, total and page shown (for pages whose failed read leaves the list as it was) */
  keepOnError?: boolean
  /** rows per page: a page past the end goes to the last page of the answer's total (without it: page 1) */
  size?: number
}

export function useList<Row>(options: ListOptions<Row>): ListPage<Row> {
  const state = reactive({ rows: [], total: 0, page: 1, loading: false, error: '', loaded: false }) as ListState<Row>
  let seq = 0

  /**
   * Loads `page`; `before` is the page shown before (a failure with
   * `keepOnError` goes back to it); `back` counts the steps left for a page
   * that comes back empty: 2 the last page of its total, then 1 page 1.
   */
  async function run(page: number, before: number, back = 2): Promise<boolean> {
    const mine = ++seq
    state.page = Math.max(1, Math.floor(page) || 1)
    state.loading = true
    try {
      const answer = await options.fetch(state.page)
      if (mine !== seq) return false
      const items = Array.isArray(answer?.items) ? answer.items : []
      const total = typeof answer?.total === 'number' && Number.isFinite(answer.total) ? answer.total : items.length
      // A page past the last one (its rows were deleted or restored meanwhile,
      // or the total claimed more than there is): the last page of the new
      // total in one step, then page 1 — never a walk back page by page.
      if (items.length === 0 && state.page > 1 && back > 0) {
        const last = back === 2 && options.size ? pageCount(total, options.size) : 1
        return last > 1 && last < state.page ? run(last, before, 1) : run(1, before, 0)
      }
      state.rows = items
      state.total = total
      state.error = ''
      state.loaded = true
      return true
    } catch (e) {
      if (mine !== seq) return false
      if (options.keepOnError) state.page = before
      else {
        state.rows = []
        state.total = 0
      }
      state.error = errorText(e)
      options.onError?.(state.error, e)
      return false
    } finally {
      if (mine === seq) state.loading = false
    }
  }

  return {
    state,
    load: (page = state.page) => run(page, state.page),
    reset: () => run(1, state.page),
    cancel() {
      seq++
      state.loading = false
    },
  }
}

/**
 * A query object of the values in force: empty text, null, undefined, false
 * and NaN are left out; true becomes "1"; numbers and texts stay as they are.
 */
export function compactQuery(values: Record<string, unknown>): Record<string, string | number> {
  const out: Record<string, string | number> = {}
  for (const [k, v] of Object.entries(values)) {
    if (v === undefined || v === null || v === false || v === '') continue
    if (typeof v === 'number') {
      if (!Number.isNaN(v)) out[k] = v
    } else if (v === true) out[k] = '1'
    else if (typeof v === 'string') out[k] = v
    else out[k] = String(v)
  }
  return out
}

/** The largest page number a 32-bit page number can hold: no pager counts further. */
export const MAX_PAGES = 2 ** 31 - 1

/**
 * Number of pages for `total` rows of `size` each: at least 1 (a total that is
 * no number, or below 1, counts as no rows) and at most MAX_PAGES (an endless
 * or absurdly large total stops there).
 */
export function pageCount(total: unknown, size: number): number {
  const t = Number(total)
  if (Number.isNaN(t) || t <= 0) return 1
  return Math.min(MAX_PAGES, Math.max(1, Math.ceil(t / Math.max(1, size))))
}

/** One place of a condensed pager: a page's link, or a gap for the pages left out. */
export type PagerItem = { page: number } | { gap: 'before' | 'after' }

/**
 * The links of a pager over `pages` pages around `page`: the first and the
 * last page, the current one with two on each side, and a gap for each run of
 * pages left out (a run of one page shows that page instead). At most nine
 * places whatever the count; a current page outside 1…pages is drawn at the
 * nearer end.
 */
export function pagerItems(page: number, pages: number): PagerItem[] {
  const last = Math.min(MAX_PAGES, Math.max(1, Math.floor(Number(pages)) || 1))
  const here = Math.min(last, Math.max(1, Math.floor(Number(page)) || 1))
  let from = Math.max(2, here - 2)
  let to = Math.min(last - 1, here + 2)
  if (from === 3) from = 2
  if (to === last - 2) to = last - 1
  const out: PagerItem[] = [{ page: 1 }]
  if (from > 2) out.push({ gap: 'before' })
  for (let p = from; p <= to; p++) out.push({ page: p })
  if (to < last - 1) out.push({ gap: 'after' })
  if (last > 1) out.push({ page: last })
  return out
}
