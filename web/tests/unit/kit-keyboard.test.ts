// The kit's keyboard rules: the focus stack of dialogs (kit/focus.ts), the
// dialog frame that uses it (ModalBox), the menu button (kit/menu.ts) and
// Space on a row that opens something (v-row-open).
import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue'
import { translate } from '@/i18n'
import { openFocusLayer, openLayerCount, tabbables, type FocusLayer } from '@/kit/focus'
import { useMenu } from '@/kit/menu'
import { vRowOpen } from '@/kit/rowOpen'
import ModalBox from '@/kit/ModalBox.vue'

const wrappers: VueWrapper[] = []
afterEach(() => {
  for (const w of wrappers.splice(0)) w.unmount()
  document.body.innerHTML = ''
  expect(openLayerCount()).toBe(0)
})

/** Elements from HTML, put into the page. */
function html(markup: string): HTMLElement {
  const div = document.createElement('div')
  div.innerHTML = markup
  document.body.append(div)
  return div
}
const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!
const active = () => (document.activeElement as HTMLElement | null)?.id || document.activeElement?.tagName
/** A key as the browser sends it to the element with the focus; answers whether its default was prevented. */
function press(key: string, init: KeyboardEventInit = {}, type: 'keydown' | 'keyup' = 'keydown'): boolean {
  const target = document.activeElement ?? document.body
  const e = new KeyboardEvent(type, { key, bubbles: true, cancelable: true, ...init })
  target.dispatchEvent(e)
  return e.defaultPrevented
}
const ticks = async () => {
  await nextTick()
  await nextTick()
}
/** A focus layer over the element `sel` matches (while it is in the page). */
const layerOn = (sel: string) => openFocusLayer(() => document.querySelector<HTMLElement>(sel))
/** Closes `layer` and takes its box out of the page, as a dialog going does; answers what has the focus then. */
async function gone(layer: FocusLayer, sel: string): Promise<string | undefined> {
  layer.close()
  document.querySelector(sel)?.remove()
  await ticks()
  return active()
}

describe('the focus stack', () => {
  it('the Tab key stops at shown, enabled controls in their order, one radio button per group', () => {
    const root = html(`
      <button id="a">a</button><button id="off" disabled>x</button><span id="out" tabindex="-1">x</span>
      <input id="hidden" type="hidden"><a id="nohref">x</a><a id="link" href="#">l</a>
      <input id="r1" type="radio" name="g"><input id="r2" type="radio" name="g" checked>
      <input id="s1" type="radio" name="h"><input id="s2" type="radio" name="h">
      <div hidden><button id="inhidden">x</button></div><div inert><button id="ininert">x</button></div>
      <button id="none" style="display: none">x</button><div tabindex="0" id="div">d</div>`)
    expect(tabbables(root).map((e) => e.id)).toEqual(['a', 'link', 'r2', 's1', 'div'])
  })

  it('Tab and Shift+Tab go round the top-most layer; focus put outside goes back where it was', async () => {
    html('<button id="opener">open</button><div id="box"><button id="a">a</button><input id="b"><button id="c">c</button></div>')
    $('#opener').focus()
    const layer = layerOn('#box')
    layer.enter()
    expect(active()).toBe('a')
    const walk: string[] = []
    for (let i = 0; i < 4; i++) {
      expect(press('Tab')).toBe(true)
      walk.push(active()!)
    }
    for (let i = 0; i < 4; i++) {
      press('Tab', { shiftKey: true })
      walk.push(active()!)
    }
    expect(walk).toEqual(['b', 'c', 'a', 'b', 'a', 'c', 'b', 'a'])
    $('#c').focus()
    $('#opener').focus() // a click behind the mask, a script
    expect(active()).toBe('c')
    expect(await gone(layer, '#box')).toBe('opener')
  })

  it('the focus starts where the layer says, else at its first control, else on the box', () => {
    html('<div id="box" tabindex="-1"><button id="a">a</button><button id="b">b</button></div><div id="empty" tabindex="-1"><p>text</p></div>')
    const one = layerOn('#box')
    one.enter($('#b'))
    expect(active()).toBe('b')
    one.enter($('#gone'))
    expect(active()).toBe('a')
    const two = layerOn('#empty')
    two.enter()
    expect(active()).toBe('empty')
    expect(press('Tab')).toBe(true)
    expect(active()).toBe('empty')
    two.close()
    one.close()
  })

  it('a layer over a layer gives the focus back into the one below, then that one to its opener', async () => {
    html('<button id="opener">open</button><div id="dialog"><input id="field"><button id="del">delete</button></div>')
    $('#opener').focus()
    const dialog = layerOn('#dialog')
    dialog.enter()
    $('#del').focus()
    html('<div id="confirm"><button id="cancel">cancel</button><button id="ok">ok</button></div>')
    const confirm = layerOn('#confirm')
    confirm.enter($('#ok'))
    press('Tab')
    press('Tab')
    expect(active()).toBe('ok') // round the confirmation, never into the dialog below
    expect(await gone(confirm, '#confirm')).toBe('del')
    expect(await gone(dialog, '#dialog')).toBe('opener')
  })

  it('an opener that is gone: the focus goes to what opened the layer it sat in', async () => {
    html('<button id="opener">open</button><div id="dialog"><button id="x">x</button></div><div id="confirm"><button id="ok">ok</button></div>')
    $('#opener').focus()
    const dialog = layerOn('#dialog')
    dialog.enter($('#x'))
    const confirm = layerOn('#confirm')
    confirm.enter()
    // the dialog below goes first (its list reloaded): the confirmation keeps the focus
    expect(await gone(dialog, '#dialog')).toBe('ok')
    expect(await gone(confirm, '#confirm')).toBe('opener')
  })

  /** The page's pay button asks a question, and stays disabled while its action runs on. */
  function payAsks(extra = '') {
    html(`<button id="pay">pay</button>${extra}<div id="q1"><button id="ok1">ok</button></div>`)
    const pay = $('#pay') as HTMLButtonElement
    pay.focus()
    const layer = layerOn('#q1')
    layer.enter()
    pay.disabled = true
    return { pay, layer }
  }

  it('a disabled opener gets the focus once enabled; the next question of the same action gives it back there too', async () => {
    const { pay, layer } = payAsks()
    expect(await gone(layer, '#q1')).toBe('BODY')
    html('<div id="q2"><button id="ok2">ok</button></div>')
    const second = layerOn('#q2')
    second.enter()
    expect(active()).toBe('ok2')
    expect(await gone(second, '#q2')).toBe('BODY')
    pay.disabled = false
    await ticks()
    expect(active()).toBe('pay')
  })

  it('a disabled opener does not take the focus from where the user put it meanwhile', async () => {
    const { pay, layer } = payAsks('<button id="other">other</button>')
    await gone(layer, '#q1')
    $('#other').focus()
    pay.disabled = false
    await ticks()
    expect(active()).toBe('other')
  })
})

