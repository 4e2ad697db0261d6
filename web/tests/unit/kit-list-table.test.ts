// ListTable: the head from catalogue keys or the page's own, the rows, and the
// one empty row (its text, or the failure of the last load) while there are none.
import { beforeAll, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { h, ref, withDirectives } from 'vue'
import { setLang, translate } from '@/i18n'
import ListTable from '@/kit/ListTable.vue'
import { usePageRead } from '@/kit/latest'
import { vRowOpen } from '@/kit/rowOpen'

beforeAll(() => setLang('en'))

const g = { global: { mocks: { $t: translate } } }
const row = (id: number) => h('tr', { class: 'r' }, [h('td', String(id)), h('td', 'x')])

describe('ListTable', () => {
  it('heads are catalogue keys; the rows come from the page; no empty row while there are rows', () => {
    const w = mount(ListTable, { props: { rows: [1, 2], heads: ['f.name', 'f.status'], empty: 'none' }, slots: { default: () => [row(1), row(2)] }, ...g })
    expect(w.findAll('th').map((t) => t.text())).toEqual([translate('f.name'), translate('f.status')])
    expect(w.findAll('tbody tr.r')).toHaveLength(2)
    expect(w.find('.empty-row').exists()).toBe(false)
  })

  it.each([
    ['no failure: the empty text', '', 'Nothing here', false],
    ['a failed load: its error', 'Server down', 'Server down', true],
  ])('%s', (_, error, shown, flagged) => {
    const w = mount(ListTable, { props: { rows: [], heads: ['f.name', 'f.status', 'common.actions'], empty: 'Nothing here', error }, ...g })
    const cell = w.find('.empty-row td')
    expect(cell.text()).toBe(shown)
    expect(cell.attributes('colspan')).toBe('3')
    expect(w.find('.empty-row').attributes('data-error') !== undefined).toBe(flagged)
  })

  it('a head of its own replaces the keys; the empty row spans `colspan`; top and pager slots frame the table', () => {
    const w = mount(ListTable, {
      props: { rows: [], colspan: 4, empty: 'none' },
      slots: { head: () => h('tr', [h('th', { class: 'own' }, 'Own')]), top: () => h('h3', 'Top'), pager: () => h('div', { class: 'pager' }, 'P') },
      ...g,
    })
    expect(w.findAll('th').map((t) => t.classes())).toEqual([['own']])
    expect(w.find('.empty-row td').attributes('colspan')).toBe('4')
    const kids = w.find('.table-card').element.children
    expect([...kids].map((e) => e.tagName)).toEqual(['H3', 'TABLE', 'DIV'])
  })
})

describe('ListTable bound to its read: the failure is shown once, with its Reload', () => {
  /** A list read that answers what `next` holds: rows, or a failure. */
  function boundTable() {
    const rows = ref<number[]>([])
    let next: number[] | Error = [1, 2]
    const read = usePageRead(
      async () => {
        if (next instanceof Error) throw next
        return next
      },
      (list) => (rows.value = list),
    )
    const w = mount(
      { setup: () => () => h(ListTable, { rows: rows.value, heads: ['f.name'], empty: 'Nothing here', read }, () => rows.value.map(row)) },
      g,
    )
    return { w, read, rows, answer: (a: number[] | Error) => (next = a) }
  }

  it.each([
    ['rows kept from before: the error above them, no empty row', [1, 2], [1, 2], '.kept-load-error', '.empty-row'],
    ['no rows: the error in the empty row, nothing above', [], [], '.empty-row[data-error]', '.kept-load-error'],
  ])('%s', async (_w, first, kept, shown, absent) => {
    const t = boundTable()
    t.answer(first)
    await t.read.load()
    await flushPromises()
    expect(t.w.find('.kept-load-error').exists()).toBe(false)
    t.answer(new Error('Server down'))
    await t.read.load()
    await flushPromises()
    expect(t.rows.value).toEqual(kept)
    expect(t.w.findAll(shown)).toHaveLength(1)
    expect(t.w.find(absent).exists()).toBe(false)
    expect(t.w.text()).not.toContain('Nothing here')
    t.answer([3])
    await t.w.find(shown + ' button').trigger('click')
    await flushPromises()
    expect(t.w.findAll('tbody tr.r').map((r) => r.text())).toEqual(['3x'])
    expect(t.w.find('.kept-load-error').exists() || t.w.find('.empty-row').exists()).toBe(false)
  })
})

describe('v-row-open', () => {
  function table(opened: string[]) {
    return mount(
      {
        directives: { rowOpen: vRowOpen },
        setup: () => () =>
          h('table', [
            h('tbody', [
              withDirectives(h('tr', { class: 'row' }, [h('td', [h('input', { type: 'checkbox', class: 'tick' })]), h('td', [h('button', { class: 'act' }, 'x')])]), [
                [vRowOpen, () => opened.push('row')],
              ]),
            ]),
          ]),
      },
      { attachTo: document.body },
    )
  }
  const key = (el: Element, init: KeyboardEventInit) => el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init }))

  it('the row is in the Tab order and opens on a click and on Enter', async () => {
    const opened: string[] = []
    const w = table(opened)
    const tr = w.find('tr.row').element as HTMLElement
    expect(tr.tabIndex).toBe(0)
    tr.focus()
    expect(document.activeElement).toBe(tr)
    await w.find('tr.row').trigger('click')
    expect(key(tr, {})).toBe(false)
    expect(opened).toEqual(['row', 'row'])
    w.unmount()
  })

  it.each<[string, KeyboardEventInit, string]>([
    ['another key', { key: ' ' }, 'tr'],
    ['the Enter of an input-method composition', { isComposing: true }, 'tr'],
    ['a held-down Enter repeating', { repeat: true }, 'tr'],
    ['Enter on a control inside the row', {}, '.act'],
    ['Enter on a tick box inside the row', {}, '.tick'],
  ])('%s opens nothing', (_n, init, target) => {
    const opened: string[] = []
    const w = table(opened)
    key(w.find(target).element, init)
    expect(opened).toEqual([])
    w.unmount()
  })
})
