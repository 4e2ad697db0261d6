// The agent's one WebSocket client (one per page). It connects with the
// stored agent token, authenticates with its first frame, catches up on
// missed messages after every open ("sync" → "sync.batch", replayed as
// "msg.new"), hands frames to the callbacks of their type, and reconnects
// with back-off (1, 2, 4, 8, 16 s, then 30 s) until `disconnect`.
//
// Callbacks are isolated from each other: one that throws (or rejects) does
// not keep the others of that frame, or the rest of a batch, from running —
// `lastMsgID` has already moved past those messages, so they would be lost.
//
// A message replayed from a "sync.batch" reaches the "msg.new" callbacks with
// a second argument, `{replay: true, downSince}`: the time (this page's clock)
// from which the link was down before this connection — so a callback can
// tell what was written while the agent was away from what is only older
// than the cursor (the cursor knows just the threads loaded over REST).
//
// `link` tells whether the live channel is up: "connecting" from a connect
// until the socket opens, and again from a drop until a reconnect opens it;
// "off" before the first connect and after `disconnect`. What the page shows
// as live (the agent's availability) must not claim a link that is down.
//
// The members of a frame that the console compares as numbers (who sent a
// message and what it holds, whose presence and which state) are read here,
// as the frame comes in, through the same number reader as the REST records
// ("1" → 1): every callback gets them as numbers.
import { wsBase } from '@/shell'
import { LS, lsGet } from '@/storage'
import { isRecord, numbered, records } from '@/kit/answer'

/** Every frame, in both directions: a type and its data. */
export interface WsFrame<T = unknown> {
  t: string
  d: T
}

/** What the client tells "msg.new" callbacks about a message replayed from a "sync.batch". */
export interface ReplayMeta {
  replay: true
  /**
   * When the link went down before the connection that brought the batch
   * (ms of this page's clock); for the first connection of the page, the
   * moment it opened.
   */
  downSince: number
}

export type WsCallback = (data: unknown, meta?: ReplayMeta) => unknown

/** The live channel: not wanted ("off"), on its way or coming back ("connecting"), or open ("up"). */
export type LinkState = 'off' | 'connecting' | 'up'

export interface WsClient {
  /** Opens the connection when a token is stored and no socket with that token is open or opening. */
  connect(): void
  /** Closes the connection for good (until the next `connect`); a waiting reconnect is cancelled. */
  disconnect(): void
  /** Sends a frame when the socket is open; otherwise drops it. */
  send(type: string, data: unknown): void
  /** Adds a callback for a frame type ("*": whole frames); returns its removal. */
  on(type: string, callback: WsCallback): () => void
  /** Raises `lastMsgID` to id when larger (messages loaded over REST). */
  noteMsgID(id: unknown): void
  /** The highest message id seen in this page. */
  readonly lastMsgID: number
  /** The live channel's state now. */
  readonly link: LinkState
  /** Calls `cb` with every change of `link`; returns its removal. */
  onLink(cb: (state: LinkState) => void): () => void
}

/** The wait before reconnect attempt `retry` (0-based): 1, 2, 4, 8, 16, then 30 s. */
export function backoffMs(retry: number): number {
  return Math.min(30000, 1000 * 2 ** retry)
}

const WS_PATH = '/ws/agent'

/**
 * A message (pushed, replayed or listed over REST) with `sender_kind` and
 * `content_type` read as numbers when they came as text ("1" → 1); anything
 * else as it came.
 */
export function readMessage<T>(m: T): T {
  return isRecord(m) ? numbered<T>('sender_kind', 'content_type')(m) : m
}

const readPresence = numbered<unknown>('subject_kind', 'state')

/** A frame's data with the members the console compares as numbers read as numbers. */
export function readFrame(t: string, d: unknown): unknown {
  if (!isRecord(d)) return d
  switch (t) {
    case 'msg.new':
      return readMessage(d)
    case 'sync.batch':
      return Array.isArray(d.messages) ? { ...d, messages: records(d.messages).map(readMessage) } : d
    case 'presence':
      return readPresence(d)
    default:
      return d
  }
}

function msgId(m: unknown): number {
  const id = m && typeof m === 'object' ? Number((m as { id?: unknown }).id) : NaN
  return Number.isFinite(id) ? id : 0
}

