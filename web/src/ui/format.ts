// Dates, numbers and money in the UI language, and the tenant's currency.
import { readonly, ref } from 'vue'
import { currentLang } from '@/i18n'
import { numOr0, readNumber } from '@/kit/answer'
import { LS, lsGet, lsRemove, lsSet } from '@/storage'

/** A tenant bills in this currency unless it says otherwise. */
export const DEFAULT_TENANT_CURRENCY = 'CNY'

/**
 * The signed-in tenant's billing currency; "" while it is not known (after
 * sign-out, or before the first /auth/me of a sign-in): amounts then show
 * without a currency sign rather than with another tenant's.
 */
const currency = ref<string>(lsGet(LS.tenantCurrency).trim())

/** The tenant's billing currency code, "" while not known (reactive, read-only). */
export const tenantCurrency = readonly(currency)

/** Sets the tenant's currency (from /auth/me) and keeps it across reloads. */
export function setTenantCurrency(code: string | null | undefined): void {
  const c = (code ?? '').trim()
  if (!c) return
  currency.value = c
  lsSet(LS.tenantCurrency, c)
}

/** From the signed-in user's /auth/me answer: its `tenant_currency`, or the tenant default when it names none. */
export function tenantCurrencyFrom(me: unknown): void {
  const code = me && typeof me === 'object' ? (me as { tenant_currency?: unknown }).tenant_currency : undefined
  setTenantCurrency(typeof code === 'string' && code.trim() ? code : DEFAULT_TENANT_CURRENCY)
}

/** The signed-in tenant is gone (sign-out, another sign-in): not known until the next /auth/me. */
export function forgetTenantCurrency(): void {
  currency.value = ''
  lsRemove(LS.tenantCurrency)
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

/** A number (or its decimal text) in the UI language; empty for null, absent or anything that is no number. */
export function fmtNumber(n: unknown, options?: Intl.NumberFormatOptions): string {
  const v = readNumber(n)
  if (v === null) return ''
  return new Intl.NumberFormat(currentLang.value, options).format(v)
}

/**
 * Minor units (cents, a number or its decimal text) as an amount of money in
 * `code`, else the tenant's currency; while that is not known, the amount
 * alone with two decimals (no sign of a currency it may not be in).
 */
export function fmtMoney(cents: unknown, code?: string | null): string {
  const cur = String(code ?? '').trim() || currency.value
  const amount = numOr0(cents) / 100
  if (!cur) return new Intl.NumberFormat(currentLang.value, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(amount)
  try {
    return new Intl.NumberFormat(currentLang.value, { style: 'currency', currency: cur }).format(amount)
  } catch {
    return cur + ' ' + amount.toFixed(2)
  }
}
