// The rules of the billing pages that are worth a table of cases: ledger
// descriptions, the credit ledger's pager, the learned top-up rate, days left,
// and what the order list shows for each order and its invoice.
import type { Invoice, LedgerEntry, Order, SmsLedgerEntry } from '@/api/billing'
import { hasKey, translate } from '@/i18n'
import { LEDGER_PAGE_SIZE } from '@/api/billing'

const DAY_MS = 86_400_000

/** `attrs` of a ledger entry as an object: text is parsed as JSON, empty or unreadable gives {}. */
export function ledgerAttrs(attrs: unknown): Record<string, unknown> {
  let v = attrs
  if (typeof v === 'string') {
    if (!v.trim()) return {}
    try {
      v = JSON.parse(v)
    } catch {
      return {}
    }
  }
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {}
}

const SCENE_KIND: Record<string, number> = { chat: 1, summary: 2, suggest: 3, translate: 4, detect: 5, embedding: 6 }

/** The label of the AI feature that used the credits; "" for a scene without one. */
export function sceneLabel(scene: unknown): string {
  const k = typeof scene === 'string' ? SCENE_KIND[scene] : undefined
  return k ? translate(`credits.kind.${k}`) : ''
}

const hasId = (v: unknown) => v !== null && v !== undefined && v !== '' && v !== 0

/** The description column of the credit ledger. */
export function ledgerDesc(e: Pick<LedgerEntry, 'scene' | 'attrs' | 'order_id'>): string {
  const attrs = ledgerAttrs(e.attrs)
  const scene = sceneLabel(e.scene)
  const model = attrs.model
  if (model !== undefined && model !== null && model !== '') {
    return scene ? translate('bc.sceneWithModel', { scene, model: String(model) }) : translate('bc.aiChatWith', { model: String(model) })
  }
  if (scene) return scene
  if (attrs.source === 'pack_recharge') return translate('bc.packRecharge')
  if (attrs.source === 'plan_gift') return translate('bc.planGift')
  if (hasId(e.order_id)) return translate('bc.orderNo', { id: String(e.order_id) })
  return '-'
}

/** The description column of the SMS ledger. */
export function smsLedgerDesc(e: Pick<SmsLedgerEntry, 'kind' | 'event' | 'order_id'>): string {
  const kind = Number(e.kind)
  if (kind === 2 && e.event) {
    const key = `notify.event.${e.event}`
    return (hasKey(key) ? translate(key) : String(e.event)) + translate('sm.notifySuffix')
  }
  if (kind === 3) return translate('bs.gatewayFailReturn')
  if (kind === 4) return translate('bs.refundDeduct')
  if (hasId(e.order_id)) return translate('bs.packRecharge', { id: String(e.order_id) })
  if (kind === 0) return translate('bs.signupGift')
  return '-'
}

export const ledgerKindKey = (kind: number) => (kind >= 1 && kind <= 5 ? `ledger.kind.${kind}` : 'ledger.kind.other')
export const smsKindKey = (kind: number) => (kind >= 0 && kind <= 4 ? `sm.kind.${kind}` : 'sm.kind.other')

/** A figure of an answer (a number or its decimal text), else 0. */
export { numOr0 as n0 } from '@/kit/answer'

/** A signed change: "+" before positive values. */
export const signed = (n: number, text: string) => (n > 0 ? '+' + text : text)

/**
 * The credit ledger's pager: shown on a full page (there may be more) and on
 * every page past the first (so the user can always go back); "›" only on a
 * full page, as the ledger answer carries no total.
 */
export function ledgerPager(page: number, count: number): { shown: boolean; next: boolean } {
  const full = count >= LEDGER_PAGE_SIZE
  return { shown: full || page > 1, next: full }
}

/** Credits per currency unit learned from a custom order's answer (`credits` for `amount`). */
export function learnedRate(credits: unknown, amount: number, previous: number): number {
  const c = Number(credits)
  if (!Number.isFinite(c)) return previous
  return Math.round(c / Math.max(1, Number(amount) || 0))
}

/** `expiry` as a time in ms; null when it is absent or unreadable. */
function expiryTime(expiry: unknown): number | null {
  if (!expiry) return null
  const t = new Date(expiry as string).getTime()
  return Number.isFinite(t) ? t : null
}

/** Whole days until `expiry` (at least 0); null without a readable expiry. */
export function daysLeft(expiry: unknown, now: number): number | null {
  const t = expiryTime(expiry)
  return t === null ? null : Math.max(0, Math.ceil((t - now) / DAY_MS))
}

/** The plan page's warning: set, and fewer than 15 days (fractions count; the past too). */
export function expiresSoon(expiry: unknown, now: number): boolean {
  const t = expiryTime(expiry)
  return t !== null && (t - now) / DAY_MS < 15
}

export const orderKindKey = (kind: number) => (kind === 1 ? 'or.kind.plan' : kind === 3 ? 'or.kind.sms' : 'or.kind.credits')

/** What an order bought: the plan, else the pack, else "-". */
export const orderContent = (o: Pick<Order, 'plan_name' | 'pack_name'>) => o.plan_name || o.pack_name || '-'

export function payMethodText(channel: unknown): string {
  if (channel === 'simulate' || channel === 'alipay' || channel === 'wxpay') return translate(`bo.payMethod.${channel}`)
  return typeof channel === 'string' && channel !== '' ? channel : '-'
}

/** Invoices by order: the last one listed for an order wins. */
export function invoicesByOrder(list: Invoice[]): Map<number, Invoice> {
  const map = new Map<number, Invoice>()
  for (const inv of list) map.set(Number(inv.order_id), inv)
  return map
}

/** The provider's own tax invoice of a Merchant-of-Record payment. */
const morTaxInvoice = (o: Order) => o.provider === 'mor' && Number(o.status) === 1 && !!o.invoice_url

/** The catalogue key of the invoice column, or "" for "-". */
export function invoiceStatusKey(o: Order, inv: Invoice | undefined): string {
  if (morTaxInvoice(o)) return 'inv.stMor'
  if (inv) {
    const s = Number(inv.status)
    return s === 0 ? 'inv.stPending' : s === 1 ? 'inv.stIssued' : s === 2 ? 'inv.stRejected' : 'inv.stNone'
  }
  if (Number(o.status) === 1) return 'inv.stNone'
  return ''
}

export type OrderAction = 'pay' | 'taxInvoice' | 'apply' | 'reapply' | 'download' | ''

/** The one action of an order row. */
export function orderAction(o: Order, inv: Invoice | undefined): OrderAction {
  const status = Number(o.status)
  if (status === 0) return 'pay'
  if (morTaxInvoice(o)) return 'taxInvoice'
  if (status === 1 && o.provider !== 'mor' && !inv) return 'apply'
  if (inv && Number(inv.status) === 2) return 'reapply'
  if (inv && Number(inv.status) === 1 && (inv.file_url || hasId(inv.file_id))) return 'download'
  return ''
}
