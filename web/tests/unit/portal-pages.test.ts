// The reseller portal's pages mounted against a fake REST client: the home
// page's figures, referral link, tenant filter, account opening and the
// two-step renewal that never orders twice; the commission ledger's signs;
// the withdrawal request, its refusals and the cancel question; the profile's
// phone verification and what its save sends.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import { dialog, toasts } from '@/ui/host'

const drawn: Record<string, unknown>[] = []
vi.mock('@/ui/charts', () => ({
  echarts: { init: () => ({ setOption: (o: Record<string, unknown>) => drawn.push(o), resize() {}, dispose() {} }) },
}))

const PORTAL = { portal_token: 'R' }
let page: Page | undefined

beforeAll(async () => {
  await Promise.all(['Home', 'Commission', 'Withdraw', 'Profile', 'Records'].map((n) => import(`@/views/portal/Portal${n}View.vue`)))
}, 60_000)

afterEach(() => {
  cleanup(page)
  page = undefined
  drawn.splice(0)
  vi.useRealTimers()
  vi.restoreAllMocks()
})

async function open(name: string, path: string, routes: Parameters<typeof mountPage>[1]['routes']) {
  const component = (await import(`@/views/portal/Portal${name}View.vue`)).default
  page = await mountPage(component, { path, storage: PORTAL, routes })
  return page
}

const sent = (p: Page, method: string, url: string) => p.http.requests.filter((r) => r.method === method && r.url === url)
const text = (sel: string) => $(sel)?.textContent?.trim() ?? ''
const successes = () => toasts.filter((t) => t.type === 'success').map((t) => t.text)
const days = (n: number) => new Date(Date.now() + n * 86_400_000).toISOString()

