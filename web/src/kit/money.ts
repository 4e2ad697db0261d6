// Money: the server carries integer minor units (`*_cents`) with a currency
// code. This is the one place that turns them into input text and back;
// display goes through fmtMoney (@/ui/format), re-exported here.
export { fmtMoney, tenantCurrency } from '@/ui/format'

/** Cents as the text of an amount field: 12345 → "123.45", 1200 → "12.00", -5 → "-0.05"; "" for no number. */
export function centsToText(cents: number | null | undefined): string {
  if (typeof cents !== 'number' || !Number.isFinite(cents)) return ''
  const n = Math.round(cents)
  const sign = n < 0 ? '-' : ''
  const abs = Math.abs(n)
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`
}

export interface CentsOptions {
  /** a leading "-" is accepted (default false) */
  allowNegative?: boolean
  /** zero is accepted (default true) */
  allowZero?: boolean
  /** more than two decimals are rounded to the nearest cent, halves away from zero (default false: refused) */
  round?: boolean
}

/**
 * The text of an amount field as cents, without floating-point rounding:
 * "123.45" → 12345, "12" → 1200, "0.5" → 50, " 7.10 " → 710, "1,5" → 150.
 * Null for anything else: empty, more than two decimals (unless `round`),
 * signs (unless allowed), exponents, grouping, or beyond the safe integer range.
 */
export function textToCents(text: string | number | null | undefined, options: CentsOptions = {}): number | null {
  const s = String(text ?? '').trim().replace(',', '.')
  const m = options.round
    ? (/^(-)?(\d+)(?:\.(\d*))?$/.exec(s) ?? /^(-)?()\.(\d+)$/.exec(s))
    : (/^(-)?(\d+)(?:\.(\d{0,2}))?$/.exec(s) ?? /^(-)?()\.(\d{1,2})$/.exec(s))
  if (!m) return null
  if (m[1] && !options.allowNegative) return null
  const digits = m[3] ?? ''
  const whole = m[2] === '' ? 0 : Number(m[2])
  const frac = Number(digits.slice(0, 2).padEnd(2, '0') || '0')
  // Rounding looks at the third decimal only: 9.995 → 1000, 9.9949 → 999.
  const up = digits.length > 2 && digits.charCodeAt(2) >= 53 /* '5' */ ? 1 : 0
  const cents = whole * 100 + frac + up
  if (!Number.isSafeInteger(cents)) return null
  if (cents === 0 && options.allowZero === false) return null
  return m[1] && cents !== 0 ? -cents : cents
}

/**
 * An amount in currency units as a number field gives it, times 100 rounded
 * to the nearest cent (halves away from zero) in decimal arithmetic, so that
 * "12.345" gives 1235 and not the 1234 of 12.345 × 100 in binary floating
 * point: "0.005" → 1, "-1.005" → -101, "3" → 300, "1e2" → 10000. An empty
 * text gives 0. Null for text that is no number or lies beyond the safe
 * integer range.
 */
export function unitsToCents(text: string | number | null | undefined): number | null {
  let s = String(text ?? '').trim()
  if (s === '') return 0
  if (/e/i.test(s)) {
    const n = Number(s)
    if (!Number.isFinite(n)) return null
    // The shortest text that reads back as the same number ("1e2" → "100").
    s = String(n)
    if (/e-/i.test(s)) return 0 // below a thousandth of a cent
    if (/e/i.test(s)) return null // beyond any amount
  }
  return textToCents(s.replace(/^\+/, ''), { round: true, allowNegative: true })
}
