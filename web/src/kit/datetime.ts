// Instants and the native local date-and-time input ("YYYY-MM-DDTHH:mm").
//
// The server sends timestamps as ISO-8601 texts in UTC (or with an offset);
// a form shows them in the user's local time and sends what was typed back as
// UTC. A field the user did not touch sends back the instant it was given, to
// the second, so opening and saving a form never moves a time.
const ZONED = /(?:[zZ]|[+-]\d{2}:?\d{2})$/
const NAIVE = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?)?$/
const LOCAL_INPUT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/

const pad = (n: number, w = 2) => String(n).padStart(w, '0')

/**
 * The instant of a server timestamp: an ISO text with "Z" or an offset as
 * given; a text without a zone ("2024-05-01 10:00:00") is UTC, the server's
 * time; a number is milliseconds. null for empty or unreadable values.
 */
export function parseInstant(value: unknown): Date | null {
  if (value === null || value === undefined || value === '') return null
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value
  if (typeof value === 'number') return Number.isFinite(value) && value !== 0 ? new Date(value) : null
  if (typeof value !== 'string') return null
  const text = value.trim()
  const naive = NAIVE.exec(text)
  if (naive) {
    const [, y, mo, d, h = '0', mi = '0', s = '0', frac = '0'] = naive
    const date = new Date(Date.UTC(+y, +mo - 1, +d, +h, +mi, +s, Math.round(Number('0.' + frac) * 1000)))
    // Out-of-range parts (month 13, hour 99) would roll over into another day.
    const exact =
      date.getUTCFullYear() === +y && date.getUTCMonth() === +mo - 1 && date.getUTCDate() === +d &&
      date.getUTCHours() === +h && date.getUTCMinutes() === +mi && date.getUTCSeconds() === +s
    return exact ? date : null
  }
  if (!ZONED.test(text)) return null
  const d = new Date(text)
  return Number.isNaN(d.getTime()) ? null : d
}

/** The value of a local date-and-time input for a server timestamp ("" when none). */
export function toLocalInput(value: unknown): string {
  const d = parseInstant(value)
  if (!d) return ''
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`
}

/** A local date-and-time input's value as an ISO-8601 text in UTC; null when empty or unreadable. */
export function localInputToIso(text: string | null | undefined): string | null {
  const m = LOCAL_INPUT.exec((text ?? '').trim())
  if (!m) return null
  const [, y, mo, d, h, mi, s = '0'] = m
  const date = new Date(+y, +mo - 1, +d, +h, +mi, +s)
  // Rejects days and times that do not exist (Feb 30 and 25:00 roll over).
  if (date.getFullYear() !== +y || date.getMonth() !== +mo - 1 || date.getDate() !== +d || +h > 23 || +mi > 59) return null
  return date.toISOString()
}

/**
 * What a form sends for a time field: the original server value when the
 * input still shows what it was filled with, else the typed local time in
 * UTC (null when cleared).
 */
export function instantForSave(original: unknown, shown: string, current: string): string | null {
  if (current === shown) {
    if (original === null || original === undefined || original === '') return null
    return typeof original === 'string' ? original : (parseInstant(original)?.toISOString() ?? null)
  }
  return localInputToIso(current)
}

/** The timestamp lies before `now` (false when absent or unreadable). */
export function isBefore(value: unknown, now: number = Date.now()): boolean {
  const d = parseInstant(value)
  return !!d && d.getTime() < now
}