describe('home', () => {
  const overview = {
    ref_code: 'REX1',
    tenant_count: 2,
    total_commission: 106966,
    withdrawable_cents: 36966,
    balances: [
      { currency: 'CNY', withdrawable_cents: 36966 },
      { currency: ' USD ', withdrawable_cents: 1250 },
    ],
    commission_rate: 25,
    public_url: '',
  }
  const tenants = [
    { id: 1, name: 'Acme', plan_name: 'Pro', plan_expires_at: days(20), credits_balance: 1000, month_conversations: 7, status: 0 },
    { id: 2, name: 'Beta', plan_name: '', plan_expires_at: days(3.5), credits_balance: 0, month_conversations: 0, status: 1 },
  ]
  const stats = { month_commission: 5980, trend: [{ day: '2024-05-06', commission_cents: 5980, new_tenants: 1 }] }
  const base = (extra?: (http: Page['http']) => void) => (http: Page['http']) => {
    http.on('GET', '/portal/overview', { body: overview }).on('GET', '/portal/tenants', { body: { items: tenants } }).on('GET', '/portal/stats', { body: stats })
    extra?.(http)
  }

  it('shows the figures (a USD line under the CNY balance), the days left and the charts', async () => {
    const p = await open('Home', '/portal', base())
    expect(text('[data-card=withdrawable] .ph-value')).toBe('CN¥369.66')
    expect($$('.ph-balance').map((e) => e.dataset.currency)).toEqual(['USD'])
    expect(text('.ph-balance')).toBe('$12.50')
    expect(text('.ph-rate')).toBe('Commission rate 25%')
    expect(text('[data-card=month] .ph-value')).toBe('CN¥59.80')
    expect(text('[data-card=paid] .ph-value')).toBe('CN¥0.00')
    expect(text('[data-card=pending] .ph-value')).toBe('0')
    expect(sent(p, 'GET', '/portal/stats')[0].params).toEqual({ days: 30 })
    expect(text('.pt-row[data-id="2"] .pt-days')).toBe('4')
    expect($('.pt-row[data-id="2"] .pt-days')?.classList.contains('warn')).toBe(true)
    expect($('.pt-row[data-id="1"] .pt-days')?.classList.contains('warn')).toBe(false)
    expect(text('.pt-row[data-id="1"] td:nth-child(2)')).toBe('Pro')
    expect(text('.pt-row[data-id="2"] td:nth-child(2)')).toBe('Trial')
    expect(text('.pt-row[data-id="2"] .badge')).toBe('Suspended')
    expect((drawn[0] as { xAxis: { data: string[] } }).xAxis.data).toEqual(['05-06'])
  })

  it('copies a referral link on the page\'s own origin when there is no public address; a failed copy says so', async () => {
    const write = vi.fn(async () => {})
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: write }, configurable: true })
    await open('Home', '/portal', base())
    await click('.ph-copy')
    const link = `${location.origin}/#/register?ref=REX1`
    expect(write).toHaveBeenCalledWith(link)
    expect(successes()).toEqual(['Referral link copied: ' + link])
    write.mockRejectedValueOnce(new Error('denied'))
    document.execCommand = vi.fn(() => false)
    await click('.ph-copy')
    expect(errorToasts()).toEqual(['Copy failed. Please copy manually.'])
  })

  it('a failed statistics read empties only the second row and the charts; a failed overview leaves no figures, with its error and a reload', async () => {
    await open('Home', '/portal', (http) =>
      http.on('GET', '/portal/overview', { status: 500, body: { message: 'down' } }).on('GET', '/portal/tenants', { body: { items: tenants } }).on('GET', '/portal/stats', { status: 500 }),
    )
    expect(text('[data-card=withdrawable] .ph-value')).toBe('')
    expect($('.ph-copy')).toBeNull()
    expect(text('.ph-load-error span')).toBe("Couldn't load: down")
    expect(text('[data-card=month] .ph-value')).toBe('CN¥0.00')
    expect(drawn.every((o) => 'graphic' in o)).toBe(true)
    expect($$('.pt-row')).toHaveLength(2)
    expect(errorToasts()).toEqual([])
  })

  // A reseller always has a referral code: an overview without it is no
  // overview, whatever else it holds. No zero figures, no link that credits
  // nobody; the reload reads it again.
  const UNREADABLE = "The server's answer could not be read — please try again in a moment"
  it.each<[string, unknown]>([
    ['{}', {}],
    ['figures without the referral code', { tenant_count: 0, total_commission: 0, withdrawable_cents: 0 }],
    ['a text', 'Bad Gateway'],
    ['an HTML page', '<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>'],
  ])('an overview answered %s: no figures, no link, the error with a reload; the reload shows them', async (_what, body) => {
    const p = await open('Home', '/portal', base((http) => http.on('GET', '/portal/overview', { body })))
    for (const card of ['ref', 'tenants', 'total', 'withdrawable']) expect(text(`[data-card=${card}] .ph-value`), card).toBe('')
    expect($('.ph-copy')).toBeNull()
    expect($('.ph-rate')).toBeNull()
    expect(text('.ph-load-error span')).toContain(UNREADABLE)
    p.http.on('GET', '/portal/overview', { body: overview })
    await click('.ph-load-error button')
    expect($('.ph-load-error')).toBeNull()
    expect(text('[data-card=ref] .ph-value')).toBe('REX1')
    expect(text('[data-card=withdrawable] .ph-value')).toBe('CN¥369.66')
    expect($('.ph-copy')).not.toBeNull()
  })

  it('"expiring within 7 days" filters the list; no tenant left gives an empty table without the empty-list row', async () => {
    await open('Home', '/portal', base())
    await setValue('#ph-only-expiring', true)
    expect($$('.pt-row').map((r) => r.dataset.id)).toEqual(['2'])
    cleanup(page)
    await open('Home', '/portal', base((http) => http.on('GET', '/portal/tenants', { body: { items: [tenants[0]] } })))
    await setValue('#ph-only-expiring', true)
    expect($$('.pt-row')).toHaveLength(0)
    expect($('.empty-row')).toBeNull()
  })

  it.each([
    ['no tenants at all', { body: { items: [] } }, 'No workspaces yet'],
    ['a failed tenant read', { status: 500, body: { message: 'down' } }, null],
  ])('%s: empty-list row %j', async (_name, reply, row) => {
    await open('Home', '/portal', base((http) => http.on('GET', '/portal/tenants', reply)))
    expect($('.empty-row')?.textContent?.trim() ?? null).toBe(row)
    expect(errorToasts()).toEqual([])
  })

  it('opens a trial account: an error stays in the dialog; success reloads the whole page', async () => {
    let fail = true
    const p = await open('Home', '/portal', base((http) => http.on('POST', '/portal/tenants', () => (fail ? { status: 400, body: { message: 'This email address is already in use.' } } : { body: { id: 9 } }))))
    await click('.ph-create')
    await setValue('#ptc-name', 'Gamma')
    await setValue('#ptc-email', 'g@g.test')
    await setValue('#ptc-password', 'secret123')
    await click('.ptc-save')
    expect(text('.ptc-err')).toBe('This email address is already in use.')
    expect($('.modal[data-modal=pt-create]')).not.toBeNull()
    fail = false
    await click('.ptc-save')
    expect(sent(p, 'POST', '/portal/tenants').at(-1)?.data).toEqual({ name: 'Gamma', admin_email: 'g@g.test', init_password: 'secret123' })
    expect($('.modal[data-modal=pt-create]')).toBeNull()
    expect(successes()).toEqual(['Saved'])
    expect(sent(p, 'GET', '/portal/overview')).toHaveLength(2)
    expect(sent(p, 'GET', '/portal/stats')).toHaveLength(2)
  })

  /** What window.open gives back: a tab that records where it was sent and whether it was closed. */
  function fakeTab() {
    const tab = { opener: {} as unknown, closed: false, location: { href: '' }, close: () => void (tab.closed = true) }
    return tab
  }
  const PLANS = { body: { items: [{ id: 1, name: 'Basic', price_cents: 29900 }, { id: 2, name: 'Pro', price_cents: 59900 }] } }
  /** The home page with two plans; a renewal of tenant 2 makes order 77, whose payment address is `payUrl`. */
  const renewal = (payUrl: Parameters<Page['http']['on']>[2]) =>
    base((http) =>
      http
        .on('GET', '/portal/plans', PLANS)
        .on('POST', '/portal/tenants/2/order', { body: { id: 77 } })
        .on('POST', '/portal/orders/77/pay-url', payUrl),
    )

  it('pays a renewal: the tab opens within the click, then shows the payment page; a failed second step retried pays the same order', async () => {
    const tabs: ReturnType<typeof fakeTab>[] = []
    const opened = vi.spyOn(window, 'open').mockImplementation(() => {
      tabs.push(fakeTab())
      return tabs.at(-1) as unknown as Window
    })
    let payFails = true
    const p = await open(
      'Home',
      '/portal',
      renewal(() => (payFails ? { status: 502, body: { message: 'Gateway busy' } } : { body: { pay_url: 'https://pay.example.test/x?o=77' } })),
    )
    await click('.pt-row[data-id="2"] .pt-renew')
    expect(text('.modal[data-modal=pt-renew] .m-hd')).toContain('Pay renewal · Beta')
    expect(($('#ptr-plan') as HTMLSelectElement).value).toBe('1')
    expect($$('#ptr-plan option').map((o) => o.textContent?.trim())).toEqual(['Basic · CN¥299.00', 'Pro · CN¥599.00'])
    await setValue('#ptr-plan', '2')
    const first = click('.ptr-pay')
    // opened by the click itself, before any request has answered
    expect(opened).toHaveBeenCalledTimes(1)
    expect(opened.mock.calls[0].slice(0, 2)).toEqual(['', '_blank'])
    expect(tabs[0].opener).toBeNull()
    await first
    expect(text('.ptr-err')).toBe('Gateway busy')
    expect(tabs[0]).toMatchObject({ closed: true, location: { href: '' } })
    payFails = false
    await click('.ptr-pay')
    expect(sent(p, 'POST', '/portal/tenants/2/order')).toHaveLength(1)
    expect(sent(p, 'POST', '/portal/tenants/2/order')[0].data).toEqual({ plan_id: 2 })
    expect(sent(p, 'POST', '/portal/orders/77/pay-url').map((r) => r.data)).toEqual([{ channel: 'alipay' }, { channel: 'alipay' }])
    expect(tabs[1]).toMatchObject({ closed: false, location: { href: 'https://pay.example.test/x?o=77' } })
    expect($('.modal[data-modal=pt-renew]')).toBeNull()
    expect(toasts.map((t) => t.text)).toContain('Payment page opened. Refresh here after paying.')
    // the plans were read once for the visit
    await click('.pt-row[data-id="1"] .pt-renew')
    expect(sent(p, 'GET', '/portal/plans')).toHaveLength(1)
  })

  it('a blocked payment page is never reported as opened: its address is offered as a link, and paying again pays the same order', async () => {
    vi.spyOn(window, 'open').mockImplementation(() => null)
    const p = await open('Home', '/portal', renewal({ body: { pay_url: 'https://pay.example.test/x?o=77' } }))
    await click('.pt-row[data-id="2"] .pt-renew')
    await click('.ptr-pay')
    expect($('.modal[data-modal=pt-renew]')).not.toBeNull()
    expect(toasts.map((t) => t.text)).not.toContain('Payment page opened. Refresh here after paying.')
    expect(text('.ptr-blocked')).toContain('Your browser blocked the payment page.')
    const link = $('.ptr-link') as HTMLAnchorElement
    expect([link.getAttribute('href'), link.target, link.rel]).toEqual(['https://pay.example.test/x?o=77', '_blank', 'noopener noreferrer'])
    await click('.ptr-pay')
    expect(sent(p, 'POST', '/portal/tenants/2/order')).toHaveLength(1)
    expect(sent(p, 'POST', '/portal/orders/77/pay-url')).toHaveLength(2)
    // the user opens it by the link: now it is open
    link.addEventListener('click', (e) => e.preventDefault())
    await click('.ptr-link')
    expect($('.modal[data-modal=pt-renew]')).toBeNull()
    expect(toasts.map((t) => t.text)).toContain('Payment page opened. Refresh here after paying.')
  })

  it('a payment address that is not a web address is not opened and the dialog stays', async () => {
    const tab = fakeTab()
    vi.spyOn(window, 'open').mockImplementation(() => tab as unknown as Window)
    await open('Home', '/portal', base((http) =>
      http
        .on('GET', '/portal/plans', { body: { items: [{ id: 1, name: 'Basic', price_cents: 29900 }] } })
        .on('POST', '/portal/tenants/1/order', { body: { id: 5 } })
        .on('POST', '/portal/orders/5/pay-url', { body: { pay_url: 'javascript:alert(1)' } }),
    ))
    await click('.pt-row[data-id="1"] .pt-renew')
    await click('.ptr-pay')
    expect(tab).toMatchObject({ closed: true, location: { href: '' } })
    expect($('.modal[data-modal=pt-renew]')).not.toBeNull()
    expect(errorToasts()).toHaveLength(1)
  })

  it('with no plans to choose the pay button stays disabled', async () => {
    await open('Home', '/portal', base((http) => http.on('GET', '/portal/plans', { body: { items: [] } })))
    await click('.pt-row[data-id="1"] .pt-renew')
    expect(($('.ptr-pay') as HTMLButtonElement).disabled).toBe(true)
  })
})

