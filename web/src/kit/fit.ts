// vFit: a figure (an amount, a count, a date) in a card stays on one line and,
// when its box is too narrow for it (CN¥1,234,567.89 in a card made for
// CN¥1,288.00, a long date in Chinese), is drawn smaller until it fits — down
// to 12 px, below which it is cut with an ellipsis. Follows the box as the
// window or the text changes.
import type { Directive } from 'vue'

const MIN_PX = 12
const watched = new WeakMap<HTMLElement, ResizeObserver>()

/** Sets el's font size so that its text fits its box (its own size from the style sheet when it fits). */
export function fitText(el: HTMLElement): void {
  el.style.fontSize = ''
  if (!el.clientWidth) return
  let size = parseFloat(getComputedStyle(el).fontSize)
  // A second or third round corrects for glyphs that do not scale exactly.
  for (let round = 0; round < 3 && el.scrollWidth > el.clientWidth && size > MIN_PX; round++) {
    size = Math.max(MIN_PX, Math.floor(((size * el.clientWidth) / el.scrollWidth) * 2) / 2)
    el.style.fontSize = size + 'px'
  }
}

export const vFit: Directive<HTMLElement> = {
  mounted(el) {
    el.classList.add('fit')
    fitText(el)
    if (typeof ResizeObserver === 'undefined') return
    const watch = new ResizeObserver(() => fitText(el))
    watch.observe(el)
    watched.set(el, watch)
  },
  updated(el) {
    fitText(el)
  },
  unmounted(el) {
    watched.get(el)?.disconnect()
    watched.delete(el)
  },
}
