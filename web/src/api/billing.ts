// The tenant's billing: what it has (overview, settings figures), what is on
// sale (plans, credit packs, SMS packs), the orders it places and pays, its
// invoices and invoice profile, and the credit and SMS ledgers. Records
// `Plan`, `CreditPack`, `SmsPack`, `CurrencyPrice`, `LedgerEntry`,
// `SmsLedgerEntry`, `Order`, `Invoice`, `InvoiceProfile`, `PayConfig`.
//
// Money is integer minor units (`*_cents`) with a currency code, except
// `amount_yuan` of the custom top-up (whole units). Every function returns the
// answer's useful part and rejects unchanged on failure.
import { getTenantSettings } from './admin'
import { apiClient } from './http'
import { count, enc, items, numbered, paged, readNumber, readRecord, records } from '@/kit/answer'

// ---- catalogue ----

export interface Plan {
  id: number
  name: string
  /** to a tenant: the price in the tenant's currency */
  price_cents: number
  duration_months: number
  /** agent seats, administrators included */
  max_agents: number
  /** 0 = unlimited (platform) */
  max_channels?: number
  gift_credits: number
  sort?: number
  enabled?: boolean
}

export interface CreditPack {
  id: number
  name: string
  price_cents: number
  credits: number
  gift_credits: number
  sort?: number
  enabled?: boolean
  /** platform only */
  buys_30d?: number
}

export interface SmsPack {
  id: number
  name: string
  sms_count: number
  price_cents: number
  sort?: number
  enabled?: boolean
}

/** One per-currency price of a plan or pack (platform). */
export interface CurrencyPrice {
  currency: string
  price_cents: number
  enabled: boolean
}

// ---- ledgers ----

/** One movement of the AI-credit balance. kind: 1 top-up, 2 usage, 3 bonus, 4 adjustment, 5 refund reversal. */
export interface LedgerEntry {
  id: number
  kind: number
  delta: number
  balance_after: number
  order_id?: number | null
  /** the AI feature that used the credits */
  scene?: string | null
  /** an object or its JSON text: `model`, `source` ("pack_recharge" | "plan_gift") */
  attrs?: Record<string, unknown> | string | null
  created_at: string
}

/** One movement of the SMS quota. kind: 0 bonus, 1 top-up, 2 used, 3 refunded on failure, 4 refund reversal. */
export interface SmsLedgerEntry {
  id: number
  kind: number
  delta: number
  balance_after: number
  order_id?: number | null
  /** the notification event that sent the message (kind 2) */
  event?: string | null
  created_at: string
}

// ---- orders and invoices ----

/** One purchase. kind: 1 plan, 2 credit top-up, 3 SMS pack. status: 0 unpaid, 1 paid, 2 refunded, 3 closed. */
export interface Order {
  id: number
  order_no: string
  kind: number
  plan_name?: string | null
  pack_name?: string | null
  amount_cents: number
  /** the currency the order was placed in; it never changes */
  currency: string
  status: number
  /** "alipay", "wxpay", "simulate" or any other text */
  pay_channel?: string | null
  /** "mor" marks the Merchant-of-Record channel, which issues its own tax invoice */
  provider?: string | null
  /** the provider's tax invoice (read only for "mor" payments) */
  invoice_url?: string | null
  paid_at?: string | null
  created_at: string
  /** platform views */
  tenant_name?: string | null
  commission_rate?: number | null
  /** the custom top-up's answer: the credits the amount buys */
  credits?: number
}

/** A request for an invoice of one paid order. status: 0 pending, 1 issued, 2 rejected. */
export interface Invoice {
  id: number
  order_id: number
  status: number
  file_id?: number | string | null
  file_url?: string | null
  reject_reason?: string | null
  /** platform view */
  tenant_name?: string | null
  order_no?: string | null
  title?: string | null
  tax_no?: string | null
  amount_cents?: number | null
  currency?: string | null
  applied_at?: string | null
}

/** The tenant's default billing details, also the body of an invoice request. kind: 1 standard, 2 special VAT invoice. */
export interface InvoiceProfile {
  title: string
  tax_no: string
  kind: number
  email: string
  country: string
  tax_id: string
  address_line: string
  city: string
  postal_code: string
  bank_name: string
  bank_account: string
  addr: string
  phone: string
}

