// The billing pages' rules as tables: ledger descriptions, the credit ledger's
// pager, the learned top-up rate, expiry arithmetic and what each order row
// shows in its invoice and action columns.
import { beforeAll, describe, expect, it } from 'vitest'
import type { Invoice, Order } from '@/api/billing'
import { NOTIFY_EVENTS } from '@/api/data'
import { SMS_EVENTS } from '@/api/platform-commerce'
import { hasKey, languages, setLang, translate } from '@/i18n'
import {
  daysLeft,
  expiresSoon,
  invoicesByOrder,
  invoiceStatusKey,
  learnedRate,
  ledgerDesc,
  ledgerPager,
  n0,
  orderAction,
  payMethodText,
  smsLedgerDesc,
} from '@/views/merchant/billing'

beforeAll(() => setLang('en'))

describe('n0: a figure sent as a number or as its decimal text, else 0', () => {
  it.each([
    [12, 12],
    [-3.5, -3.5],
    ['12', 12],
    [' 4500 ', 4500],
    ['12abc', 0],
    [NaN, 0],
    [Infinity, 0],
    [null, 0],
    [undefined, 0],
  ])('n0(%j) = %j', (v, want) => expect(n0(v)).toBe(want))
})

describe('credit ledger description', () => {
  it.each([
    ['scene and model', { scene: 'chat', attrs: { model: 'gpt-4o' } }, 'AI chat (gpt-4o)'],
    ['model given as JSON text', { scene: 'summary', attrs: '{"model":"m1"}' }, 'Recap (m1)'],
    ['model without a known scene', { scene: 'rerank', attrs: { model: 'm2' } }, 'AI chat (m2)'],
    ['model without a scene', { attrs: { model: 'm3' } }, 'AI chat (m3)'],
    ['scene only, empty attrs text', { scene: 'translate', attrs: '' }, 'Live translation'],
    ['embedding scene', { scene: 'embedding', attrs: null }, 'Embedding'],
    ['scene wins over the source', { scene: 'detect', attrs: { source: 'pack_recharge' }, order_id: 4 }, 'Language detection'],
    ['pack top-up', { attrs: { source: 'pack_recharge' }, order_id: 9 }, 'Credit pack top-up'],
    ['plan bonus', { attrs: '{"source":"plan_gift"}', order_id: 9 }, 'Plan bonus'],
    ['an order only', { attrs: {}, order_id: 12 }, 'Order #12'],
    ['an unknown scene and source with an order', { scene: 'x', attrs: { source: 'other' }, order_id: 3 }, 'Order #3'],
    ['nothing', { attrs: {} }, '-'],
    ['attrs text that is not JSON', { attrs: '{broken', order_id: null }, '-'],
  ])('%s', (_what, entry, want) => {
    expect(ledgerDesc(entry as never)).toBe(want)
  })
})

describe('SMS ledger description', () => {
  it.each([
    ['usage of an event without a catalogue text shows the raw event', { kind: 2, event: 'nightly_digest', order_id: 5 }, 'nightly_digest (notification)'],
    ['usage of a known event shows its label', { kind: 2, event: 'plan_expiry', order_id: 5 }, 'Plan expiring (notification)'],
    ['usage without an event and without an order', { kind: 2, event: '' }, '-'],
    ['refunded on failure', { kind: 3, order_id: 7 }, 'Send failed at the gateway — returned'],
    ['refund reversal', { kind: 4, order_id: 7 }, 'Order refunded — deducted'],
    ['pack top-up', { kind: 1, order_id: 7 }, 'SMS pack top-up (order #7)'],
    ['sign-up bonus', { kind: 0 }, 'Welcome bonus'],
    ['a bonus with an order names the order', { kind: 0, order_id: 2 }, 'SMS pack top-up (order #2)'],
    ['unknown kind', { kind: 9 }, '-'],
  ])('%s', (_what, entry, want) => {
    expect(smsLedgerDesc(entry as never)).toBe(want)
  })
})

describe('credit ledger pager', () => {
  it.each([
    [1, 0, false, false],
    [1, 49, false, false],
    [1, 50, true, true],
    [2, 50, true, true],
    [3, 10, true, false], // a short last page still offers the way back
    [2, 0, true, false], // the empty page after a full one
  ])('page %i with %i entries: shown %s, "›" %s', (page, count, shown, next) => {
    expect(ledgerPager(page, count)).toEqual({ shown, next })
  })
})

