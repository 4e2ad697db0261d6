// The workspace's rules that need no component: queue waiting times, how a
// message row is drawn, message attributes, which addresses may become links
// or images, the unsend window, the keyword filter, the pager and the
// dashboard's satisfaction figure. Pure functions, tested without a page.
import { absUrl } from '@/shell'
import { fmtDate } from '@/ui/format'
import type { Conversation, Message, MessageAttrs, MyStats, ThreadMessage } from '@/api/workspace'

/** Rows of a full page of the "all" list: a full page means there may be a next one. */
export const LIST_PAGE = 50
/** Messages of a full page of the thread. */
export const MSG_PAGE = 100
/** An agent's message can be unsent while it is younger than this. */
export const UNSEND_MS = 120_000
/** A queue row turns amber after this many seconds of waiting. */
export const QUEUE_AMBER_S = 180
/** How long one typing frame shows the hint. */
export const TYPING_MS = 4000

function timeOf(value: unknown): number {
  if (value === null || value === undefined || value === '') return NaN
  return new Date(value as string | number).getTime()
}

export interface QueueWait {
  seconds: number
  text: string
  /** waiting longer than three minutes */
  amber: boolean
}

/** How long a queued conversation has waited at `now`: "59s", "3min5s"; amber above 180 s. */
export function queueWait(queuedAt: unknown, now: number): QueueWait {
  const t = timeOf(queuedAt)
  // An empty or unreadable time, or one ahead of our clock, reads 0 s.
  const seconds = Number.isNaN(t) ? 0 : Math.max(0, Math.floor((now - t) / 1000))
  const text = seconds < 60 ? `${seconds}s` : `${Math.floor(seconds / 60)}min${seconds % 60}s`
  return { seconds, text, amber: seconds > QUEUE_AMBER_S }
}

/** The catalogue key of a conversation status; "" outside 0–3. */
export function statusKey(status: unknown): string {
  return [0, 1, 2, 3].includes(status as number) ? `conv.status.${status}` : ''
}

/** The badge class of a conversation status; "" outside 0–3. */
export function statusClass(status: unknown): string {
  return (['ai', 'queue', 'human', 'done'] as const)[status as number] ?? ''
}

/** The first character of a name, for an avatar ("" for a blank name). */
export function initialOf(name: string): string {
  return Array.from(name.trim())[0] ?? ''
}

/** The time of day when `value` is today, else the date; "" when empty. */
export function shortTime(value: unknown, now = Date.now()): string {
  const t = timeOf(value)
  if (Number.isNaN(t)) return ''
  return fmtDate(t, new Date(t).toDateString() === new Date(now).toDateString() ? 'time' : 'date')
}

/** The "all" tab's keyword: visitor name or preview contains it (case-sensitive); empty shows all. */
export function keywordFilter(rows: readonly Conversation[], keyword: string): readonly Conversation[] {
  if (keyword === '') return rows
  const has = (v: unknown) => typeof v === 'string' && v.includes(keyword)
  return rows.filter((r) => has(r.visitor_name) || has(r.last_message_preview))
}

/** The "›" of the pager: the loaded page is full. */
export function hasNextPage(loadedRows: number): boolean {
  return loadedRows >= LIST_PAGE
}

/** The satisfaction card: good × 100 / total rounded, with "%"; "-" without ratings. */
export function csatText(stats: MyStats | null | undefined): string {
  const total = Number(stats?.csat_total ?? 0)
  if (!total || !Number.isFinite(total)) return '-'
  return `${Math.round((Number(stats?.csat_good ?? 0) * 100) / total)}%`
}

/** `attrs` as an object: an object as is, JSON text parsed; anything else is no attributes. */
export function parseAttrs(raw: unknown): MessageAttrs {
  let v = raw
  if (typeof v === 'string') {
    if (v.trim() === '') return {}
    try {
      v = JSON.parse(v)
    } catch {
      return {}
    }
  }
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as MessageAttrs) : {}
}

/** A record's id read from a number or its text: a positive safe integer, else 0. */
export function positiveId(v: unknown): number {
  const n = Number(v)
  return Number.isSafeInteger(n) && n > 0 ? n : 0
}

