// Reading the server's answers in the API modules: an id in a path, the
// `items` list of an answer, a page of a list with its `total`, and the one
// number reader. A list keeps only its entries that are records: a null, a
// number or a text among the rows is dropped, so one bad entry never blanks
// a page. Every list an API module hands to a page goes through `records`
// (lists nested in a record, in a settings document or in a live frame too).
// An answer that is not a list answer at all (`{}`, a text, a proxy's HTML
// page) is a failed read (`UnreadableAnswer`), never an empty list.

/** An id as one path segment. */
export const enc = (id: number | string): string => encodeURIComponent(String(id))

/** A record: an object that is neither null nor a list. */
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)

/** A record as it came, or an empty one for anything else. */
export const record = <T = Record<string, unknown>>(v: unknown): T => (isRecord(v) ? v : {}) as T

/**
 * A 2xx answer that is not what the read asked for (a list answer without its
 * list, a record read that got text, an HTML page a proxy sent, a list, null
 * or an object without any member of the record): the read failed, like a
 * 500. errorText shows it as common.badAnswer.
 */
export class UnreadableAnswer extends Error {
  constructor(what = 'answer') {
    super(`the ${what} read is not what was asked for`)
    this.name = 'UnreadableAnswer'
  }
}

/**
 * The record a read or an editor asked for: an object that carries at least
 * one of `members` (the members the record is known to have; null counts as
 * absent). Anything else — `{}` included — throws UnreadableAnswer, so a page
 * never edits or saves defaults in place of a record it did not get.
 */
export function readRecord<T = Record<string, unknown>>(v: unknown, members: readonly string[], what?: string): T {
  if (!isRecord(v) || !members.some((k) => v[k] !== undefined && v[k] !== null)) throw new UnreadableAnswer(what)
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

/**
 * The answer of a list read: a record that names its list under `key` (a
 * list, or null for none) — or, for `items`, a page that gives only its
 * `total`. Anything else (`{}`, a text, an HTML page, a bare list where an
 * object is answered) throws UnreadableAnswer.
 */
export function listAnswer(data: unknown, key = 'items'): Record<string, unknown> {
  if (isRecord(data)) {
    const list = data[key]
    if (Array.isArray(list) || list === null) return data
    if (key === 'items' && list === undefined && 'total' in data) return data
  }
  throw new UnreadableAnswer()
}

/** The records of a list answer's `items` (or of its list under `key`); not a list answer: UnreadableAnswer. */
export function items<T>(data: unknown, key = 'items'): T[] {
  return records<T>(listAnswer(data, key)[key])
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
 * the answer gives none that can be read, or one that is not finite. `read`
 * reads each record (e.g. `numbered(...)`). Not a list answer: UnreadableAnswer.
 */
export function paged<T>(data: unknown, read?: (row: T) => T): { items: T[]; total: number } {
  const list = read ? items<T>(data).map(read) : items<T>(data)
  const total = count((data as Record<string, unknown>).total, NaN)
  return { items: list, total: Number.isFinite(total) ? Math.max(0, Math.floor(total)) : list.length }
}

/**
 * A reader that gives a record back with the members `keys` read as numbers
 * (an enumeration or a count sent as text: "0" → 0), so pages compare
 * numbers; a member that is absent or no number stays as it came. For
 * `.map` over the records of a list: `items(data).map(numbered('status'))`.
 */
export function numbered<T>(...keys: string[]): (row: T) => T {
  return (row) => {
    let out: Record<string, unknown> | null = null
    for (const k of keys) {
      const v = (row as Record<string, unknown>)[k]
      if (typeof v !== 'string') continue
      const n = readNumber(v)
      if (n === null) continue
      out ??= { ...(row as Record<string, unknown>) }
      out[k] = n
    }
    return (out ?? row) as T
  }
}

/** readNumber, or 0 when the value is no number. */
export const numOr0 = (v: unknown): number => count(v)
