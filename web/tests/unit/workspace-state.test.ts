// The workspace page's state against a fake REST server and the real
// WebSocket client on a fake socket: late answers, frames about other
// conversations, duplicates from every source, coalesced reloads, the
// list rules, drafts and the Escape order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { watch } from 'vue'
import type { Conversation, Message } from '@/api/workspace'
import { createWsClient, type WsClient } from '@/api/ws'
import { rowVariant, type RowVariant } from '@/components/workspace/model'
import { createWorkspace, type Workspace } from '@/components/workspace/state'
import { confirmDialog, dialog, toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { fakeFrames, restoreVisibility, setVisibility, settle, type FakeFrames } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

let http: FakeHttp
let ws: Workspace | undefined
let client: WsClient
let sock: FakeWebSocket
let frames: FakeFrames

const now = () => new Date().toISOString()
const row = (id: number, extra: Partial<Conversation> = {}): Conversation => ({
  id,
  status: 2,
  visitor_name: `Visitor ${id}`,
  last_message_preview: `preview ${id}`,
  ...extra,
})
const message = (id: number, conversation_id: number, extra: Partial<Message> = {}): Message => ({
  id,
  conversation_id,
  sender_kind: 0,
  content: `m${id}`,
  content_type: 0,
  created_at: now(),
  ...extra,
})
/** A page as the server sends it: newest first. */
const page = (...list: Message[]) => ({ body: { items: [...list].reverse() } })

const ids = () => ws!.state.thread.messages.map((m) => m.id)
const seen = () => sock.sent.filter((f) => f.t === 'seen').map((f) => (f.d as { conversation_id: number }).conversation_id)
const gets = (path: string) => http.requests.filter((r) => r.method === 'GET' && r.url === path)

beforeEach(async () => {
  frames = fakeFrames()
  localStorage.clear()
  sessionStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', '7')
  localStorage.setItem('work_lang', 'en')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  toasts.splice(0)
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [row(1), row(2)] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [row(3, { status: 1 })] } })
    .on('GET', '/agent/conversations/all', { body: { items: [row(1), row(2), row(3)] } })
    .on('GET', '/auth/me', { body: { work_lang: 'en' } })
  for (const id of [1, 2, 3]) {
    http.on('GET', `/agent/conversations/${id}`, { body: row(id, { visitor_name: `Detail ${id}` }) })
    http.on('GET', `/agent/conversations/${id}/messages`, page(message(id * 10, id), message(id * 10 + 1, id)))
  }
})

