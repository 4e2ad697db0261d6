// The reseller portal: sign-in and password change, the home page's figures,
// tenants and renewals, the referral records, the reseller's own commission
// ledger and withdrawals, and the profile. Every path is under "/portal", so
// the REST client sends the reseller's token. Records `PortalOverview`,
// `PortalStats`, `PortalTenant`, `ReferralRecord`, `ResellerProfile`;
// `Commission`, `Withdrawal` and `Plan` are the commerce and billing areas'.
//
// Reseller figures are integer minor units in CNY unless a row names its own
// currency. Calls return the answer's useful part and reject unchanged on
// failure; the rules below are pure and tested on their own.
import { count, enc, items, numbered, paged, readRecord, records } from '@/kit/answer'
import { textToCents } from '@/kit/money'
import type { Plan } from './billing'
import { apiClient } from './http'
import type { Commission, DateRange, Withdrawal } from './platform-commerce'
import { storePortalSignIn } from '@/storage'

export type { Commission, DateRange, Plan, Withdrawal }

// ---- sign-in ----

export interface PortalLoginAnswer {
  token?: string
  must_change_password?: boolean
}

/** Stores the reseller's sign-in and answers where to land. */
export function afterPortalLogin(answer: PortalLoginAnswer): string {
  storePortalSignIn(answer.token ?? '')
  return answer.must_change_password === true ? '/portal/change-password' : '/portal'
}

export async function portalLogin(account: string, password: string): Promise<PortalLoginAnswer> {
  const { data } = await apiClient.post('/portal/login', { email: account, password })
  return (data ?? {}) as PortalLoginAnswer
}

export async function portalSmsLogin(phone: string, code: string): Promise<PortalLoginAnswer> {
  const { data } = await apiClient.post('/portal/sms-login', { phone, code })
  return (data ?? {}) as PortalLoginAnswer
}

/** The reseller's password change; answers the new token, or "" when the server sent none. */
export async function changePortalPassword(oldPassword: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.put('/portal/password', { old_password: oldPassword, new_password: newPassword })
  const token = (data as { token?: unknown } | null)?.token
  return typeof token === 'string' ? token : ''
}

// ---- records ----

export interface Balance {
  currency: string
  withdrawable_cents: number
}

export interface PortalOverview {
  ref_code: string
  tenant_count: number
  /** CNY */
  total_commission: number
  /** the CNY withdrawable balance */
  withdrawable_cents: number
  /** one per currency with a balance; codes may carry blanks */
  balances?: Balance[] | null
  /** percent */
  commission_rate?: number | null
  /** the site's public address ("" when none) */
  public_url?: string | null
}

export interface TrendDay {
  /** "YYYY-MM-DD" */
  day: string
  commission_cents?: number | null
  new_tenants?: number | null
}

/** The last 30 days; every member may be missing. */
export interface PortalStats {
  month_commission?: number | null
  paid_cents?: number | null
  pending_withdrawals?: number | null
  expiring_tenants?: number | null
  trend?: TrendDay[] | null
}

export interface PortalTenant {
  id: number
  name: string
  /** "" on trial */
  plan_name?: string | null
  plan_expires_at?: string | null
  credits_balance?: number | null
  month_conversations?: number | null
  /** 0 active, else suspended */
  status: number
}

export interface ReferralRecord {
  id: number
  created_at: string
  name: string
  admin_email: string
  plan_name?: string | null
  status: number
  total_paid_cents: number
  total_commission_cents: number
}

export interface ResellerProfile {
  /** "" until set; it can be set once */
  username?: string | null
  ref_code: string
  /** percent; null = the platform's default */
  commission_rate: number | null
  name: string
  email: string
  phone?: string | null
  /** an object or its JSON text; `info` is the default payout details */
  payee?: { info?: unknown } | string | null
}

/** The profile page's editable fields. */
export interface ProfileForm {
  username: string
  name: string
  email: string
  phone: string
  payee: string
  phone_code: string
}

export interface TenantAccountForm {
  name: string
  admin_email: string
  init_password: string
}

// ---- rules ----

/**
 * The referral link, in the hash form of the console's other links (the
 * console routes by the part after "#"): `<public address or this page's
 * origin>/#/register?ref=<code>`.
 */
export function referralLink(publicUrl: unknown, origin: string, refCode: string): string {
  const given = typeof publicUrl === 'string' ? publicUrl.trim().replace(/\/+$/, '') : ''
  return `${given || origin}/#/register?ref=${encodeURIComponent(refCode)}`
}

/** The balances other than CNY, with their codes trimmed (the CNY one is shown on its own). */
export function otherBalances(balances: PortalOverview['balances']): Balance[] {
  return (Array.isArray(balances) ? balances : [])
    .map((b) => ({ currency: String(b?.currency ?? '').trim(), withdrawable_cents: Number(b?.withdrawable_cents) || 0 }))
    .filter((b) => b.currency !== '' && b.currency !== 'CNY')
}

/** The currencies a withdrawal may be asked in: the balances' trimmed codes; the select shows only for more than one. */
export function withdrawCurrencies(balances: PortalOverview['balances']): string[] {
  const out: string[] = []
  for (const b of Array.isArray(balances) ? balances : []) {
    const c = String(b?.currency ?? '').trim()
    if (c && !out.includes(c)) out.push(c)
  }
  return out
}

/** A number of the stats, or 0. */
export { numOr0 as figure } from '@/kit/answer'

/** The axis label of a trend day: "2024-05-06" → "05-06". */
export const axisDay = (day: unknown): string => String(day ?? '').slice(5, 10)

