// The platform commerce pages' rules: price entry and cents, prices to save,
// the payment channels (legacy conversion, code rules, lists, callback
// addresses), overdue invoice requests, payout details, tenant plan cells
// and query values, reseller rates.
import { describe, expect, it } from 'vitest'
import {
  applyChannel,
  blankChannelForm,
  callbackBase,
  centsToPrice,
  channelCodeProblem,
  channelsOf,
  channelToForm,
  commissionSettingsOf,
  invoiceOverdue,
  nextPriceRow,
  notifyUrl,
  orderQuery,
  payeeInfo,
  priceCurrencies,
  pricesToSave,
  priceToCents,
  rateFromText,
  simulateOf,
  splitCodes,
  tenantCreateBody,
  blankTenantForm,
  tenantPlanCell,
  tenantQuery,
  type PaymentChannel,
  type PriceRow,
} from '@/api/platform-commerce'

describe('price entry', () => {
  it.each([
    ['9.99', 999],
    [9.99, 999],
    ['10', 1000],
    ['10.00', 1000],
    ['0.5', 50],
    ['', 0],
    ['  ', 0],
    [null, 0],
    ['0', 0],
    ['9.995', 1000], // rounded to the nearest cent
    ['9.9949', 999],
    [0.07, 7],
    ['1,5', 150],
    ['-2', -200], // the server judges the sign
    ['abc', null],
    ['1e3', null],
    ['1.2.3', null],
  ])('%j → %j cents', (entry, cents) => expect(priceToCents(entry as string)).toBe(cents))

  it.each([
    [999, '9.99'],
    [1000, '10.00'],
    [5, '0.05'],
    [0, '0.00'],
    [-1234, '-12.34'],
  ])('%j cents → %j', (cents, text) => expect(centsToPrice(cents)).toBe(text))

  it('round-trips every cent value of a range', () => {
    for (let c = 0; c < 5000; c += 13) expect(priceToCents(centsToPrice(c))).toBe(c)
  })
})

describe('price editor rows', () => {
  it('adds the first unused currency, and USD once all ten are used', () => {
    expect(nextPriceRow([])).toEqual({ currency: 'USD', price: '', enabled: true })
    expect(nextPriceRow([{ currency: 'USD', price: '1', enabled: true }]).currency).toBe('EUR')
    const all = priceCurrencies.map((c) => ({ currency: c, price: '1', enabled: true }))
    expect(nextPriceRow(all).currency).toBe('USD')
  })

  it('saves every row in cents (an empty price as 0), none for an empty editor, nothing when a price is no amount', () => {
    const rows: PriceRow[] = [
      { currency: 'USD', price: '9.99', enabled: true },
      { currency: 'EUR', price: '', enabled: false },
    ]
    expect(pricesToSave(rows)).toEqual([
      { currency: 'USD', price_cents: 999, enabled: true },
      { currency: 'EUR', price_cents: 0, enabled: false },
    ])
    expect(pricesToSave([])).toEqual([])
    expect(pricesToSave([{ currency: 'USD', price: 'x', enabled: true }])).toBeNull()
  })
})

