// Reading the server's answers in the API modules: an id in a path, the
// `items` list of an answer, a page of a list with its `total`, a record, and
// the one number reader. Answers are JSON objects; a body that is no object
// (a text, a proxy's or captive portal's HTML page, a bare list where an
// object is answered, null) is a failed read (`UnreadableAnswer`), never an
// empty list or a blank record. An object is read as the server's conventions
// say: a list answer without its list is an empty list (of total 0), a
// record without a member gives that member its default — except the
// members that name a record (an `id`, the tenant settings' `name`), without
// which an object is not the record asked for. A list keeps only its entries
// that are records: a null, a number or a text among the rows is dropped, so
// one bad entry never blanks a page. Every list an API module hands to a page
// goes through `records` (lists nested in a record, in a settings document or
// in a live frame too).

/** An id as one path segment. */
export const enc = (id: number | string): string => encodeURIComponent(String(id))

/** A record: an object that is neither null nor a list. */
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)

/** A record as it came, or an empty one for anything else: for members nested in an answer, never for the answer itself (`readRecord`). */
export const record = <T = Record<string, unknown>>(v: unknown): T => (isRecord(v) ? v : {}) as T

/**
 * A 2xx answer that is not what the read asked for (a body that is no object
 * — a text, an HTML page a proxy sent, a list, null —, a list answer whose
 * list is something else than a list, a record without the member that names
 * it): the read failed, like a 500. errorText shows it as common.badAnswer.
 */
export class UnreadableAnswer extends Error {
  constructor(what = 'answer') {
    super(`the ${what} read is not what was asked for`)
    this.name = 'UnreadableAnswer'
  }
}

/**
 * The record a read asked for: an object that carries each of `naming`, the
 * members every real record of its kind has (a channel's `id`, the tenant
 * settings' `name`; null counts as absent). Its other members may be absent:
 * the reader (or the page) gives them their defaults, so `{}` is the record
 * of defaults where `naming` is empty. Anything that is no object throws
 * UnreadableAnswer, and so does an object without one of `naming`, so a page
 * never edits or saves defaults in place of a record it did not get.
 */
export function readRecord<T = Record<string, unknown>>(v: unknown, naming: readonly string[] = [], what?: string): T {
  if (!isRecord(v) || naming.some((k) => v[k] === undefined || v[k] === null)) throw new UnreadableAnswer(what)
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
 * The answer of a list read: an object, whose list under `key` may be absent
 * or null (an empty list: `{}` and `{"total": 0}` are lists of no rows).
 * A body that is no object (a text, an HTML page, a bare list where an object
 * is answered, null), or a `key` that holds something else than a list,
 * throws UnreadableAnswer.
 */
export function listAnswer(data: unknown, key = 'items'): Record<string, unknown> {
  if (!isRecord(data)) throw new UnreadableAnswer()
  const list = data[key]
  if (list !== undefined && list !== null && !Array.isArray(list)) throw new UnreadableAnswer()
  return data
}

/** The records of a list answer's `items` (or of its list under `key`; absent: none); no object: UnreadableAnswer. */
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
 * reads each record (e.g. `numbered(...)`). `{}` is an empty page of total 0;
 * a body that is no object: UnreadableAnswer.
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
