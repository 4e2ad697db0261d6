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
async function agentArea(summary: Record<string, number>, availability: number, user = 'Ann Lee') {
  for (const [k, v] of Object.entries({ token: 'T', user_id: '7', user_name: user })) localStorage.setItem(k, v)
  ;({ wrapper } = await mountApp('/app/kb', (fake) =>
    fake
      .on('GET', '/auth/me', { body: {} })
      .on('GET', '/agent/notifications/unread-count', { body: { unread: 0 } })
      .on('GET', '/agent/unread-summary', { body: summary })
      .on('GET', '/agent/availability', { body: { availability } })
      .on('GET', '/admin/settings', { status: 403, body: {} }),
  ))
  // The counters and the availability show once the live link is up.
  FakeWebSocket.last.open()
  await settle()
}

describe('the top bar says what its buttons are', () => {
  it.each([
    [{ unread_conversations: 2, queued: 3, today_todos: 4 }, 'Awaiting my reply: 2 · Queued to claim: 3', 'To-dos today: 4'],
    [{ unread_conversations: 0, queued: 1, today_todos: 1 }, 'Queued to claim: 1', 'To-dos today: 1'],
    [{ unread_conversations: 5, queued: 0, today_todos: 0 }, 'Awaiting my reply: 5', null],
  ])('counters of %o', async (summary, counters, todos) => {
    await agentArea(summary, 0)
    expect(nameOf('.counters:not(.todos)')).toBe(counters)
    if (todos === null) expect(document.querySelector('.counters.todos')).toBeNull()
    else expect(nameOf('.counters.todos')).toBe(todos)
  })

  it('the avatar names the account menu and whose it is; the availability is named without its arrow', async () => {
    await agentArea({}, 1)
    expect(document.querySelector('.avatar')!.textContent!.trim()).toBe('A')
    expect(nameOf('.avatar')).toBe('Account menu: Ann Lee')
    expect(document.querySelector('.presence')!.textContent).toContain('▾')
    expect(nameOf('.presence')).toBe('Busy')
    expect(nameOf('.bell')).toBe('Notifications')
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
