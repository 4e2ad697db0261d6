// Keyboard focus for everything that holds the page while it shows: the kit's
// dialog frame (ModalBox), the page's questions (UiHost), the idle lock and
// any other modal box. They share one stack of layers, the top-most last:
// - Tab and Shift+Tab go round the top-most layer's own controls and never
//   reach what lies behind it;
// - focus that lands outside it (a click behind the mask, a script) goes back
//   to where it was inside;
// - when a layer closes, the focus goes back to what had it when the layer
//   opened (a confirmation over a dialog gives it back into the dialog); when
//   that is gone, to what opened the layer it sat in, else into the layer now
//   on top. A layer opened meanwhile keeps the focus it took. An opener that
//   is there but disabled (its action still runs) gets the focus as soon as
//   it is enabled again, unless the focus went somewhere meanwhile; a layer
//   that opens in between (the next question of the same action) gives the
//   focus back to it too.
// A layer is given its box and, once drawn, told where to start (`enter`).
import { nextTick } from 'vue'

/** Elements that can take the focus (whether the Tab key stops there is `tabbables`'s question). */
const FOCUSABLE =
  'a[href], area[href], button, input, select, textarea, iframe, summary, audio[controls], video[controls], [tabindex], [contenteditable]:not([contenteditable="false"])'

/** The element is drawn: not hidden by its own or an ancestor's display or visibility, not inert. */
export function isShown(el: Element): boolean {
  if (el.closest('[inert], [hidden]')) return false
  const check = (el as Element & { checkVisibility?: (o?: object) => boolean }).checkVisibility
  if (typeof check === 'function') return check.call(el, { visibilityProperty: true })
  // engines without checkVisibility (the unit tests' DOM): the element's own style
  const s = getComputedStyle(el)
  return s.display !== 'none' && s.visibility !== 'hidden'
}

function disabled(el: HTMLElement): boolean {
  return (el as HTMLButtonElement).disabled === true || !!el.closest('fieldset[disabled]')
}

/**
 * The elements of `root` the Tab key stops at, in their order: shown, enabled,
 * not taken out of the order (tabindex -1), and of a group of radio buttons
 * only the checked one (the first when none is).
 */
export function tabbables(root: Element): HTMLElement[] {
  const list = [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !disabled(el) && !(el instanceof HTMLInputElement && el.type === 'hidden') && isShown(el),
  )
  const groups = new Map<string, HTMLInputElement>()
  for (const el of list) {
    if (!(el instanceof HTMLInputElement) || el.type !== 'radio' || !el.name) continue
    const held = groups.get(el.name)
    if (!held || (!held.checked && el.checked)) groups.set(el.name, el)
  }
  return list.filter((el) => !(el instanceof HTMLInputElement && el.type === 'radio' && el.name) || groups.get(el.name) === el)
}

/** Focuses `el`; true when it took the focus. */
function tryFocus(el: HTMLElement | null | undefined): boolean {
  if (!el || !el.isConnected || !isShown(el)) return false
  el.focus({ preventScroll: false })
  return document.activeElement === el
}

interface Layer {
  seq: number
  box: () => HTMLElement | null
  /** what had the focus when it opened, then what opened the layers that element sat in */
  openers: HTMLElement[]
  /** the last element that had the focus inside */
  last: HTMLElement | null
}

export interface FocusLayer {
  /**
   * Moves the focus into the layer (call once it is drawn): to `start` when
   * it can take it, else to the first control, else to the box itself (give it
   * tabindex="-1").
   */
  enter(start?: HTMLElement | null): void
  /** The layer is gone (or going): the focus goes back, as the module says. */
  close(): void
}

const layers: Layer[] = []
let seq = 0

/** An opener that was disabled when its layer closed: it takes the focus back once enabled. */
let waiting: { el: HTMLElement; stop(): void } | null = null

function stopWaiting(): void {
  waiting?.stop()
  waiting = null
}

function focusWhenEnabled(el: HTMLElement): void {
  stopWaiting()
  const watch = new MutationObserver(() => {
    const now = document.activeElement
    if (!el.isConnected || (now && now !== document.body)) stopWaiting()
    else if (tryFocus(el)) stopWaiting()
  })
  watch.observe(el, { attributes: true, attributeFilter: ['disabled', 'aria-disabled', 'hidden', 'inert', 'tabindex', 'class', 'style'] })
  // the user put the focus somewhere: nothing is taken from there
  const moved = () => stopWaiting()
  document.addEventListener('focusin', moved, true)
  waiting = {
    el,
    stop() {
      watch.disconnect()
      document.removeEventListener('focusin', moved, true)
    },
  }
}