/** The amount field of a withdrawal as cents (whole units × 100, rounded to the cent); null when empty, zero or not an amount. */
export function withdrawCents(amount: string | number | null | undefined): number | null {
  return textToCents(amount, { round: true, allowZero: false })
}

/** `payee`'s `info` as text ("" when none or unreadable). */
export function payeeText(payee: ResellerProfile['payee']): string {
  let p: unknown = payee
  if (typeof p === 'string') {
    try {
      p = JSON.parse(p)
    } catch {
      return ''
    }
  }
  const info = p && typeof p === 'object' ? (p as { info?: unknown }).info : undefined
  return info === undefined || info === null ? '' : String(info)
}

/** The phone needs an SMS code: not empty after trimming and not the loaded number. */
export function phoneChanged(phone: string, loaded: string | null | undefined): boolean {
  const p = phone.trim()
  return p !== '' && p !== String(loaded ?? '').trim()
}

export function profileToForm(p: ResellerProfile): ProfileForm {
  return {
    username: '',
    name: p.name ?? '',
    email: p.email ?? '',
    phone: p.phone ?? '',
    payee: payeeText(p.payee),
    phone_code: '',
  }
}

/** What the save sends: no user name once one is set; no code while the phone is unchanged. */
export function profileBody(form: ProfileForm, loaded: ResellerProfile): ProfileForm {
  return {
    name: form.name,
    email: form.email,
    phone: form.phone,
    payee: form.payee,
    username: loaded.username ? '' : form.username,
    phone_code: phoneChanged(form.phone, loaded.phone) ? form.phone_code : '',
  }
}

// ---- calls ----

/**
 * The reseller's figures and referral code. Every reseller has a code, so an
 * answer without `ref_code` is not the overview (nor text, an HTML page,
 * `{}`): the read fails, and no page shows zero figures, a link without the
 * code or a withdrawal from figures it did not read.
 */
export async function readOverview(): Promise<PortalOverview> {
  const d = readRecord<PortalOverview>((await apiClient.get('/portal/overview')).data, ['ref_code'], 'reseller overview')
  return Array.isArray(d.balances) ? { ...d, balances: records<Balance>(d.balances) } : d
}

export async function readStats(): Promise<PortalStats> {
  const d = readRecord<PortalStats>((await apiClient.get('/portal/stats', { params: { days: 30 } })).data, [], 'reseller statistics')
  return { ...d, trend: records<TrendDay>(d.trend) }
}

export async function listPortalTenants(): Promise<PortalTenant[]> {
  const { data } = await apiClient.get('/portal/tenants')
  return items<PortalTenant>(data).map(numbered('status'))
}

export async function openTenantAccount(form: TenantAccountForm): Promise<void> {
  await apiClient.post('/portal/tenants', { name: form.name, admin_email: form.admin_email, init_password: form.init_password })
}

export async function listPortalPlans(): Promise<Plan[]> {
  const { data } = await apiClient.get('/portal/plans')
  return items<Plan>(data)
}

/** Step 1 of a renewal: the order for the tenant; answers its id. */
export async function orderRenewal(tenantId: number, planId: number): Promise<number> {
  const { data } = await apiClient.post(`/portal/tenants/${enc(tenantId)}/order`, { plan_id: planId })
  const id = count(readRecord(data, ['id'], 'order').id, NaN)
  if (!Number.isFinite(id) || id <= 0) throw new Error('no order id in the answer')
  return id
}

/** Step 2: the payment page's address (the server picks the channel). */
export async function renewalPayUrl(orderId: number): Promise<unknown> {
  const { data } = await apiClient.post(`/portal/orders/${enc(orderId)}/pay-url`, { channel: 'alipay' })
  return (data as { pay_url?: unknown } | null)?.pay_url
}

export async function listReferralRecords(): Promise<ReferralRecord[]> {
  const { data } = await apiClient.get('/portal/records')
  return items<ReferralRecord>(data).map(numbered('status'))
}

export async function listMyCommissions(range: DateRange, page: number): Promise<{ items: Commission[]; total: number }> {
  const { data } = await apiClient.get('/portal/commissions', { params: { page, from: range.from, to: range.to } })
  return paged<Commission>(data, numbered('kind', 'status'))
}

export async function listMyWithdrawals(range: DateRange, page: number): Promise<{ items: Withdrawal[]; total: number }> {
  const { data } = await apiClient.get('/portal/withdrawals', { params: { page, from: range.from, to: range.to } })
  return paged<Withdrawal>(data, numbered('status'))
}

export async function requestWithdrawal(amountCents: number, payee: string, currency: string): Promise<void> {
  await apiClient.post('/portal/withdraw', { amount_cents: amountCents, payee, currency })
}

export async function cancelWithdrawal(id: number): Promise<void> {
  await apiClient.post(`/portal/withdrawals/${enc(id)}/cancel`, {})
}

/** The reseller's own record; an answer that is not it (text, an HTML page, an object without the reseller's `ref_code`) fails the read. */
export async function readProfile(): Promise<ResellerProfile> {
  return readRecord<ResellerProfile>((await apiClient.get('/portal/profile')).data, ['ref_code'], 'reseller profile')
}

export async function sendPhoneCode(phone: string): Promise<void> {
  await apiClient.post('/portal/phone-code', { phone: phone.trim() })
}

export async function saveProfile(body: ProfileForm): Promise<void> {
  await apiClient.put('/portal/profile', body)
}