describe('ModalBox', () => {
  /** A page with an opener button and a box that opens over it. */
  function page(slots: { body?: () => unknown; footer?: () => unknown; title?: () => unknown }, props: Record<string, unknown> = {}) {
    const shown = ref(false)
    const w = mount(
      defineComponent({
        setup: () => () =>
          h('div', [
            h('button', { id: 'opener', onClick: () => (shown.value = true) }, 'open'),
            shown.value
              ? h(ModalBox, { name: 'box', title: 'Edit the entry', onClose: () => (shown.value = false), ...props }, { ...slots, default: slots.body })
              : null,
          ]),
      }),
      { global: { mocks: { $t: translate } }, attachTo: document.body },
    )
    wrappers.push(w)
    return { shown, open: async () => ($('#opener').focus(), $('#opener').click(), await ticks()) }
  }

  it.each<[string, Record<string, () => unknown>, string]>([
    ['the first field', { body: () => [h('p', 'text'), h('input', { id: 'f1' }), h('input', { id: 'f2' })], footer: () => h('button', { id: 'save', class: 'btn primary' }, 's') }, 'f1'],
    ['the footer’s main button', { body: () => h('p', 'Sure?'), footer: () => [h('button', { id: 'cancel', class: 'btn' }, 'c'), h('button', { id: 'save', class: 'btn primary' }, 's')] }, 'save'],
    ['Cancel when the action is a danger', { body: () => h('p', 'Sure?'), footer: () => [h('button', { id: 'cancel', class: 'btn' }, 'c'), h('button', { id: 'del', class: 'btn danger' }, 'd')] }, 'cancel'],
    ['a control of the body before the ✕', { body: () => h('a', { id: 'link', href: '#' }, 'l') }, 'link'],
  ])('opening puts the focus on %s; Escape closes and gives it back to the opener', async (_what, slots, first) => {
    const p = page(slots)
    await p.open()
    expect(active()).toBe(first)
    press('Escape')
    await ticks()
    expect(p.shown.value).toBe(false)
    expect(active()).toBe('opener')
  })

  it('Tab stays inside, the ✕ included; the ✕ is a button that closes', async () => {
    const p = page({ body: () => h('input', { id: 'f1' }), footer: () => h('button', { id: 'save', class: 'btn primary' }, 's') })
    await p.open()
    const walk: string[] = []
    for (let i = 0; i < 3; i++) {
      press('Tab')
      walk.push(active()!)
    }
    expect(walk).toEqual(['save', 'BUTTON', 'f1'])
    const close = $('.m-close')
    expect(close.tagName).toBe('BUTTON')
    close.focus()
    close.click()
    await ticks()
    expect([p.shown.value, active()]).toEqual([false, 'opener'])
  })

  it.each<[string, Record<string, () => unknown>, string]>([
    ['its title', {}, 'Edit the entry'],
    ['its title slot', { title: () => h('span', '#12 Refund') }, '#12 Refund'],
  ])('is named by %s, never by its internal name', async (_what, slots, name) => {
    const p = page({ ...slots, body: () => h('p', 'x') })
    await p.open()
    const box = $('[data-modal="box"]')
    expect(box.hasAttribute('aria-label')).toBe(false)
    expect(document.getElementById(box.getAttribute('aria-labelledby')!)!.textContent).toBe(name)
  })
})

