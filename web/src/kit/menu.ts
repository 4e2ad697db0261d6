// A button that opens a menu (the WAI-ARIA menu button), the one way every
// menu of the console works from the keyboard:
// - the button: a click, Enter or Space opens the menu and puts the focus on
//   its first item; ArrowDown opens it at the first item, ArrowUp at the last;
// - in the menu: ArrowDown / ArrowUp move (going round), Home / End go to the
//   first / last item, Enter or Space chooses the item, Escape closes the menu
//   and gives the focus back to the button, Tab closes it and goes on from
//   the button.
// Items are the elements of the menu with role menuitem, menuitemradio or
// menuitemcheckbox that are shown (a group that unfolds inside the menu adds
// its items in place); give them tabindex="-1" (`itemAttrs()`, or
// `itemAttrs(checked)` for a radio item). Choosing an item is its click; the
// page's handler closes the menu (`close()`).
//
//   const menu = useMenu()
//   <button v-bind="menu.buttonAttrs.value" @click="menu.toggle()" @keydown="menu.onButtonKeydown">
//   <ul v-if="menu.open.value" v-bind="menu.menuAttrs" @keydown="menu.onMenuKeydown">
//     <li v-bind="itemAttrs()" @click="choose(…)">
import { computed, nextTick, ref } from 'vue'
import { isShown } from './focus'

const ITEM = '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]'

let seq = 0

export type MenuStart = 'first' | 'last' | 'none' | ((items: HTMLElement[]) => HTMLElement | undefined)

export function useMenu() {
  const n = ++seq
  const buttonId = `menu-button-${n}`
  const menuId = `menu-${n}`
  const open = ref(false)

  const button = () => document.getElementById(buttonId)
  const menuEl = () => document.getElementById(menuId)

  /** The items the keys move over, in their order. */
  function items(): HTMLElement[] {
    const m = menuEl()
    if (!m) return []
    return [...m.querySelectorAll<HTMLElement>(ITEM)].filter((el) => el.getAttribute('aria-disabled') !== 'true' && isShown(el))
  }

  function focusAt(start: MenuStart): void {
    const list = items()
    if (start === 'none' || list.length === 0) return
    const el = typeof start === 'function' ? (start(list) ?? list[0]) : start === 'last' ? list[list.length - 1] : list[0]
    el.focus()
  }

  /** Opens the menu (when closed) and focuses an item once it is drawn. */
  async function show(start: MenuStart = 'first'): Promise<void> {
    open.value = true
    await nextTick()
    if (open.value) focusAt(start)
  }

  /** Closes the menu; the focus goes back to the button when it was in the menu (or `focusButton`). */
  function close(focusButton?: boolean): void {
    if (!open.value) return
    const inMenu = !!menuEl()?.contains(document.activeElement)
    open.value = false
    if (focusButton ?? inMenu) button()?.focus()
  }

  /** The button's click (also Enter and Space on it). */
  function toggle(): void {
    if (open.value) close()
    else void show('first')
  }

  function onButtonKeydown(e: KeyboardEvent): void {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return
    e.preventDefault()
    void show(e.key === 'ArrowDown' ? 'first' : 'last')
  }

  function onMenuKeydown(e: KeyboardEvent): void {
    const list = items()
    const at = list.indexOf(document.activeElement as HTMLElement)
    const go = (i: number) => {
      e.preventDefault()
      list[(i + list.length) % list.length]?.focus()
    }
    switch (e.key) {
      case 'ArrowDown':
        return go(at + 1)
      case 'ArrowUp':
        return go(at < 0 ? -1 : at - 1)
      case 'Home':
        return go(0)
      case 'End':
        return go(-1)
      case 'Enter':
      case ' ':
        if (at < 0) return
        e.preventDefault()
        list[at].click()
        return
      case 'Escape':
        // taken here: the page's own Escape (closing its layers) leaves it alone
        e.preventDefault()
        close(true)
        return
      case 'Tab':
        // the key goes on from the button, as if the menu had not been there
        close(true)
        return
    }
  }

  const buttonAttrs = computed(() => ({
    id: buttonId,
    'aria-haspopup': 'menu' as const,
    'aria-expanded': open.value ? ('true' as const) : ('false' as const),
    'aria-controls': open.value ? menuId : undefined,
  }))
  const menuAttrs = { id: menuId, role: 'menu', 'aria-labelledby': buttonId } as const

  return { open, show, close, toggle, items, onButtonKeydown, onMenuKeydown, buttonAttrs, menuAttrs }
}

export type Menu = ReturnType<typeof useMenu>

/** The attributes of a menu item (`v-bind`): a radio item when `checked` is given. */
export function itemAttrs(checked?: boolean) {
  return checked === undefined
    ? { role: 'menuitem', tabindex: -1 }
    : { role: 'menuitemradio', tabindex: -1, 'aria-checked': checked ? ('true' as const) : ('false' as const) }
}
