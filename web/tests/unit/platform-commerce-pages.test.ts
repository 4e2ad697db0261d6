// The platform commerce pages mounted against a fake REST client: the invoice
// rejection that fails keeps its dialog, the payment page changes nothing
// before a successful read, invoice links open only when safe, the price
// editor never saves over prices it could not read, and the main rules of
// the catalogue, order, commission, tenant and reseller pages.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import { dialog, toasts } from '@/ui/host'

const PLATFORM = { platform_token: 'P', platform_name: 'Rita' }
let page: Page | undefined

beforeAll(async () => {
  await Promise.all(
    ['Plans', 'Sms', 'Orders', 'Invoices', 'Payment', 'Commissions', 'Tenants', 'Resellers'].map((n) => import(`@/views/platform/${n}View.vue`)),
  )
}, 60_000)

afterEach(() => {
  cleanup(page)
  page = undefined
  vi.restoreAllMocks()
})

async function open(name: string, path: string, routes: Parameters<typeof mountPage>[1]['routes']) {
  const component = (await import(`@/views/platform/${name}View.vue`)).default
  page = await mountPage(component, { path, storage: PLATFORM, routes })
  return page
}

const sent = (p: Page, method: string, url: string) => p.http.requests.filter((r) => r.method === method && r.url === url)
const text = (sel: string) => $(sel)?.textContent?.trim() ?? ''

describe('invoices', () => {
  const now = new Date().toISOString()
  const invoices = [
    { id: 7, order_id: 3, status: 0, tenant_name: 'Acme', order_no: 'ORD7', title: 'Acme Ltd', tax_no: '', amount_cents: 4900, currency: 'USD', applied_at: now },
    { id: 8, order_id: 4, status: 1, tenant_name: 'Beta', order_no: 'ORD8', title: 'Beta', file_url: 'javascript:alert(1)', applied_at: now },
    { id: 9, order_id: 5, status: 1, tenant_name: 'Gamma', order_no: 'ORD9', title: 'Gamma', file_url: '/files/9?sig=x', applied_at: now },
  ]

  it('a failing rejection keeps the dialog open with the reason and shows why; a later success closes it', async () => {
    let fail = true
    const p = await open('Invoices', '/platform/invoices', (http) =>
      http
        .on('GET', '/platform/invoices', { body: { items: invoices } })
        .on('PUT', '/platform/invoices/7', () => (fail ? { status: 400, body: { message: 'Invoice service down' } } : { body: {} })),
    )
    await click('.pi-row[data-id="7"] .pi-reject')
    await setValue('#pi-reason', 'Wrong tax number')
    await click('.rj-submit')
    expect($('.modal[data-modal=reject]')).not.toBeNull()
    expect(text('.rj-err')).toBe('Invoice service down')
    expect(($('#pi-reason') as HTMLTextAreaElement).value).toBe('Wrong tax number')
    expect(toasts.some((t) => t.type === 'success')).toBe(false)
    expect(sent(p, 'PUT', '/platform/invoices/7')[0].data).toEqual({ action: 'reject', reject_reason: 'Wrong tax number' })

    fail = false
    await click('.rj-submit')
    expect($('.modal[data-modal=reject]')).toBeNull()
    expect(toasts.some((t) => t.type === 'success' && t.text === 'Saved')).toBe(true)
  })

  it('a failed read under another status shows why, with a reload, and none of the requests of the status before', async () => {
    const p = await open('Invoices', '/platform/invoices', (http) => http.on('GET', '/platform/invoices', { body: { items: invoices } }))
    expect($$('.pi-row')).toHaveLength(3)
    p.http.on('GET', '/platform/invoices', { status: 500, body: { message: 'Invoice store down' } })
    await setValue('#pi-status', '1')
    expect($$('.pi-row')).toHaveLength(0)
    expect(text('.empty-row[data-error] .empty-msg')).toBe('Invoice store down')
    p.http.on('GET', '/platform/invoices', { body: { items: invoices.filter((i) => i.status === 1) } })
    await click('.empty-row .empty-reload')
    expect(p.http.requests.at(-1)?.params).toEqual({ status: 1 })
    expect($$('.pi-row').map((r) => r.dataset.id)).toEqual(['8', '9'])
  })

  it('opens an invoice link only when it is http(s) or a server path', async () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null)
    await open('Invoices', '/platform/invoices', (http) => http.on('GET', '/platform/invoices', { body: { items: invoices } }))
    await click('.pi-row[data-id="8"] .pi-view')
    expect(opened).not.toHaveBeenCalled()
    expect(errorToasts().length).toBe(1)
    await click('.pi-row[data-id="9"] .pi-view')
    expect(opened).toHaveBeenCalledTimes(1)
    expect(String(opened.mock.calls[0][0])).toMatch(/\/files\/9\?sig=x$/)
  })

  it('issues with the link it opened with; refuses a link a browser cannot open safely', async () => {
    const p = await open('Invoices', '/platform/invoices', (http) =>
      http
        .on('GET', '/platform/invoices', { body: { items: [{ ...invoices[0], status: 2, file_url: 'https://inv.example.test/7.pdf' }] } })
        .on('PUT', '/platform/invoices/7', { body: {} }),
    )
    await click('.pi-row[data-id="7"] .pi-issue')
    expect(($('#pi-link') as HTMLInputElement).value).toBe('https://inv.example.test/7.pdf')
    await setValue('#pi-link', 'javascript:alert(1)')
    await click('.pi-submit')
    expect(sent(p, 'PUT', '/platform/invoices/7')).toHaveLength(0)
    expect($('.pi-err')).not.toBeNull()
    await setValue('#pi-link', 'https://inv.example.test/7.pdf')
    await click('.pi-submit')
    expect(sent(p, 'PUT', '/platform/invoices/7')[0].data).toEqual({ action: 'issue', file_id: 0, file_url: 'https://inv.example.test/7.pdf' })
    expect($('.modal[data-modal=issue]')).toBeNull()
  })
})

