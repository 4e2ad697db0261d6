// Reading the numbers of the server's answers: a JSON number, or the same
// number written as decimal text ("4500", " 12.50 ", "-3") — some answers
// carry amounts and figures as text. Every amount and figure the pages show
// is read here, so "4500" never shows as 0 on one page and as 4500 on another.

const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/

/** A finite number from a JSON number or its decimal text; null for anything else (absent, empty, words, hex, Infinity). */
export function readNumber(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null
  if (typeof v !== 'string') return null
  const s = v.trim()
  if (!DECIMAL.test(s)) return null
  const n = Number(s)
  return Number.isFinite(n) ? n : null
}

/** readNumber, or 0 when the value is no number. */
export const numOr0 = (v: unknown): number => readNumber(v) ?? 0
