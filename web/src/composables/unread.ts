// The agent's unread summary (GET /agent/unread-summary): the conversations
// awaiting the agent's reply, the queue to claim and today's to-dos. One read
// feeds both the top bar's counters and the tray's badge. It runs while
// someone holds it (the top bar while the agent area is shown, the tray
// bridge for the signed-in session): at the first hold, every 30 s, on
// "msg.new" and "conv.update" frames (at most once per animation frame, one
// request at a time) and when the live link comes back. Sign-out stops it and
// sets the summary back to zeros; without a stored token it stops by itself
// (a 401 elsewhere signed the agent out), so no read goes out unsigned.
import { reactive } from 'vue'
import { apiClient } from '@/api/http'
import { wsClient } from '@/api/ws'
import { numOr0, readRecord } from '@/kit/answer'
import { LS, lsGet } from '@/storage'
import { coalesced } from './coalesce'
import { perFrame } from './frames'

export const UNREAD_REFRESH_MS = 30000

export interface UnreadSummary {
  unread_conversations: number
  queued: number
  today_todos: number
}

const ZERO: UnreadSummary = { unread_conversations: 0, queued: 0, today_todos: 0 }

/** The last summary read: zeros before the first read and after sign-out. */
export const unreadSummary = reactive<UnreadSummary>({ ...ZERO })

/** `stopped`: the poll has stopped (sign-out) and the summary is back to zeros. */
type Listener = (summary: UnreadSummary, stopped: boolean) => void
const listeners = new Set<Listener>()
const holders = new Set<symbol>()
let timer: ReturnType<typeof setInterval> | undefined
let unsubscribe: (() => void)[] = []
/** Counts stops: an answer asked for before the last stop is dropped. */
let generation = 0

function publish(next: UnreadSummary, stopped = false): void {
  Object.assign(unreadSummary, next)
  for (const cb of [...listeners]) cb({ ...next }, stopped)
}

const read = coalesced(async () => {
  if (holders.size === 0) return
  if (!lsGet(LS.token)) return stopUnreadPoll()
  const asked = generation
  try {
    const res = await apiClient.get('/agent/unread-summary')
    if (asked !== generation) return
    const d = readRecord(res.data)
    publish({
      unread_conversations: numOr0(d.unread_conversations),
      queued: numOr0(d.queued),
      today_todos: numOr0(d.today_todos),
    })
  } catch {
    // A failed read keeps the previous figures, unless it signed the agent out.
    if (asked === generation && !lsGet(LS.token)) stopUnreadPoll()
  }
})
const readLater = perFrame(() => read())

function start(): void {
  // What changed while the link was down came with no frame: read again when it is back.
  let wasUp = wsClient.link === 'up'
  unsubscribe = [
    wsClient.on('msg.new', readLater),
    wsClient.on('conv.update', readLater),
    wsClient.onLink((state) => {
      if (state !== 'up') return
      if (wasUp) readLater()
      wasUp = true
    }),
  ]
  timer = setInterval(read, UNREAD_REFRESH_MS)
  read()
}

function halt(): void {
  clearInterval(timer)
  timer = undefined
  for (const off of unsubscribe.splice(0)) off()
  readLater.cancel()
  generation++
}

/**
 * Keeps the poll running until the returned function is called; the first
 * holder starts it (and its first read). Later holders share what it reads.
 */
export function holdUnreadPoll(): () => void {
  const me = Symbol('holder')
  holders.add(me)
  if (holders.size === 1) start()
  return () => {
    if (holders.delete(me) && holders.size === 0) halt()
  }
}

/** Calls `cb` with every summary read, and with zeros when the poll stops; returns its removal. */
export function onUnreadSummary(cb: Listener): () => void {
  listeners.add(cb)
  return () => {
    listeners.delete(cb)
  }
}

/** Sign-out: every holder let go, no read on its way counts, the summary back to zeros. */
export function stopUnreadPoll(): void {
  const running = holders.size > 0
  holders.clear()
  if (running) halt()
  else generation++
  publish({ ...ZERO }, true)
}