describe('payment channels', () => {
  const label = (k: string) => `<${k}>`
  const legacyCn = { gateway_url: 'https://gw.test/submit.php', merchant_id: '1001', merchant_key: 'k' }
  const legacyMor = { mor_api_key: 'a', mor_store_id: 's', mor_variant_id: 'v', mor_webhook_secret: 'w' }

  it.each([
    ['cnpay only', legacyCn, ['cnpay']],
    ['mor only', legacyMor, ['mor']],
    ['both', { ...legacyCn, ...legacyMor }, ['cnpay', 'mor']],
    ['neither', {}, []],
    ['a merchant id alone', { merchant_id: '7' }, ['cnpay']],
    ['a webhook secret alone (no MoR key, store or variant)', { mor_webhook_secret: 'w' }, []],
  ])('legacy fields, %s', (_what, payment, codes) => {
    const list = channelsOf(payment, label)
    expect(list.map((c) => c.code)).toEqual(codes)
  })

  it('converts the legacy fields into full channels named in the current language', () => {
    const [cn, mor] = channelsOf({ ...legacyCn, ...legacyMor }, label)
    expect(cn).toEqual({
      code: 'cnpay', kind: 'cnpay', name: '<cnpay>', enabled: true, regions: ['CN'], currencies: ['CNY'], sort: 10,
      params: { gateway_url: 'https://gw.test/submit.php', merchant_id: '1001', merchant_key: 'k' },
    })
    expect(mor).toEqual({
      code: 'mor', kind: 'mor', name: '<mor>', enabled: true, regions: [], currencies: [], sort: 20,
      params: { api_key: 'a', store_id: 's', variant_id: 'v', webhook_secret: 'w' },
    })
  })

  it('stored channels win over legacy fields and get lists and params filled in', () => {
    const list = channelsOf({ ...legacyCn, providers: [{ code: 'x1', kind: 'openpay', name: 'X' }] }, label)
    expect(list).toEqual([{ code: 'x1', kind: 'openpay', name: 'X', enabled: true, regions: [], currencies: [], sort: 0, params: {} }])
  })

  it.each([
    [undefined, true],
    [{}, true],
    [{ simulate: true }, true],
    [{ simulate: false }, false],
    [{ simulate: null }, true],
  ])('simulated mode of %j is %j', (payment, on) => expect(simulateOf(payment)).toBe(on))

  const existing = [{ code: 'main-1' }]
  it.each([
    ['ab', ''],
    ['a'.repeat(32), ''],
    ['openpay-main', ''],
    ['  pad-ok  ', ''],
    ['a', 'pay.codeInvalid'],
    ['a'.repeat(33), 'pay.codeInvalid'],
    ['a_b', 'pay.codeInvalid'],
    ['a b', 'pay.codeInvalid'],
    ['中文', 'pay.codeInvalid'],
    ['', 'pay.codeInvalid'],
    ['Main-1', 'pay.codeDup'],
    ['MAIN-1', 'pay.codeDup'],
  ])('a new channel code %j: %j', (code, problem) => expect(channelCodeProblem(code, existing, true)).toBe(problem))

  const stored: PaymentChannel[] = [
    { code: 'main-1', kind: 'openpay', name: 'Main', enabled: true, regions: ['CN'], currencies: [], sort: 10, params: { app_id: '1' }, extra: 'kept' },
  ]

  it('an edit keeps the stored code and kind whatever the form holds', () => {
    const form = { ...channelToForm(stored[0]), code: 'changed', kind: 'mor', name: '' }
    const r = applyChannel(stored, form, 0, label)
    if (!('list' in r)) throw new Error(r.error)
    expect(r.list).toHaveLength(1)
    expect(r.list[0]).toMatchObject({ code: 'main-1', kind: 'openpay', name: '<openpay>', extra: 'kept' })
  })

  it('a new channel is appended with its lists parsed; a duplicate code is refused', () => {
    const form = { ...blankChannelForm(), code: ' new-2 ', kind: 'cnpay', regionsText: 'cn，hk  sg', currenciesText: 'cny, usd' }
    const r = applyChannel(stored, form, -1, label)
    if (!('list' in r)) throw new Error(r.error)
    expect(r.list[1]).toMatchObject({ code: 'new-2', kind: 'cnpay', name: '<cnpay>', regions: ['CN', 'HK', 'SG'], currencies: ['CNY', 'USD'], sort: 10 })
    expect(applyChannel(stored, { ...form, code: 'MAIN-1' }, -1, label)).toEqual({ error: 'pay.codeDup' })
    expect(applyChannel(stored, { ...form, code: 'x' }, -1, label)).toEqual({ error: 'pay.codeInvalid' })
  })

  it.each([
    ['cn，hk  sg', ['CN', 'HK', 'SG']],
    [' , ,', []],
    ['us\teu\nde', ['US', 'EU', 'DE']],
  ])('codes from %j', (text, codes) => expect(splitCodes(text)).toEqual(codes))

  it.each([
    ['https://shop.example.com/', 'https://shop.example.com'],
    ['', 'https://console.test'],
    [undefined, 'https://console.test'],
  ])('callback base of public_url %j', (publicUrl, base) => {
    expect(callbackBase(publicUrl, 'https://console.test')).toBe(base)
    expect(notifyUrl(base, 'op-1')).toBe(base + '/api/pay/notify/op-1')
    expect(notifyUrl(base, '')).toBe(base + '/api/pay/notify/<code>')
  })
})