afterEach(() => {
  ws?.unmount()
  ws = undefined
  client?.disconnect()
  dialog.value?.answer(false)
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

async function start(): Promise<Workspace> {
  client = createWsClient()
  ws = createWorkspace({ ws: client })
  ws.mount()
  sock = FakeWebSocket.last
  sock.open()
  await settle()
  http.requests.splice(0)
  return ws
}

describe('answers for a conversation that is no longer open', () => {
  it('a slow detail for A that arrives after B was opened is dropped', async () => {
    await start()
    const releaseA = http.hold('GET', '/agent/conversations/1')
    const openingA = ws!.open(row(1))
    await ws!.open(row(2))
    expect(ws!.state.open?.id).toBe(2)
    releaseA({ body: row(1, { visitor_name: 'late A' }) })
    await openingA
    await settle()
    expect(ws!.state.open).toMatchObject({ id: 2, visitor_name: 'Detail 2' })
    expect(ids()).toEqual([20, 21])
    expect(gets('/agent/conversations/1/messages')).toHaveLength(0)
    expect(seen()).toEqual([2])
  })

  it('a slow thread for A that arrives after B was opened is dropped, and A is not marked seen', async () => {
    await start()
    const releaseA = http.hold('GET', '/agent/conversations/1/messages')
    const openingA = ws!.open(row(1))
    await settle()
    expect(ws!.state.open?.id).toBe(1)
    await ws!.open(row(2))
    releaseA(page(message(10, 1), message(11, 1)))
    await openingA
    await settle()
    expect(ws!.state.open?.id).toBe(2)
    expect(ids()).toEqual([20, 21])
    expect(seen()).toEqual([2])
  })

  it('an older page of A that arrives after B was opened is dropped', async () => {
    http.on('GET', '/agent/conversations/1/messages', {
      body: { items: Array.from({ length: 100 }, (_, i) => message(1000 - i, 1)) },
    })
    await start()
    await ws!.open(row(1))
    expect(ws!.state.thread.hasMore).toBe(true)
    const release = http.hold('GET', '/agent/conversations/1/messages')
    const older = ws!.loadOlder()
    await ws!.open(row(2))
    release(page(message(5, 1)))
    expect(await older).toBe(false)
    expect(ids()).toEqual([20, 21])
    // B's own older pages are not blocked by A's
    expect(ws!.state.thread.loadingOlder).toBe(false)
  })

  it('the side panel’s loads get the same guard', async () => {
    await start()
    const applied: number[] = []
    let releaseA: () => void = () => {}
    ws!.panelLoaders.push(async (conv, stillOpen) => {
      if (conv.id === 1) await new Promise<void>((r) => (releaseA = r))
      if (stillOpen()) applied.push(conv.id)
    })
    const openingA = ws!.open(row(1))
    await settle()
    await ws!.open(row(2))
    releaseA()
    await openingA
    expect(applied).toEqual([2])
  })
})

describe('opening', () => {
  it('a failed detail read opens from the row, without a customer; the thread still loads and seen is sent', async () => {
    http.on('GET', '/agent/conversations/3', { status: 500, body: { message: 'boom' } })
    await start()
    await ws!.open(row(3, { status: 1, visitor_name: 'From the row' }))
    expect(ws!.state.open).toMatchObject({ id: 3, status: 1, visitor_name: 'From the row' })
    expect(ws!.state.panel.customer).toBeNull()
    expect(ids()).toEqual([30, 31])
    expect(seen()).toEqual([3])
    expect(toasts).toHaveLength(0)
  })

  it('the thread and the side panel are asked for before the page draws the opened conversation', async () => {
    await start()
    const order: string[] = []
    http.on('GET', '/agent/conversations/1/messages', () => (order.push('thread asked'), page(message(10, 1))))
    ws!.panelLoaders.push(async () => void order.push('panel asked'))
    // what the page draws runs as a scheduled job of the next flush, like this watcher
    const stop = watch(
      () => ws!.state.open?.id,
      () => order.push('drawn'),
    )
    try {
      await ws!.open(row(1))
      expect(order).toEqual(['thread asked', 'panel asked', 'drawn'])
    } finally {
      stop()
    }
  })

  it('by id (the conv query): a failed detail leaves a conversation that carries only its id', async () => {
    http.on('GET', '/agent/conversations/3', { network: true })
    await start()
    await ws!.open(3)
    expect(ws!.state.open).toEqual({ id: 3 })
  })

  it('the detail’s customer and stage; the first page raises the socket’s last message id', async () => {
    http.on('GET', '/agent/conversations/1', { body: row(1, { customer: { id: 9, stage_id: 4 } }) })
    await start()
    await ws!.open(row(1))
    expect(ws!.state.panel.customer).toEqual({ id: 9, stage_id: 4 })
    expect(ws!.state.panel.stageChoice).toBe('4')
    expect(client.lastMsgID).toBe(11)
  })

  it('drafts: the text of the conversation left is kept, the one opened comes back', async () => {
    await start()
    await ws!.open(row(1))
    ws!.state.composer.text = 'half a reply'
    await ws!.open(row(2))
    expect(ws!.state.composer.text).toBe('')
    expect(ws!.state.composer.drafts.get(1)).toBe('half a reply')
    ws!.state.composer.text = ''
    await ws!.open(row(1))
    expect(ws!.state.composer.text).toBe('half a reply')
    expect(ws!.state.composer.drafts.get(2)).toBe('')
  })

  it('text typed while the next conversation’s detail loads is kept as a draft', async () => {
    await start()
    await ws!.open(row(1))
    const release = http.hold('GET', '/agent/conversations/2')
    const opening = ws!.open(row(2))
    ws!.state.composer.text = 'typed meanwhile'
    release({ body: row(2) })
    await opening
    expect(ws!.state.composer.drafts.get(1)).toBe('typed meanwhile')
  })

  it('a knowledge-base quote fills the composer and the first conversation opened takes it', async () => {
    sessionStorage.setItem('kb_quote', 'Quoted answer')
    await start()
    expect(sessionStorage.getItem('kb_quote')).toBeNull()
    expect(ws!.state.composer.text).toBe('Quoted answer')
    ws!.state.composer.drafts.set(2, 'old draft')
    await ws!.open(row(2))
    expect(ws!.state.composer.text).toBe('Quoted answer')
    await ws!.open(row(1))
    await ws!.open(row(2))
    expect(ws!.state.composer.text).toBe('Quoted answer') // now its own draft
    expect(ws!.state.composer.kbQuote).toBe('')
  })
})

describe('live frames', () => {
  it('a message shows once whatever brings it: live twice, a sync.batch replay, a reload, the composer', async () => {
    await start()
    await ws!.open(row(1))
    const m = message(50, 1)
    sock.frame('msg.new', m)
    sock.frame('msg.new', m)
    sock.frame('sync.batch', { messages: [m, message(51, 1)] })
    await frames.next(2) // the frames after the first are applied at the next display frame
    expect(ids()).toEqual([10, 11, 50, 51])
    expect(seen()).toEqual([1, 1, 1]) // opening, then each appended message
    expect(ws!.appendMessage({ ...message(51, 1), sender_kind: 1 })).toBe(false)
    // a reload whose page holds them
    http.on('GET', '/agent/conversations/1/messages', page(message(10, 1), message(11, 1), m, message(51, 1)))
    sock.frame('msg.status', { status: 'revoked', conversation_id: 1, message_id: 50 })
    await settle()
    expect(ids()).toEqual([10, 11, 50, 51])
  })

  // sender_kind, content_type as text → how the row is drawn
  const textKinds: [string, string, RowVariant][] = [
    ['0', '0', 'visitor'],
    ['1', '0', 'me'],
    ['2', '0', 'ai'],
    ['3', '0', 'sys'],
    ['0', '4', 'sys'],
  ]
  it('kinds sent as text, in a listed page and in a live frame, draw the row of their kind', async () => {
    const sent = (id: number, [sender_kind, content_type]: (typeof textKinds)[number]) =>
      ({ ...message(id, 1), sender_kind, content_type }) as unknown as Message
    http.on('GET', '/agent/conversations/1/messages', page(...textKinds.map((k, i) => sent(i + 1, k))))
    await start()
    await ws!.open(row(1))
    textKinds.forEach((k, i) => sock.frame('msg.new', sent(100 + i, k)))
    await frames.next(2)
    const drawn = (id: number) => {
      const m = ws!.state.thread.messages.find((x) => x.id === id)!
      return [rowVariant(m), m._me, m._sys]
    }
    for (const [i, k] of textKinds.entries()) {
      const want = [k[2], k[2] === 'me', k[2] === 'sys']
      expect(drawn(i + 1), `listed ${k}`).toEqual(want)
      expect(drawn(100 + i), `live ${k}`).toEqual(want)
    }
  })

  it('a live message that comes in while the first page loads stays when the page lacks it', async () => {
    await start()
    const release = http.hold('GET', '/agent/conversations/1/messages')
    const opening = ws!.open(row(1))
    await settle()
    sock.frame('msg.new', message(12, 1))
    sock.frame('msg.new', message(11, 1))
    await settle()
    release(page(message(10, 1), message(11, 1)))
    await opening
    expect(ids()).toEqual([10, 11, 12])
  })

  it('a message of another conversation leaves the thread alone but still reloads the lists', async () => {
    await start()
    await ws!.open(row(1))
    sock.frame('typing', { conversation_id: 1, from: 'visitor' })
    sock.frame('msg.new', message(70, 2))
    await frames.next(2)
    expect(ids()).toEqual([10, 11])
    expect(ws!.state.thread.typing).toBe(true)
    expect(gets('/agent/conversations/my').length).toBeGreaterThan(0)
    expect(gets('/agent/conversations/queue').length).toBeGreaterThan(0)
    sock.frame('msg.new', message(71, 1))
    await settle()
    expect(ws!.state.thread.typing).toBe(false)
  })

  it('what is read out: the open conversation’s new messages in its log, the others’ visitors on one status line', async () => {
    http.on('GET', '/agent/conversations/1/messages', {
      body: { items: Array.from({ length: 100 }, (_, i) => message(1000 - i, 1)) },
    })
    await (await import('@/i18n')).setLang('en')
    await start()
    const lines = () => ws!.live.log.map((l) => l.text)
    await ws!.open(row(1))
    expect(lines()).toEqual([]) // the thread loaded is not read again
    sock.frame('msg.new', message(2001, 1, { content: 'Is it shipped?' }))
    sock.frame('msg.new', message(2002, 1, { sender_kind: 2, content: 'It is.' }))
    sock.frame('msg.new', message(2003, 1, { sender_kind: 1, content: 'Mine' })) // the agents' own side
    sock.frame('msg.new', message(2004, 1, { content_type: 1, content: 'photo.png' }))
    sock.frame('msg.new', message(2005, 1, { content_type: 4, sender_kind: 3, content: 'Transferred' }))
    sock.frame('msg.new', message(2001, 1, { content: 'Is it shipped?' })) // the same message again
    await frames.next(2)
    expect(lines()).toEqual(['Detail 1: Is it shipped?', 'AI assistant: It is.', 'Detail 1: Image', 'Transferred'])
    // older pages and the rows the thread draws as it scrolls are not read
    http.on('GET', '/agent/conversations/1/messages', page(message(5, 1), message(6, 1)))
    expect(await ws!.loadOlder()).toBe(true)
    expect(lines()).toHaveLength(4)
    // another conversation's visitor: one line, renewed for each message (read again when the text repeats)
    sock.frame('msg.new', message(3001, 2))
    await frames.next(2)
    const first = { ...ws!.live.status }
    expect(first.text).toBe('New message from Visitor 2')
    sock.frame('msg.new', message(3002, 2))
    sock.frame('msg.new', message(3003, 9, { sender_kind: 1 })) // an agent elsewhere: nothing
    await frames.next(2)
    expect(ws!.live.status.text).toBe(first.text)
    expect(ws!.live.status.seq).toBeGreaterThan(first.seq)
    sock.frame('msg.new', message(3004, 9)) // a conversation the list does not hold
    await frames.next(2)
    expect(ws!.live.status.text).toBe('New message')
    // another conversation opened: its log starts empty
    await ws!.open(row(2))
    expect(lines()).toEqual([])
  })

  it('the log keeps its last lines only', async () => {
    await (await import('@/i18n')).setLang('en')
    await start()
    await ws!.open(row(1))
    for (let i = 0; i < 25; i++) sock.frame('msg.new', message(500 + i, 1))
    await frames.next(30)
    expect(ws!.live.log.map((l) => l.text)).toEqual(Array.from({ length: 20 }, (_, i) => `Detail 1: m${505 + i}`))
  })

  // [frame, read marks after it, thread reloaded]
  const statusTable: [string, Record<string, unknown>, boolean, boolean][] = [
    ['read, naming the open conversation', { status: 'read', conversation_id: 1 }, true, false],
    ['read, naming none', { status: 'read' }, true, false],
    ['read, naming another conversation', { status: 'read', conversation_id: 2 }, false, false],
    ['revoked, naming the open conversation', { status: 'revoked', conversation_id: '1', message_id: 10 }, false, true],
    ['blocked, naming none', { status: 'blocked', message_id: 10 }, false, true],
    ['revoked, naming another conversation', { status: 'revoked', conversation_id: 2, message_id: 20 }, false, false],
    ['blocked, naming another conversation', { status: 'blocked', conversation_id: 3 }, false, false],
  ]
  for (const [what, frame, read, reloaded] of statusTable) {
    it(`msg.status ${what}`, async () => {
      http.on('GET', '/agent/conversations/1/messages', page(
        message(10, 1, { sender_kind: 1 }),
        message(11, 1, { sender_kind: 1, private: true }),
        message(12, 1),
      ))
      await start()
      await ws!.open(row(1))
      ws!.appendMessage({ id: 'f1', sender_kind: 1, content: 'x', created_at: now() }, { _failed: true })
      const loads = gets('/agent/conversations/1/messages').length
      sock.frame('msg.status', frame)
      await settle()
      const marks = ws!.state.thread.messages.filter((m) => m.id !== 'f1').map((m) => m._read)
      if (!reloaded) expect(marks).toEqual([read, read, false])
      expect(gets('/agent/conversations/1/messages').length - loads).toBe(reloaded ? 1 : 0)
      // the failed send's placeholder is never marked read
      const placeholder = ws!.state.thread.messages.find((m) => m.id === 'f1')
      if (placeholder) expect(placeholder._read).toBe(false)
    })
  }

  it('typing: each frame shows the hint for 4 s, the earliest timer clears it; only the visitor, only the open conversation', async () => {
    await start()
    await ws!.open(row(1))
    vi.useFakeTimers()
    sock.frame('typing', { conversation_id: 2, from: 'visitor' })
    sock.frame('typing', { conversation_id: 1, from: 'agent' })
    vi.advanceTimersByTime(100) // display frames pass: both applied, the page is quiet again
    expect(ws!.state.thread.typing).toBe(false)
    sock.frame('typing', { conversation_id: 1, from: 'visitor' })
    vi.advanceTimersByTime(3000)
    sock.frame('typing', { conversation_id: 1, from: 'visitor' })
    vi.advanceTimersByTime(999)
    expect(ws!.state.thread.typing).toBe(true)
    vi.advanceTimersByTime(1)
    expect(ws!.state.thread.typing).toBe(false)
  })

  it('a burst of frames costs a bounded number of reloads and ends with the server’s last answer', async () => {
    await start()
    let gate!: () => void
    let blocked = new Promise<void>((r) => (gate = r))
    let items = [row(1)]
    const answer = async () => {
      await blocked
      return { body: { items } }
    }
    http.on('GET', '/agent/conversations/my', answer)
    http.on('GET', '/agent/conversations/queue', answer)
    for (let i = 0; i < 200; i++) sock.frame(i % 2 ? 'msg.new' : 'conv.update', message(100 + i, 9))
    sock.frame('queue.pos', {})
    await frames.next(2)
    items = [row(1), row(2), row(3), row(4)]
    gate()
    await settle()
    blocked = Promise.resolve()
    await settle()
    // one list load and one counter refresh in flight, one of each after them
    expect(gets('/agent/conversations/my')).toHaveLength(4)
    expect(gets('/agent/conversations/queue')).toHaveLength(2)
    expect(ws!.state.rows.map((r) => r.id)).toEqual([1, 2, 3, 4])
    expect(ws!.state.counts).toEqual({ mine: 4, queue: 4 })
  })
})

describe('a burst of frames', () => {
  // A message for another conversation first (applied at once), then frames
  // that depend on the ones before them: a frame handled outside the batch
  // would overtake them (the translation would find no message, the typing
  // hint would be cleared by the message before it).
  const burst: [string, unknown][] = [
    ['msg.new', message(70, 2)],
    ['msg.new', message(50, 1)],
    ['msg.translated', { message_id: 50, lang: 'de', text: 'übersetzt' }],
    ['msg.new', message(51, 1, { sender_kind: 1 })],
    ['msg.status', { status: 'read', conversation_id: 1 }],
    ['msg.new', message(50, 1)], // a duplicate: shown once, clears the typing hint all the same
    ['typing', { conversation_id: 1, from: 'visitor' }],
    ['conv.update', { conversation_id: 3 }],
  ]

  async function endState(oneAtATime: boolean) {
    await start()
    await ws!.open(row(1))
    sock.sent.splice(0)
    for (const [t, d] of burst) {
      sock.frame(t, d)
      if (oneAtATime) await frames.next(2)
    }
    await frames.next(2)
    await settle()
    const s = ws!.state
    const end = {
      thread: s.thread.messages.map((m) => [m.id, m._read, m.translations]),
      typing: s.thread.typing,
      rows: s.rows.map((r) => r.id),
      counts: { ...s.counts },
      sent: sock.sent.map((f) => f.t),
    }
    ws!.unmount()
    ws = undefined
    client.disconnect()
    return end
  }

  it('ends where the same frames one at a time end', async () => {
    const single = await endState(true)
    const batched = await endState(false)
    expect(single.thread).toEqual([
      [10, false, undefined],
      [11, false, undefined],
      [50, false, { de: 'übersetzt' }],
      [51, true, undefined],
    ])
    expect(single.typing).toBe(true)
    expect(batched).toEqual(single)
  })
})

describe('lists', () => {
  it('a tab or filter load that fails empties the list (no rows of the filter before); a pager load that fails keeps the rows', async () => {
    await start()
    ws!.setTab('all')
    await settle()
    expect(ws!.state.rows).toHaveLength(3)
    http.on('GET', '/agent/conversations/all', { status: 500 })
    ws!.goPage(1)
    await settle()
    expect(ws!.state.rows).toHaveLength(3)
    ws!.filtersChanged()
    await settle()
    expect(ws!.state.rows).toHaveLength(0)
    http.on('GET', '/agent/conversations/queue', { status: 500 })
    ws!.setTab('queue')
    await settle()
    expect(ws!.state.rows).toHaveLength(0)
    expect(ws!.state.counts).toEqual({ mine: 2, queue: 1 })
  })

  it('a filter change on page 3 loads page 3 of the new filter; only set filters are sent', async () => {
    await start()
    ws!.state.tab = 'all'
    ws!.state.filters.page = 3
    ws!.state.filters.status = 2
    ws!.filtersChanged()
    ws!.state.filters.assignee = '9'
    ws!.state.filters.channel = 4
    ws!.filtersChanged()
    ws!.state.filters.keyword = 'Ann'
    ws!.goPage(-1)
    await settle()
    expect(gets('/agent/conversations/all').map((r) => r.params)).toEqual([
      { status: 2, page: 3 },
      { status: 2, page: 3, assignee: '9', channel: 4 },
      { status: 2, page: 2, assignee: '9', channel: 4 },
    ])
  })

  it('a slower answer of the tab left never replaces the rows of the tab shown', async () => {
    await start()
    const release = http.hold('GET', '/agent/conversations/my')
    ws!.setTab('my')
    ws!.setTab('queue')
    await settle()
    release({ body: { items: [row(1), row(2), row(5)] } })
    await settle()
    expect(ws!.state.rows.map((r) => r.id)).toEqual([3])
  })

  it('claim: a failure shows the server’s message; a claim of the open conversation refreshes it', async () => {
    http.on('POST', '/agent/conversations/3/claim', { status: 409, body: { message: 'already claimed' } })
    await start()
    await ws!.claim(row(3, { status: 1 }))
    expect(toasts.map((t) => [t.text, t.type])).toEqual([['already claimed', 'error']])
    http.on('POST', '/agent/conversations/3/claim', { body: {} })
    http.on('GET', '/agent/conversations/3', { body: row(3, { status: 2, assignee_id: 7 }) })
    await ws!.open(row(3, { status: 1 }))
    http.requests.splice(0)
    await ws!.claim(row(3, { status: 1 }))
    await settle()
    expect(ws!.state.open).toMatchObject({ id: 3, status: 2, assignee_id: 7 })
    expect(gets('/agent/conversations/3/messages')).toHaveLength(0)
    expect(gets('/agent/conversations/my').length).toBeGreaterThanOrEqual(2)
    expect(gets('/agent/conversations/queue')).toHaveLength(1)
  })
})

describe('the clock of the queue’s waiting times', () => {
  afterEach(restoreVisibility)

  it('ticks each second while the page shows; hidden it has no timer at all, and it is set afresh on showing', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] })
    await start()
    const t0 = Date.now()
    vi.advanceTimersByTime(3000)
    expect(ws!.state.clock).toBe(t0 + 3000)
    setVisibility('hidden')
    expect(vi.getTimerCount()).toBe(0)
    vi.advanceTimersByTime(60_000)
    expect(ws!.state.clock).toBe(t0 + 3000)
    setVisibility('visible')
    expect(ws!.state.clock).toBe(t0 + 63_000)
    vi.advanceTimersByTime(1000)
    expect(ws!.state.clock).toBe(t0 + 64_000)
  })

  it('a page mounted hidden starts without a timer; after unmount nothing ticks, shown or not', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] })
    setVisibility('hidden')
    await start()
    expect(vi.getTimerCount()).toBe(0)
    vi.advanceTimersByTime(5000)
    setVisibility('visible')
    expect(ws!.state.clock).toBe(Date.now())
    expect(vi.getTimerCount()).toBe(1)
    ws!.unmount()
    expect(vi.getTimerCount()).toBe(0)
    setVisibility('hidden')
    setVisibility('visible')
    expect(vi.getTimerCount()).toBe(0)
  })
})