describe('commission ledger', () => {
  it('signs: "+" and green above zero; zero and reversals without "+" in red; 50 a page', async () => {
    const rows = [
      { id: 1, created_at: '2024-05-01T00:00:00Z', kind: 1, tenant_name: 'Acme', order_amount_cents: 29900, rate: 20, amount_cents: 5980 },
      { id: 2, created_at: '2024-05-01T00:00:00Z', kind: 1, tenant_name: 'Acme', order_amount_cents: 0, rate: 20, amount_cents: 0 },
      { id: 3, created_at: '2024-05-01T00:00:00Z', kind: 2, tenant_name: 'Acme', order_amount_cents: 100, rate: 20, amount_cents: -20, currency: 'USD' },
    ]
    const p = await open('Commission', '/portal/commission', (http) => http.on('GET', '/portal/commissions', { body: { items: rows, total: 51 } }))
    expect($$('.pc-amount').map((e) => [e.textContent?.trim(), e.className.includes('pos') ? 'pos' : 'neg'])).toEqual([
      ['+CN¥59.80', 'pos'],
      ['CN¥0.00', 'neg'],
      ['-$0.20', 'neg'],
    ])
    expect(text('.pc-row[data-id="3"] .badge')).toBe('Reversal')
    expect($('.pg-next')).not.toBeNull()
    await setValue('.pc-from', '2024-05-01')
    await click('.pc-filter')
    expect(sent(p, 'GET', '/portal/commissions').at(-1)?.params).toEqual({ page: 1, from: '2024-05-01', to: '' })
  })
})

