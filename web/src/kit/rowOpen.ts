// v-row-open: a row that opens something on click (a record, a detail, a
// conversation) opens it from the keyboard too — the row is in the Tab order
// and Enter on the row itself opens it. Enter on a control inside the row
// (a tick box, a button, a link) stays that control's, and so does the Enter
// that ends an input-method composition. The value is the function to call:
//   <tr v-row-open="() => openRow(r)" class="clickable">
import type { Directive } from 'vue'
import { isComposing } from '@/composables/enterKey'

type Open = () => void
type RowElement = HTMLElement & { __rowOpen?: Open }

function onClick(this: RowElement): void {
  this.__rowOpen?.()
}

function onKeydown(this: RowElement, e: KeyboardEvent): void {
  if (e.key !== 'Enter' || e.target !== this || isComposing(e) || e.repeat) return
  e.preventDefault()
  this.__rowOpen?.()
}

export const vRowOpen: Directive<RowElement, Open> = {
  mounted(el, binding) {
    el.__rowOpen = binding.value
    if (!el.hasAttribute('tabindex')) el.tabIndex = 0
    el.addEventListener('click', onClick)
    el.addEventListener('keydown', onKeydown)
  },
  updated(el, binding) {
    el.__rowOpen = binding.value
  },
  beforeUnmount(el) {
    el.removeEventListener('click', onClick)
    el.removeEventListener('keydown', onKeydown)
    delete el.__rowOpen
  },
}
