// The billing pages against a fake REST server: the credits page's top-up
// rate and ledger pager, the plan page's deep link and current plan, the
// overview's figures, and the order list's payment and invoice actions.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { defineComponent, h, type Component } from 'vue'
import { blankProfile } from '@/api/billing'
import { apiClient } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { forgetTenantCurrency, setTenantCurrency, tenantCurrencyFrom } from '@/ui/format'
import { dialog, toasts } from '@/ui/host'
import AccountOverviewView from '@/views/merchant/AccountOverviewView.vue'
import BillingCreditsView from '@/views/merchant/BillingCreditsView.vue'
import BillingOrdersView from '@/views/merchant/BillingOrdersView.vue'
import BillingPlanView from '@/views/merchant/BillingPlanView.vue'
import BillingSmsView from '@/views/merchant/BillingSmsView.vue'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { settle } from './fake-shell'

let wrapper: VueWrapper | undefined
let http: FakeHttp
let router: Router
let opened: string[]

const Blank = defineComponent({ render: () => h('div') })

async function open(page: Component, at = '/page') {
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/page', component: page },
      { path: '/:rest(.*)', component: Blank },
    ],
  })
  await router.push(at)
  await router.isReady()
  wrapper = mount({ render: () => h(page) }, { global: { plugins: [router], mocks: { $t: translate } }, attachTo: document.body })
  await flushPromises()
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)
const $$ = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)]
const text = (sel: string) => $(sel)?.textContent?.trim() ?? null
const shownToasts = () => toasts.map((t) => `${t.type}:${t.text}`)
const posted = (path: string) => http.requests.filter((r) => r.method === 'POST' && r.url === path).map((r) => r.data)
async function click(sel: string) {
  const el = $(sel)
  if (!el) throw new Error('no ' + sel)
  el.click()
  await settle()
}
/** Waits for the next question and answers it; gives its message. */
async function answer(ok: boolean): Promise<string> {
  for (let i = 0; i < 20 && !dialog.value; i++) await flushPromises()
  const d = dialog.value
  if (!d) throw new Error('no dialog')
  d.answer(ok)
  await settle()
  return d.request.message
}

const NOT_CONFIGURED = { body: { ready: false, simulate: false, providers: [] } }
const SIMULATED = { body: { ready: false, simulate: true, providers: [] } }