describe('payment channels', () => {
  const stored = {
    public_url: 'https://pay-site.test/',
    payment: { simulate: false, providers: [{ code: 'main-1', kind: 'openpay', name: 'Main', enabled: true, regions: ['CN'], currencies: [], sort: 10, params: { app_secret: '******' } }] },
  }

  it('after a failed read every change stays disabled and nothing is written; a reload that succeeds enables them', async () => {
    let fail = true
    const p = await open('Payment', '/platform/payment', (http) =>
      http
        .on('GET', '/platform/settings', () => (fail ? { status: 500, body: { message: 'settings store down' } } : { body: stored }))
        .on('PUT', '/platform/settings', { body: {} }),
    )
    expect(text('.pay-load-error')).toContain('settings store down')
    for (const sel of ['.pay-sim', '.pay-add']) expect(($(sel) as HTMLButtonElement).disabled).toBe(true)
    await click('.pay-sim')
    await click('.pay-add')
    expect($('.modal[data-modal=channel]')).toBeNull()
    expect(sent(p, 'PUT', '/platform/settings')).toHaveLength(0)

    fail = false
    await click('.reload')
    expect($('.pay-load-error')).toBeNull()
    expect(($('.pay-sim') as HTMLButtonElement).disabled).toBe(false)
    expect(text('.ch-row[data-code="main-1"] .ch-notify')).toBe('https://pay-site.test/api/pay/notify/main-1')
    await click('.ch-row[data-code="main-1"] .ch-toggle')
    const put = sent(p, 'PUT', '/platform/settings')
    expect(put).toHaveLength(1)
    expect(put[0].data).toEqual({
      payment: { simulate: false, providers: [{ ...stored.payment.providers[0], enabled: false }] },
    })
  })

  it('no payment member: simulated mode on with its warning; a new channel with a taken code is refused', async () => {
    const p = await open('Payment', '/platform/payment', (http) =>
      http
        .on('GET', '/platform/settings', { body: { payment: { providers: [{ code: 'main-1', kind: 'mor' }] } } })
        .on('PUT', '/platform/settings', { body: {} }),
    )
    expect($('.pay-warn')).not.toBeNull()
    expect($('.pay-sim')?.getAttribute('aria-checked')).toBe('true')
    await click('.pay-add')
    await setValue('#ch-code', 'Main-1')
    await click('.ch-confirm')
    expect(errorToasts()).toEqual(['Channel ID already exists'])
    expect($('.modal[data-modal=channel]')).not.toBeNull()
    expect(sent(p, 'PUT', '/platform/settings')).toHaveLength(0)
  })
})

