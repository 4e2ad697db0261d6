import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { backoffMs, createWsClient, type WsClient } from '@/api/ws'
import { FakeWebSocket } from './fake-ws'

let ws: WsClient

beforeEach(() => {
  localStorage.clear()
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  vi.useFakeTimers()
  ws = createWsClient()
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

const sockets = () => FakeWebSocket.instances

describe('connect', () => {
  it('without a stored token does nothing', () => {
    ws.connect()
    expect(sockets()).toHaveLength(0)
  })

  it('opens /ws/agent on the page host without the token in the address; auth is the first frame', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    expect(sockets()).toHaveLength(1)
    expect(FakeWebSocket.last.url).toBe(`ws://${location.host}/ws/agent`)
    FakeWebSocket.last.open()
    expect(FakeWebSocket.last.sent).toEqual([{ t: 'auth', d: { token: 'T1' } }])
  })

  it('sends sync right after auth once a message id is known', () => {
    localStorage.setItem('token', 'T1')
    ws.noteMsgID(41)
    ws.noteMsgID(12)
    ws.connect()
    FakeWebSocket.last.open()
    expect(FakeWebSocket.last.sent).toEqual([
      { t: 'auth', d: { token: 'T1' } },
      { t: 'sync', d: { last_message_id: 41 } },
    ])
  })

  it('twice in a row with the same token: one socket (also while it is still connecting)', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    ws.connect()
    FakeWebSocket.last.open()
    ws.connect()
    expect(sockets()).toHaveLength(1)
  })

  it('after the token changed: the old socket closes without a reconnect, a new one opens with the new token', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    const first = FakeWebSocket.last
    first.open()
    localStorage.setItem('token', 'T2')
    ws.connect()
    expect(first.closedByClient).toBe(true)
    expect(sockets()).toHaveLength(2)
    FakeWebSocket.last.open()
    expect(FakeWebSocket.last.sent[0]).toEqual({ t: 'auth', d: { token: 'T2' } })
    // no reconnect storm: the replaced socket schedules nothing
    vi.advanceTimersByTime(120_000)
    expect(sockets()).toHaveLength(2)
  })
})

describe('reconnect', () => {
  it('backoffMs: 1, 2, 4, 8, 16 s, then 30 s', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 10].map(backoffMs)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000])
  })

  it('waits 1, 2, 4, 8, 16, 30, 30 s between failed attempts and 1 s again after an open', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    const waits: number[] = []
    for (let i = 0; i < 7; i++) {
      const n = sockets().length
      FakeWebSocket.last.drop()
      let waited = 0
      while (sockets().length === n) {
        vi.advanceTimersByTime(500)
        waited += 500
        if (waited > 60_000) throw new Error('no reconnect')
      }
      waits.push(waited)
    }
    expect(waits).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000])
    FakeWebSocket.last.open()
    FakeWebSocket.last.drop()
    vi.advanceTimersByTime(999)
    const n = sockets().length
    vi.advanceTimersByTime(1)
    expect(sockets()).toHaveLength(n + 1)
  })

  it('a waiting reconnect finds the token gone and stops', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.drop()
    localStorage.removeItem('token')
    vi.advanceTimersByTime(60_000)
    expect(sockets()).toHaveLength(1)
  })
})

describe('disconnect', () => {
  it('closes the socket without a reconnect', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.open()
    ws.disconnect()
    expect(FakeWebSocket.last.closedByClient).toBe(true)
    vi.advanceTimersByTime(120_000)
    expect(sockets()).toHaveLength(1)
  })

  it('cancels a waiting reconnect, even while the token is still stored (logout removes it later)', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.drop()
    ws.disconnect()
    vi.advanceTimersByTime(120_000)
    expect(sockets()).toHaveLength(1)
  })

  it('a new sign-in in the same page connects again and syncs from the id reached before', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.open()
    FakeWebSocket.last.frame('msg.new', { id: 77 })
    ws.disconnect()
    localStorage.setItem('token', 'T2')
    ws.connect()
    FakeWebSocket.last.open()
    expect(FakeWebSocket.last.sent).toEqual([
      { t: 'auth', d: { token: 'T2' } },
      { t: 'sync', d: { last_message_id: 77 } },
    ])
  })
})