beforeAll(() => setLang('en'))
beforeEach(() => {
  toasts.splice(0)
  localStorage.clear()
  setTenantCurrency('CNY')
  opened = []
  vi.spyOn(window, 'open').mockImplementation((url) => {
    opened.push(String(url))
    return null
  })
  http = installFakeHttp(apiClient)
    .on('GET', '/admin/billing/pay-config', NOT_CONFIGURED)
    .on('POST', '/admin/billing/simulate-pay', { body: {} })
})
afterEach(() => {
  dialog.value?.answer(false)
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

// ---- credits ----

const entry = (id: number) => ({ id, kind: 2, delta: -1, balance_after: 100, scene: 'chat', attrs: {}, created_at: '2025-05-01T10:00:00Z' })
const entries = (n: number, from = 1) => Array.from({ length: n }, (_, i) => entry(from + i))

function serveCredits(pages: Record<number, unknown[]>, packs: unknown[] = []) {
  http
    .on('GET', '/admin/settings', { body: { name: 'Acme', credits_balance: 1234 } })
    .on('GET', '/admin/billing/packs', { body: { items: packs } })
    .on('GET', '/admin/billing/ledger', (req) => ({ body: { items: pages[Number(req.params?.page)] ?? [] } }))
}

describe('credits page', () => {
  it('learns the top-up rate from the order answer: 50 for 600 credits estimates 600 next time', async () => {
    serveCredits({ 1: [] })
    http.on('POST', '/admin/billing/order-custom', { body: { id: 9, kind: 2, credits: 600 } })
    await open(BillingCreditsView)
    const input = $<HTMLInputElement>('#bc-amount')!
    expect($<HTMLButtonElement>('.bc-custom-pay')!.disabled).toBe(true)
    input.value = '50'
    input.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(text('.bc-estimate')).toBe('About 500 credits')
    $<HTMLButtonElement>('.bc-custom-pay')!.click()
    expect(await answer(true)).toBe('Top up ¥50 for about 500 credits (final amount per server). Continue?')
    expect(posted('/admin/billing/order-custom')).toEqual([{ amount_yuan: 50 }])
    expect(text('.bc-estimate')).toBe('About 600 credits')
    // no payment channel: the order stays unpaid, nothing reloads
    expect(shownToasts()).toEqual(['error:No payment channel configured. Contact the platform admin.'])
    expect(http.count('GET', '/admin/settings')).toBe(1)
  })

  it.each([
    ['an amount below 1', '0.5'],
    ['no amount', ''],
  ])('the top-up button is disabled for %s', async (_what, value) => {
    serveCredits({ 1: [] })
    await open(BillingCreditsView)
    const input = $<HTMLInputElement>('#bc-amount')!
    input.value = value
    input.dispatchEvent(new Event('input'))
    await flushPromises()
    expect($<HTMLButtonElement>('.bc-custom-pay')!.disabled).toBe(true)
  })

  it('a tenant billed in another currency sees no custom top-up', async () => {
    setTenantCurrency('USD')
    serveCredits({ 1: [] })
    await open(BillingCreditsView)
    expect($('#bc-amount')).toBeNull()
  })

  it('ledger paging: a full page offers "›"; the empty page after it offers the way back', async () => {
    serveCredits({ 1: entries(50), 2: [] })
    await open(BillingCreditsView)
    expect($$('.bc-row')).toHaveLength(50)
    expect([!!$('.pg-prev'), text('.pg-num'), !!$('.pg-next')]).toEqual([false, '1', true])
    await click('.pg-next')
    expect($$('.bc-row')).toHaveLength(0)
    expect(text('.bc-ledger .empty')).toBe('No records yet')
    expect([!!$('.pg-prev'), text('.pg-num'), !!$('.pg-next')]).toEqual([true, '2', false])
    await click('.pg-prev')
    expect($$('.bc-row')).toHaveLength(50)
  })

  it('a first page of 49 entries has no pager', async () => {
    serveCredits({ 1: entries(49) })
    await open(BillingCreditsView)
    expect($$('.bc-row')).toHaveLength(49)
    expect($('.pager')).toBeNull()
  })

  it('a paid pack shows the toast and reloads balance, packs and ledger page 1', async () => {
    serveCredits({ 1: entries(3) }, [{ id: 2, name: 'Standard', price_cents: 4500, credits: 5000, gift_credits: 500 }])
    http.on('GET', '/admin/billing/pay-config', SIMULATED).on('POST', '/admin/billing/order-pack', { body: { id: 77 } })
    await open(BillingCreditsView)
    expect(text('.bc-pack .sale-desc')).toBe('5,000 credits + 500 bonus')
    $<HTMLButtonElement>('.bc-buy')!.click()
    expect(await answer(true)).toBe('Buy "Standard" for CN¥45.00 and receive 5,500 credits?')
    await answer(true) // the simulated payment
    expect(posted('/admin/billing/simulate-pay')).toEqual([{ order_id: 77 }])
    expect(shownToasts()).toContain('success:Payment complete — credits added')
    expect([http.count('GET', '/admin/settings'), http.count('GET', '/admin/billing/ledger')]).toEqual([2, 2])
  })

  it('a failed order request shows its error and starts no payment', async () => {
    serveCredits({ 1: [] }, [{ id: 2, name: 'Standard', price_cents: 4500, credits: 5000, gift_credits: 0 }])
    http.on('POST', '/admin/billing/order-pack', { status: 400, body: { message: 'This item is not for sale.' } })
    await open(BillingCreditsView)
    $<HTMLButtonElement>('.bc-buy')!.click()
    await answer(true)
    expect(shownToasts()).toEqual(['error:This item is not for sale.'])
    expect(http.count('GET', '/admin/billing/pay-config')).toBe(0)
  })
})

// ---- SMS ----

describe('SMS page', () => {
  it.each([
    [20, 1, false, false],
    [21, 1, false, true],
    [41, 2, true, true],
    [40, 2, true, false],
  ])('total %i on page %i: "‹" %s, "›" %s', async (total, page, prev, next) => {
    http.on('GET', '/admin/billing/sms', { body: { sms_balance: 5, packs: [], ledger: [], total } })
    await open(BillingSmsView)
    if (page === 2) await click('.pg-next')
    expect([!!$('.pg-prev'), !!$('.pg-next')]).toEqual([prev, next])
  })
})

// ---- plan ----

const PLANS = [
  { id: 1, name: 'Basic', price_cents: 29900, duration_months: 12, max_agents: 5, gift_credits: 2000 },
  { id: 7, name: 'Pro', price_cents: 59900, duration_months: 12, max_agents: 10, gift_credits: 0 },
]

function servePlan(settings: Record<string, unknown> = {}) {
  http
    .on('GET', '/admin/billing/plans', { body: { items: PLANS } })
    .on('GET', '/admin/settings', { body: { name: 'Acme', plan_id: 0, max_agents: 3, credits_balance: 10, ...settings } })
    .on('GET', '/admin/users', { body: { items: [{ status: 0 }, { status: 1 }, { status: 0 }] } })
}

describe('plan page', () => {
  it('a deep link orders that plan once the page has loaded', async () => {
    servePlan()
    await open(BillingPlanView, '/page?plan=7')
    expect(await answer(false)).toBe('Subscribe to "Pro" for CN¥599.00? The period starts from the payment date.')
    expect(posted('/admin/billing/order-plan')).toEqual([])
  })

  it.each([['0'], ['abc'], ['99']])('?plan=%s opens nothing', async (q) => {
    servePlan()
    await open(BillingPlanView, '/page?plan=' + q)
    expect(dialog.value).toBeNull()
  })

  it('renewing the current plan says so; a paid order reloads the page', async () => {
    servePlan({ plan_id: 1, plan_expires_at: new Date(Date.now() + 10 * 86_400_000).toISOString() })
    http.on('GET', '/admin/billing/pay-config', SIMULATED).on('POST', '/admin/billing/order-plan', { body: { id: 5 } })
    await open(BillingPlanView)
    expect(text('.bp-current-name')).toBe('Basic')
    expect(text('.bp-usage')).toBe('2 / 3')
    expect($('.bp-warn')).not.toBeNull()
    $<HTMLButtonElement>('.bp-renew-current')!.click()
    expect(await answer(true)).toBe('Renew "Basic" for CN¥299.00? The current period is extended. The current period is extended.')
    await answer(true)
    expect(posted('/admin/billing/order-plan')).toEqual([{ plan_id: 1 }])
    expect(shownToasts()).toContain('success:Payment complete — the plan is active')
    expect(http.count('GET', '/admin/billing/plans')).toBe(2)
  })

  it("the seats in use are the answer's count, not the first page of accounts", async () => {
    servePlan({ max_agents: 50 })
    const page1 = Array.from({ length: 20 }, (_, i) => ({ id: i + 1, status: 0 }))
    http.on('GET', '/admin/users', { body: { items: page1, total: 26, used: 26, max_agents: 50 } })
    await open(BillingPlanView)
    expect(text('.bp-usage')).toBe('26 / 50')
  })

  it('without the count, every page of accounts is read and the enabled ones counted', async () => {
    servePlan({ max_agents: 50 })
    const accounts = Array.from({ length: 26 }, (_, i) => ({ id: i + 1, status: i === 3 ? 1 : 0 }))
    http.on('GET', '/admin/users', (req) => {
      const page = Number(req.params?.page ?? 1)
      return { body: { items: accounts.slice((page - 1) * 20, page * 20), total: accounts.length } }
    })
    await open(BillingPlanView)
    expect(text('.bp-usage')).toBe('25 / 50')
    expect(http.requests.filter((r) => r.url === '/admin/users').map((r) => r.params?.page)).toEqual([1, 2])
  })

  it("before the tenant's currency is known the prices and the question show no currency sign", async () => {
    forgetTenantCurrency()
    servePlan()
    await open(BillingPlanView, '/page?plan=7')
    expect(await answer(false)).toBe('Subscribe to "Pro" for 599.00? The period starts from the payment date.')
    expect($$('.sale-price').map((e) => e.textContent!.trim())).toEqual(['299.00', '599.00'])
    tenantCurrencyFrom({ tenant_currency: 'USD' })
    await settle()
    expect($$('.sale-price').map((e) => e.textContent!.trim())).toEqual(['$299.00', '$599.00'])
  })

  it('a plan taken off sale shows "Trial" and its renew button does nothing', async () => {
    servePlan({ plan_id: 4, plan_expires_at: new Date(Date.now() + 40 * 86_400_000).toISOString() })
    await open(BillingPlanView)
    expect(text('.bp-current-name')).toBe('Trial')
    expect($('.bp-warn')).toBeNull()
    await click('.bp-renew-current')
    expect(dialog.value).toBeNull()
  })
})

// ---- overview ----

describe('overview', () => {
  it.each([
    [10, false],
    [7, true],
  ])('%i days left: warning colour %s', async (days, warn) => {
    http.on('GET', '/admin/account/overview', {
      body: { is_trial: false, plan_name: '', plan_expires_at: new Date(Date.now() + days * 86_400_000 - 60_000).toISOString() },
    })
    await open(AccountOverviewView)
    expect(text('[data-card=plan] .ao-value')).toBe('Trial')
    expect(text('.ao-days')).toBe(`${days} days left`)
    expect($('.ao-days')!.classList.contains('warn')).toBe(warn)
    expect(text('[data-card=credits] .ao-value')).toBe('0')
  })

  it('figures and amounts sent as text show as the numbers they are', async () => {
    http.on('GET', '/admin/account/overview', {
      body: {
        credits_balance: '4500',
        month_credits_used: ' 120 ',
        sms_balance: '35',
        month_sms_sent: '2',
        agent_count: '3',
        max_agents: '5',
        recent_orders: [{ id: 1, order_no: 'ORD1', kind: 1, amount_cents: '4500', currency: 'CNY', status: 0, created_at: '2025-01-02T00:00:00Z' }],
      },
    })
    await open(AccountOverviewView)
    expect(text('[data-card=credits] .ao-value')).toBe('4,500')
    expect(text('[data-card=credits] .ao-sub')).toContain('120')
    expect(text('[data-card=sms] .ao-value')).toBe('35')
    expect($$('.ao-order td')[2].textContent!.trim()).toBe('CN¥45.00')
  })

  it('shows the recent orders in their own currency; a failed load shows the error with a reload, no "no orders"', async () => {
    http.on('GET', '/admin/account/overview', {
      body: { recent_orders: [{ id: 1, order_no: 'ORD1', kind: 3, amount_cents: 1500, currency: 'USD', status: 1, created_at: '2025-01-02T00:00:00Z' }] },
    })
    await open(AccountOverviewView)
    expect($$('.ao-order td').map((td) => td.textContent!.trim()).slice(0, 4)).toEqual(['ORD1', 'SMS pack', '$15.00', 'Paid'])
    wrapper!.unmount()
    http.on('GET', '/admin/account/overview', { status: 500, body: { message: 'server down' } })
    await open(AccountOverviewView)
    expect(text('.ao-load-error span')).toBe("Couldn't load: server down")
    expect(text('[data-card=credits] .ao-value')).toBe('')
    expect(document.body.textContent).not.toContain('No orders')
  })
})

// ---- orders ----

const ORDERS = [
  { id: 1, order_no: 'ORD1', kind: 2, pack_name: 'Starter', amount_cents: 1000, currency: 'CNY', status: 0, created_at: '2025-01-01T00:00:00Z' },
  { id: 2, order_no: 'ORD2', kind: 3, pack_name: '100 SMS', amount_cents: 1000, currency: 'CNY', status: 1, pay_channel: 'alipay', created_at: '2025-01-01T00:00:00Z' },
  { id: 3, order_no: 'ORD3', kind: 2, amount_cents: 1000, currency: 'CNY', status: 1, pay_channel: 'card', provider: 'mor', invoice_url: 'https://mor.test/t.pdf', created_at: '2025-01-01T00:00:00Z' },
  { id: 4, order_no: 'ORD4', kind: 1, plan_name: 'Basic', amount_cents: 1000, currency: 'CNY', status: 1, created_at: '2025-01-01T00:00:00Z' },
  { id: 5, order_no: 'ORD5', kind: 1, plan_name: 'Pro', amount_cents: 1000, currency: 'CNY', status: 1, created_at: '2025-01-01T00:00:00Z' },
]
const PROFILE = { title: 'Demo Co.', tax_no: 'T1', kind: 2, email: 'b@demo.test', country: 'de ', bank_name: 'Bank', addr: 'Addr' }

function serveOrders(invoices: unknown[] = [{ id: 1, order_id: 4, status: 2 }, { id: 2, order_id: 5, status: 1, file_id: 8 }]) {
  http
    .on('GET', '/admin/billing/orders', { body: { items: ORDERS, total: 5 } })
    .on('GET', '/admin/invoices', { body: { items: invoices } })
    .on('GET', '/admin/invoice-profiles', { body: PROFILE })
}
const act = (id: number) => `.bo-row[data-id="${id}"] .bo-act`

describe('orders page', () => {
  it('each row offers its action', async () => {
    serveOrders()
    await open(BillingOrdersView)
    const rows = $$('.bo-row').map((r) => [r.querySelector('.bo-inv')!.textContent!.trim(), r.querySelector('.bo-act')?.getAttribute('data-act') ?? '-'])
    expect(rows).toEqual([
      ['-', 'pay'],
      ['Not requested', 'apply'],
      ['Issued (overseas channel)', 'taxInvoice'],
      ['Rejected', 'reapply'],
      ['Issued', 'download'],
    ])
    expect(text('.pg-total')).toBe('5 in total')
  })

  it('"Pay now" confirms with the order number and amount; a paid order reloads the list', async () => {
    serveOrders()
    http.on('GET', '/admin/billing/pay-config', SIMULATED)
    await open(BillingOrdersView)
    await click(act(1))
    expect(await answer(true)).toBe('Pay order ORD1 (CN¥10.00)?')
    await answer(true)
    expect(posted('/admin/billing/simulate-pay')).toEqual([{ order_id: 1 }])
    expect(shownToasts()).toContain('success:Payment complete')
    expect(http.count('GET', '/admin/billing/orders')).toBe(2)
  })

  it('an amount sent as text is asked about and listed as it is', async () => {
    http
      .on('GET', '/admin/billing/orders', { body: { items: [{ ...ORDERS[0], amount_cents: '4500' }], total: '1' } })
      .on('GET', '/admin/invoices', { body: { items: [] } })
      .on('GET', '/admin/billing/pay-config', SIMULATED)
    await open(BillingOrdersView)
    expect($$('.bo-row td')[3].textContent!.trim()).toBe('CN¥45.00')
    await click(act(1))
    expect(await answer(false)).toBe('Pay order ORD1 (CN¥45.00)?')
  })

  it('reapplying starts from the saved profile; a failing profile save still counts the request as submitted', async () => {
    serveOrders()
    http.on('POST', '/admin/orders/4/invoice', { body: {} }).on('POST', '/admin/invoice-profiles', { status: 500, body: { message: 'x' } })
    await open(BillingOrdersView)
    await click(act(4))
    expect(text('[data-modal=invoice-request] .m-hd')).toContain('order ORD4')
    expect($<HTMLInputElement>('#inv-title')!.value).toBe('Demo Co.')
    expect($<HTMLInputElement>('#inv-country')!.value).toBe('DE')
    expect($<HTMLInputElement>('#inv-bank')!.value).toBe('Bank') // kind 2 shows the bank fields
    $<HTMLInputElement>('.inv-save-default')!.click()
    await click('.inv-submit')
    expect(posted('/admin/orders/4/invoice')[0]).toMatchObject({ title: 'Demo Co.', kind: 2, country: 'DE', bank_name: 'Bank' })
    expect(posted('/admin/invoice-profiles')).toHaveLength(1)
    expect($('[data-modal=invoice-request]')).toBeNull()
    expect(shownToasts()).toEqual(['success:Invoice request submitted'])
    expect(http.count('GET', '/admin/invoices')).toBe(2)
  })

  it('a refused request keeps the dialog and what was typed, with the error inside', async () => {
    serveOrders()
    http.on('POST', '/admin/orders/2/invoice', { status: 400, body: { message: 'Enter the invoice title.' } })
    await open(BillingOrdersView)
    await click(act(2))
    const title = $<HTMLInputElement>('#inv-title')!
    title.value = 'Changed'
    title.dispatchEvent(new Event('input'))
    await click('.inv-submit')
    expect(text('.inv-error')).toBe('Enter the invoice title.')
    expect($<HTMLInputElement>('#inv-title')!.value).toBe('Changed')
    expect(posted('/admin/invoice-profiles')).toEqual([]) // the box was not ticked
  })

  it('an issued invoice file is opened through its link; the tax invoice through the order', async () => {
    serveOrders()
    http.on('GET', '/agent/files/8/url', { body: { url: 'https://files.test/8?sig=1' } })
    await open(BillingOrdersView)
    await click(act(5))
    await click(act(3))
    expect(opened).toEqual(['https://files.test/8?sig=1', 'https://mor.test/t.pdf'])
  })

  it.each([
    ['an invoice link that is not a web address', { id: 2, order_id: 5, status: 1, file_url: 'javascript:alert(1)' }, null],
    ['a file whose link request fails', { id: 2, order_id: 5, status: 1, file_id: 8 }, { status: 404, body: { message: 'File not found' } }],
  ])('%s: an error, nothing opened', async (_what, invoice, fileAnswer) => {
    serveOrders([invoice])
    if (fileAnswer) http.on('GET', '/agent/files/8/url', fileAnswer)
    await open(BillingOrdersView)
    await click(act(5))
    expect(opened).toEqual([])
    expect(shownToasts()).toEqual([fileAnswer ? 'error:File not found' : "error:This link is not a valid web address and can't be opened"])
  })

  it('the profile dialog does not open without the stored profile; saved with a tax id warning', async () => {
    serveOrders()
    http.on('GET', '/admin/invoice-profiles', { status: 500, body: { message: 'down' } })
    await open(BillingOrdersView)
    await click('.bo-profile')
    expect($('[data-modal=invoice-profile]')).toBeNull()
    expect(shownToasts()).toEqual(['error:down'])
    toasts.splice(0)
    http.on('GET', '/admin/invoice-profiles', { body: PROFILE }).on('POST', '/admin/invoice-profiles', { body: { tax_id_warning: true } })
    await click('.bo-profile')
    expect($('#inv-kind')).toBeNull()
    await click('.ip-save')
    // kind and bank fields go back as loaded
    expect(posted('/admin/invoice-profiles')[0]).toMatchObject({ kind: 2, bank_name: 'Bank', addr: 'Addr', country: 'DE' })
    expect(shownToasts()).toEqual([
      'info:Tax number looks unusual; saved anyway. Validity is verified by the payment provider.',
      'success:Saved',
    ])
    expect($('[data-modal=invoice-profile]')).toBeNull()
  })

  // The stored details are read before the dialog opens: an answer that is no
  // object opens no blank form, so Save cannot overwrite them with empty fields.
  it.each<[string, unknown]>([
    ['a text', 'Bad Gateway'],
    ['an HTML page', '<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>'],
    ['a list', [PROFILE]],
  ])('billing details answered %s: no dialog, the error, nothing saved', async (_what, body) => {
    serveOrders()
    http.on('GET', '/admin/invoice-profiles', { body }).on('POST', '/admin/invoice-profiles', { body: {} })
    await open(BillingOrdersView)
    await click('.bo-profile')
    expect($('[data-modal=invoice-profile]')).toBeNull()
    expect(shownToasts()).toEqual(["error:The server's answer could not be read — please try again in a moment"])
    expect(posted('/admin/invoice-profiles')).toEqual([])
  })

  it('billing details answered {}: a tenant without them gets the empty form, which saves', async () => {
    serveOrders()
    http.on('GET', '/admin/invoice-profiles', { body: {} }).on('POST', '/admin/invoice-profiles', { body: {} })
    await open(BillingOrdersView)
    await click('.bo-profile')
    expect($<HTMLInputElement>('#ip-title')!.value).toBe('')
    const title = $<HTMLInputElement>('#ip-title')!
    title.value = 'Acme Ltd'
    title.dispatchEvent(new Event('input'))
    await click('.ip-save')
    expect(posted('/admin/invoice-profiles')).toEqual([{ ...blankProfile(), title: 'Acme Ltd' }])
    expect(shownToasts()).toEqual(['success:Saved'])
  })

  it.each([
    ['a 500', { status: 500, body: {} }],
    ['an HTML page', { body: '<!DOCTYPE html><html><body>Sign in to the network</body></html>' }],
  ])('a failed invoice list (%s): its error with a reload, and the column claims only what the orders alone say', async (_w, failure) => {
    serveOrders()
    http.on('GET', '/admin/invoices', failure)
    await open(BillingOrdersView)
    const shown = () => $$('.bo-row').map((r) => [r.querySelector('.bo-inv')!.textContent!.trim(), r.querySelector('.bo-act')?.getAttribute('data-act') ?? '-'])
    // no "Not requested" and no request offered for an order whose invoice is not known
    expect(shown()).toEqual([
      ['-', 'pay'],
      ['-', '-'],
      ['Issued (overseas channel)', 'taxInvoice'],
      ['-', '-'],
      ['-', '-'],
    ])
    http.on('GET', '/admin/invoices', { body: { items: [{ id: 1, order_id: 4, status: 2 }, { id: 2, order_id: 5, status: 1, file_id: 8 }] } })
    await click('.bo-inv-error button')
    expect($('.bo-inv-error')).toBeNull()
    expect(shown()).toEqual([
      ['-', 'pay'],
      ['Not requested', 'apply'],
      ['Issued (overseas channel)', 'taxInvoice'],
      ['Rejected', 'reapply'],
      ['Issued', 'download'],
    ])
  })
})
