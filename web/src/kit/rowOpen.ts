// v-row-open: a row that opens something on click (a record, a detail, a
// conversation) opens it from the keyboard too — the row is in the Tab order
// and Enter or Space on the row itself opens it (Enter as it goes down, Space
// as it comes up, like a button). Keys on a control inside the row (a tick
// box, a button, a link) stay that control's, and so does the Enter that ends
// an input-method composition. The value is the function to call:
//   <tr v-row-open="() => openRow(r)" class="clickable">
// Prefer a real <button> where the row's content allows one; this is for
// table rows and rows that hold controls of their own.
import type { Directive } from 'vue'
import { isComposing } from '@/composables/enterKey'

type Open = () => void
type RowElement = HTMLElement & { __rowOpen?: Open; __spaceDown?: boolean }

function onClick(this: RowElement): void {
  this.__rowOpen?.()
}

function onKeydown(this: RowElement, e: KeyboardEvent): void {
  if (e.target !== this || isComposing(e)) return
  if (e.key === ' ') {
    // no scrolling; the row opens when the key comes up on it
    e.preventDefault()
    if (!e.repeat) this.__spaceDown = true
    return
  }
  if (e.key !== 'Enter' || e.repeat) return
  e.preventDefault()
  this.__rowOpen?.()
}

function onKeyup(this: RowElement, e: KeyboardEvent): void {
  if (e.key !== ' ') return
  const down = this.__spaceDown
  this.__spaceDown = false
  if (down && e.target === this) this.__rowOpen?.()
}

export const vRowOpen: Directive<RowElement, Open> = {
  mounted(el, binding) {
    el.__rowOpen = binding.value
    if (!el.hasAttribute('tabindex')) el.tabIndex = 0
    el.addEventListener('click', onClick)
    el.addEventListener('keydown', onKeydown)
    el.addEventListener('keyup', onKeyup)
  },
  updated(el, binding) {
    el.__rowOpen = binding.value
  },
  beforeUnmount(el) {
    el.removeEventListener('click', onClick)
    el.removeEventListener('keydown', onKeydown)
    el.removeEventListener('keyup', onKeyup)
    delete el.__rowOpen
  },
}