describe('withdrawals', () => {
  const history = [
    { id: 4, created_at: '2024-05-01T00:00:00Z', amount_cents: 12345, payee: { info: 'Bank 1' }, status: 0 },
    { id: 3, created_at: '2024-04-01T00:00:00Z', amount_cents: 5000, currency: 'USD', payee: '{"info":"Bank 2"}', status: 2, reviewed_at: '2024-04-02T00:00:00Z', reject_reason: 'Name mismatch' },
    { id: 2, created_at: '2024-03-01T00:00:00Z', amount_cents: 160, currency: 'USD ', payee: { info: 'Bank 3' }, status: 0 },
  ]
  const routes = (balances: { currency: string; withdrawable_cents: number }[], extra?: (http: Page['http']) => void) => (http: Page['http']) => {
    http
      .on('GET', '/portal/overview', { body: { ref_code: 'R', withdrawable_cents: 36966, balances } })
      .on('GET', '/portal/withdrawals', { body: { items: history, total: 3 } })
      .on('GET', '/portal/profile', { body: { ref_code: 'R', payee: { info: 'Alipay rex@demo.test' } } })
      .on('POST', '/portal/withdraw', { body: {} })
      .on('POST', '/portal/withdrawals/4/cancel', { body: {} })
    extra?.(http)
  }
  const CNY_ONLY = [{ currency: 'CNY', withdrawable_cents: 36966 }]

  it('fills the payout details from the profile; with one balance there is no currency choice and the request is in CNY', async () => {
    const p = await open('Withdraw', '/portal/withdraw', routes(CNY_ONLY))
    expect(($('#pw-payee') as HTMLInputElement).value).toBe('Alipay rex@demo.test')
    expect($('#pw-currency')).toBeNull()
    await setValue('#pw-amount', '150.5')
    await click('.pw-apply')
    expect(sent(p, 'POST', '/portal/withdraw')[0].data).toEqual({ amount_cents: 15050, payee: 'Alipay rex@demo.test', currency: 'CNY' })
    expect(successes()).toEqual(['Withdrawal request submitted — waiting for platform review'])
    expect(($('#pw-amount') as HTMLInputElement).value).toBe('')
    // the reload fills the payout details again
    expect(($('#pw-payee') as HTMLInputElement).value).toBe('Alipay rex@demo.test')
    expect(sent(p, 'GET', '/portal/overview')).toHaveLength(2)
  })

  it.each([
    ['payout made of blanks', '100', '   '],
    ['no amount', '', 'Bank'],
    ['zero', '0', 'Bank'],
  ])('refuses on the page: %s', async (_name, amount, payee) => {
    const p = await open('Withdraw', '/portal/withdraw', routes(CNY_ONLY))
    await setValue('#pw-amount', amount)
    await setValue('#pw-payee', payee)
    await click('.pw-apply')
    expect(errorToasts()).toEqual(['Enter both the amount and your payout details'])
    expect(sent(p, 'POST', '/portal/withdraw')).toHaveLength(0)
  })

  it('several balances offer their currencies; a refused request shows why and keeps the input', async () => {
    const p = await open('Withdraw', '/portal/withdraw', routes([...CNY_ONLY, { currency: ' USD', withdrawable_cents: 1250 }], (http) =>
      http.on('POST', '/portal/withdraw', { status: 400, body: { message: 'The amount is more than your available balance.' } }),
    ))
    expect($$('#pw-currency option').map((o) => o.textContent)).toEqual(['CNY', 'USD'])
    expect(text('.pw-other[data-currency=USD]')).toBe('$12.50')
    await setValue('#pw-currency', 'USD')
    await setValue('#pw-amount', '20')
    await click('.pw-apply')
    expect(sent(p, 'POST', '/portal/withdraw')[0].data).toMatchObject({ amount_cents: 2000, currency: 'USD' })
    expect(errorToasts()).toEqual(['The amount is more than your available balance.'])
    expect(($('#pw-amount') as HTMLInputElement).value).toBe('20')
  })

  it.each<[string, unknown]>([
    ['{}', {}],
    ['a balance without the referral code', { withdrawable_cents: 36966, balances: CNY_ONLY }],
    ['an HTML page', '<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>'],
  ])('an overview answered %s: no balance and no request from it; the error with a reload, after which the request goes', async (_what, body) => {
    const p = await open('Withdraw', '/portal/withdraw', routes(CNY_ONLY, (http) => http.on('GET', '/portal/overview', { body })))
    expect(text('.pw-balance')).toBe('')
    expect(text('.pw-load-error span')).toContain("The server's answer could not be read")
    await setValue('#pw-amount', '100')
    const apply = $('.pw-apply') as HTMLButtonElement
    expect(apply.disabled).toBe(true)
    apply.click()
    await idle()
    expect(sent(p, 'POST', '/portal/withdraw')).toHaveLength(0)
    p.http.on('GET', '/portal/overview', { body: { ref_code: 'R', withdrawable_cents: 36966, balances: CNY_ONLY } })
    await click('.pw-load-error button')
    expect($('.pw-load-error')).toBeNull()
    expect(text('.pw-balance')).toBe('CN¥369.66')
    await click('.pw-apply')
    expect(sent(p, 'POST', '/portal/withdraw')[0].data).toEqual({ amount_cents: 10000, payee: 'Alipay rex@demo.test', currency: 'CNY' })
  })

  it('the history: payout, badge, processed time and note; only a pending request can be cancelled, after the question', async () => {
    const p = await open('Withdraw', '/portal/withdraw', routes(CNY_ONLY))
    expect(text('.pw-row[data-id="3"] td:nth-child(3)')).toBe('Bank 2')
    expect(text('.pw-row[data-id="3"] .badge')).toBe('Rejected')
    expect(text('.pw-row[data-id="3"] td:nth-child(6)')).toBe('Name mismatch')
    expect(text('.pw-row[data-id="4"] td:nth-child(5)')).toBe('-')
    expect($('.pw-row[data-id="3"] .pw-cancel')).toBeNull()
    void click('.pw-row[data-id="4"] .pw-cancel')
    expect(await answer(false)).toBe('Cancel this withdrawal of CN¥123.45? The amount returns to your balance.')
    // the amount carries its own currency
    void click('.pw-row[data-id="2"] .pw-cancel')
    expect(await answer(false)).toBe('Cancel this withdrawal of $1.60? The amount returns to your balance.')
    expect(sent(p, 'POST', '/portal/withdrawals/4/cancel')).toHaveLength(0)
    void click('.pw-row[data-id="4"] .pw-cancel')
    await answer(true)
    expect(sent(p, 'POST', '/portal/withdrawals/4/cancel')).toHaveLength(1)
    expect(sent(p, 'GET', '/portal/withdrawals')).toHaveLength(2)
    expect(dialog.value).toBeNull()
  })
})