/** Gives the focus back to the first of `openers` still in the page (or waits for it to be enabled); false when none is. */
function giveBack(openers: HTMLElement[], gone: Element | null | undefined): boolean {
  for (const el of openers) {
    if (!el.isConnected || gone?.contains(el)) continue
    if (tryFocus(el)) return true
    if (isShown(el) && disabled(el)) {
      focusWhenEnabled(el)
      return true
    }
  }
  return false
}

function top(): { layer: Layer; box: HTMLElement } | null {
  const layer = layers[layers.length - 1]
  const box = layer?.box()
  return layer && box ? { layer, box } : null
}

/** Tab and Shift+Tab go round the top-most layer's controls. */
function onKeydown(e: KeyboardEvent): void {
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return
  const t = top()
  if (!t) return
  e.preventDefault()
  const list = tabbables(t.box)
  if (list.length === 0) {
    t.box.focus({ preventScroll: true })
    return
  }
  const active = document.activeElement
  let at = active instanceof HTMLElement ? list.indexOf(active) : -1
  let next: number
  if (at >= 0) next = at + (e.shiftKey ? -1 : 1)
  else if (active && t.box.contains(active) && active !== t.box) {
    // focus on something inside that Tab does not stop at: go on from its place
    const after = list.findIndex((el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING)
    at = after < 0 ? list.length : after
    next = e.shiftKey ? at - 1 : at
  } else next = e.shiftKey ? list.length - 1 : 0
  list[(next + list.length) % list.length].focus()
}

/** Focus that lands outside the top-most layer goes back into it. */
function onFocusIn(e: FocusEvent): void {
  const t = top()
  if (!t || !(e.target instanceof Node)) return
  if (t.box.contains(e.target)) {
    if (e.target instanceof HTMLElement && e.target !== t.box) t.layer.last = e.target
    return
  }
  const back = t.layer.last && t.box.contains(t.layer.last) ? t.layer.last : null
  if (!tryFocus(back)) tryFocus(tabbables(t.box)[0]) || t.box.focus({ preventScroll: true })
}

function listen(on: boolean): void {
  const how = on ? document.addEventListener.bind(document) : document.removeEventListener.bind(document)
  how('keydown', onKeydown as EventListener, true)
  how('focusin', onFocusIn as EventListener, true)
}

/** A new layer on top of the stack; the focus stays where it is until `enter`. */
export function openFocusLayer(box: () => HTMLElement | null): FocusLayer {
  const active = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null
  const inside = active ? [...layers].reverse().find((l) => l.box()?.contains(active)) : undefined
  // nothing has the focus while a closed layer's opener waits to be enabled: this layer gives it back there
  const owed = !active && waiting ? [waiting.el] : []
  stopWaiting()
  const layer: Layer = { seq: ++seq, box, openers: [...(active ? [active] : owed), ...(inside?.openers ?? [])], last: null }
  if (layers.length === 0) listen(true)
  layers.push(layer)
  return {
    enter(start) {
      const b = box()
      if (!b || layers[layers.length - 1] !== layer) return
      if (!tryFocus(start) && !tryFocus(tabbables(b)[0])) b.focus({ preventScroll: true })
    },
    close() {
      const i = layers.indexOf(layer)
      if (i < 0) return
      const wasTop = i === layers.length - 1
      layers.splice(i, 1)
      if (layers.length === 0) listen(false)
      if (!wasTop) return
      const opened = seq
      // once the box has left the page (the focus fell to the body with it)
      void nextTick(() => {
        if (seq !== opened) return
        const now = document.activeElement
        if (now && now !== document.body && now.isConnected && !layer.box()?.contains(now)) return
        if (giveBack(layer.openers, layer.box())) return
        const t = top()
        if (t) tryFocus(t.layer.last) || tryFocus(tabbables(t.box)[0]) || t.box.focus({ preventScroll: true })
      })
    },
  }
}

/** The attributes of a modal box (`v-bind`): named by its heading, described by its text when given, focusable itself as a last resort. */
export function modalAttrs(labelledby: string, describedby?: string, role: 'dialog' | 'alertdialog' = 'dialog') {
  return { role, 'aria-modal': 'true' as const, tabindex: -1, 'aria-labelledby': labelledby, 'aria-describedby': describedby }
}

/** How many layers are open (tests). */
export function openLayerCount(): number {
  return layers.length
}