describe('frames', () => {
  beforeEach(() => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.open()
  })

  it('sync.batch replays each message as msg.new in order, then the batch, then "*"', () => {
    ws.noteMsgID(5)
    const calls: string[] = []
    ws.on('msg.new', (d) => calls.push('msg.new ' + (d as { id: number }).id))
    ws.on('sync.batch', (d) => calls.push('batch ' + (d as { messages: unknown[] }).messages.length))
    ws.on('*', (f) => calls.push('* ' + (f as { t: string }).t))
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 7 }, { id: 9 }, { id: 8 }] })
    expect(calls).toEqual(['msg.new 7', 'msg.new 9', 'msg.new 8', 'batch 3', '* sync.batch'])
    expect(ws.lastMsgID).toBe(9)
  })

  it('a msg.new below lastMsgID still reaches the callbacks; only the counter ignores it', () => {
    const ids: number[] = []
    ws.on('msg.new', (d) => ids.push((d as { id: number }).id))
    FakeWebSocket.last.frame('msg.new', { id: 10 })
    FakeWebSocket.last.frame('msg.new', { id: 3 })
    expect(ids).toEqual([10, 3])
    expect(ws.lastMsgID).toBe(10)
  })

  it('a throwing or rejecting callback stops neither the others of the frame nor the rest of the batch', async () => {
    const first: number[] = []
    const third: number[] = []
    const all: string[] = []
    ws.on('msg.new', (d) => first.push((d as { id: number }).id))
    ws.on('msg.new', () => {
      throw new Error('boom')
    })
    ws.on('msg.new', async () => {
      throw new Error('async boom')
    })
    ws.on('msg.new', (d) => third.push((d as { id: number }).id))
    ws.on('*', (f) => all.push((f as { t: string }).t))
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 1 }, { id: 2 }, { id: 3 }] })
    FakeWebSocket.last.frame('msg.new', { id: 4 })
    expect(first).toEqual([1, 2, 3, 4])
    expect(third).toEqual([1, 2, 3, 4])
    expect(all).toEqual(['sync.batch', 'msg.new'])
    // (a rejection left unhandled would fail the run)
    await vi.advanceTimersByTimeAsync(0)
  })

  it('a frame that is not JSON is ignored and later frames still arrive', () => {
    const seen: unknown[] = []
    ws.on('*', (f) => seen.push(f))
    FakeWebSocket.last.raw('{not json')
    FakeWebSocket.last.raw('null')
    FakeWebSocket.last.frame('typing', { conversation_id: 1, from: 'visitor' })
    expect(seen).toEqual([{ t: 'typing', d: { conversation_id: 1, from: 'visitor' } }])
  })

  it('on: a callback added twice is called once; the returned function removes it', () => {
    const cb = vi.fn()
    const off = ws.on('presence', cb)
    ws.on('presence', cb)
    FakeWebSocket.last.frame('presence', { state: 1 })
    expect(cb).toHaveBeenCalledTimes(1)
    expect(cb).toHaveBeenCalledWith({ state: 1 })
    off()
    FakeWebSocket.last.frame('presence', { state: 2 })
    expect(cb).toHaveBeenCalledTimes(1)
  })

  // type, data as sent → what the callbacks of the type get (a replayed message reaches "msg.new" as read)
  const asText: [string, Record<string, unknown>, Record<string, unknown>][] = [
    ['msg.new', { id: 1, sender_kind: '1', content_type: '0' }, { id: 1, sender_kind: 1, content_type: 0 }],
    ['msg.new', { id: 2, sender_kind: ' 2 ', content_type: '4' }, { id: 2, sender_kind: 2, content_type: 4 }],
    ['msg.new', { id: 3, sender_kind: 'agent', content_type: '' }, { id: 3, sender_kind: 'agent', content_type: '' }],
    ['presence', { subject_kind: '0', subject_id: '7', state: '1' }, { subject_kind: 0, subject_id: '7', state: 1 }],
    ['typing', { conversation_id: '4', from: 'visitor' }, { conversation_id: '4', from: 'visitor' }],
  ]
  it.each(asText)('%s: the kinds and states compared as numbers arrive as numbers (%o)', (t, sent, read) => {
    const got: unknown[] = []
    const whole: unknown[] = []
    ws.on(t, (d) => got.push(d))
    ws.on('*', (f) => whole.push(f))
    FakeWebSocket.last.frame(t, sent)
    expect(got).toEqual([read])
    expect(whole).toEqual([{ t, d: read }])
  })

  it('sync.batch: each replayed message and the batch itself carry their kinds as numbers', () => {
    const replayed: unknown[] = []
    const batches: unknown[] = []
    ws.on('msg.new', (d) => replayed.push(d))
    ws.on('sync.batch', (d) => batches.push(d))
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 5, sender_kind: '0', content_type: '1' }, null, { id: 6, sender_kind: '3' }] })
    const read = [
      { id: 5, sender_kind: 0, content_type: 1 },
      { id: 6, sender_kind: 3 },
    ]
    expect(replayed).toEqual(read)
    expect(batches).toEqual([{ messages: read }])
    expect(ws.lastMsgID).toBe(6)
  })

  it('send goes out only while open; nothing is queued for later', () => {
    ws.send('seen', { conversation_id: 3 })
    expect(FakeWebSocket.last.sent.at(-1)).toEqual({ t: 'seen', d: { conversation_id: 3 } })
    FakeWebSocket.last.drop()
    ws.send('seen', { conversation_id: 4 })
    vi.advanceTimersByTime(1000)
    FakeWebSocket.last.open()
    expect(FakeWebSocket.last.sent).toEqual([{ t: 'auth', d: { token: 'T1' } }])
  })
})