describe('message actions and files', () => {
  it('unsend marks the message; a failure shows the error and changes nothing', async () => {
    await start()
    await ws!.open(row(1))
    const [first, second] = ws!.state.thread.messages
    http.on('POST', '/agent/messages/10/revoke', { body: {} })
    http.on('POST', '/agent/messages/11/revoke', { status: 400, body: { message: 'too old' } })
    await ws!.revoke(first)
    await ws!.revoke(second)
    expect(first.revoked_at).toBeTruthy()
    expect(second.revoked_at).toBeFalsy()
    expect(toasts.map((t) => t.text)).toEqual(['too old'])
  })

  it('hide asks first; cancelling sends nothing', async () => {
    await start()
    await ws!.open(row(1))
    const m = ws!.state.thread.messages[0]
    http.on('POST', '/agent/messages/10/block', { body: {} })
    const cancelled = ws!.hide(m)
    await settle()
    dialog.value!.answer(false)
    await cancelled
    expect(http.count('POST', '/agent/messages/10/block')).toBe(0)
    const confirmed = ws!.hide(m)
    await settle()
    expect(dialog.value!.request.danger).toBe(true)
    dialog.value!.answer(true)
    await confirmed
    expect(m.blocked_at).toBeTruthy()
  })

  it('a file address is fetched once per file id, cached, and only a web or server address is used', async () => {
    await start()
    const release = http.hold('GET', '/agent/files/4/url')
    http.on('GET', '/agent/files/6/url', { body: { url: 'javascript:alert(1)' } })
    const img = { id: 1, content_type: 1, content: 'a.png', attrs: '{"file_id":4}' }
    expect(ws!.fileAddress(img)).toBe('')
    expect(ws!.fileAddress(img)).toBe('')
    await settle()
    expect(http.count('GET', '/agent/files/4/url')).toBe(1)
    release({ body: { url: '/files/4?sig=x' } })
    await settle()
    expect(ws!.fileAddress(img)).toBe('/files/4?sig=x')
    expect(ws!.fileAddress({ id: 2, attrs: { file_id: 6 } })).toBe('')
    await settle()
    expect(ws!.fileAddress({ id: 2, attrs: { file_id: 6 } })).toBe('')
    expect(ws!.fileAddress({ id: 3, content: 'https://cdn.example/x.pdf', attrs: '' })).toBe('https://cdn.example/x.pdf')
    expect(ws!.fileAddress({ id: 3, content: 'data:text/html,hi', attrs: {} })).toBe('')
    expect(http.count('GET', '/agent/files/4/url')).toBe(1)
  })
})

describe('Escape', () => {
  const press = () => {
    const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    window.dispatchEvent(e)
    return e.defaultPrevented
  }

  it('closes the topmost open layer only, one per press; nothing open leaves the key alone', async () => {
    await start()
    const s = ws!.state
    s.dialogs.transfer = true
    s.panel.labelPicker = true
    s.composer.cannedOpen = true
    expect(press()).toBe(true)
    expect([s.dialogs.transfer, s.panel.labelPicker, s.composer.cannedOpen]).toEqual([false, true, true])
    expect(press()).toBe(true)
    expect([s.panel.labelPicker, s.composer.cannedOpen]).toEqual([false, true])
    expect(press()).toBe(true)
    expect(s.composer.cannedOpen).toBe(false)
    expect(press()).toBe(false)
  })

  it('the page’s message dialog takes Escape first; after unmount nothing listens', async () => {
    await start()
    ws!.state.dialogs.ticket = true
    void confirmDialog('sure?')
    press()
    expect(ws!.state.dialogs.ticket).toBe(true)
    dialog.value!.answer(false)
    ws!.unmount()
    press()
    expect(ws!.state.dialogs.ticket).toBe(true)
  })
})