/** The linked customer of a conversation's detail record; null when it has none. */
export function customerOf(detail: Pick<Conversation, 'customer'>): Record<string, unknown> | null {
  return detail.customer && typeof detail.customer === 'object' ? detail.customer : null
}

/** The file id of an image or file message; 0 when it has none. */
export function fileIdOf(m: Pick<Message, 'attrs'>): number {
  return positiveId(parseAttrs(m.attrs).file_id)
}

/**
 * An address that may become a link or an image source: an http(s) address,
 * or a path on the server ("/files/…", made absolute). Anything else —
 * "javascript:", "data:", another scheme, "//host", a bare file name — gives
 * "" (no link, no image).
 */
export function safeAddress(raw: unknown): string {
  if (typeof raw !== 'string') return ''
  const s = raw.trim()
  // Browsers drop tabs and line breaks inside addresses and read "\" as "/",
  // so such characters could turn a path into another host or scheme.
  if (s === '' || /[\u0000-\u001f\u007f\\]/.test(s)) return ''
  const scheme = /^(https?):\/\//i.exec(s)
  if (scheme) return scheme[1].toLowerCase() + s.slice(scheme[1].length)
  if (s.startsWith('/') && !s.startsWith('//')) return absUrl(s)
  return ''
}

/** How a message row is drawn. The first that applies wins. */
export type RowVariant = 'sys' | 'revoked' | 'blocked' | 'note' | 'me' | 'ai' | 'visitor'

export function rowVariant(m: Pick<ThreadMessage, '_sys' | 'revoked_at' | 'blocked_at' | 'private' | 'sender_kind'>): RowVariant {
  if (m._sys) return 'sys'
  if (m.revoked_at) return 'revoked'
  if (m.blocked_at) return 'blocked'
  if (m.private) return 'note'
  if (m.sender_kind === 1) return 'me'
  if (m.sender_kind === 2) return 'ai'
  return 'visitor'
}

/** A message as it enters the thread: the client flags added (no translation awaited). */
export function withFlags(m: Message): ThreadMessage {
  return {
    ...m,
    _me: m.sender_kind === 1,
    _sys: m.content_type === 4 || m.sender_kind === 3,
    _read: m.status === 'read',
    _trWait: false,
    _trFailed: false,
    _trOpen: false,
  }
}

/** The message's id as a map key (numbers and texts alike). */
export function idKey(id: unknown): string {
  return String(id)
}

/** A server id (not the "f…" of a failed send's placeholder). */
export function isServerId(id: unknown): boolean {
  return typeof id === 'number' ? Number.isSafeInteger(id) && id > 0 : typeof id === 'string' && /^[1-9]\d*$/.test(id)
}

/** Unsend is offered for an agent's sent message younger than 120 s that is not unsent yet. */
export function canUnsend(m: ThreadMessage, now: number): boolean {
  if (!m._me || m._failed || m.revoked_at || m.blocked_at || !isServerId(m.id)) return false
  const t = timeOf(m.created_at)
  return !Number.isNaN(t) && now - t < UNSEND_MS
}

/** Hide is offered to administrators for a visitor's message that is shown as a bubble. */
export function canHide(m: ThreadMessage, admin: boolean): boolean {
  return admin && m.sender_kind === 0 && !m._sys && !m.revoked_at && !m.blocked_at && isServerId(m.id)
}

/** One of the page's layers that Escape closes: an object and its open flag. */
export interface Layer {
  owner: Record<string, boolean>
  flag: string
}

/** Closes the first open layer; false when none was open. */
export function closeTopLayer(layers: readonly Layer[]): boolean {
  const top = layers.find((l) => l.owner[l.flag])
  if (!top) return false
  top.owner[top.flag] = false
  return true
}

/** Preview mode: a queued conversation nobody holds (read, not answered, until claimed). */
export function isPreview(conv: { status?: number; assignee_id?: unknown } | null | undefined): boolean {
  if (!conv || conv.status !== 1) return false
  const a = conv.assignee_id
  return a === undefined || a === null || a === '' || a === 0 || a === '0'
}
