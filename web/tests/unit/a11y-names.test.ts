// What a screen reader announces for the top bar's buttons and the language
// menu: each control's accessible name, computed by the axe-core engine as
// assistive technology does (aria-label, else the visible text without the
// parts hidden from it).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import axe from 'axe-core'
import { mountApp } from './app-harness'
import { installFakeHttp } from './fake-http'
import { freshImport, settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

let wrapper: VueWrapper | undefined

/** The accessible name of the element `sel` matches. */
function nameOf(sel: string): string {
  const el = document.querySelector(sel)
  if (!el) throw new Error('nothing matches ' + sel)
  axe.setup(document)
  try {
    return axe.commons.text.accessibleText(el)
  } finally {
    axe.teardown()
  }
}

beforeEach(() => {
  localStorage.clear()
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.unstubAllGlobals()
})

/** The agent area with the given unread summary and availability, signed in as `user`. */
async function agentArea(summary: Record<string, number>, availability: number, user = 'Ann Lee', unread = 0) {
  for (const [k, v] of Object.entries({ token: 'T', user_id: '7', user_name: user })) localStorage.setItem(k, v)
  ;({ wrapper } = await mountApp('/app/kb', (fake) =>
    fake
      .on('GET', '/auth/me', { body: {} })
      .on('GET', '/agent/notifications/unread-count', { body: { unread } })
      .on('GET', '/agent/unread-summary', { body: summary })
      .on('GET', '/agent/availability', { body: { availability } })
      .on('GET', '/admin/settings', { status: 403, body: {} }),
  ))
  // The counters and the availability show once the live link is up.
  FakeWebSocket.last.open()
  await settle()
}

/** Each shown counter: its figure as drawn and its accessible name. */
function counters(): [string, string][] {
  return [...document.querySelectorAll('.topbar-widgets .cnt')].map((el) => [el.textContent!.trim(), nameOf(`.${[...el.classList].join('.')}`)])
}

describe('the top bar says what its buttons are', () => {
  // A figure's name begins with the figure it shows (what a user sees, and may say to a speech input).
  it.each([
    [{ unread_conversations: 2, queued: 3, today_todos: 4 }, [['2', '2 awaiting my reply'], ['3', '3 queued to claim'], ['4', '4 to-dos today']]],
    [{ unread_conversations: 0, queued: 1, today_todos: 1 }, [['1', '1 queued to claim'], ['1', '1 to-do today']]],
    [{ unread_conversations: 5, queued: 0, today_todos: 0 }, [['5', '5 awaiting my reply']]],
  ])('counters of %o', async (summary, expected) => {
    await agentArea(summary, 0)
    expect(counters()).toEqual(expected)
  })

  it('in Arabic the names begin with the figures as drawn, not with Arabic-Indic digits', async () => {
    await agentArea({ unread_conversations: 12, queued: 0, today_todos: 3 }, 0, 'Ann Lee', 2)
    await (await import('@/i18n')).setLang('ar')
    await flushPromises()
    const shown = [...counters(), [document.querySelector('.badge-dot')!.textContent!, nameOf('.bell')]]
    expect(shown.map(([figure]) => figure)).toEqual(['12', '3', '2'])
    for (const [figure, name] of shown) expect(name.startsWith(figure + ' '), name).toBe(true)
  })

  it('the bell is named by what it is, and by its count first while it shows one', async () => {
    await agentArea({}, 0)
    expect(nameOf('.bell')).toBe('Notifications')
    wrapper!.unmount()
    document.body.innerHTML = ''
    await agentArea({}, 0, 'Ann Lee', 3)
    expect(document.querySelector('.badge-dot')!.textContent).toBe('3')
    expect(nameOf('.bell')).toBe('3 unread notifications')
  })

  it('the avatar names the account menu and whose it is; the availability is named without its arrow', async () => {
    await agentArea({}, 1)
    expect(document.querySelector('.avatar')!.textContent!.trim()).toBe('A')
    expect(nameOf('.avatar')).toBe('Account menu: Ann Lee')
    expect(document.querySelector('.presence')!.textContent).toContain('▾')
    expect(nameOf('.presence')).toBe('Busy')
  })

  it('without a user name the avatar names the current account', async () => {
    await agentArea({}, 0, '')
    expect(nameOf('.avatar')).toBe('Account menu: Current account')
  })
})

describe('the language menu', () => {
  it('is named with the language it shows, in the language in force', async () => {
    localStorage.setItem('lang', 'en')
    const i18n = await freshImport<typeof import('@/i18n')>('@/i18n')
    await i18n.setLang('en')
    const { apiClient } = await import('@/api/http')
    installFakeHttp(apiClient)
    const LangMenu = (await import('@/components/LangMenu.vue')).default
    wrapper = mount(LangMenu, { global: { mocks: { $t: i18n.translate } }, attachTo: document.body })
    expect(nameOf('.lang-btn')).toBe('Language: English')
    await i18n.setLang('ar')
    await flushPromises()
    expect(nameOf('.lang-btn')).toBe('اللغة: العربية')
  })
})