describe('profile', () => {
  const profile = { username: '', ref_code: 'REX1', commission_rate: null, name: 'Rex', email: 'rex@demo.test', phone: '13800000011', payee: '{"info":"Bank"}' }
  const routes = (extra?: (http: Page['http']) => void) => (http: Page['http']) => {
    http.on('GET', '/portal/profile', { body: profile }).on('PUT', '/portal/profile', { body: {} }).on('POST', '/portal/phone-code', { body: {} })
    extra?.(http)
  }

  it('read-only facts: the default rate; a user name once set is shown and not offered again', async () => {
    await open('Profile', '/portal/profile', routes())
    expect(text('.pp-rate')).toBe('Platform default')
    expect($('.pp-username')).toBeNull()
    expect($('#pp-username')).not.toBeNull()
    expect(($('#pp-payee') as HTMLInputElement).value).toBe('Bank')
    cleanup(page)
    await open('Profile', '/portal/profile', (http) => http.on('GET', '/portal/profile', { body: { ...profile, username: 'rex', commission_rate: 15 } }))
    expect(text('.pp-rate')).toBe('15%')
    expect(text('.pp-username')).toBe('rex')
    expect($('#pp-username')).toBeNull()
  })

  it('a changed phone asks for a code, the way back hides it; the code button counts down 60 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ['setInterval', 'clearInterval'] })
    const p = await open('Profile', '/portal/profile', routes())
    expect($('#pp-code')).toBeNull()
    await setValue('#pp-phone', '13900000000')
    expect($('#pp-code')).not.toBeNull()
    await click('.pp-get-code')
    expect(sent(p, 'POST', '/portal/phone-code')[0].data).toEqual({ phone: '13900000000' })
    expect(successes()).toEqual(['Code sent'])
    expect(text('.pp-get-code')).toBe('Resend in 60s')
    expect(($('.pp-get-code') as HTMLButtonElement).disabled).toBe(true)
    await click('.pp-get-code')
    expect(sent(p, 'POST', '/portal/phone-code')).toHaveLength(1)
    vi.advanceTimersByTime(60_000)
    await idle()
    expect(text('.pp-get-code')).toBe('Get code')
    expect(($('.pp-get-code') as HTMLButtonElement).disabled).toBe(false)
    await setValue('#pp-phone', ' 13800000011 ')
    expect($('#pp-code')).toBeNull()
  })

  it('saves the form with the code; the new phone becomes the loaded one', async () => {
    let stored = profile
    const p = await open('Profile', '/portal/profile', (http) =>
      http.on('GET', '/portal/profile', () => ({ body: stored })).on('PUT', '/portal/profile', (req) => {
        stored = { ...stored, phone: (req.data as { phone: string }).phone }
        return { body: {} }
      }),
    )
    await setValue('#pp-username', 'rexy')
    await setValue('#pp-phone', '13900000000')
    await setValue('#pp-code', '654321')
    await click('.pp-save')
    expect(sent(p, 'PUT', '/portal/profile')[0].data).toEqual({
      name: 'Rex', email: 'rex@demo.test', phone: '13900000000', payee: 'Bank', username: 'rexy', phone_code: '654321',
    })
    expect(successes()).toEqual(['Saved'])
    expect($('#pp-code')).toBeNull()
  })

  it('a failed save shows the error and keeps the input', async () => {
    await open('Profile', '/portal/profile', routes((http) => http.on('PUT', '/portal/profile', { status: 400, body: { message: 'The verification code is wrong or has expired.' } })))
    await setValue('#pp-name', 'Rex Two')
    await click('.pp-save')
    expect(errorToasts()).toEqual(['The verification code is wrong or has expired.'])
    expect(($('#pp-name') as HTMLInputElement).value).toBe('Rex Two')
  })
})