export function blankProfile(): InvoiceProfile {
  return {
    title: '',
    tax_no: '',
    kind: 1,
    email: '',
    country: '',
    tax_id: '',
    address_line: '',
    city: '',
    postal_code: '',
    bank_name: '',
    bank_account: '',
    addr: '',
    phone: '',
  }
}

/**
 * A stored profile as the form holds it: missing fields empty, `kind` 1 unless
 * 2, `country` trimmed (`{}`: a tenant without billing details). An answer
 * that is no object (text, a proxy's HTML page) is no profile: it throws, so
 * no blank form is shown or saved over the stored details.
 */
export function toProfile(data: unknown): InvoiceProfile {
  const src = readRecord<Record<string, unknown>>(data, [], 'billing details')
  const out = blankProfile()
  for (const k of Object.keys(out) as (keyof InvoiceProfile)[]) {
    if (k === 'kind') continue
    const v = src[k]
    ;(out as unknown as Record<string, unknown>)[k] = typeof v === 'string' ? v : typeof v === 'number' ? String(v) : ''
  }
  out.kind = Number(src.kind) === 2 ? 2 : 1
  out.country = out.country.trim().toUpperCase()
  return out
}

// ---- account ----

export interface AccountOverview {
  is_trial?: boolean
  plan_name?: string | null
  agent_count?: number
  max_agents?: number
  plan_expires_at?: string | null
  credits_balance?: number
  month_credits_used?: number
  sms_balance?: number
  month_sms_sent?: number
  recent_orders?: Order[] | null
}

/** The members of GET /admin/settings the billing pages read. */
export interface BillingSettings {
  plan_id?: number | string | null
  plan_expires_at?: string | null
  max_agents?: number
  credits_balance?: number
}

export interface SmsPage {
  sms_balance: number
  packs: SmsPack[]
  ledger: SmsLedgerEntry[]
  total: number
}

// ---- payment ----

export interface PayProvider {
  /** the channel code, sent back as `provider` */
  code: string
  /** display name; may be empty */
  name: string
  kind: 'openpay' | 'cnpay' | 'mor' | string
}

export interface PayConfig {
  /** a real payment channel can take this tenant's orders */
  ready: boolean
  /** the platform's simulated-payment mode is on */
  simulate: boolean
  providers: PayProvider[]
}

// ---- calls ----

export const LEDGER_PAGE_SIZE = 50
export const SMS_PAGE_SIZE = 20
export const ORDER_PAGE_SIZE = 20

/** The account's figures (a missing figure counts 0); an answer that is no object (text, an HTML page) fails the read. */
export async function getOverview(): Promise<AccountOverview> {
  const d = readRecord<AccountOverview>((await apiClient.get('/admin/account/overview')).data, [], 'account overview')
  return { ...d, recent_orders: records<Order>(d.recent_orders) }
}

/** The plan and the balance, from the tenant settings (their reader refuses an answer that is not them). */
export const getBillingSettings = (): Promise<BillingSettings> => getTenantSettings()

/** The accounts list of the agents page is paged by this many. */
const USERS_PAGE_SIZE = 20

/**
 * The seats in use: the `used` of GET /admin/users (the accounts counted
 * against the plan, administrators included); a server that does not give it
 * has every page read and the enabled accounts (`status` 0) counted, never
 * the first page alone.
 */
export async function countSeatsUsed(): Promise<number> {
  const first = (await apiClient.get('/admin/users', { params: { page: 1, page_size: USERS_PAGE_SIZE } })).data
  const used = readNumber(readRecord<{ used?: unknown }>(first, [], 'accounts').used)
  if (used !== null) return used
  const { items: all, total } = paged<{ status?: unknown }>(first)
  for (let page = 2, got = all.length; got > 0 && all.length < total; page++) {
    const rows = items<{ status?: unknown }>((await apiClient.get('/admin/users', { params: { page, page_size: USERS_PAGE_SIZE } })).data)
    got = rows.length
    all.push(...rows)
  }
  return all.filter((u) => readNumber(u?.status) === 0).length
}

