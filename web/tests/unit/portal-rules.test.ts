// The reseller portal's rules as tables: the referral link, the balances
// shown beside the CNY one, the withdrawal amount, payout details, what the
// profile save sends, the "expiring within 7 days" filter and the charts.
import { describe, expect, it } from 'vitest'
import {
  axisDay,
  otherBalances,
  payeeText,
  phoneChanged,
  profileBody,
  referralLink,
  withdrawCents,
  withdrawCurrencies,
  type ProfileForm,
  type ResellerProfile,
} from '@/api/portal'
import { plainRegisterEntry, referralCode } from '@/router/referral'
import { commissionChart, expiringOnly, tenantChart, withdrawalStatusKey } from '@/views/portal/portal'

describe('referral link', () => {
  it.each([
    ['https://support.example.test', 'REX1', 'https://support.example.test/#/register?ref=REX1'],
    ['https://support.example.test/', 'REX1', 'https://support.example.test/#/register?ref=REX1'],
    ['  https://a.test//  ', 'REX1', 'https://a.test/#/register?ref=REX1'],
    ['', 'REX1', 'http://page.test:8080/#/register?ref=REX1'],
    [null, 'REX1', 'http://page.test:8080/#/register?ref=REX1'],
    ['   ', 'A B&c', 'http://page.test:8080/#/register?ref=A%20B%26c'],
  ])('public address %j, code %j → %s', (url, code, link) => {
    expect(referralLink(url, 'http://page.test:8080', code)).toBe(link)
  })

  it('routes to the registration page with the code, as the console reads it', () => {
    const u = new URL(referralLink('https://a.test/crm', 'http://x', 'A B&c'))
    expect([u.pathname, u.search]).toEqual(['/crm/', ''])
    const route = new URL(u.hash.slice(1), 'http://route')
    expect([route.pathname, referralCode(Object.fromEntries(route.searchParams), '')]).toEqual(['/register', 'A B&c'])
  })
})

describe('the referral code of a registration link', () => {
  it.each([
    ['in the route', { ref: 'REX1' }, '', 'REX1'],
    ['in the page address', {}, '?ref=REX1', 'REX1'],
    ['the route wins', { ref: 'ROUTE' }, '?ref=PAGE', 'ROUTE'],
    ['blanks around it', { ref: ' REX1 ' }, '', 'REX1'],
    ['given twice in the route', { ref: ['FIRST', 'SECOND'] }, '', 'FIRST'],
    ['none', {}, '?lang=en', ''],
  ])('%s', (_what, query, search, code) => {
    expect(referralCode(query as never, search)).toBe(code)
  })

  it.each([
    ['/register', '?ref=REXDEMO1', '', '/?ref=REXDEMO1#/register?ref=REXDEMO1'],
    ['/register/', '?ref=A%20B', '', '/?ref=A%20B#/register?ref=A%20B'],
    ['/crm/register', '?ref=X1', '#', '/crm/?ref=X1#/register?ref=X1'],
    ['/register', '', '', '/#/register'],
    ['/register', '?ref=REX', '#/login', null],
    ['/', '?ref=REX', '', null],
    ['/registered', '?ref=REX', '', null],
  ])('%s%s%s → %s', (pathname, search, hash, want) => {
    expect(plainRegisterEntry({ pathname, search, hash })).toBe(want)
  })
})

describe('balances', () => {
  const balances = [
    { currency: 'CNY', withdrawable_cents: 36966 },
    { currency: ' USD ', withdrawable_cents: 1200 },
    { currency: 'EUR', withdrawable_cents: 0 },
    { currency: ' ', withdrawable_cents: 5 },
  ]

  it('lines beside the CNY amount: every other trimmed currency', () => {
    expect(otherBalances(balances)).toEqual([
      { currency: 'USD', withdrawable_cents: 1200 },
      { currency: 'EUR', withdrawable_cents: 0 },
    ])
  })

  it.each([
    [[{ currency: 'CNY', withdrawable_cents: 1 }], ['CNY']],
    [balances, ['CNY', 'USD', 'EUR']],
    [null, []],
    [[{ currency: 'CNY ', withdrawable_cents: 1 }, { currency: 'CNY', withdrawable_cents: 2 }], ['CNY']],
  ])('currencies a withdrawal may be asked in: %j → %j', (list, codes) => {
    expect(withdrawCurrencies(list)).toEqual(codes)
  })
})

describe('withdrawal amount (whole units, to the cent)', () => {
  it.each([
    ['100', 10000],
    ['123.45', 12345],
    [' 0.5 ', 50],
    ['1.005', 101],
    [99.99, 9999],
    ['', null],
    ['0', null],
    ['0.00', null],
    ['-5', null],
    ['abc', null],
    ['1e3', null],
  ])('%j → %j', (text, cents) => {
    expect(withdrawCents(text)).toBe(cents)
  })
})

