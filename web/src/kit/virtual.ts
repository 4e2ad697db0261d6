// A virtual list: of a long list only the rows in and near the scroller's
// view are in the DOM. The rows keep their own look and markup: they are
// the children of an ordinary block (the body) whose padding stands in for
// the rows above and below the rendered ones. Each rendered row is measured
// (ResizeObserver) and its height kept by its key, so a row measured once is
// placed exactly from then on; a row never measured counts as `estimate`.
//
// The page's own scrolling stays native (wheel, keys, Tab: the row after
// the last rendered one is rendered before focus can reach it, as long as
// `overscan` holds a row). The view is read again when the focus moves into
// the scroller as well as on its scroll events: the browser scrolls a row
// that takes the focus into view at once but tells of the scroll only at its
// next frame, and on a busy machine keys pressed in a row (Tab held down)
// would otherwise walk past the rendered rows out of the list. The scroller
// may hold other things above the body (a "load earlier" line); the body's
// place in it is read from the DOM.
//
// Rows that appear above the view at a height other than the one assumed
// would push the view's content down: the scroller moves by the difference
// in the same frame, so what is read stays in place. With `followEnd`, a
// list that is at its end stays there when rows change size.
import { computed, nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import { nextFrame } from '@/composables/frames'

export interface VirtualListOptions<T> {
  /** the scrolling element */
  scroller: Ref<HTMLElement | null>
  /** the element whose children are exactly the rendered rows, in order */
  body: Ref<HTMLElement | null>
  items: () => readonly T[]
  /** a key per item, unique in the list and stable across reloads */
  keyOf: (item: T) => string
  /** height of a row not measured yet (px) */
  estimate: number | ((item: T) => number)
  /** space between rows (px): the body's `gap` */
  gap?: number
  /** rows within this distance (px) above and below the view are rendered too */
  overscan?: number
  /**
   * true keeps the scroller at its end: the rows of the end are the ones
   * rendered (rows added at the end go straight to their place) and rows
   * that change size keep the end in view. Read reactively. By default a
   * list scrolled down to its very end stays there when rows change size.
   */
  followEnd?: () => boolean
}

export interface VirtualRow<T> {
  item: T
  index: number
  key: string
}

/** A row and its distance from the top of the view, to put it back there after the list changed. */
export interface ScrollAnchor {
  key: string
  delta: number
}

/** The tops of the rows: out[i] is row i's offset in the body, out[n] the height of all rows plus one gap. */
export function rowOffsets(heights: ArrayLike<number>, gap: number): Float64Array {
  const out = new Float64Array(heights.length + 1)
  for (let i = 0; i < heights.length; i++) out[i + 1] = out[i] + heights[i] + gap
  return out
}

/** The first row whose bottom lies below `y` (the number of rows when none does). */
export function firstBelow(offsets: Float64Array, gap: number, y: number): number {
  const n = offsets.length - 1
  let lo = 0
  let hi = n
  while (lo < hi) {
    const mid = (lo + hi) >> 1
    if (offsets[mid + 1] - gap > y) hi = mid
    else lo = mid + 1
  }
  return lo
}

/** The first row whose top lies at or below `y`. */
function firstFrom(offsets: Float64Array, y: number): number {
  const n = offsets.length - 1
  let lo = 0
  let hi = n
  while (lo < hi) {
    const mid = (lo + hi) >> 1
    if (offsets[mid] >= y) hi = mid
    else lo = mid + 1
  }
  return lo
}

/** The rows [start, end) that meet the band [top, bottom) of the body; at least one when there are rows. */
export function visibleRange(offsets: Float64Array, gap: number, top: number, bottom: number): { start: number; end: number } {
  const n = offsets.length - 1
  if (n <= 0) return { start: 0, end: 0 }
  const start = Math.min(firstBelow(offsets, gap, top), n - 1)
  const end = Math.max(firstFrom(offsets, bottom), start + 1)
  return { start, end: Math.min(end, n) }
}

/** Padding (px) of the body above and below the rendered rows [start, end). */
export function bodyPadding(offsets: Float64Array, start: number, end: number): { before: number; after: number } {
  const n = offsets.length - 1
  if (n <= 0) return { before: 0, after: 0 }
  return { before: offsets[start], after: end < n ? offsets[n] - offsets[end] : 0 }
}

export function useVirtualList<T>(o: VirtualListOptions<T>) {
  const gap = o.gap ?? 0
  const overscan = o.overscan ?? 400
  /** measured heights by key (read through `version`) */
  const heights = new Map<string, number>()
  const version = ref(0)
  /** the view's top, measured from the body's top */
  const top = ref(0)
  /** the view's height */
  const view = ref(0)

  const keys = computed(() => o.items().map(o.keyOf))
  let indexCache: { keys: string[]; map: Map<string, number> } | null = null
  function indexOf(key: string): number | undefined {
    const ks = keys.value
    if (indexCache?.keys !== ks) indexCache = { keys: ks, map: new Map(ks.map((k, i) => [k, i])) }
    return indexCache.map.get(key)
  }

  const estimate = o.estimate
  const guess = typeof estimate === 'number' ? () => estimate : estimate
  const offsets = computed(() => {
    void version.value
    const list = o.items()
    const ks = keys.value
    const hs = new Float64Array(ks.length)
    for (let i = 0; i < ks.length; i++) hs[i] = heights.get(ks[i]) ?? guess(list[i])
    return rowOffsets(hs, gap)
  })
  const range = computed(() => {
    const off = offsets.value
    if (o.followEnd?.()) {
      // the end's rows, whatever the scroller shows this instant (it is on its way there)
      const n = off.length - 1
      const bottom = n > 0 ? off[n] - gap : 0
      return visibleRange(off, gap, bottom - view.value - overscan, bottom + 1)
    }
    return visibleRange(off, gap, top.value - overscan, top.value + view.value + overscan)
  })
  const start = computed(() => range.value.start)
  const end = computed(() => range.value.end)
  const rows = computed<VirtualRow<T>[]>(() => {
    const list = o.items()
    const ks = keys.value
    const out: VirtualRow<T>[] = []
    for (let i = start.value; i < end.value; i++) out.push({ item: list[i], index: i, key: ks[i] })
    return out
  })
  const padding = computed(() => bodyPadding(offsets.value, start.value, end.value))
  /** the body's style: its padding stands in for the rows not rendered */
  const bodyStyle = computed(() => ({
    paddingBlockStart: `${padding.value.before}px`,
    paddingBlockEnd: `${padding.value.after}px`,
  }))

  /** the body's offset in the scroller's content */
  function bodyTop(s: HTMLElement): number {
    const b = o.body.value
    if (!b) return 0
    return b.getBoundingClientRect().top - s.getBoundingClientRect().top - s.clientTop + s.scrollTop
  }

  /** the scroller was scrolled down to its very end when last read */
  let atEnd = false

  /** Reads the scroller again (after scrolling, resizing, or moving it by script). */
  function sync(): void {
    const s = o.scroller.value
    if (!s) return
    atEnd = s.scrollTop > 0 && s.scrollTop + s.clientHeight >= s.scrollHeight - 1
    top.value = s.scrollTop - bodyTop(s)
    // Without layout (a hidden page, a test document) the window's height stands in.
    view.value = s.clientHeight || window.innerHeight || 0
  }

  // ---- measuring ----

  const keyOfElement = new WeakMap<Element, string>()
  let observed = new Set<Element>()
  let cancelBump: (() => void) | null = null

  /** New heights reach the offsets at the next frame: rows then added are measured in a frame of their own. */
  function bump(): void {
    if (cancelBump) return
    cancelBump = nextFrame(() => {
      cancelBump = null
      version.value++
    })
  }

  function measured(entry: ResizeObserverEntry): number {
    const box = entry.borderBoxSize?.[0]
    return box ? box.blockSize : entry.target.getBoundingClientRect().height
  }

  function onResize(entries: ResizeObserverEntry[]): void {
    const s = o.scroller.value
    const off = offsets.value
    const first = s ? firstBelow(off, gap, s.scrollTop - bodyTop(s)) : 0
    let shift = 0
    let changed = false
    for (const e of entries) {
      const key = keyOfElement.get(e.target)
      if (key === undefined) continue
      const h = measured(e)
      if (!(h > 0)) continue // not laid out (hidden): nothing learnt
      const i = indexOf(key)
      const old = heights.get(key) ?? (i !== undefined ? guess(o.items()[i]) : h)
      heights.set(key, h)
      if (Math.abs(h - old) < 0.5) continue
      changed = true
      if (i !== undefined && i < first) shift += h - old
    }
    if (!changed) return
    if (s) {
      if (o.followEnd ? o.followEnd() : atEnd) s.scrollTop = s.scrollHeight
      else if (shift !== 0) s.scrollTop += shift
    }
    bump()
  }

  const rowObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(onResize) : null
  const viewObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(() => sync()) : null

  /** After each render: the rendered rows are observed under their keys, the rows gone are not. */
  function attach(): void {
    const b = o.body.value
    if (!b || !rowObserver) return
    const list = rows.value
    const els = b.children
    const now = new Set<Element>()
    for (let i = 0; i < els.length && i < list.length; i++) {
      const el = els[i]
      keyOfElement.set(el, list[i].key)
      now.add(el)
      if (!observed.has(el)) rowObserver.observe(el)
    }
    for (const el of observed) if (!now.has(el)) rowObserver.unobserve(el)
    observed = now
  }
  watch(rows, attach, { flush: 'post' })

  // Heights of rows long gone (another conversation's messages) are let go.
  watch(keys, (ks) => {
    if (heights.size <= 2 * ks.length + 500) return
    const keep = new Set(ks)
    for (const k of heights.keys()) if (!keep.has(k)) heights.delete(k)
  })

  // ---- keeping the place ----

  /** The first row in view and its distance from the view's top; null without rows. */
  function anchor(): ScrollAnchor | null {
    const s = o.scroller.value
    const b = o.body.value
    if (!s || !b) return null
    const viewTop = s.getBoundingClientRect().top + s.clientTop
    const list = rows.value
    const els = b.children
    for (let i = 0; i < els.length && i < list.length; i++) {
      const r = els[i].getBoundingClientRect()
      if (r.bottom > viewTop) return { key: list[i].key, delta: r.top - viewTop }
    }
    return null
  }

  function elementOf(key: string): Element | null {
    const b = o.body.value
    if (!b) return null
    const j = rows.value.findIndex((r) => r.key === key)
    return j >= 0 ? (b.children[j] ?? null) : null
  }

  /**
   * Takes the rendered rows' heights from the layout now: a position set from
   * the layout already holds them, so their next measurement moves nothing.
   */
  function measureRendered(): void {
    const b = o.body.value
    if (!b) return
    const list = rows.value
    const els = b.children
    let changed = false
    for (let i = 0; i < els.length && i < list.length; i++) {
      const h = els[i].getBoundingClientRect().height
      if (!(h > 0)) continue
      const old = heights.get(list[i].key)
      if (old === undefined || Math.abs(old - h) >= 0.5) changed = true
      heights.set(list[i].key, h)
    }
    // not inside a ResizeObserver delivery: the offsets may follow at once
    if (changed) version.value++
  }

  /** Scrolls so that the anchor's row is where it was (after rows were added above it). */
  async function restore(a: ScrollAnchor | null): Promise<void> {
    if (!a) return
    for (let round = 0; round < 4; round++) {
      const s = o.scroller.value
      if (!s) return
      const el = elementOf(a.key)
      if (el) {
        measureRendered()
        const d = el.getBoundingClientRect().top - (s.getBoundingClientRect().top + s.clientTop) - a.delta
        if (Math.abs(d) < 0.5) return
        s.scrollTop += d
      } else {
        const i = indexOf(a.key)
        if (i === undefined) return
        s.scrollTop = bodyTop(s) + offsets.value[i] - a.delta
      }
      sync()
      await nextTick()
    }
  }

  // ---- lifetime ----

  let listening: HTMLElement | null = null
  onMounted(() => {
    const s = o.scroller.value
    if (s) {
      s.addEventListener('scroll', sync, { passive: true })
      s.addEventListener('focusin', sync)
      listening = s
      viewObserver?.observe(s)
    }
    sync()
    attach()
  })
  onBeforeUnmount(() => {
    listening?.removeEventListener('scroll', sync)
    listening?.removeEventListener('focusin', sync)
    viewObserver?.disconnect()
    rowObserver?.disconnect()
    cancelBump?.()
  })

  return {
    /** the rows to render, each with its item, index and key */
    rows,
    bodyStyle,
    /** the number of items */
    count: computed(() => keys.value.length),
    sync,
    anchor,
    restore,
  }
}