export function createWsClient(): WsClient {
  const handlers = new Map<string, Set<WsCallback>>()
  let ws: WebSocket | null = null
  let token = ''
  let retry = 0
  let closed = false
  let lastMsgID = 0
  let timer: ReturnType<typeof setTimeout> | null = null
  /** when the link went down (an open socket closed, or disconnect); null while it is up or before it ever was */
  let downAt: number | null = null
  let link: LinkState = 'off'
  const linkWatchers = new Set<(state: LinkState) => void>()

  function setLink(next: LinkState): void {
    if (next === link) return
    link = next
    for (const cb of [...linkWatchers]) {
      try {
        cb(next)
      } catch {
        /* one watcher's failure is its own */
      }
    }
  }

  function call(type: string, data: unknown, meta?: ReplayMeta): void {
    const set = handlers.get(type)
    if (!set) return
    for (const cb of [...set]) {
      try {
        const r = meta ? cb(data, meta) : cb(data)
        if (r && typeof (r as Promise<unknown>).then === 'function') {
          ;(r as Promise<unknown>).then(undefined, () => {})
        }
      } catch {
        /* one callback's failure is its own */
      }
    }
  }

  function raise(id: number): void {
    if (id > lastMsgID) lastMsgID = id
  }

  function onText(text: unknown, downSince: number): void {
    let frame: WsFrame
    try {
      frame = JSON.parse(String(text)) as WsFrame
    } catch {
      return
    }
    if (!frame || typeof frame !== 'object' || typeof frame.t !== 'string') return
    const t = frame.t
    const d = readFrame(t, frame.d)
    if (t === 'msg.new') {
      raise(msgId(d))
    } else if (t === 'sync.batch') {
      if (isRecord(d) && Array.isArray(d.messages)) {
        const meta: ReplayMeta = { replay: true, downSince }
        for (const m of d.messages) {
          raise(msgId(m))
          call('msg.new', m, meta)
        }
      }
    }
    call(t, d)
    call('*', d === frame.d ? frame : { ...frame, d })
  }

  function detach(s: WebSocket): void {
    s.onopen = null
    s.onmessage = null
    s.onclose = null
    s.onerror = null
  }

  function cancelTimer(): void {
    if (timer !== null) {
      clearTimeout(timer)
      timer = null
    }
  }

  const client: WsClient = {
    connect() {
      const current = lsGet(LS.token)
      if (!current) return
      if (ws) {
        const state = ws.readyState
        if (token === current && (state === WebSocket.OPEN || state === WebSocket.CONNECTING)) return
        const old = ws
        ws = null
        if (state === WebSocket.OPEN) downAt = Date.now()
        detach(old)
        try {
          old.close()
        } catch {
          /* already closed */
        }
      }
      cancelTimer()
      token = current
      closed = false
      let s: WebSocket
      try {
        s = new WebSocket(wsBase() + WS_PATH)
      } catch {
        // A malformed server address: nothing to connect to.
        setLink('off')
        return
      }
      ws = s
      setLink('connecting')
      /** the gap this connection's catch-up covers starts here */
      let downSince = 0
      let opened = false
      s.onopen = () => {
        opened = true
        downSince = downAt ?? Date.now()
        downAt = null
        retry = 0
        s.send(JSON.stringify({ t: 'auth', d: { token: current } }))
        if (lastMsgID > 0) s.send(JSON.stringify({ t: 'sync', d: { last_message_id: lastMsgID } }))
        setLink('up')
      }
      s.onmessage = (e: MessageEvent) => onText(e.data, downSince)
      s.onclose = () => {
        if (ws !== s) return
        ws = null
        if (opened) downAt = Date.now()
        if (closed) return
        setLink('connecting')
        const wait = backoffMs(retry)
        retry++
        timer = setTimeout(() => {
          timer = null
          client.connect()
        }, wait)
      }
    },

    disconnect() {
      closed = true
      token = ''
      cancelTimer()
      const s = ws
      ws = null
      if (s && s.readyState === WebSocket.OPEN) downAt = Date.now()
      if (s) {
        detach(s)
        try {
          s.close()
        } catch {
          /* already closed */
        }
      }
      setLink('off')
    },

    send(type, data) {
      if (!ws || ws.readyState !== WebSocket.OPEN) return
      try {
        ws.send(JSON.stringify({ t: type, d: data }))
      } catch {
        /* dropped */
      }
    },

    on(type, callback) {
      let set = handlers.get(type)
      if (!set) {
        set = new Set()
        handlers.set(type, set)
      }
      set.add(callback)
      return () => {
        handlers.get(type)?.delete(callback)
      }
    },

    noteMsgID(id) {
      const n = Number(id)
      if (Number.isFinite(n)) raise(n)
    },

    get lastMsgID() {
      return lastMsgID
    },

    get link() {
      return link
    },

    onLink(cb) {
      linkWatchers.add(cb)
      return () => {
        linkWatchers.delete(cb)
      }
    },
  }
  return client
}

/** The page's one client, created unconnected at module start. */
export const wsClient: WsClient = createWsClient()
