// The platform's commerce: the catalogue (plans, credit packs, SMS packs and
// their prices per currency), the orders and invoice requests of all tenants,
// the payment channels (the `payment` member of the platform settings), the
// reseller commissions and withdrawals (and the `commission` member), the
// tenants' lifecycle and the resellers. Records `PaymentChannel`,
// `PaymentSettings`, `Commission`, `Withdrawal`, `CommissionSettings`,
// `Tenant`, `Reseller`; `Plan`, `CreditPack`, `SmsPack`, `CurrencyPrice`,
// `Order`, `Invoice` and `SmsLedgerEntry` are the billing area's.
//
// Money is integer minor units (`*_cents`); the platform's own figures are in
// CNY. Every call returns the answer's useful part and rejects unchanged on
// failure; the rules below are pure and tested on their own.
import { count, enc, isRecord, items, numbered, paged, readRecord, records, texts } from '@/kit/answer'
import { fmtMoney, textToCents } from '@/kit/money'
import type { CreditPack, CurrencyPrice, Invoice, Order, Plan, SmsLedgerEntry, SmsPack } from './billing'
import { apiClient } from './http'

export type { CreditPack, CurrencyPrice, Invoice, Order, Plan, SmsLedgerEntry, SmsPack }

// ---- money entry ----

/** The currencies a plan or pack may be priced in besides CNY (its base price), in the editor's order. */
export const priceCurrencies = ['USD', 'EUR', 'GBP', 'JPY', 'KRW', 'RUB', 'AED', 'SGD', 'HKD', 'TWD'] as const

/** A tenant's possible billing currencies. */
export const billingCurrencies = ['CNY', ...priceCurrencies] as const

/**
 * A price typed in whole units as minor units: "9.99" → 999, "" → 0, "10" →
 * 1000, "9.995" → 1000 (rounded to the nearest cent). Null when the entry is
 * no amount at all; the sign is kept, the server judges the value.
 */
export function priceToCents(entry: string | number | null | undefined): number | null {
  if (entry === null || entry === undefined || String(entry).trim() === '') return 0
  return textToCents(entry, { allowNegative: true, round: true })
}

