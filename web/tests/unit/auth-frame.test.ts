// The account pages' frame: the language menu and the Mac drag region.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { freshImport, makeFakeShell } from './fake-shell'

let wrapper: VueWrapper | undefined

beforeEach(() => localStorage.clear())

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  delete window.__OVRIX_SHELL__
  document.documentElement.removeAttribute('dir')
})

describe('LangMenu', () => {
  async function mountMenu(endpoint?: string) {
    vi.resetModules()
    const i18n = await import('@/i18n')
    await i18n.setLang('en')
    const http = await import('@/api/http')
    const put = vi.spyOn(http.apiClient, 'put').mockResolvedValue({ data: {} })
    const LangMenu = (await import('@/components/LangMenu.vue')).default
    wrapper = mount(LangMenu, { props: { endpoint }, global: { mocks: { $t: i18n.translate } }, attachTo: document.body })
    return { i18n, put, w: wrapper }
  }

  it('shows the current language; a choice changes it and tells the endpoint', async () => {
    const { i18n, put, w } = await mountMenu('/platform/ui-lang')
    expect(w.get('.lang-name').text()).toBe('English')
    await w.get('.lang-btn').trigger('click')
    const items = w.findAll('.lang-item')
    expect(items.map((i) => i.text().replace('✓', '').trim())).toEqual([
      '简体中文', '繁體中文', 'English', 'العربية', 'Español', '日本語', '한국어', 'Русский', 'Français', 'Deutsch',
    ])
    expect(w.get('.lang-item.on').text()).toContain('English')
    await items[9].trigger('click')
    // the German catalogue is fetched on demand first: give a busy machine more than waitFor's 1 s default
    await vi.waitFor(() => expect(i18n.currentLang.value).toBe('de'), { timeout: 10_000 })
    await flushPromises()
    expect(localStorage.getItem('lang')).toBe('de')
    expect(put).toHaveBeenCalledWith('/platform/ui-lang', { lang: 'de' })
    expect(w.find('.lang-list').exists()).toBe(false)
    expect(w.get('.lang-name').text()).toBe('Deutsch')
  })

  it('without an endpoint nothing is sent; a click outside closes the list', async () => {
    const { put, w } = await mountMenu()
    await w.get('.lang-btn').trigger('click')
    expect(w.find('.lang-list').exists()).toBe(true)
    document.body.click()
    await flushPromises()
    expect(w.find('.lang-list').exists()).toBe(false)
    await w.get('.lang-btn').trigger('click')
    await w.findAll('.lang-item')[3].trigger('click')
    await vi.waitFor(() => expect(document.documentElement.getAttribute('dir')).toBe('rtl'))
    await flushPromises()
    expect(put).not.toHaveBeenCalled()
  })
})

describe('drag region', () => {
  async function frame(platform: string, desktop: boolean) {
    vi.stubGlobal('navigator', { ...navigator, platform, language: 'en' })
    const fake = makeFakeShell()
    const startDragging = vi.fn(() => Promise.resolve())
    fake.shell.window = { startDragging }
    await freshImport('@/shell/bridge', desktop ? fake.shell : undefined)
    const AuthCard = (await import('@/components/AuthCard.vue')).default
    wrapper = mount(AuthCard, {
      props: { title: 'T' },
      slots: { default: '<input class="inside" />' },
      global: { mocks: { $t: (k: string) => k } },
    })
    return { startDragging, w: wrapper }
  }

  // [platform, in the shell, pressing the background drags]
  const table: [string, boolean, boolean][] = [
    ['MacIntel', true, true],
    ['Linux x86_64', true, false],
    ['MacIntel', false, false],
  ]
  for (const [platform, desktop, drags] of table) {
    it(`${platform}, ${desktop ? 'shell' : 'browser'}: ${drags ? 'drags' : 'no drag'}`, async () => {
      const { startDragging, w } = await frame(platform, desktop)
      await w.get('.inside').trigger('mousedown', { button: 0 })
      expect(startDragging).not.toHaveBeenCalled()
      await w.get('.auth-wrap').trigger('mousedown', { button: 2 })
      expect(startDragging).not.toHaveBeenCalled()
      await w.get('.auth-wrap').trigger('mousedown', { button: 0 })
      expect(startDragging).toHaveBeenCalledTimes(drags ? 1 : 0)
    })
  }
})