describe('payout details', () => {
  it.each([
    [{ info: 'Alipay rex@demo.test' }, 'Alipay rex@demo.test'],
    ['{"info":"ICBC 6222"}', 'ICBC 6222'],
    ['not json', ''],
    [{}, ''],
    [null, ''],
    [{ info: 12345 }, '12345'],
  ])('%j → %j', (payee, text) => {
    expect(payeeText(payee as ResellerProfile['payee'])).toBe(text)
  })
})

describe('profile save', () => {
  const loaded: ResellerProfile = { username: '', ref_code: 'R', commission_rate: null, name: 'Rex', email: 'r@x.test', phone: '13800000011', payee: null }
  const form: ProfileForm = { username: 'rex', name: 'Rex', email: 'r@x.test', phone: '13800000011', payee: 'Bank', phone_code: '123456' }

  it.each([
    ['13800000011', '13800000011', false],
    [' 13800000011 ', '13800000011', false],
    ['13800000099', '13800000011', true],
    ['', '13800000011', false],
    ['   ', '', false],
    ['13800000099', null, true],
  ])('phone %j against loaded %j needs a code: %s', (phone, was, needs) => {
    expect(phoneChanged(phone, was)).toBe(needs)
  })

  it.each([
    ['no user name yet, phone unchanged', loaded, form, { username: 'rex', phone_code: '' }],
    ['user name already set', { ...loaded, username: 'rex0' }, form, { username: '', phone_code: '' }],
    ['phone changed', loaded, { ...form, phone: '13900000000' }, { username: 'rex', phone_code: '123456' }],
  ])('%s', (_name, was, f, expected) => {
    expect(profileBody(f, was)).toMatchObject(expected)
    expect(profileBody(f, was)).toMatchObject({ name: f.name, email: f.email, phone: f.phone, payee: f.payee })
  })
})

describe('tenant list', () => {
  const now = Date.parse('2024-05-01T00:00:00Z')
  const at = (days: number) => new Date(now + days * 86_400_000).toISOString()
  const rows = [
    { id: 1, plan_expires_at: at(6.2) },
    { id: 2, plan_expires_at: at(7) },
    { id: 3, plan_expires_at: at(7.01) },
    { id: 4, plan_expires_at: at(-3) },
    { id: 5, plan_expires_at: null },
    { id: 6, plan_expires_at: 'nonsense' },
  ]

  it('"expiring within 7 days" keeps days left of 7 or fewer (past expiry counts 0; none without expiry)', () => {
    expect(expiringOnly(rows, now).map((r) => r.id)).toEqual([1, 2, 4])
  })

  it('no tenant expiring within 7 days leaves an empty list', () => {
    expect(expiringOnly([{ plan_expires_at: at(30) }, { plan_expires_at: null }], now)).toEqual([])
  })
})

describe('charts', () => {
  const trend = [
    { day: '2024-05-06', commission_cents: 5980, new_tenants: 2 },
    { day: '2024-05-07', commission_cents: null, new_tenants: undefined },
  ]
  const money = (c: number) => `¥${(c / 100).toFixed(2)}`
  type Opt = { xAxis: { data: string[] }; yAxis: Record<string, unknown>; series: { data: number[] }[]; tooltip: { valueFormatter(v: unknown): string } }

  it.each([
    ['2024-05-06', '05-06'],
    ['2024-12-31T00:00:00Z', '12-31'],
    ['', ''],
  ])('day %j is labelled %j', (day, label) => {
    expect(axisDay(day)).toBe(label)
  })

  it('commission bars: day labels, missing values as 0, money on the axis and in the tooltip', () => {
    const o = commissionChart(trend, money, 'No data') as unknown as Opt
    expect(o.xAxis.data).toEqual(['05-06', '05-07'])
    expect(o.series[0].data).toEqual([5980, 0])
    expect(o.tooltip.valueFormatter(5980)).toBe('¥59.80')
    expect((o.yAxis.axisLabel as { formatter(v: number): string }).formatter(10000)).toBe('¥100.00')
  })

  it('new tenants: whole-number steps', () => {
    const o = tenantChart(trend, 'No data') as unknown as Opt
    expect(o.series[0].data).toEqual([2, 0])
    expect(o.yAxis.minInterval).toBe(1)
  })

  it.each([commissionChart([], money, 'No data'), tenantChart([], 'No data')])('an empty trend draws only the "no data" text', (o) => {
    expect(o).toEqual({ graphic: expect.objectContaining({ style: expect.objectContaining({ text: 'No data' }) }) })
  })

  it.each([
    [0, 'cm.wd.0'],
    [3, 'cm.wd.3'],
    [9, 'cm.wd.0'],
    [-1, 'cm.wd.0'],
  ])('withdrawal status %i reads %s', (status, key) => {
    expect(withdrawalStatusKey(status)).toBe(key)
  })
})
