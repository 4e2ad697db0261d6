// The conversation list while another tab's list is on its way: the rows of
// the tab left are never shown (or claimable) under the new tab.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import type { Conversation } from '@/api/workspace'
import type { WsClient } from '@/api/ws'
import ConvList from '@/components/workspace/ConvList.vue'
import type { Workspace } from '@/components/workspace/state'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { mountWorkspacePart } from './workspace-harness'

let http: FakeHttp
let ws: Workspace
let client: WsClient
let wrapper: VueWrapper | undefined

const row = (id: number, extra: Partial<Conversation> = {}): Conversation => ({ id, status: 2, visitor_name: `V${id}`, ...extra })

beforeEach(async () => {
  localStorage.clear()
  localStorage.setItem('token', 'T')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [row(1), row(2)] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [row(3, { status: 1 })] } })
    .on('GET', '/agent/conversations/all', { body: { items: [row(1), row(2), row(3)] } })
})

afterEach(() => {
  wrapper?.unmount()
  ws.unmount()
  client.disconnect()
  vi.unstubAllGlobals()
})

async function start(): Promise<void> {
  ;({ ws, client, wrapper } = await mountWorkspacePart(ConvList))
  await settle()
}

const shownIds = () => wrapper!.findAll('.conv-row').map((r) => Number(r.attributes('data-conv-id')))

describe('switching tabs', () => {
  it.each([
    ['queue', [3]],
    ['all', [1, 2, 3]],
  ] as const)('to %s: no row of "my" while its list loads, then its own rows', async (tab, rows) => {
    await start()
    expect(shownIds()).toEqual([1, 2])
    const release = http.hold('GET', `/agent/conversations/${tab}`)
    await wrapper!.find(`.ws-tab[data-tab="${tab}"]`).trigger('click')
    expect(shownIds()).toEqual([])
    expect(wrapper!.find('.rows').attributes('data-loading')).toBe('1')
    expect(wrapper!.find('.rows .empty').text()).toBe('Loading…')
    expect(wrapper!.findAll('.claim')).toHaveLength(0)
    expect(wrapper!.find('.pg-next').exists()).toBe(false)
    release({ body: { items: rows.map((id) => row(id, { status: tab === 'queue' ? 1 : 2 })) } })
    await settle()
    expect(shownIds()).toEqual(rows)
    expect(wrapper!.find('.rows').attributes('data-loading')).toBe('0')
  })

  it('a failed load of the new tab shows its error with a reload, not the old rows and not "none"', async () => {
    http.on('GET', '/agent/conversations/queue', { status: 500, body: { message: 'Queue down' } })
    await start()
    await wrapper!.find('.ws-tab[data-tab="queue"]').trigger('click')
    await settle()
    expect(shownIds()).toEqual([])
    expect(wrapper!.find('.rows .empty').exists()).toBe(false)
    expect(wrapper!.find('.ws-list-error').text()).toContain('Queue down')
    http.on('GET', '/agent/conversations/queue', { body: { items: [] } })
    await wrapper!.find('.ws-list-error button').trigger('click')
    await settle()
    expect(wrapper!.find('.ws-list-error').exists()).toBe(false)
    expect(wrapper!.find('.rows .empty').text()).toBe('No conversations in the queue')
  })

  it('a reload of the same tab keeps its rows in view', async () => {
    await start()
    const release = http.hold('GET', '/agent/conversations/my')
    await wrapper!.find('.ws-tab[data-tab="my"]').trigger('click')
    expect(shownIds()).toEqual([1, 2])
    release({ body: { items: [row(2)] } })
    await settle()
    expect(shownIds()).toEqual([2])
  })
})

describe('the reload of a failed list', () => {
  it('is inert while its read runs: a burst of presses sends one read', async () => {
    http.on('GET', '/agent/conversations/my', { status: 500, body: { message: 'List down' } })
    await start()
    const reload = () => wrapper!.find('.ws-list-error button')
    expect(reload().attributes('disabled')).toBeUndefined()
    const before = http.count('GET', '/agent/conversations/my')
    const release = http.hold('GET', '/agent/conversations/my')
    await reload().trigger('click')
    expect(reload().attributes('disabled')).toBeDefined()
    await reload().trigger('click')
    await reload().trigger('click')
    expect(http.count('GET', '/agent/conversations/my')).toBe(before + 1)
    release({ status: 500, body: { message: 'Still down' } })
    await settle()
    expect(reload().attributes('disabled')).toBeUndefined()
    expect(wrapper!.find('.ws-list-error').text()).toContain('Still down')
  })
})

describe('the focus after a closing action', () => {
  // the rows after the closing action's list load (null: it fails), where the focus was meanwhile → where it goes
  const cases: [string, number[] | null, boolean, string][] = [
    ['a row takes the place of the one that left', [1, 3], false, 'row 3'],
    ['no row takes its place', [1], false, 'list'],
    ['the list cannot be read', null, false, 'list'],
    ['the user put the focus elsewhere meanwhile', [1, 3], true, 'elsewhere'],
  ]
  it.each(cases)('%s', async (_, after, moved, want) => {
    http.on('GET', '/agent/conversations/my', { body: { items: [row(1), row(2), row(3)] } })
    http.on('GET', '/agent/conversations/2', { body: row(2) })
    http.on('GET', '/agent/conversations/2/messages', { body: { items: [] } })
    ;({ ws, client, wrapper } = await mountWorkspacePart(ConvList, { attach: true }))
    await settle()
    await ws.open(row(2))
    const elsewhere = document.createElement('input')
    document.body.append(elsewhere)
    ;(document.activeElement as HTMLElement | null)?.blur()
    ws.closeConversation()
    if (moved) elsewhere.focus()
    http.on('GET', '/agent/conversations/my', after ? { body: { items: after.map((id) => row(id)) } } : { status: 500, body: {} })
    await ws.loadList()
    await settle()
    const active = document.activeElement
    const where =
      active === elsewhere ? 'elsewhere' : active?.matches('.conv-open') ? `row ${active.closest('.conv-row')?.getAttribute('data-conv-id')}` : active?.matches('aside.conv-list') ? 'list' : String(active?.tagName)
    expect(where).toBe(want)
    elsewhere.remove()
  })

  it('a list load that started before the close does not take the focus; the next one does', async () => {
    await start()
    http.on('GET', '/agent/conversations/2', { body: row(2) })
    http.on('GET', '/agent/conversations/2/messages', { body: { items: [] } })
    await ws.open(row(2))
    const release = http.hold('GET', '/agent/conversations/my')
    const early = ws.loadList()
    ws.closeConversation()
    release({ body: { items: [row(1), row(3)] } })
    await early
    await settle()
    expect(ws.state.listFocus.tick).toBe(0)
    await ws.loadList()
    expect(ws.state.listFocus).toEqual({ tick: 1, index: 1 })
  })
})