describe('replayed messages', () => {
  it('carry when the link went down before their connection: its open on the first one, then each drop', () => {
    vi.setSystemTime(1_000_000)
    localStorage.setItem('token', 'T1')
    const seen: unknown[] = []
    ws.on('msg.new', (d, meta) => seen.push([(d as { id: number }).id, meta ?? 'live']))
    ws.connect()
    vi.setSystemTime(1_000_500)
    FakeWebSocket.last.open()
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 1 }] })
    FakeWebSocket.last.frame('msg.new', { id: 2 })
    vi.setSystemTime(2_000_000)
    FakeWebSocket.last.drop()
    // two failed attempts do not move the moment the link went down
    vi.advanceTimersByTime(1000)
    FakeWebSocket.last.drop()
    vi.advanceTimersByTime(2000)
    FakeWebSocket.last.open()
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 3 }, { id: 4 }] })
    expect(seen).toEqual([
      [1, { replay: true, downSince: 1_000_500 }],
      [2, 'live'],
      [3, { replay: true, downSince: 2_000_000 }],
      [4, { replay: true, downSince: 2_000_000 }],
    ])
  })

  it('after a sign-out and a new sign-in the gap starts at the sign-out', () => {
    vi.setSystemTime(5_000)
    localStorage.setItem('token', 'T1')
    const metas: unknown[] = []
    ws.on('msg.new', (_d, meta) => metas.push(meta))
    ws.connect()
    FakeWebSocket.last.open()
    vi.setSystemTime(9_000)
    ws.disconnect()
    vi.setSystemTime(20_000)
    localStorage.setItem('token', 'T2')
    ws.connect()
    FakeWebSocket.last.open()
    FakeWebSocket.last.frame('sync.batch', { messages: [{ id: 7 }] })
    expect(metas).toEqual([{ replay: true, downSince: 9_000 }])
  })
})

describe('link', () => {
  it('is "connecting" from a connect until the open and again from a drop until a reconnect opens; "off" after disconnect', () => {
    localStorage.setItem('token', 'T1')
    const seen: string[] = []
    const off = ws.onLink((s) => seen.push(s))
    expect(ws.link).toBe('off')
    ws.connect()
    expect(ws.link).toBe('connecting')
    FakeWebSocket.last.open()
    expect(ws.link).toBe('up')
    FakeWebSocket.last.drop()
    expect(ws.link).toBe('connecting')
    vi.advanceTimersByTime(1000) // the reconnect is refused too
    FakeWebSocket.last.drop()
    expect(ws.link).toBe('connecting')
    vi.advanceTimersByTime(2000)
    FakeWebSocket.last.open()
    expect(ws.link).toBe('up')
    ws.disconnect()
    expect(ws.link).toBe('off')
    expect(seen).toEqual(['connecting', 'up', 'connecting', 'up', 'off'])
    off()
    ws.connect()
    expect(seen).toHaveLength(5)
  })

  it('a server that refuses the authentication leaves it connecting', () => {
    localStorage.setItem('token', 'T1')
    ws.connect()
    FakeWebSocket.last.open()
    FakeWebSocket.last.drop() // closed right after "auth"
    expect(ws.link).toBe('connecting')
  })
})
