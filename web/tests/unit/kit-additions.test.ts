// Page kit additions: an amount in currency units as cents (× 100 rounded, in
// decimal arithmetic), and the pager whose arrows stay dimmed at the ends.
import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { translate } from '@/i18n'
import { unitsToCents } from '@/kit/money'
import PagerBar from '@/kit/PagerBar.vue'

describe('unitsToCents: the amount × 100, rounded to the nearest cent', () => {
  it.each<[string | number | null | undefined, number | null]>([
    ['12.345', 1235],
    ['12.344', 1234],
    ['12.3449', 1234],
    ['1.005', 101],
    ['0.005', 1],
    ['0.004', 0],
    ['1.015', 102],
    ['8.675', 868],
    ['12.34', 1234],
    ['12.3', 1230],
    ['12', 1200],
    ['12.', 1200],
    ['.5', 50],
    [' 7.10 ', 710],
    ['0', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['12345.67', 1234567],
    ['99.995', 10000],
    ['-1.005', -101],
    ['+3', 300],
    ['1e2', 10000],
    ['1.2345e1', 1235],
    ['1e-9', 0],
    [12.345, 1235],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', null],
    ['1e400', null],
    ['abc', null],
    ['1,5', 150],
    ['.', null],
    ['1.2.3', null],
  ])('%j → %j', (text, cents) => expect(unitsToCents(text)).toBe(cents))
})

describe('PagerBar arrows with keepArrows and withCount', () => {
  const g = { global: { mocks: { $t: translate } } }
  it.each([
    [1, 41, '1 / 3', true, false],
    [2, 41, '2 / 3', false, false],
    [3, 41, '3 / 3', false, true],
    [1, 0, '1 / 1', true, true],
  ])('page %i of %i rows shows %j; prev dimmed %s, next dimmed %s', async (page, total, text, prevOff, nextOff) => {
    const w = mount(PagerBar, { props: { page, total, size: 20, withCount: true, keepArrows: true, showTotal: false }, ...g })
    expect(w.find('.pg-num').text()).toBe(text)
    expect((w.find('.pg-prev').element as HTMLButtonElement).disabled).toBe(prevOff)
    expect((w.find('.pg-next').element as HTMLButtonElement).disabled).toBe(nextOff)
    await w.find('.pg-prev').trigger('click')
    await w.find('.pg-next').trigger('click')
    const asked = [...(prevOff ? [] : [[page - 1]]), ...(nextOff ? [] : [[page + 1]])]
    expect(w.emitted('go') ?? []).toEqual(asked)
    w.unmount()
  })
})
