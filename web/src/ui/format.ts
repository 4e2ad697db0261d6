// Dates, numbers and money in the UI language, and the tenant's currency.
import { readonly, ref } from 'vue'
import { currentLang } from '@/i18n'
import { LS, lsGet, lsSet } from '@/storage'

const currency = ref<string>(lsGet(LS.tenantCurrency) || 'CNY')

/** The tenant's billing currency code (reactive, read-only). */
export const tenantCurrency = readonly(currency)

/** Sets the tenant's currency (from /auth/me) and keeps it across reloads. */
export function setTenantCurrency(code: string | null | undefined): void {
  const c = (code ?? '').trim()
  if (!c) return
  currency.value = c
  lsSet(LS.tenantCurrency, c)
}

export type DateMode = 'date' | 'time' | 'datetime'

const DATE: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric' }
const TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' }

// Formatters are costly to build and lists format hundreds of dates: one per language and mode.
const dateFormats = new Map<string, Intl.DateTimeFormat>()

function dateFormat(mode: string): Intl.DateTimeFormat {
  const m = mode === 'date' || mode === 'time' ? mode : 'datetime'
  const key = currentLang.value + ' ' + m
  let f = dateFormats.get(key)
  if (!f) {
    f = new Intl.DateTimeFormat(currentLang.value, m === 'date' ? DATE : m === 'time' ? TIME : { ...DATE, ...TIME })
    dateFormats.set(key, f)
  }
  return f
}

/**
 * Builds the formatters of `modes` in the UI language now (the first one
 * also loads the date data of the runtime): a page calls it while its data
 * is on the way, so showing the data does not wait for them.
 */
export function prepareDateFormats(...modes: DateMode[]): void {
  for (const m of modes) dateFormat(m)
}

/** A date, ISO text or milliseconds as text; empty for an empty, zero or invalid value. */
export function fmtDate(value: unknown, mode: DateMode | string = 'datetime'): string {
  if (value === null || value === undefined || value === '' || value === 0) return ''
  const d = value instanceof Date ? value : new Date(value as string | number)
  if (Number.isNaN(d.getTime())) return ''
  return dateFormat(mode).format(d)
}

/** A number in the UI language; empty for null, absent or NaN. */
export function fmtNumber(n: number | null | undefined, options?: Intl.NumberFormatOptions): string {
  if (n === null || n === undefined || typeof n !== 'number' || Number.isNaN(n)) return ''
  return new Intl.NumberFormat(currentLang.value, options).format(n)
}

/** Minor units (cents) as an amount of money; the tenant's currency when none is given. */
export function fmtMoney(cents: number | null | undefined, code?: string | null): string {
  const cur = (code || currency.value || 'CNY').trim()
  const amount = (typeof cents === 'number' && !Number.isNaN(cents) ? cents : 0) / 100
  try {
    return new Intl.NumberFormat(currentLang.value, { style: 'currency', currency: cur }).format(amount)
  } catch {
    return cur + ' ' + amount.toFixed(2)
  }
}
