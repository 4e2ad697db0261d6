import { describe, expect, it } from 'vitest'
import { activeMenuPath, collapsedBrand, type MenuEntry } from '@/components/side-shell'
import { appMenu, appTitleKey, shortcutPath } from '@/layouts/app-menu'

const menu = (...paths: string[]): MenuEntry[] => paths.map((path) => ({ key: path, path, group: 'g', icon: '' }))

describe('active entry', () => {
  it.each([
    [['/app', '/app/customers'], '/app/customers/12', '/app/customers'],
    [['/app', '/app/customers'], '/app', '/app'],
    [['/app', '/app/tickets', '/app/customers'], '/app/visitors/3', '/app'],
    [['/app', '/app/customers'], '/app/customersx', '/app'],
    [['/merchant', '/merchant/account'], '/merchant/account/plan', '/merchant/account'],
    [['/app/tickets'], '/merchant', ''],
  ])('%j at %s: %s', (paths, current, want) => {
    expect(activeMenuPath(menu(...paths), current)).toBe(want)
  })
})

describe('collapsed brand', () => {
  it.each([
    ['ov-rix 工作台', 'ov'],
    ['  A c m e ', 'Ac'],
    ['   ', 'A'],
    ['', 'A'],
    ['😀😀x', '😀😀'],
  ])('%j → %j', (brand, want) => {
    expect(collapsedBrand(brand)).toBe(want)
  })
})

describe('agent menu', () => {
  it('nine entries in shortcut order', () => {
    expect(appMenu.map((m) => m.path)).toEqual([
      '/app',
      '/app/tickets',
      '/app/visitors',
      '/app/customers',
      '/app/todos',
      '/app/deals',
      '/app/kb',
      '/app/canned',
      '/app/profile',
    ])
  })

  it.each([
    ['/app', 'nav.a.workspace'],
    ['/app/customers', 'nav.a.customers'],
    ['/app/customers/12', 'nav.a.default'],
    ['/app/unknown', 'nav.a.default'],
  ])('title of %s is %s', (path, key) => {
    expect(appTitleKey(path)).toBe(key)
  })

  const k = (key: string, mods: Partial<KeyboardEvent> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  })
  it.each([
    [k('3', { ctrlKey: true }), '/app/visitors'],
    [k('1', { metaKey: true }), '/app'],
    [k('9', { ctrlKey: true }), '/app/profile'],
    [k('3', { ctrlKey: true, shiftKey: true }), null],
    [k('3', { ctrlKey: true, altKey: true }), null],
    [k('0', { ctrlKey: true }), null],
    [k('3'), null],
    [k('a', { ctrlKey: true }), null],
    [k('10', { ctrlKey: true }), null],
  ])('%j → %s', (e, want) => {
    expect(shortcutPath(e)).toBe(want)
  })
})