describe('custom top-up rate', () => {
  it.each([
    [600, 50, 10, 12],
    [500, 50, 12, 10],
    [7, 0, 10, 7], // the amount counts as at least 1
    [1001, 100, 10, 10], // rounded
    [undefined, 50, 12, 12], // an answer without credits keeps the rate
  ])('credits %s for %i (was %i) → %i', (credits, amount, previous, want) => {
    expect(learnedRate(credits, amount, previous)).toBe(want)
  })
})

describe('expiry', () => {
  const now = Date.parse('2025-05-01T12:00:00Z')
  const inDays = (d: number) => new Date(now + d * 86_400_000).toISOString()
  it.each([
    [inDays(10), 10, true],
    [inDays(14.5), 15, true], // fractions count for the warning, the day count rounds up
    [inDays(15), 15, false],
    [inDays(-3), 0, true],
    ['', null, false],
    ['not a date', null, false],
  ])('%s: %s days left, warning %s', (expiry, days, warn) => {
    expect(daysLeft(expiry, now)).toBe(days)
    expect(expiresSoon(expiry, now)).toBe(warn)
  })
})

describe('order rows', () => {
  const order = (o: Partial<Order>): Order =>
    ({ id: 1, order_no: 'ORD1', kind: 2, amount_cents: 100, currency: 'CNY', status: 1, created_at: '', ...o }) as Order
  const inv = (i: Partial<Invoice>): Invoice => ({ id: 1, order_id: 1, status: 0, ...i })

  it.each([
    ['unpaid', order({ status: 0 }), undefined, '', 'pay'],
    ['paid, no invoice', order({}), undefined, 'inv.stNone', 'apply'],
    ['Merchant of Record with its tax invoice', order({ provider: 'mor', invoice_url: 'https://x.test/t.pdf' }), undefined, 'inv.stMor', 'taxInvoice'],
    ['Merchant of Record without a tax invoice', order({ provider: 'mor' }), undefined, 'inv.stNone', ''],
    ['invoice pending', order({}), inv({ status: 0 }), 'inv.stPending', ''],
    ['invoice rejected', order({}), inv({ status: 2 }), 'inv.stRejected', 'reapply'],
    ['invoice issued with a link', order({}), inv({ status: 1, file_url: 'https://x.test/i.pdf' }), 'inv.stIssued', 'download'],
    ['invoice issued with a file', order({}), inv({ status: 1, file_id: 8 }), 'inv.stIssued', 'download'],
    ['invoice issued with neither', order({}), inv({ status: 1 }), 'inv.stIssued', ''],
    ['invoice of an unknown status', order({}), inv({ status: 7 }), 'inv.stNone', ''],
    ['refunded, no invoice', order({ status: 2 }), undefined, '', ''],
    ['closed, no invoice', order({ status: 3 }), undefined, '', ''],
  ])('%s', (_what, o, i, statusKey, action) => {
    expect(invoiceStatusKey(o, i)).toBe(statusKey)
    expect(orderAction(o, i)).toBe(action)
  })

  it('the last invoice listed for an order wins', () => {
    const map = invoicesByOrder([inv({ id: 1, status: 2 }), inv({ id: 2, order_id: 2 }), inv({ id: 3, status: 1 })])
    expect([map.get(1)?.id, map.get(2)?.id]).toEqual([3, 2])
  })

  it.each([
    ['simulate', 'Simulated'],
    ['alipay', 'Alipay'],
    ['wxpay', 'WeChat Pay'],
    ['card', 'card'],
    ['', '-'],
    [null, '-'],
  ])('payment method %s shows %s', (channel, want) => {
    expect(payMethodText(channel)).toBe(want)
  })
})

describe('the SMS ledger names every event it can show, in every language', () => {
  const events = [...new Set<string>([...NOTIFY_EVENTS, ...SMS_EVENTS])]
  it.each(languages.map((l) => l.code))('%s', async (code) => {
    await setLang(code)
    try {
      for (const event of events) {
        const key = `notify.event.${event}`
        expect(hasKey(key), key).toBe(true)
        const desc = smsLedgerDesc({ kind: 2, event, order_id: 1 } as never)
        expect(desc).toBe(translate(key) + translate('sm.notifySuffix'))
        expect(desc).not.toContain(event)
      }
    } finally {
      await setLang('en')
    }
  })
})
