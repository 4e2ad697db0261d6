// ListTable: the head from catalogue keys or the page's own, the rows, and the
// one empty row (its text, or the failure of the last load) while there are none.
import { beforeAll, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { h } from 'vue'
import { setLang, translate } from '@/i18n'
import ListTable from '@/kit/ListTable.vue'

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