/** Minor units as the text of a price field ("10.00"); the inverse of priceToCents. */
export function centsToPrice(cents: number | null | undefined): string {
  const n = typeof cents === 'number' && Number.isFinite(cents) ? Math.round(cents) : 0
  const sign = n < 0 ? '-' : ''
  const abs = Math.abs(n)
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`
}

// ---- catalogue ----

export type CatalogueKind = 'plans' | 'packs' | 'sms'

/** The path of a catalogue's items ("/platform/sms/packs" for SMS packs). */
export function cataloguePath(kind: CatalogueKind): string {
  return kind === 'sms' ? '/platform/sms/packs' : `/platform/${kind}`
}

/** The path of one item, the price editor's `endpoint`. */
export function itemPath(kind: CatalogueKind, id: number | string): string {
  return `${cataloguePath(kind)}/${enc(id)}`
}

export function blankPlan(): Omit<Plan, 'id'> & { id?: number } {
  return { name: '', max_agents: 3, max_channels: 3, duration_months: 12, price_cents: 0, gift_credits: 0, sort: 0, enabled: true }
}

export function blankCreditPack(): Omit<CreditPack, 'id'> & { id?: number } {
  return { name: '', price_cents: 0, credits: 0, gift_credits: 0, sort: 0, enabled: true }
}

export function blankSmsPack(): Omit<SmsPack, 'id'> & { id?: number } {
  return { name: '', sms_count: 100, price_cents: 0, sort: 0, enabled: true }
}

export async function listCatalogue<T>(kind: CatalogueKind): Promise<T[]> {
  const { data } = await apiClient.get(cataloguePath(kind))
  return items<T>(data)
}

/** Creates (no `id`) or replaces (with `id`) an item; the whole record is sent. */
export async function saveCatalogueItem(kind: CatalogueKind, item: { id?: number | null }): Promise<void> {
  if (item.id !== undefined && item.id !== null) await apiClient.put(itemPath(kind, item.id), item)
  else {
    const { id: _id, ...rest } = item
    await apiClient.post(cataloguePath(kind), rest)
  }
}

export async function deleteCatalogueItem(kind: CatalogueKind, id: number): Promise<void> {
  await apiClient.delete(itemPath(kind, id))
}

/** One row of the price editor: the price as typed. */
export interface PriceRow {
  currency: string
  price: string | number
  enabled: boolean
}

export async function readPrices(endpoint: string): Promise<PriceRow[]> {
  const { data } = await apiClient.get(`${endpoint}/prices`)
  return items<CurrencyPrice>(data).map((p) => ({
    currency: String(p.currency ?? '').trim(),
    price: typeof p.price_cents === 'number' ? centsToPrice(p.price_cents) : '',
    enabled: p.enabled !== false,
  }))
}

/** The row that "Add currency" appends: the first currency no row uses ("USD" when all are used). */
export function nextPriceRow(rows: readonly PriceRow[]): PriceRow {
  const used = new Set(rows.map((r) => r.currency))
  return { currency: priceCurrencies.find((c) => !used.has(c)) ?? 'USD', price: '', enabled: true }
}

/** The rows as the list to store; null when a price is no amount (nothing is sent then). */
export function pricesToSave(rows: readonly PriceRow[]): CurrencyPrice[] | null {
  const out: CurrencyPrice[] = []
  for (const r of rows) {
    const cents = priceToCents(r.price)
    if (cents === null) return null
    out.push({ currency: r.currency, price_cents: cents, enabled: !!r.enabled })
  }
  return out
}

export async function savePrices(endpoint: string, list: CurrencyPrice[]): Promise<void> {
  await apiClient.put(`${endpoint}/prices`, { items: list })
}

export interface TenantChoice {
  id: number
  name: string
}

/** The first page of tenants matching `kw`, as choices. */
export async function searchTenants(kw: string): Promise<TenantChoice[]> {
  const { data } = await apiClient.get('/platform/tenants', { params: { page: 1, kw } })
  return items<TenantChoice>(data).map((t) => ({ id: Number(t.id), name: String(t.name ?? '') }))
}

export async function readSmsLedger(tenantId: number): Promise<{ sms_balance: number; items: SmsLedgerEntry[] }> {
  const { data } = await apiClient.get('/platform/sms/ledger', { params: { tenant_id: tenantId } })
  const rows = items<SmsLedgerEntry>(data)
  return { sms_balance: count((data as Record<string, unknown>).sms_balance), items: rows }
}

/** The SMS events whose labels the catalogue has (`nf.ev.<event>`). */
export const SMS_EVENTS = ['queue_backlog', 'ticket_due', 'plan_expiry', 'credits_low', 'bad_ratings'] as const

// ---- orders and invoices ----

export const ORDER_PAGE_SIZE = 50

export interface OrderFilter {
  kw: string
  /** -1 all, 0 to 3 */
  status: number
  /** -1 all, 1 plan, 2 credit top-up, 3 SMS pack */
  kind: number
  /** "YYYY-MM-DD" or "" */
  from: string
  to: string
}

export const blankOrderFilter = (): OrderFilter => ({ kw: '', status: -1, kind: -1, from: '', to: '' })

/** Every one of the six values, -1 and empty texts included. */
export function orderQuery(f: OrderFilter, page: number): Record<string, string | number> {
  return { page, kw: f.kw, status: Number(f.status), kind: Number(f.kind), from: f.from ?? '', to: f.to ?? '' }
}

export async function listPlatformOrders(f: OrderFilter, page: number): Promise<{ items: Order[]; total: number }> {
  const { data } = await apiClient.get('/platform/orders', { params: orderQuery(f, page) })
  return paged<Order>(data, numbered('status', 'kind'))
}

export async function markOrderPaid(id: number, voucherNo: string, note: string): Promise<void> {
  await apiClient.post(`/platform/orders/${enc(id)}/mark-paid`, { voucher_no: voucherNo, note })
}

export async function refundOrder(id: number): Promise<void> {
  await apiClient.post(`/platform/orders/${enc(id)}/refund`, {})
}

export async function listPlatformInvoices(status: number): Promise<Invoice[]> {
  const { data } = await apiClient.get('/platform/invoices', { params: { status } })
  return items<Invoice>(data).map(numbered('status'))
}

export async function uploadInvoiceFile(id: number, file: File): Promise<number> {
  const form = new FormData()
  form.append('file', file)
  const { data } = await apiClient.post(`/platform/invoices/${enc(id)}/file`, form)
  const fileId = Number((data as { file_id?: unknown } | null)?.file_id)
  if (!Number.isFinite(fileId) || fileId <= 0) throw new Error('no file id')
  return fileId
}

export async function issueInvoice(id: number, fileId: number, fileUrl: string): Promise<void> {
  await apiClient.put(`/platform/invoices/${enc(id)}`, { action: 'issue', file_id: fileId, file_url: fileUrl })
}

export async function rejectInvoice(id: number, reason: string): Promise<void> {
  await apiClient.put(`/platform/invoices/${enc(id)}`, { action: 'reject', reject_reason: reason })
}

/**
 * A pending request is overdue after more than three working days: from the
 * request time, step one calendar day at a time while the moment lies before
 * `now`, counting each step that lands on Monday to Friday (local time; public
 * holidays are not considered).
 */
export function invoiceOverdue(inv: Pick<Invoice, 'status' | 'applied_at'>, now: number): boolean {
  if (Number(inv.status) !== 0 || !inv.applied_at) return false
  const t = new Date(inv.applied_at)
  if (Number.isNaN(t.getTime())) return false
  let counted = 0
  while (t.getTime() < now) {
    t.setDate(t.getDate() + 1)
    const day = t.getDay()
    if (day >= 1 && day <= 5 && ++counted > 3) return true
  }
  return false
}

// ---- payment channels ----

export type PayKind = 'openpay' | 'cnpay' | 'mor'

export const PAY_KINDS: readonly PayKind[] = ['openpay', 'cnpay', 'mor']

export interface PaymentChannel {
  code: string
  kind: PayKind | string
  name: string
  enabled: boolean
  /** upper-case region codes; empty = every region */
  regions: string[]
  /** upper-case currency codes; empty = the protocol's default */
  currencies: string[]
  sort: number
  params: Record<string, string>
  [other: string]: unknown
}

/** The `payment` member of the platform settings. */
export interface PaymentSettings {
  /** missing counts as true */
  simulate?: boolean
  providers?: PaymentChannel[]
  // legacy flat fields, read only to convert them
  gateway_url?: string
  merchant_id?: string
  merchant_key?: string
  mor_api_key?: string
  mor_store_id?: string
  mor_variant_id?: string
  mor_webhook_secret?: string
  [other: string]: unknown
}

/** One member of a kind's `params`: a catalogue key for its label, or a plain label that is never translated. */
export interface PayParam {
  key: string
  labelKey?: string
  plain?: string
  secret?: boolean
}

export const PAY_PARAMS: Readonly<Record<PayKind, readonly PayParam[]>> = {
  openpay: [
    { key: 'base_url', labelKey: 'pay.baseUrl' },
    { key: 'app_id', plain: 'App ID' },
    { key: 'app_secret', plain: 'App Secret', secret: true },
  ],
  cnpay: [
    { key: 'gateway_url', labelKey: 'pay.gatewayUrl' },
    { key: 'merchant_id', labelKey: 'pay.merchantId' },
    { key: 'merchant_key', labelKey: 'pay.merchantKey', secret: true },
  ],
  mor: [
    { key: 'api_key', plain: 'API Key', secret: true },
    { key: 'store_id', plain: 'Store ID' },
    { key: 'variant_id', plain: 'Variant ID' },
    { key: 'webhook_secret', plain: 'Webhook Secret', secret: true },
  ],
}

/** The kind's label key; any kind but "openpay" and "mor" reads as the aggregate gateway. */
export function payKindKey(kind: unknown): string {
  return kind === 'openpay' ? 'pay.kindOpenpay' : kind === 'mor' ? 'pay.kindMor' : 'pay.kindCnpay'
}

/** The simulated-payment mode: on unless stored as false. */
export function simulateOf(payment: unknown): boolean {
  return !(payment && typeof payment === 'object' && (payment as PaymentSettings).simulate === false)
}

const text = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v))

/**
 * The channels of a stored `payment` member: each with lists and params filled
 * in; when none is stored, the ones the legacy flat fields describe ("cnpay"
 * when any gateway field is set, then "mor" when any MoR field is), named with
 * `kindText` (the kind's label in the operator's language).
 */
export function channelsOf(payment: unknown, kindText: (kind: PayKind) => string): PaymentChannel[] {
  const p = (payment && typeof payment === 'object' ? payment : {}) as PaymentSettings
  const stored = records<PaymentChannel>(p.providers)
  if (stored.length > 0) {
    return stored.map((c) => ({
      ...c,
      code: text(c.code),
      kind: text(c.kind),
      name: text(c.name),
      enabled: c.enabled !== false,
      regions: texts(c.regions),
      currencies: texts(c.currencies),
      sort: count(c.sort),
      params: isRecord(c.params) ? { ...c.params } : {},
    }))
  }
  const out: PaymentChannel[] = []
  if (p.gateway_url || p.merchant_id || p.merchant_key) {
    out.push({
      code: 'cnpay',
      kind: 'cnpay',
      name: kindText('cnpay'),
      enabled: true,
      regions: ['CN'],
      currencies: ['CNY'],
      sort: 10,
      params: { gateway_url: text(p.gateway_url), merchant_id: text(p.merchant_id), merchant_key: text(p.merchant_key) },
    })
  }
  if (p.mor_api_key || p.mor_store_id || p.mor_variant_id) {
    out.push({
      code: 'mor',
      kind: 'mor',
      name: kindText('mor'),
      enabled: true,
      regions: [],
      currencies: [],
      sort: 20,
      params: {
        api_key: text(p.mor_api_key),
        store_id: text(p.mor_store_id),
        variant_id: text(p.mor_variant_id),
        webhook_secret: text(p.mor_webhook_secret),
      },
    })
  }
  return out
}

/** Region or currency codes from the text box: split at commas (also "，") and blanks, upper-cased, empties dropped. */
export function splitCodes(s: string): string[] {
  return String(s ?? '')
    .split(/[,，\s]+/)
    .map((x) => x.trim().toUpperCase())
    .filter(Boolean)
}

const CODE_RE = /^[A-Za-z0-9-]{2,32}$/

/**
 * Why a channel code cannot be saved ("" when it can): 2 to 32 ASCII letters,
 * digits and "-"; a new channel's code must differ, ignoring case, from every
 * other channel's. An edited channel keeps its code (see applyChannel).
 */
export function channelCodeProblem(code: string, others: readonly Pick<PaymentChannel, 'code'>[], isNew: boolean): '' | 'pay.codeInvalid' | 'pay.codeDup' {
  const c = String(code ?? '').trim()
  if (!CODE_RE.test(c)) return 'pay.codeInvalid'
  if (isNew && others.some((o) => String(o.code ?? '').toLowerCase() === c.toLowerCase())) return 'pay.codeDup'
  return ''
}

/** The channel dialog's state: the lists as text. */
export interface ChannelForm {
  code: string
  kind: PayKind | string
  name: string
  enabled: boolean
  regionsText: string
  currenciesText: string
  sort: number | string
  params: Record<string, string>
}

export function blankChannelForm(): ChannelForm {
  return { code: '', kind: 'openpay', name: '', enabled: true, regionsText: '', currenciesText: '', sort: 10, params: {} }
}

export function channelToForm(c: PaymentChannel): ChannelForm {
  return {
    code: c.code,
    kind: c.kind,
    name: c.name,
    enabled: c.enabled,
    regionsText: c.regions.join(', '),
    currenciesText: c.currencies.join(', '),
    sort: c.sort,
    params: structuredClone({ ...c.params }),
  }
}

/**
 * The list with the dialog's channel added (`index` -1) or put in place of
 * channel `index`; an error key when the code cannot be saved. An edit keeps
 * the stored code and kind (both are fixed once saved) and the channel's other
 * members; an empty name becomes `kindText` of the kind.
 */
export function applyChannel(
  list: readonly PaymentChannel[],
  form: ChannelForm,
  index: number,
  kindText: (kind: string) => string,
): { list: PaymentChannel[] } | { error: string } {
  const before = index >= 0 ? list[index] : undefined
  const code = before ? before.code : String(form.code ?? '').trim()
  const problem = before ? '' : channelCodeProblem(code, list, true)
  if (problem) return { error: problem }
  const kind = before ? before.kind : form.kind
  const sort = Number(form.sort)
  const channel: PaymentChannel = {
    ...(before ?? {}),
    code,
    kind,
    name: String(form.name ?? '').trim() || kindText(String(kind)),
    enabled: !!form.enabled,
    regions: splitCodes(form.regionsText),
    currencies: splitCodes(form.currenciesText),
    sort: Number.isFinite(sort) ? sort : 0,
    params: { ...form.params },
  }
  const next = [...list]
  if (before) next[index] = channel
  else next.push(channel)
  return { list: next }
}

/** The base of the callback addresses: the site's public address, else the page's origin (no trailing "/"). */
export function callbackBase(publicUrl: unknown, origin: string): string {
  const base = typeof publicUrl === 'string' && publicUrl.trim() ? publicUrl.trim() : origin
  return base.replace(/\/+$/, '')
}

/** Where a channel's gateway calls the server back. */
export function notifyUrl(base: string, code: string): string {
  return `${base}/api/pay/notify/${code || '<code>'}`
}

export async function savePayment(simulate: boolean, providers: PaymentChannel[]): Promise<void> {
  await apiClient.put('/platform/settings', { payment: { simulate, providers } })
}

// ---- commissions and withdrawals ----

export const COMMISSION_PAGE_SIZE = 50

/** One entry of a reseller's commission ledger. kind 1 credit, any other a reversal. */
export interface Commission {
  id: number
  created_at: string
  reseller_name?: string | null
  tenant_name?: string | null
  kind: number
  order_amount_cents: number
  rate: number
  /** signed: negative for a reversal */
  amount_cents: number
  currency?: string | null
}

/** A reseller's request to be paid out. status: 0 pending, 1 paid out, 2 rejected, 3 cancelled. */
export interface Withdrawal {
  id: number
  created_at: string
  reseller_name?: string | null
  amount_cents: number
  currency?: string | null
  /** an object or its JSON text; `info` is the payout details */
  payee?: { info?: unknown } | string | null
  status: number
  reviewed_at?: string | null
  reject_reason?: string | null
}

/** The `commission` member of the platform settings. */
export interface CommissionSettings {
  default_rate: number
  min_withdraw_cents: number
}

export function commissionSettingsOf(stored: unknown): CommissionSettings {
  const c = (stored && typeof stored === 'object' ? stored : {}) as Partial<Record<keyof CommissionSettings, unknown>>
  const rate = c.default_rate
  const min = c.min_withdraw_cents
  return {
    default_rate: typeof rate === 'number' && Number.isFinite(rate) ? rate : 20,
    min_withdraw_cents: typeof min === 'number' && Number.isFinite(min) ? min : 10000,
  }
}

/** The payout details of a withdrawal, or "-". */
export function payeeInfo(payee: Withdrawal['payee']): string {
  let p: unknown = payee
  if (typeof p === 'string') {
    try {
      p = JSON.parse(p)
    } catch {
      return '-'
    }
  }
  const info = p && typeof p === 'object' ? (p as { info?: unknown }).info : undefined
  return info === undefined || info === null || info === '' ? '-' : String(info)
}

/** The badge key of a withdrawal's status (an unknown status reads as pending). */
export const withdrawalStatusKey = (status: number): string => 'cm.wd.' + (status >= 0 && status <= 3 ? status : 0)

/** A commission's amount with "+" before a positive one; zero and reversals read without it. */
export const signedCommission = (c: Commission): string => (c.amount_cents > 0 ? '+' : '') + fmtMoney(c.amount_cents, c.currency || 'CNY')

export interface DateRange {
  from: string
  to: string
}

export async function listWithdrawals(range: DateRange, page: number): Promise<{ items: Withdrawal[]; total: number }> {
  const { data } = await apiClient.get('/platform/withdrawals', { params: { page, from: range.from, to: range.to } })
  return paged<Withdrawal>(data, numbered('status'))
}

export async function approveWithdrawal(id: number): Promise<void> {
  await apiClient.post(`/platform/withdrawals/${enc(id)}/approve`, {})
}

export async function rejectWithdrawal(id: number, reason: string): Promise<void> {
  await apiClient.post(`/platform/withdrawals/${enc(id)}/reject`, { reason })
}

export async function listCommissions(range: DateRange, page: number): Promise<{ items: Commission[]; total: number }> {
  const { data } = await apiClient.get('/platform/commissions', { params: { page, from: range.from, to: range.to } })
  return paged<Commission>(data, numbered('kind', 'status'))
}

export async function saveCommissionSettings(c: CommissionSettings): Promise<void> {
  await apiClient.put('/platform/settings', { commission: c })
}

// ---- tenants ----

export const TENANT_PAGE_SIZE = 20

/** A tenant as the register lists it (members marked d come with the detail only). */
export interface Tenant {
  id: number
  name: string
  admin_email?: string | null
  /** d */
  created_at?: string | null
  /** 0 active, 1 suspended */
  status: number
  /** set while deactivated (restorable for 30 days) */
  deleted_at?: string | null
  reseller_id?: number | null
  reseller_name?: string | null
  /** d: a referral code given at sign-up that did not take effect */
  invalid_ref?: string | null
  plan_name?: string | null
  plan_expires_at?: string | null
  /** d */
  grace_until?: string | null
  max_agents?: number | null
  admin_count?: number | null
  staff_count?: number | null
  user_count?: number | null
  channel_count?: number | null
  group_count?: number | null
  /** d: -1 = unlimited */
  channel_limit?: number | null
  credits_balance?: number | null
  sms_balance?: number | null
  /** CNY minor units */
  paid_amount_cents?: number | null
  conversation_count?: number | null
  month_conversations?: number | null
  last_active_at?: string | null
  api_key_hint?: string | null
  region?: string | null
  currency?: string | null
}

export interface ResellerOption {
  id: number
  name: string
}

export interface TenantFilter {
  kw: string
  /** -1 all, 0 direct customers, else a reseller id */
  reseller: number
  /** -1 all, 0 active, 1 suspended */
  status: number
  /** "" all, "expiring", "grace", "disabled" */
  state: string
}

export const blankTenantFilter = (): TenantFilter => ({ kw: '', reseller: -1, status: -1, state: '' })

/** Every one of the five values. */
export function tenantQuery(f: TenantFilter, page: number): Record<string, string | number> {
  return { kw: f.kw, reseller: Number(f.reseller), status: Number(f.status), page, state: f.state }
}

/** The plan column: the plan's name; without one, by the expiry: trial, trial ended, or "-". */
export function tenantPlanCell(t: Pick<Tenant, 'plan_name' | 'plan_expires_at'>, now: number): { text: string; tag: '' | 'trial' | 'ended' } {
  const name = (t.plan_name ?? '').trim()
  if (name) return { text: t.plan_name as string, tag: '' }
  const at = t.plan_expires_at ? Date.parse(t.plan_expires_at) : NaN
  if (Number.isNaN(at)) return { text: '-', tag: '' }
  return at > now ? { text: '', tag: 'trial' } : { text: '', tag: 'ended' }
}

export interface TenantCreateForm {
  name: string
  admin_email: string
  admin_username: string
  init_password: string
  /** 0 = none (trial) */
  plan_id: number
  plan_expires_at: string
  max_agents: number | string
  init_credits: number | string
  init_sms: number | string
  /** 0 = none (direct) */
  reseller_id: number
}

export function blankTenantForm(): TenantCreateForm {
  return {
    name: '',
    admin_email: '',
    admin_username: '',
    init_password: '',
    plan_id: 0,
    plan_expires_at: '',
    max_agents: 2,
    init_credits: 0,
    init_sms: 10,
    reseller_id: 0,
  }
}

const num = (v: unknown) => (v === '' || v === null || v === undefined ? v : Number(v))

/** The creation body: `plan_id` and `reseller_id` left out when not chosen. */
export function tenantCreateBody(f: TenantCreateForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    ...f,
    max_agents: num(f.max_agents),
    init_credits: num(f.init_credits),
    init_sms: num(f.init_sms),
  }
  if (!Number(f.plan_id)) delete body.plan_id
  if (!Number(f.reseller_id)) delete body.reseller_id
  return body
}

export interface TenantAdjustForm {
  /** 0 keep, -1 trial, else a plan id */
  plan_id: number
  plan_expires_at: string
  /** 0 = keep */
  max_agents: number | string
  credits: number | string
  sms: number | string
  reason: string
  region: string
  currency: string
}

export function adjustFormFor(t: Pick<Tenant, 'region' | 'currency'>): TenantAdjustForm {
  return {
    plan_id: 0,
    plan_expires_at: '',
    max_agents: 0,
    credits: 0,
    sms: 0,
    reason: '',
    region: (t.region ?? '').trim() || 'CN',
    currency: (t.currency ?? '').trim() || 'CNY',
  }
}

export async function listResellerOptions(): Promise<ResellerOption[]> {
  const { data } = await apiClient.get('/platform/resellers/options')
  return items<ResellerOption>(data)
}

export async function listTenants(f: TenantFilter, page: number): Promise<{ items: Tenant[]; total: number }> {
  const { data } = await apiClient.get('/platform/tenants', { params: tenantQuery(f, page) })
  return paged<Tenant>(data, numbered('status'))
}

/** One tenant's detail; an answer that is not a tenant (text, an HTML page, an object without its `id`) fails the read. */
export async function readTenant(id: number): Promise<Tenant> {
  const { data } = await apiClient.get(`/platform/tenants/${enc(id)}`)
  return numbered<Tenant>('status')(readRecord<Tenant>(data, ['id'], 'tenant'))
}

export async function createTenant(f: TenantCreateForm): Promise<void> {
  await apiClient.post('/platform/tenants', tenantCreateBody(f))
}

export async function setTenantStatus(id: number, status: 0 | 1): Promise<void> {
  await apiClient.put(`/platform/tenants/${enc(id)}/status`, { status })
}

export async function setTenantReseller(id: number, resellerId: number | null): Promise<void> {
  await apiClient.put(`/platform/tenants/${enc(id)}/reseller`, { reseller_id: resellerId })
}

export async function setTenantPlan(id: number, f: Pick<TenantAdjustForm, 'plan_id' | 'plan_expires_at' | 'max_agents'>): Promise<void> {
  await apiClient.put(`/platform/tenants/${enc(id)}/plan`, {
    plan_id: Number(f.plan_id),
    plan_expires_at: f.plan_expires_at,
    max_agents: num(f.max_agents),
  })
}

export async function setTenantRegion(id: number, region: string, currency: string): Promise<void> {
  await apiClient.put(`/platform/tenants/${enc(id)}/region`, { region: region.toUpperCase(), currency })
}

export async function grantTenant(id: number, credits: number | string, sms: number | string, reason: string): Promise<void> {
  await apiClient.post(`/platform/tenants/${enc(id)}/grant`, { credits: num(credits), sms: num(sms), reason })
}

export async function resetTenantAdminPassword(id: number): Promise<string> {
  const { data } = await apiClient.post(`/platform/tenants/${enc(id)}/reset-admin-password`, {})
  return String((data as { password?: unknown } | null)?.password ?? '')
}

export async function deactivateTenant(id: number): Promise<void> {
  await apiClient.post(`/platform/tenants/${enc(id)}/deactivate`, {})
}

export async function restoreTenant(id: number): Promise<void> {
  await apiClient.post(`/platform/tenants/${enc(id)}/restore`, {})
}

// ---- resellers ----

export interface Reseller {
  id: number
  name: string
  email: string
  username?: string | null
  phone?: string | null
  /** percent; null = the platform's default rate */
  commission_rate: number | null
  ref_code: string
  tenant_count?: number | null
  month_new?: number | null
  /** 0 enabled, 1 disabled */
  status: number
  created_at?: string | null
}

export interface ResellerForm {
  id?: number
  name: string
  email: string
  password: string
  username: string
  phone: string
  /** as typed; "" = the platform default */
  rate: string | number
}

export function blankResellerForm(): ResellerForm {
  return { name: '', email: '', password: '', username: '', phone: '', rate: '' }
}

/** The typed rate: trimmed; empty → null (the platform default), else its number; undefined when it is none. */
export function rateFromText(v: string | number | null | undefined): number | null | undefined {
  const s = String(v ?? '').trim()
  if (s === '') return null
  const n = Number(s)
  return Number.isFinite(n) ? n : undefined
}

export async function listResellers(): Promise<Reseller[]> {
  const { data } = await apiClient.get('/platform/resellers')
  return items<Reseller>(data).map(numbered('status'))
}

/** Creates (no id: name, e-mail, password, user name, phone, rate) or edits (id, name, e-mail, rate only). */
export async function saveReseller(f: ResellerForm, rate: number | null): Promise<void> {
  if (f.id !== undefined && f.id !== null) {
    await apiClient.put(`/platform/resellers/${enc(f.id)}`, { id: f.id, name: f.name, email: f.email, commission_rate: rate })
  } else {
    await apiClient.post('/platform/resellers', {
      name: f.name,
      email: f.email,
      password: f.password,
      username: f.username,
      phone: f.phone,
      commission_rate: rate,
    })
  }
}

export async function setResellerEnabled(id: number, enabled: boolean): Promise<void> {
  await apiClient.post(`/platform/resellers/${enc(id)}/${enabled ? 'enable' : 'disable'}`, {})
}

export async function resetResellerPassword(id: number, password: string): Promise<void> {
  await apiClient.post(`/platform/resellers/${enc(id)}/reset-password`, { password })
}