export const listPlans = async () => items<Plan>((await apiClient.get('/admin/billing/plans')).data)
export const listCreditPacks = async () => items<CreditPack>((await apiClient.get('/admin/billing/packs')).data)

export async function listLedger(page: number): Promise<LedgerEntry[]> {
  return items<LedgerEntry>((await apiClient.get('/admin/billing/ledger', { params: { page } })).data)
}

/** One page of the SMS answer (a missing balance or total counts 0, missing lists are empty); an answer that is no object fails the read. */
export async function getSmsPage(page: number): Promise<SmsPage> {
  const d = readRecord((await apiClient.get('/admin/billing/sms', { params: { page } })).data, [], 'SMS page')
  return {
    sms_balance: count(d.sms_balance),
    packs: records<SmsPack>(d.packs),
    ledger: records<SmsLedgerEntry>(d.ledger),
    total: count(d.total),
  }
}

/** The order an order request made: an answer without its `id` is none, and no payment starts for it. */
const readOrder = (data: unknown): Order => readRecord<Order>(data, ['id'], 'order')

export async function orderPlan(plan_id: number): Promise<Order> {
  return readOrder((await apiClient.post('/admin/billing/order-plan', { plan_id })).data)
}

export async function orderPack(pack_id: number): Promise<Order> {
  return readOrder((await apiClient.post('/admin/billing/order-pack', { pack_id })).data)
}

/** A custom credit top-up of `amount_yuan` whole currency units; the answer carries `credits`. */
export async function orderCustom(amount_yuan: number): Promise<Order> {
  return readOrder((await apiClient.post('/admin/billing/order-custom', { amount_yuan })).data)
}

export async function orderSmsPack(pack_id: number): Promise<Order> {
  return readOrder((await apiClient.post('/admin/billing/order-sms-pack', { pack_id })).data)
}

export async function listOrders(page: number): Promise<{ items: Order[]; total: number }> {
  return paged<Order>((await apiClient.get('/admin/billing/orders', { params: { page } })).data, numbered('status', 'kind'))
}

export const listInvoices = async () => items<Invoice>((await apiClient.get('/admin/invoices')).data).map(numbered('status'))

export async function getInvoiceProfile(): Promise<InvoiceProfile> {
  return toProfile((await apiClient.get('/admin/invoice-profiles')).data)
}

/** Saves the default billing details; true when the server finds the tax id unusual (saved anyway). */
export async function saveInvoiceProfile(profile: InvoiceProfile): Promise<boolean> {
  const d = (await apiClient.post('/admin/invoice-profiles', { ...profile })).data
  return !!(d && typeof d === 'object' && (d as { tax_id_warning?: unknown }).tax_id_warning)
}

export async function requestInvoice(orderId: number, profile: InvoiceProfile): Promise<void> {
  await apiClient.post(`/admin/orders/${enc(orderId)}/invoice`, { ...profile })
}

/** The link of an uploaded file (agent realm, same token). */
export async function fileUrl(fileId: number | string): Promise<string> {
  const d = readRecord<{ url?: unknown }>((await apiClient.get(`/agent/files/${enc(fileId)}/url`)).data, [], 'file link')
  return String(d.url ?? '')
}

export async function getPayConfig(): Promise<PayConfig> {
  const d = readRecord((await apiClient.get('/admin/billing/pay-config')).data, [], 'payment configuration')
  return {
    ready: d.ready === true,
    simulate: d.simulate === true,
    providers: records<Record<string, unknown>>(d.providers).map((p) => ({
      code: String(p.code ?? ''),
      name: typeof p.name === 'string' ? p.name : '',
      kind: String(p.kind ?? ''),
    })),
  }
}

/** The payment page's address for `order_id` through the channel `provider`. */
export async function getPayUrl(order_id: number, provider: string): Promise<unknown> {
  // `channel` is a fixed text; the channel that takes the payment is `provider`.
  const d = (await apiClient.post('/admin/billing/pay-url', { order_id, channel: 'alipay', provider })).data
  return d && typeof d === 'object' ? (d as { pay_url?: unknown }).pay_url : undefined
}

export async function simulatePay(order_id: number): Promise<void> {
  await apiClient.post('/admin/billing/simulate-pay', { order_id })
}