describe('price editor', () => {
  it('a failed read shows the error and keeps saving off, so stored prices are never wiped', async () => {
    const p = await open('Plans', '/platform/plans', (http) =>
      http
        .on('GET', '/platform/plans', { body: { items: [{ id: 1, name: 'Basic', price_cents: 29900, max_agents: 5, max_channels: 0, duration_months: 12, gift_credits: 0, sort: 1, enabled: true }] } })
        .on('GET', '/platform/plans/1/prices', { status: 500, body: { message: 'prices unavailable' } })
        .on('PUT', '/platform/plans/1/prices', { body: {} }),
    )
    expect(text('.pl-row[data-id="1"] .pl-channels')).toBe('Unlimited')
    await click('.pl-row[data-id="1"] .pl-prices')
    expect(text('.pr-err')).toBe('prices unavailable')
    expect(($('.pr-save') as HTMLButtonElement).disabled).toBe(true)
    await click('.pr-save')
    expect(sent(p, 'PUT', '/platform/plans/1/prices')).toHaveLength(0)
  })

  it('the focus starts in the first row once the prices are read', async () => {
    await open('Plans', '/platform/plans', (http) =>
      http
        .on('GET', '/platform/plans', { body: { items: [{ id: 1, name: 'Basic', price_cents: 100, max_agents: 5, max_channels: 3, duration_months: 12, gift_credits: 0, sort: 1, enabled: true }] } })
        .on('GET', '/platform/plans/1/prices', { body: { items: [{ currency: 'USD', price_cents: 4900, enabled: true }] } }),
    )
    await click('.pl-row[data-id="1"] .pl-prices')
    expect(document.activeElement).toBe($('.pr-row .pr-cur'))
  })

  it('saves every row as cents and closes', async () => {
    const p = await open('Plans', '/platform/plans', (http) =>
      http
        .on('GET', '/platform/plans', { body: { items: [{ id: 1, name: 'Basic', price_cents: 100, max_agents: 5, max_channels: 3, duration_months: 12, gift_credits: 0, sort: 1, enabled: true }] } })
        .on('GET', '/platform/plans/1/prices', { body: { items: [{ currency: ' USD ', price_cents: 4900, enabled: true }] } })
        .on('PUT', '/platform/plans/1/prices', { body: {} }),
    )
    await click('.pl-row[data-id="1"] .pl-prices')
    expect(($('.pr-row .pr-cur') as HTMLSelectElement).value).toBe('USD')
    await click('.pr-add')
    await setValue('.pr-row:nth-child(2) .pr-price', '9.99')
    await click('.pr-save')
    expect(sent(p, 'PUT', '/platform/plans/1/prices')[0].data).toEqual({
      items: [
        { currency: 'USD', price_cents: 4900, enabled: true },
        { currency: 'EUR', price_cents: 999, enabled: true },
      ],
    })
    expect($('.modal[data-modal=prices]')).toBeNull()
  })
})

describe('catalogue editors', () => {
  it('a new SMS pack saved without touching the price costs 10.00', async () => {
    const p = await open('Sms', '/platform/sms', (http) =>
      http
        .on('GET', '/platform/sms/packs', { body: { items: [] } })
        .on('GET', '/platform/tenants', { body: { items: [] } })
        .on('POST', '/platform/sms/packs', { body: { id: 3 } }),
    )
    await click('.sm-add')
    await setValue('#sm-name', '500 SMS')
    await click('.sm-save')
    expect(sent(p, 'POST', '/platform/sms/packs')[0].data).toEqual({ name: '500 SMS', sms_count: 100, price_cents: 1000, sort: 0, enabled: true })
  })

  it('a plan whose deletion the server refuses stays, with the refusal shown', async () => {
    const p = await open('Plans', '/platform/plans', (http) =>
      http
        .on('GET', '/platform/plans', { body: { items: [{ id: 2, name: 'Pro', price_cents: 100, max_agents: 5, max_channels: 3, duration_months: 12, gift_credits: 0, sort: 1, enabled: true }] } })
        .on('DELETE', '/platform/plans/2', { status: 400, body: { message: 'Workspaces are on this plan; you can only unlist it.' } }),
    )
    await click('.pl-row[data-id="2"] .pl-del')
    expect(await answer(true)).toBe('Delete the plan "Pro"? If any workspace is on it, you can only unlist it.')
    expect(errorToasts()).toEqual(['Workspaces are on this plan; you can only unlist it.'])
    expect($('.pl-row[data-id="2"]')).not.toBeNull()
    expect(sent(p, 'DELETE', '/platform/plans/2')).toHaveLength(1)
  })
})

