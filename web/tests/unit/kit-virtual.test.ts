// The virtual list: its arithmetic (where rows lie, which are rendered for a
// view, and the body's padding that stands in for the others) and how it
// follows the keyboard.
import { describe, expect, it } from 'vitest'
import { createApp, defineComponent, h, nextTick, onMounted, ref } from 'vue'
import { bodyPadding, firstBelow, rowOffsets, useVirtualList, visibleRange } from '@/kit/virtual'

// five rows of 10, 20, 30, 40, 50 px with 5 px between them:
// tops 0, 15, 40, 75, 120; bottoms 10, 35, 70, 115, 170
const offsets = rowOffsets([10, 20, 30, 40, 50], 5)

describe('rowOffsets', () => {
  it('tops of the rows and, last, the height of all plus one gap', () => {
    expect([...offsets]).toEqual([0, 15, 40, 75, 120, 175])
    expect([...rowOffsets([], 5)]).toEqual([0])
  })
})

describe('firstBelow', () => {
  it.each([
    [-5, 0],
    [0, 0],
    [9.9, 0],
    [10, 1], // row 0 ends at 10
    [12, 1], // in the gap: the next row
    [115, 4],
    [169, 4],
    [170, 5], // below every row
  ])('y %d → row %d', (y, row) => expect(firstBelow(offsets, 5, y)).toBe(row))
})

describe('visibleRange and bodyPadding', () => {
  // band [top, bottom) → rows rendered, padding above and below
  it.each([
    [0, 12, 0, 1, 0, 160], // row 0 only: row 1 starts at 15
    [0, 16, 0, 2, 0, 135],
    [36, 76, 2, 4, 40, 55], // from the gap after row 1 to just inside row 3
    [100, 500, 3, 5, 75, 0],
    [500, 900, 4, 5, 120, 0], // past the end: the last row stays rendered
    [-100, -50, 0, 1, 0, 160], // above the start: the first row
  ])('band [%d, %d) → rows %d–%d, padding %d / %d', (top, bottom, start, end, before, after) => {
    const r = visibleRange(offsets, 5, top, bottom)
    expect(r).toEqual({ start, end })
    const p = bodyPadding(offsets, r.start, r.end)
    expect(p).toEqual({ before, after })
    // the padding and the rendered rows (with the gaps between them) add up to the whole list
    const rendered = offsets[r.end] - offsets[r.start] - 5
    expect(p.before + rendered + p.after).toBe(170)
  })

  it('an empty list renders nothing and needs no padding', () => {
    const none = rowOffsets([], 12)
    expect(visibleRange(none, 12, 0, 500)).toEqual({ start: 0, end: 0 })
    expect(bodyPadding(none, 0, 0)).toEqual({ before: 0, after: 0 })
  })
})

describe('useVirtualList and the keyboard', () => {
  // The browser scrolls a row that takes the focus into view at once, but
  // tells of the scroll only at its next frame: the rows after it must be
  // rendered before the next key, or Tab held down walks out of the list.
  it('reads the view again when the focus moves into the scroller, before any scroll event', async () => {
    let scrolled = 0
    const Rows = defineComponent({
      setup() {
        const scroller = ref<HTMLElement | null>(null)
        const body = ref<HTMLElement | null>(null)
        const items = Array.from({ length: 400 }, (_, i) => i)
        const { rows, bodyStyle } = useVirtualList({ scroller, body, items: () => items, keyOf: String, estimate: 50, overscan: 0 })
        // no layout here: the scroller's offset and the body's place follow `scrolled`
        onMounted(() => {
          Object.defineProperty(scroller.value!, 'scrollTop', { get: () => scrolled, configurable: true })
          body.value!.getBoundingClientRect = () => new DOMRect(0, -scrolled, 100, 20_000)
        })
        return () =>
          h('div', { ref: scroller, class: 'scroller' }, [
            h('div', { ref: body, style: bodyStyle.value }, rows.value.map((r) => h('button', { key: r.key, 'data-i': r.index }, String(r.index)))),
          ])
      },
    })
    const host = document.createElement('div')
    document.body.append(host)
    const app = createApp(Rows)
    app.mount(host)
    try {
      await nextTick()
      const shown = () => [...host.querySelectorAll('button')].map((b) => Number(b.dataset.i))
      const view = Math.ceil(window.innerHeight / 50)
      expect(shown()).toEqual(Array.from({ length: view }, (_, i) => i))
      // the last rendered row takes the focus and is scrolled into view; no scroll event yet
      scrolled = 200
      const last = host.querySelector<HTMLButtonElement>(`button[data-i="${view - 1}"]`)!
      last.focus()
      await nextTick()
      expect(shown()).toContain(view)
      expect(shown()[0]).toBe(4)
    } finally {
      app.unmount()
      host.remove()
    }
  })
})
