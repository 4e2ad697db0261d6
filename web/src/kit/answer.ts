// Reading the server's answers in the API modules: an id in a path, the
// `items` list of an answer, a page of a list with its `total`, and the one
// number reader. A list keeps only its entries that are records: a null, a
// number or a text among the rows is dropped, so one bad entry never blanks
// a page. Every list an API module hands to a page goes through `records`
// (lists nested in a record, in a settings document or in a live frame too).
import { translate } from '@/i18n'

/** An id as one path segment. */
export const enc = (id: number | string): string => encodeURIComponent(String(id))

/** A record: an object that is neither null nor a list. */
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)

/** A record as it came, or an empty one for anything else. */
export const record = <T = Record<string, unknown>>(v: unknown): T => (isRecord(v) ? v : {}) as T

/**
 * A read that answered something other than the record it asked for: text
 * (an HTML page from a proxy), a list, null, or an object without any member
 * of the record. It is a failed read like a 500; shaped like a server's
 * refusal, so errorText shows common.recordUnreadable.
 */
export class NotRecordError extends Error {
  constructor(what = 'record') {
    super(`the answer is not the ${what}`)
    this.name = 'NotRecordError'
  }
  get response(): { data: { message: string } } {
    return { data: { message: translate('common.recordUnreadable') } }
  }
}

/**
 * The record a read or an editor asked for: an object that carries at least
 * one of `members` (the members the record is known to have; null counts as
 * absent). Anything else — `{}` included — throws NotRecordError, so a page
 * never edits or saves defaults in place of a record it did not get.
 */
export function readRecord<T = Record<string, unknown>>(v: unknown, members: readonly string[], what?: string): T {
  if (!isRecord(v) || !members.some((k) => v[k] !== undefined && v[k] !== null)) throw new NotRecordError(what)
  return v as T
}

/** The entries of a list that are records; anything that is not a list gives an empty one. */
export function records<T>(v: unknown): T[] {
  return Array.isArray(v) ? (v.filter(isRecord) as T[]) : []
}

/** The entries of a list that are texts; anything else is dropped. */
export function texts(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((e): e is string => typeof e === 'string') : []
}

/** The records of an answer's `items` (none when it has no list). */
export function items<T>(data: unknown): T[] {
  return records<T>(isRecord(data) ? data.items : undefined)
}

const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/

/**
 * A finite number the server sent, as a JSON number or as its decimal text
 * ("4500", " 12.50 ", "-3"); null for anything else (absent, empty, words,
 * hex, Infinity, a list). Every amount and figure the pages show is read
 * through here, so "4500" never shows as 0 on one page and 4500 on another.
 */
export function readNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null
  if (typeof v !== 'string') return null
  const s = v.trim()
  if (!DECIMAL.test(s)) return null
  const n = Number(s)
  return Number.isFinite(n) ? n : null
}

/** readNumber, with NaN for anything that is no number. */
export const num = (v: unknown): number => readNumber(v) ?? NaN

/** A finite number the server sent (see num), else `fallback` (0 unless given). */
export function count(v: unknown, fallback = 0): number {
  const n = num(v)
  return Number.isFinite(n) ? n : fallback
}

/**
 * A page of a list: its records and `total`, the number of all matches as a
 * whole number from 0 (text is read as a number); the page's own length when
 * the answer gives none that can be read, or one that is not finite.
 */
export function paged<T>(data: unknown): { items: T[]; total: number } {
  const list = items<T>(data)
  const total = count(isRecord(data) ? data.total : undefined, NaN)
  return { items: list, total: Number.isFinite(total) ? Math.max(0, Math.floor(total)) : list.length }
}

/** readNumber, or 0 when the value is no number. */
export const numOr0 = (v: unknown): number => count(v)
