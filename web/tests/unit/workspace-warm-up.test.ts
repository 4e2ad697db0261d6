// The desktop's first opening of a conversation comes up as quickly as the
// later ones: once the list has been shown and the page is idle, the chat
// pane is drawn once out of sight with made-up data, and removed again. It
// sends nothing, cannot be seen or reached, never sits beside a real
// conversation, and a browser does without it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import WorkspaceView from '@/views/app/WorkspaceView.vue'
import { FakeWebSocket } from './fake-ws'
import { fakeFrames, fakeIdle, type FakeFrames, type FakeIdle } from './fake-shell'
import { $, $$, cleanup, click, idle, mountPage, type Page } from './page-harness'

const shell = vi.hoisted(() => ({ desktop: true }))
vi.mock('@/shell', async (importOriginal) => {
  const real = await importOriginal<typeof import('@/shell')>()
  return {
    ...real,
    get isDesktop() {
      return shell.desktop
    },
  }
})

let page: Page | undefined
let frames: FakeFrames
/** the page's idle moments */
let idleMoments: FakeIdle

/** The page's next idle moment, and what it starts. */
async function runIdle(): Promise<void> {
  await idleMoments.run()
  await idle()
}

const ROWS = [
  { id: 11, status: 2, visitor_name: 'Ada' },
  { id: 12, status: 2, visitor_name: 'Grace' },
]

async function open(): Promise<Page> {
  page = await mountPage(WorkspaceView, {
    path: '/app',
    routes: (http) =>
      http
        .on('GET', '/agent/conversations/my', { body: { items: ROWS } })
        .on('GET', '/agent/conversations/11', { body: ROWS[0] })
        .on('GET', '/agent/conversations/11/messages', { body: { items: [{ id: 5, content: 'hello', sender_kind: 0 }] } }),
  })
  return page
}

beforeEach(() => {
  shell.desktop = true
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  idleMoments = fakeIdle()
  frames = fakeFrames()
})

afterEach(async () => {
  await frames.next(3)
  cleanup(page)
  page = undefined
  vi.unstubAllGlobals()
})

describe('the chat pane drawn once out of sight', () => {
  it('desktop: drawn hidden and inert once the list is shown and the page idle, with no request, then gone', async () => {
    const p = await open()
    expect($('.conv-row')).not.toBeNull()
    expect($('.pane-warm-up')).toBeNull()
    const asked = p.http.requests.length

    await runIdle()
    const box = $('.pane-warm-up')
    expect(box).not.toBeNull()
    expect(box!.getAttribute('aria-hidden')).toBe('true')
    expect(box!.hasAttribute('inert')).toBe(true)
    // the whole pane, with rows of a thread, under ids no record has
    expect(box!.querySelector('.chat-hd')).not.toBeNull()
    expect(box!.querySelector('.side-panel')).not.toBeNull()
    expect(box!.querySelector('.thread')!.getAttribute('data-conv-id')).toBe('-1')
    const ids = [...box!.querySelectorAll('.msg-row')].map((r) => Number(r.getAttribute('data-msg-id')))
    expect(ids.length).toBeGreaterThan(0)
    expect(ids.every((id) => id < 0)).toBe(true)
    // the page's own state is untouched: nothing open, the dashboard still shows
    expect($('.ws-page')!.getAttribute('data-open-conv')).toBe('')

    await frames.next(3)
    expect($('.pane-warm-up')).toBeNull()
    expect(p.http.requests.length).toBe(asked)
    // and only once
    await runIdle()
    expect($('.pane-warm-up')).toBeNull()
  })

  it('desktop: a conversation opened before the page was idle means no warm-up', async () => {
    const p = await open()
    await click('.conv-row[data-conv-id="11"]')
    await runIdle()
    expect($('.pane-warm-up')).toBeNull()
    expect($$('.thread').map((t) => t.getAttribute('data-conv-id'))).toEqual(['11'])
    expect(p.http.count('GET', '/agent/conversations/11/messages')).toBe(1)
  })

  it('desktop: a conversation that opens while it is drawn ends it at once, and closing brings no second one', async () => {
    const p = await open()
    await runIdle()
    expect($('.pane-warm-up')).not.toBeNull()
    await click('.conv-row[data-conv-id="11"]')
    expect($('.pane-warm-up')).toBeNull()
    expect($$('.thread').map((t) => t.getAttribute('data-conv-id'))).toEqual(['11'])
    expect($$('.msg-row').map((r) => r.getAttribute('data-msg-id'))).toEqual(['5'])

    const vm = p.wrapper.findComponent(WorkspaceView).vm as unknown as { ws: { closeConversation(): void } }
    vm.ws.closeConversation()
    await idle()
    await runIdle()
    await frames.next(3)
    expect($('.pane-warm-up')).toBeNull()
  })

  it('browser: never drawn', async () => {
    shell.desktop = false
    await open()
    await runIdle()
    expect($('.pane-warm-up')).toBeNull()
  })
})