describe('orders', () => {
  it('sends every filter value, -1 and empty texts included, and offers the action of each status', async () => {
    const items = [0, 1, 2, 3].map((s) => ({ id: s + 1, order_no: 'O' + s, kind: 2, amount_cents: 100, currency: '', status: s, created_at: '' }))
    const p = await open('Orders', '/platform/orders', (http) => http.on('GET', '/platform/orders', { body: { items, total: 4 } }))
    expect(sent(p, 'GET', '/platform/orders')[0].params).toEqual({ page: 1, kw: '', status: -1, kind: -1, from: '', to: '' })
    expect($$('.or-row[data-status="0"] .or-paid')).toHaveLength(1)
    expect($$('.or-row[data-status="1"] .or-refund')).toHaveLength(1)
    expect($$('.or-row[data-status="2"] button, .or-row[data-status="3"] button')).toHaveLength(0)
    await click('.or-row[data-status="0"] .or-paid')
    expect(($('.or-submit') as HTMLButtonElement).disabled).toBe(true)
  })
})

describe('commissions', () => {
  it('a reversal shows without "+"; a rejection with an empty reason sends nothing; 51 entries page as 1 / 2', async () => {
    const rows = Array.from({ length: 50 }, (_, i) => ({ id: i + 1, created_at: '', kind: 1, order_amount_cents: 1000, rate: 20, amount_cents: 200, currency: 'CNY' }))
    rows[0] = { ...rows[0], kind: 2, amount_cents: -1234 }
    const p = await open('Commissions', '/platform/commission', (http) =>
      http
        .on('GET', '/platform/withdrawals', { body: { items: [{ id: 4, created_at: '', reseller_name: 'Rex', amount_cents: 5000, payee: '{"info":"Bank 1"}', status: 0 }], total: 50 } })
        .on('GET', '/platform/commissions', { body: { items: rows, total: 51 } }),
    )
    expect($('.pg-num')).toBeNull()
    expect(text('.wd-row .wd-payee')).toBe('Bank 1')
    await click('.wd-reject')
    await answer(true, '   ')
    expect(sent(p, 'POST', '/platform/withdrawals/4/reject')).toHaveLength(0)

    await click('.cm-tab[data-tab=ledger]')
    const amounts = $$('.cl-row .cl-amount').map((e) => e.textContent?.trim())
    expect(amounts[0]).toMatch(/^-/)
    expect(amounts[0]).toContain('12.34')
    expect(amounts[1]).toMatch(/^\+/)
    expect(text('.pg-num')).toBe('1 / 2')
    expect($('.pg-next')).not.toBeNull()
  })

  it('the rules cannot be saved before they were read; a minimum of 50 is stored as 5000', async () => {
    let fail = true
    const p = await open('Commissions', '/platform/commission', (http) =>
      http
        .on('GET', '/platform/withdrawals', { body: { items: [], total: 0 } })
        .on('GET', '/platform/settings', () => (fail ? { status: 500, body: { message: 'down' } } : { body: { commission: { default_rate: 15 } } }))
        .on('PUT', '/platform/settings', { body: {} }),
    )
    await click('.cm-tab[data-tab=rules]')
    expect(($('.cm-save-rules') as HTMLButtonElement).disabled).toBe(true)
    fail = false
    await click('.cm-rules-error .reload')
    expect(($('#cm-rate') as HTMLInputElement).value).toBe('15')
    await setValue('#cm-min', '50')
    await click('.cm-save-rules')
    expect(sent(p, 'PUT', '/platform/settings')[0].data).toEqual({ commission: { default_rate: 15, min_withdraw_cents: 5000 } })
  })
})