describe('records', () => {
  it('lists the referrals with their totals in CNY, or the empty text; a failed load shows its error with a reload', async () => {
    await open('Records', '/portal/records', (http) =>
      http.on('GET', '/portal/records', {
        body: { items: [{ id: 1, created_at: '2024-05-01T00:00:00Z', name: 'Acme', admin_email: 'a@a.test', plan_name: '', status: 0, total_paid_cents: 3000, total_commission_cents: 600 }] },
      }),
    )
    expect(text('.rr-row .rr-paid')).toBe('CN¥30.00')
    expect(text('.rr-row .rr-earned')).toBe('CN¥6.00')
    expect(text('.rr-row td:nth-child(4)')).toBe('Trial')
    cleanup(page)
    await open('Records', '/portal/records', (http) => http.on('GET', '/portal/records', { body: { items: [] } }))
    expect(text('.empty-row .empty-msg')).toBe('No referrals yet — share your link to start bringing in customers')
    cleanup(page)
    await open('Records', '/portal/records', (http) => http.on('GET', '/portal/records', { status: 500, body: { message: 'down' } }))
    expect($('.rr-page[data-loaded]')).not.toBeNull()
    expect($$('.rr-row')).toHaveLength(0)
    expect(text('.empty-row[data-error] .empty-msg')).toBe('down')
    expect($('.empty-row .empty-reload')).not.toBeNull()
  })
})