describe('a menu button', () => {
  /** A menu of three items; `chosen` gathers the items chosen. */
  function menuPage() {
    const chosen: string[] = []
    let menu!: ReturnType<typeof useMenu>
    const w = mount(
      defineComponent({
        setup() {
          menu = useMenu()
          return () =>
            h('div', [
              h('button', { class: 'btn', ...menu.buttonAttrs.value, onClick: () => menu.toggle(), onKeydown: menu.onButtonKeydown }, 'Menu'),
              menu.open.value
                ? h(
                    'ul',
                    { ...menu.menuAttrs, onKeydown: menu.onMenuKeydown },
                    ['one', 'two', 'three'].map((t) =>
                      h('li', { id: t, role: 'menuitem', tabindex: -1, onClick: () => (chosen.push(t), menu.close(true)) }, t),
                    ),
                  )
                : null,
              h('button', { id: 'after' }, 'after'),
            ])
        },
      }),
      { attachTo: document.body },
    )
    wrappers.push(w)
    return { chosen, menu: () => menu, button: () => $('.btn') }
  }

  it.each<[string, string]>([
    ['ArrowDown', 'one'],
    ['ArrowUp', 'three'],
  ])('%s on the button opens the menu at %s', async (key, item) => {
    const m = menuPage()
    m.button().focus()
    expect(press(key)).toBe(true)
    await ticks()
    expect(active()).toBe(item)
    expect(m.button().getAttribute('aria-expanded')).toBe('true')
    expect(m.button().getAttribute('aria-controls')).toBe($('[role="menu"]').id)
  })

  it('a click (Enter and Space on a button are its click) opens at the first item', async () => {
    const m = menuPage()
    m.button().focus()
    m.button().click()
    await ticks()
    expect(active()).toBe('one')
  })

  it('arrows go round, Home and End go to the ends, Enter and Space choose', async () => {
    const m = menuPage()
    m.button().focus()
    press('ArrowDown')
    await ticks()
    const walk: string[] = []
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home', 'ArrowUp']) {
      expect(press(key)).toBe(true)
      walk.push(active()!)
    }
    expect(walk).toEqual(['two', 'three', 'one', 'three', 'three', 'one', 'three'])
    expect(press('Enter')).toBe(true)
    await ticks()
    expect([m.chosen, m.menu().open.value, document.activeElement === m.button()]).toEqual([['three'], false, true])
    press('ArrowDown')
    await ticks()
    press(' ')
    await ticks()
    expect(m.chosen).toEqual(['three', 'one'])
  })

  it('Escape closes and gives the focus to the button (taken: the page’s Escape leaves it alone); Tab closes and goes on from the button', async () => {
    const m = menuPage()
    m.button().focus()
    press('ArrowDown')
    await ticks()
    expect(press('Escape')).toBe(true)
    await ticks()
    expect([m.menu().open.value, document.activeElement === m.button()]).toEqual([false, true])
    press('ArrowDown')
    await ticks()
    expect(press('Tab')).toBe(false) // the browser moves on, from the button
    await ticks()
    expect([m.menu().open.value, document.activeElement === m.button(), m.chosen]).toEqual([false, true, []])
  })
})

describe('v-row-open and Space', () => {
  function row(opened: string[]) {
    const w = mount(
      {
        setup: () => () => withDirectives(h('div', { class: 'row' }, [h('button', { class: 'act' }, 'x')]), [[vRowOpen, () => opened.push('row')]]),
      },
      { attachTo: document.body },
    )
    wrappers.push(w)
    return w
  }
  const key = (el: Element, type: 'keydown' | 'keyup', init: KeyboardEventInit = {}) => {
    const e = new KeyboardEvent(type, { key: ' ', bubbles: true, cancelable: true, ...init })
    el.dispatchEvent(e)
    return e.defaultPrevented
  }

  it('Space on the row opens it as the key comes up (the page does not scroll); only once for a held key', () => {
    const opened: string[] = []
    const r = row(opened).find('.row').element
    expect(key(r, 'keydown')).toBe(true)
    expect(opened).toEqual([])
    key(r, 'keydown', { repeat: true })
    key(r, 'keyup')
    key(r, 'keyup')
    expect(opened).toEqual(['row'])
  })

  it.each<[string, (r: Element, b: Element) => void]>([
    ['Space on a control inside the row', (_r, b) => (key(b, 'keydown'), key(b, 'keyup'))],
    ['a key-up without its key going down on the row', (r) => key(r, 'keyup')],
    ['Space that went down on a control and came up on the row', (r, b) => (key(b, 'keydown'), key(r, 'keyup'))],
  ])('%s opens nothing', (_what, act) => {
    const opened: string[] = []
    const w = row(opened)
    act(w.find('.row').element, w.find('.act').element)
    expect(opened).toEqual([])
  })
})