describe('invoice requests', () => {
  // Local times: Friday 2027-01-08 15:00.
  const friday = new Date(2027, 0, 8, 15, 0, 0).toISOString()
  const at = (d: number, h: number, m = 0, s = 0) => new Date(2027, 0, d, h, m, s).getTime()
  it.each([
    ['next Tuesday 09:00 (two working days)', at(12, 9), false],
    ['next Wednesday 15:00 exactly', at(13, 15), false],
    ['just after 15:00 next Wednesday (four counted)', at(13, 15, 0, 1), true],
    ['a month later', at(8 + 31, 9), true],
  ])('a pending request from Friday 15:00 at %s: overdue %j', (_when, now, overdue) => {
    expect(invoiceOverdue({ status: 0, applied_at: friday }, now)).toBe(overdue)
  })

  it('only pending requests can be overdue', () => {
    for (const status of [1, 2]) expect(invoiceOverdue({ status, applied_at: friday }, at(30, 9))).toBe(false)
    expect(invoiceOverdue({ status: 0, applied_at: '' }, at(30, 9))).toBe(false)
  })
})

describe('commissions and withdrawals', () => {
  it.each([
    [{ info: 'ICBC 6222' }, 'ICBC 6222'],
    ['{"info":"Alipay a@b.test"}', 'Alipay a@b.test'],
    ['{"bank":"x"}', '-'],
    ['not json', '-'],
    [{}, '-'],
    [null, '-'],
    [undefined, '-'],
  ])('payout details of %j: %j', (payee, text) => expect(payeeInfo(payee as never)).toBe(text))

  it('rules default to 20 % and 100.00', () => {
    expect(commissionSettingsOf(undefined)).toEqual({ default_rate: 20, min_withdraw_cents: 10000 })
    expect(commissionSettingsOf({ default_rate: 0, min_withdraw_cents: 5000 })).toEqual({ default_rate: 0, min_withdraw_cents: 5000 })
    // a minimum of 50 typed in whole units is stored as 5000
    expect(priceToCents(50)).toBe(5000)
  })
})

describe('tenants and resellers', () => {
  const now = Date.parse('2027-03-10T12:00:00Z')
  it.each([
    [{ plan_name: 'Pro', plan_expires_at: '2027-01-01T00:00:00Z' }, { text: 'Pro', tag: '' }],
    [{ plan_name: '', plan_expires_at: '2027-03-20T00:00:00Z' }, { text: '', tag: 'trial' }],
    [{ plan_name: '', plan_expires_at: '2027-03-09T12:00:00Z' }, { text: '', tag: 'ended' }],
    [{ plan_name: '', plan_expires_at: null }, { text: '-', tag: '' }],
    [{ plan_name: null, plan_expires_at: '' }, { text: '-', tag: '' }],
  ])('plan cell of %j', (t, cell) => expect(tenantPlanCell(t, now)).toEqual(cell))

  it('every filter value is sent, the "all" values included', () => {
    expect(tenantQuery({ kw: '', reseller: -1, status: -1, state: '' }, 1)).toEqual({ kw: '', reseller: -1, status: -1, page: 1, state: '' })
    expect(tenantQuery({ kw: 'acme', reseller: 0, status: 1, state: 'grace' }, 3)).toEqual({ kw: 'acme', reseller: 0, status: 1, page: 3, state: 'grace' })
    expect(orderQuery({ kw: '', status: -1, kind: -1, from: '', to: '' }, 1)).toEqual({ page: 1, kw: '', status: -1, kind: -1, from: '', to: '' })
  })

  it('a tenant created without plan or reseller sends neither', () => {
    const body = tenantCreateBody({ ...blankTenantForm(), name: 'A', admin_email: 'a@b.test', init_password: 'x', max_agents: '3' })
    expect(body).not.toHaveProperty('plan_id')
    expect(body).not.toHaveProperty('reseller_id')
    expect(body.max_agents).toBe(3)
    expect(tenantCreateBody({ ...blankTenantForm(), plan_id: 2, reseller_id: 1 })).toMatchObject({ plan_id: 2, reseller_id: 1 })
  })

  it.each([
    ['', null],
    ['  ', null],
    [' 12.5 ', 12.5],
    ['0', 0],
    [0, 0],
    ['abc', undefined],
  ])('rate %j → %j', (text, rate) => expect(rateFromText(text)).toBe(rate))
})