describe('tenants', () => {
  const tenants = [
    { id: 1, name: 'Acme', status: 1, reseller_id: null, admin_count: 1, staff_count: 2, plan_name: '', plan_expires_at: null },
    { id: 2, name: 'Beta', status: 0, reseller_id: 5, reseller_name: 'Rex', admin_count: 1, staff_count: 3, plan_name: '', plan_expires_at: '2000-01-01T00:00:00Z' },
    { id: 3, name: 'Gamma', status: 0, reseller_id: null, admin_count: 1, staff_count: 0, plan_name: 'Pro', deleted_at: '2027-01-01T00:00:00Z' },
  ]

  it('reactivates at once; suspending shows the consequences, with the reseller line only for a resold tenant', async () => {
    const p = await open('Tenants', '/platform/tenants', (http) =>
      http
        .on('GET', '/platform/resellers/options', { body: { items: [{ id: 5, name: 'Rex' }] } })
        .on('GET', '/platform/tenants', { body: { items: tenants, total: 3 } })
        .on('PUT', '/platform/tenants/1/status', { body: {} })
        .on('PUT', '/platform/tenants/2/status', { body: {} }),
    )
    expect(sent(p, 'GET', '/platform/tenants')[0].params).toEqual({ kw: '', reseller: -1, status: -1, page: 1, state: '' })
    expect(text('.tn-row[data-id="2"] .tn-plan')).toBe('Trial ended')
    expect(text('.tn-row[data-id="1"] .tn-plan')).toBe('-')
    expect($('.tn-row[data-id="3"] .tn-deact-tag')).not.toBeNull()

    await click('.tn-row[data-id="1"] .tn-switch')
    expect(dialog.value).toBeNull()
    expect(sent(p, 'PUT', '/platform/tenants/1/status')[0].data).toEqual({ status: 0 })

    await click('.tn-row[data-id="2"] .tn-switch')
    expect(text('.tn-p4')).toBe('· Their reseller (Rex) is unaffected')
    expect(text('.modal[data-modal=tn-disable]')).toContain('(1 admin + 3 agents)')
    await click('.tn-confirm-disable')
    expect(sent(p, 'PUT', '/platform/tenants/2/status')[0].data).toEqual({ status: 1 })
    expect($('.modal[data-modal=tn-disable]')).toBeNull()
  })

  it('manage: region trimmed and upper-cased, grant needs a reason, a password reset stays shown, a deactivated tenant offers restore', async () => {
    const p = await open('Tenants', '/platform/tenants', (http) =>
      http
        .on('GET', '/platform/resellers/options', { body: { items: [] } })
        .on('GET', '/platform/plans', { body: { items: [] } })
        .on('GET', '/platform/tenants', { body: { items: [{ ...tenants[2], region: ' cn', currency: '' }], total: 1 } })
        .on('PUT', '/platform/tenants/3/region', { body: {} })
        .on('POST', '/platform/tenants/3/grant', { body: {} })
        .on('POST', '/platform/tenants/3/reset-admin-password', { body: { password: 'Rp12345abc' } }),
    )
    await click('.tn-row[data-id="3"] .tn-manage')
    expect(($('#tj-region') as HTMLInputElement).value).toBe('cn')
    expect(($('#tj-currency') as HTMLSelectElement).value).toBe('CNY')
    expect($('.tj-restore')).not.toBeNull()
    expect($('.tj-deactivate')).toBeNull()
    await click('.tj-save-region')
    expect(sent(p, 'PUT', '/platform/tenants/3/region')[0].data).toEqual({ region: 'CN', currency: 'CNY' })

    await setValue('#tj-credits', '-500')
    expect(($('.tj-grant') as HTMLButtonElement).disabled).toBe(true)
    await setValue('#tj-reason', 'correction')
    await click('.tj-grant')
    expect(sent(p, 'POST', '/platform/tenants/3/grant')[0].data).toEqual({ credits: -500, sms: 0, reason: 'correction' })

    await click('.tj-reset')
    await answer(true)
    expect(text('.tj-ok')).toBe('New password (shown once — pass it to the merchant): Rp12345abc')
    expect($('.modal[data-modal=tn-manage]')).not.toBeNull()
  })
})

describe('resellers', () => {
  it('an edit sends name, e-mail and the trimmed rate only; an empty rate means the platform default', async () => {
    const p = await open('Resellers', '/platform/resellers', (http) =>
      http
        .on('GET', '/platform/resellers', {
          body: { items: [
            { id: 1, name: 'Rex', email: 'rex@demo.test', commission_rate: null, ref_code: 'REX1', status: 0 },
            { id: 2, name: 'Dora', email: 'dora@demo.test', commission_rate: 0, ref_code: 'DORA', status: 1 },
          ] },
        })
        .on('PUT', '/platform/resellers/1', { body: {} }),
    )
    expect(text('.rs-row[data-id="1"] .rs-rate')).toBe('Platform default')
    expect(text('.rs-row[data-id="2"] .rs-rate')).toBe('0%')
    expect($('.rs-row[data-id="2"] .rs-code')?.classList.contains('strike')).toBe(true)
    expect($$('.rs-row[data-id="2"] button').map((b) => b.className)).toEqual([expect.stringContaining('rs-enable')])

    await click('.rs-row[data-id="1"] .rs-edit')
    expect($('#rs-password')).toBeNull()
    await setValue('#rs-rate', '12.5')
    await click('.rs-save')
    expect(sent(p, 'PUT', '/platform/resellers/1')[0].data).toEqual({ id: 1, name: 'Rex', email: 'rex@demo.test', commission_rate: 12.5 })
    await idle()
  })
})
