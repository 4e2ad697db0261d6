// A failed read is never an empty state: every page whose read fails (a 500,
// a lost answer, or a body that is not what was asked for — no object, such
// as a proxy's HTML page, or a record without the member that names it) shows
// the kit's load error with a reload, and none of its "nothing here" texts,
// zeros, empty forms or wizards. The reload reads again. An answer `{}` is a
// list of no rows, or a record of defaults where the record has no naming
// member: then the page shows its empty state and no failure.
import { afterEach, describe, expect, it } from 'vitest'
import type { AxiosAdapter } from 'axios'
import { apiClient } from '@/api/http'
import { translate } from '@/i18n'
import { $, $$, ADMIN, answer, cleanup, click, mountPage, PLATFORM, PORTAL, ROW_RELOAD, setValue, type Page, type PageCase } from './page-harness'
import type { FakeHttp } from './fake-http'


interface Case extends PageCase {
  /** the reload button of the error shown */
  reload: string
  /** catalogue keys of texts that must not show after the failure */
  none?: string[]
  /** selectors that must not be there after the failure */
  absent?: string[]
  /**
   * Every read answered `{}` (a server that leaves empty members out): the
   * page's lists are lists of no rows and its records take their defaults, so
   * it shows these empty-state texts and no failure. Absent: `{}` is not the
   * page's record (it lacks the member that names it), a failed read.
   */
  empty?: string[]
  /** with `empty`: the error of a read of the page whose record `{}` is not */
  emptyError?: string
}

const CASES: Case[] = [
  { name: 'visitor', view: () => import('@/views/app/VisitorDetailView.vue'), path: '/app/visitors/5', pattern: '/app/visitors/:id', reload: '.vd-load-error button', none: ['vd.emptyConvs', 'vd.emptyTickets'] },
  { name: 'customer', view: () => import('@/views/app/CustomerDetailView.vue'), path: '/app/customers/5', pattern: '/app/customers/:id', reload: '.cd-load-error button', absent: ['.cols'] },
  { name: 'customers', view: () => import('@/views/app/CustomersView.vue'), path: '/app/customers', reload: ROW_RELOAD, none: ['cu.empty'], empty: ['cu.empty'] },
  { name: 'customer trash', view: () => import('@/views/app/CustomerTrashView.vue'), path: '/app/customers/trash', reload: ROW_RELOAD, none: ['ctr.empty'], empty: ['ctr.empty'] },
  { name: 'follow-up to-dos', view: () => import('@/views/app/CrmTodosView.vue'), path: '/app/todos', reload: '.td-load-error button', none: ['td.emptyGroup'], absent: ['.group'], empty: ['td.emptyGroup'] },
  { name: 'deals', view: () => import('@/views/app/DealsView.vue'), path: '/app/deals', reload: ROW_RELOAD, none: ['dl.empty'], empty: ['dl.empty'] },
  { name: 'tickets', view: () => import('@/views/app/TicketsView.vue'), path: '/app/tickets', reload: ROW_RELOAD, none: ['tk.empty'], empty: ['tk.empty'] },
  { name: 'visitors', view: () => import('@/views/app/VisitorsView.vue'), path: '/app/visitors', reload: ROW_RELOAD, none: ['vs.empty'], empty: ['vs.empty'] },
  { name: 'canned replies', view: () => import('@/views/app/CannedView.vue'), path: '/app/canned', reload: ROW_RELOAD, none: ['cn.emptyMine', 'tm.emptyCanned'], empty: ['cn.emptyMine', 'tm.emptyCanned'] },
  { name: 'knowledge-base search', view: () => import('@/views/app/KbSearchView.vue'), path: '/app/kb', tab: '.kbs-go', reload: '.kbs-load-error button', none: ['kbs.noMatch', 'kbs.prompt'], empty: ['kbs.prompt'] },
  { name: 'dashboard', view: () => import('@/views/merchant/HomeView.vue'), path: '/merchant', storage: ADMIN, reload: '.home-load-error button', none: ['home.noTodo', 'rep.noAgents'], absent: ['[data-modal]'], empty: ['home.noTodo', 'rep.noAgents'] },
  { name: 'tenant reports', view: () => import('@/views/merchant/ReportsView.vue'), path: '/merchant/reports', storage: ADMIN, reload: '.rep-load-error button', none: ['rep.noTrend', 'rep.noAgents', 'rep.noGroups'], empty: ['rep.noTrend', 'rep.noAgents', 'rep.noGroups'] },
  { name: 'account overview', view: () => import('@/views/merchant/AccountOverviewView.vue'), path: '/merchant/account', storage: ADMIN, reload: '.ao-load-error button', none: ['acct.noOrders'], empty: ['acct.noOrders'] },
  { name: 'plan', view: () => import('@/views/merchant/BillingPlanView.vue'), path: '/merchant/account/plan', storage: ADMIN, reload: '.bp-load-error button', none: ['bp.trialPlan', 'plan.empty'] },
  { name: 'credits', view: () => import('@/views/merchant/BillingCreditsView.vue'), path: '/merchant/account/credits', storage: ADMIN, reload: '.bc-load-error button', none: ['credits.noPacks', 'credits.noLedger'] },
  { name: 'SMS', view: () => import('@/views/merchant/BillingSmsView.vue'), path: '/merchant/account/sms', storage: ADMIN, reload: '.bs-load-error button', none: ['sms.noPacks', 'credits.noLedger'], empty: ['sms.noPacks', 'credits.noLedger'] },
  { name: 'orders', view: () => import('@/views/merchant/BillingOrdersView.vue'), path: '/merchant/account/orders', storage: ADMIN, reload: '.bo-load-error button', none: ['order.empty'], empty: ['order.empty'] },
  { name: 'agents', view: () => import('@/views/merchant/AgentsView.vue'), path: '/merchant/agents', storage: ADMIN, reload: ROW_RELOAD, none: ['agents.empty'], empty: ['agents.empty'] },
  { name: 'leave messages', view: () => import('@/views/merchant/LeavesView.vue'), path: '/merchant/leaves', storage: ADMIN, reload: ROW_RELOAD, none: ['lv.empty'], empty: ['lv.empty'] },
  { name: 'knowledge base', view: () => import('@/views/merchant/KbView.vue'), path: '/merchant/kb', storage: ADMIN, reload: ROW_RELOAD, none: ['kb.emptyEntries'], empty: ['kb.emptyEntries'] },
  { name: 'knowledge base: unanswered', view: () => import('@/views/merchant/KbView.vue'), path: '/merchant/kb', storage: ADMIN, tab: '.kb-tab[data-tab="pending"]', reload: ROW_RELOAD, none: ['kb.emptyPending'], empty: ['kb.emptyPending'] },
  { name: 'data: API keys', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="api"]', reload: ROW_RELOAD, none: ['dv.keyNone'], empty: ['dv.keyNone'] },
  { name: 'data: webhooks', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="webhook"]', reload: ROW_RELOAD, none: ['dv.emptyWebhooks'], empty: ['dv.emptyWebhooks'] },
  { name: 'data: storage', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="storage"]', reload: '.st-load-error button', empty: [] },
  { name: 'data: send log', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="notifylog"]', reload: ROW_RELOAD, none: ['dv.emptySends'], empty: ['dv.emptySends'] },
  { name: 'data: security log', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, tab: '.dv-tab[data-tab="logs"]', reload: ROW_RELOAD, none: ['dv.emptyLogs'], empty: ['dv.emptyLogs'] },
  { name: 'data: export jobs', view: () => import('@/views/merchant/DataView.vue'), path: '/merchant/data', storage: ADMIN, reload: '.dx-load-error button', empty: [] },
  { name: 'platform overview', view: () => import('@/views/platform/OverviewView.vue'), path: '/platform', storage: PLATFORM, reload: '.po-load-error button', none: ['po.emptyTenants'], empty: ['po.emptyTenants'] },
  { name: 'platform reports', view: () => import('@/views/platform/ReportsView.vue'), path: '/platform/reports', storage: PLATFORM, reload: '.pr-load-error button', none: ['pr.emptyUsage'], absent: ['.pr-cards'], empty: ['pr.emptyUsage'] },
  { name: 'platform admins', view: () => import('@/views/platform/AdminsView.vue'), path: '/platform/admins', storage: PLATFORM, reload: '.pa-load-error button', absent: ['.empty-row'], empty: ['common.empty'] },
  { name: 'model pool', view: () => import('@/views/platform/ModelsView.vue'), path: '/platform/ai', storage: PLATFORM, reload: '.md-load-error button', absent: ['.empty-row'], empty: ['common.empty'] },
  { name: 'system errors', view: () => import('@/views/platform/SystemErrorsView.vue'), path: '/platform/errors', storage: PLATFORM, reload: '.se-load-error button', none: ['se.empty'], empty: ['se.empty'] },
  { name: 'announcements', view: () => import('@/views/platform/AnnouncementsView.vue'), path: '/platform/announcements', storage: PLATFORM, reload: ROW_RELOAD, none: ['an.empty'], empty: ['an.empty'] },
  { name: 'audit log', view: () => import('@/views/platform/AuditView.vue'), path: '/platform/audit', storage: PLATFORM, reload: ROW_RELOAD, none: ['au.empty'], empty: ['au.empty'] },
  { name: 'tenants', view: () => import('@/views/platform/TenantsView.vue'), path: '/platform/tenants', storage: PLATFORM, reload: ROW_RELOAD, none: ['po.emptyTenants'], empty: ['po.emptyTenants'] },
  { name: 'platform orders', view: () => import('@/views/platform/OrdersView.vue'), path: '/platform/orders', storage: PLATFORM, reload: ROW_RELOAD, none: ['or.empty'], empty: ['or.empty'] },
  { name: 'withdrawals', view: () => import('@/views/platform/CommissionsView.vue'), path: '/platform/commission', storage: PLATFORM, reload: ROW_RELOAD, none: ['cm.emptyWd'], empty: ['cm.emptyWd'] },
  { name: 'commission ledger', view: () => import('@/views/platform/CommissionsView.vue'), path: '/platform/commission', storage: PLATFORM, tab: '.cm-tab[data-tab=ledger]', reload: ROW_RELOAD, none: ['cm.emptyLedger'], empty: ['cm.emptyLedger'] },
  { name: 'portal records', view: () => import('@/views/portal/PortalRecordsView.vue'), path: '/portal/records', storage: PORTAL, reload: ROW_RELOAD, none: ['pt.emptyRecords'], empty: ['pt.emptyRecords'] },
  { name: 'portal commission', view: () => import('@/views/portal/PortalCommissionView.vue'), path: '/portal/commission', storage: PORTAL, reload: ROW_RELOAD, none: ['cm.emptyLedger'], empty: ['cm.emptyLedger'] },
  { name: 'portal withdrawals', view: () => import('@/views/portal/PortalWithdrawView.vue'), path: '/portal/withdraw', storage: PORTAL, reload: ROW_RELOAD, none: ['pt.emptyWithdrawals'], empty: ['pt.emptyWithdrawals'], emptyError: '.pw-load-error' },
  { name: 'portal profile', view: () => import('@/views/portal/PortalProfileView.vue'), path: '/portal/profile', storage: PORTAL, reload: '.pp-load-error button', absent: ['.pp-form'] },
]

let page: Page | undefined
const original = apiClient.defaults.adapter
afterEach(() => {
  cleanup(page)
  page = undefined
  apiClient.defaults.adapter = original
})

/** Every GET answers `body` with 200 (the fake's routes answer the rest). */
function everyGet(body: unknown) {
  return (http: FakeHttp) => {
    const fake = apiClient.defaults.adapter as AxiosAdapter
    apiClient.defaults.adapter = async (config) => {
      if ((config.method ?? 'get').toLowerCase() !== 'get') return fake(config)
      http.requests.push({ method: 'GET', url: config.url ?? '', baseURL: '', headers: {}, data: undefined, timeout: 0 })
      return { data: body, status: 200, statusText: 'OK', headers: {}, config, request: {} }
    }
  }
}

async function open(c: Case, routes: (http: FakeHttp) => void): Promise<Page> {
  page = await mountPage((await c.view()).default, { path: c.path, pattern: c.pattern, storage: c.storage, routes })
  if (c.tab) await click(c.tab)
  return page
}

function expectFailedRead(c: Case): void {
  expect($(c.reload), 'the error with its reload').not.toBeNull()
  const shown = document.body.textContent ?? ''
  for (const key of c.none ?? []) expect(shown, key).not.toContain(translate(key))
  for (const sel of c.absent ?? []) expect($$(sel), sel).toEqual([])
}

describe('a read that fails shows the error with a reload, never an empty state', () => {
  it.each(CASES.map((c) => [c.name, c] as const))('%s: every read fails', async (_n, c) => {
    const p = await open(c, (http) => {
      // (no route answers: the fake says 404 with a message for each)
      void http
    })
    expectFailedRead(c)
    const before = p.http.requests.length
    await click(c.reload)
    expect(p.http.requests.length).toBeGreaterThan(before)
    expectFailedRead(c)
  })

  it.each(CASES.map((c) => [c.name, c] as const))('%s: every read answered an HTML page', async (_n, c) => {
    await open(c, everyGet('<!DOCTYPE html><html><body>Sign in to the network</body></html>'))
    expectFailedRead(c)
    expect(document.body.textContent).toContain(translate('common.badAnswer'))
  })

  it.each(CASES.map((c) => [c.name, c] as const))('%s: every read answered {}', async (_n, c) => {
    await open(c, everyGet({}))
    if (!c.empty) {
      expectFailedRead(c)
      expect(document.body.textContent).toContain(translate('common.badAnswer'))
      return
    }
    const shown = document.body.textContent ?? ''
    for (const key of c.empty) expect(shown, key).toContain(translate(key))
    expect($(c.reload), 'no error with a reload').toBeNull()
    expect($$('.load-error').map((e) => e.className)).toEqual(c.emptyError ? [expect.stringContaining(c.emptyError.slice(1))] : [])
    expect(shown.includes(translate('common.badAnswer'))).toBe(!!c.emptyError)
  })
})

describe('a secondary read of a page', () => {
  it("the customer's deals: their error with a reload, never \"no deals\"", async () => {
    const p = await open(CASES.find((c) => c.name === 'customer')!, (http) => http.on('GET', '/agent/customers/5', { body: { id: 5, name: 'Ann' } }))
    expect($('.cols')).not.toBeNull()
    expect($('.cd-deals-error')).not.toBeNull()
    expect(document.body.textContent).not.toContain(translate('dl.empty'))
    p.http.on('GET', '/agent/customers/5/deals', { body: { items: [] } })
    await click('.cd-deals-error button')
    expect($('.cd-deals-error')).toBeNull()
    expect(document.body.textContent).toContain(translate('dl.empty'))
  })
})

// ---- one read of a page failing while the others answer ----

const HTML_PAGE = '<!DOCTYPE html><html><body>Sign in to the network</body></html>'
const FAILURES: [string, { status?: number; body: unknown }][] = [
  ['a 500', { status: 500, body: { message: 'Store offline' } }],
  ['an HTML page', { body: HTML_PAGE }],
]

interface ReadCase extends PageCase {
  /** the page's other reads, answered */
  others?: Record<string, unknown>
  /** the read that fails (GET) and what it answers once it works */
  read: string
  good: unknown
  /** the reload button of the error shown where the read's content would be */
  reload: string
  /** catalogue keys of empty texts that must not show after the failure */
  none?: string[]
  /** selectors that must not be there after the failure */
  absent?: string[]
  /** controls that stay off while the read has not succeeded (saving would write over it) */
  off?: string[]
  /** there once the reload has read the content */
  loaded: string
  /** what the user does first (after the tab), e.g. choose a tenant */
  then?: () => Promise<void>
}

const CHANNEL = { id: 3, name: 'Web', status: 0, widget_key: 'wk', settings: {}, kb_scope: [1], group_id: 2 }
const channelPage = {
  view: () => import('@/views/merchant/ChannelDetailView.vue'),
  path: '/merchant/channel/3',
  pattern: '/merchant/channel/:id',
  storage: ADMIN,
}
const channelReads = {
  '/admin/settings': { name: 'Acme' },
  '/admin/channels/3': CHANNEL,
  '/agent/kb/categories': { items: [{ id: 1, name: 'FAQ' }] },
  '/admin/groups': { items: [{ id: 2, name: 'Sales', member_count: 1 }] },
  '/admin/quick-questions': { items: [{ id: 1, question: 'Q', answer: 'A', sort: 1, enabled: true }] },
}
const aiPage = { view: () => import('@/views/merchant/AiSettingsView.vue'), path: '/merchant/ai', storage: ADMIN }
const aiReads = {
  '/admin/settings': { name: 'Acme', ai_settings: {}, limit_settings: {} },
  '/admin/models': { chat: [{ id: 1, name: 'Model one', model: 'm1' }] },
  '/admin/sensitive-words': { items: [{ id: 1, word: 'spam' }] },
}
const settingsPage = { view: () => import('@/views/platform/SettingsView.vue'), path: '/platform/settings', storage: PLATFORM }
const settingsReads = {
  '/platform/settings': { basic: { platform_name: 'P' } },
  '/platform/invite-codes': { items: [{ id: 1, code: 'ABC' }] },
  '/platform/smtp-accounts': { items: [{ id: 1, host: 'smtp.example.com', port: 465, from_addr: 'a@example.com', enabled: true }] },
  '/platform/settings/enc-key': { fingerprint: 'FP1', rotated_at: '' },
  '/platform/sensitive-words': { items: [{ id: 1, word: 'casino' }] },
}

const READS: ReadCase[] = [
  { name: 'platform plans', view: () => import('@/views/platform/PlansView.vue'), path: '/platform/plans', storage: PLATFORM, read: '/platform/plans', good: { items: [{ id: 1, name: 'Pro', price_cents: 100, max_agents: 3, duration_months: 12, enabled: true }] }, reload: ROW_RELOAD, none: ['pl.empty'], loaded: '.pl-row' },
  { name: 'credit packs', view: () => import('@/views/platform/PacksView.vue'), path: '/platform/packs', storage: PLATFORM, read: '/platform/packs', good: { items: [{ id: 1, name: 'Pack', price_cents: 100, credits: 10, enabled: true }] }, reload: ROW_RELOAD, none: ['pk.empty'], loaded: '.pk-row' },
  { name: 'SMS packs', view: () => import('@/views/platform/SmsView.vue'), path: '/platform/sms', storage: PLATFORM, others: { '/platform/tenants': { items: [] } }, read: '/platform/sms/packs', good: { items: [{ id: 1, name: 'SMS 100', sms_count: 100, price_cents: 1000, enabled: true }] }, reload: ROW_RELOAD, none: ['common.empty'], loaded: '.sm-row' },
  { name: 'resellers', view: () => import('@/views/platform/ResellersView.vue'), path: '/platform/resellers', storage: PLATFORM, read: '/platform/resellers', good: { items: [{ id: 1, name: 'Rex', status: 0, ref_code: 'R1' }] }, reload: ROW_RELOAD, none: ['rs.empty'], loaded: '.rs-row' },
  { name: 'platform invoices', view: () => import('@/views/platform/InvoicesView.vue'), path: '/platform/invoices', storage: PLATFORM, read: '/platform/invoices', good: { items: [{ id: 1, order_id: 2, status: 0, tenant_name: 'Acme', order_no: 'O2', applied_at: '2024-01-01T00:00:00Z' }] }, reload: ROW_RELOAD, none: ['pi.empty'], loaded: '.pi-row' },
  { name: 'desktop releases', view: () => import('@/views/platform/DesktopReleasesView.vue'), path: '/platform/desktop', storage: PLATFORM, read: '/platform/desktop/releases', good: { items: [{ id: 1, version: '1.0.0', platform: 'linux-x86_64', url: '/x.deb', published: true }] }, reload: ROW_RELOAD, none: ['dr.empty'], loaded: '.dr-row' },
  { name: "the tenant's channels", view: () => import('@/views/merchant/ChannelView.vue'), path: '/merchant/channel', storage: ADMIN, others: { '/admin/settings': { name: 'Acme' } }, read: '/admin/channels', good: { items: [{ id: 1, name: 'Web', status: 0, widget_key: 'wk' }], limit: 3 }, reload: ROW_RELOAD, none: ['ch.empty'], absent: ['.ch-hint'], loaded: '.ch-row' },
  { name: 'team labels', view: () => import('@/views/merchant/TeamView.vue'), path: '/merchant/team', storage: ADMIN, read: '/admin/labels', good: { items: [{ id: 1, name: 'VIP', color: '#123456' }] }, reload: ROW_RELOAD, none: ['tm.emptyLabels'], loaded: '.tm-row' },
  {
    name: 'the customer timeline',
    view: () => import('@/views/app/CustomerDetailView.vue'),
    path: '/app/customers/5',
    pattern: '/app/customers/:id',
    others: { '/agent/customers/5': { id: 5, name: 'Ann' }, '/agent/customers/5/deals': { items: [] } },
    read: '/agent/customers/5/timeline',
    good: { items: [{ kind: 'ticket', id: 1, created_at: '2024-01-01T00:00:00Z', summary: 'Printer' }] },
    reload: '.tl-load-error button',
    none: ['cd2.tlEmpty'],
    loaded: '.tl-item',
  },
  {
    name: "the tenant's invoices",
    view: () => import('@/views/merchant/BillingOrdersView.vue'),
    path: '/merchant/account/orders',
    storage: ADMIN,
    others: { '/admin/billing/orders': { items: [{ id: 4, order_no: 'O4', kind: 1, status: 1, amount_cents: 100, currency: 'CNY' }], total: 1 } },
    read: '/admin/invoices',
    good: { items: [] },
    reload: '.bo-inv-error button',
    none: ['inv.stNone'],
    absent: ['.bo-act[data-act=apply]'],
    loaded: '.bo-act[data-act=apply]',
  },
  { name: "a channel's categories", ...channelPage, others: channelReads, read: '/agent/kb/categories', good: channelReads['/agent/kb/categories'], reload: '.cd-cats-error button', none: ['cd.noCats'], loaded: '.cd-cat' },
  { name: "a channel's groups", ...channelPage, others: channelReads, read: '/admin/groups', good: channelReads['/admin/groups'], reload: '.cd-groups-error button', off: ['#cd-group'], loaded: '#cd-group:enabled' },
  { name: "a channel's quick questions", ...channelPage, others: channelReads, tab: '.cd-tab[data-tab=questions]', read: '/admin/quick-questions', good: channelReads['/admin/quick-questions'], reload: ROW_RELOAD, none: ['cd.qqEmpty'], loaded: '.qq-row' },
  {
    name: 'tenant compliance',
    view: () => import('@/views/merchant/TenantSettingsView.vue'),
    path: '/merchant/settings',
    storage: ADMIN,
    others: { '/admin/settings': { name: 'Acme' } },
    tab: '.ts-tab[data-tab=compliance]',
    read: '/admin/compliance',
    good: { subprocessors: [], dpa: 'Agreement', dpa_version: '1', signed: false },
    reload: '.cp-load-error button',
    none: ['cp.noSubprocessors'],
    loaded: '.cp-sign',
  },
  { name: 'AI models', ...aiPage, others: aiReads, read: '/admin/models', good: aiReads['/admin/models'], reload: '.ai-load-error button', none: ['ai.noModels'], off: ['.ai-save-model', '.ai-save-handoff', '.ai-save-limits'], loaded: '.ai-model' },
  { name: "the tenant's blocked words", ...aiPage, others: aiReads, tab: '.ai-tab[data-tab=sensitive]', read: '/admin/sensitive-words', good: aiReads['/admin/sensitive-words'], reload: ROW_RELOAD, none: ['ai.emptyWords'], loaded: '.ai-word-row' },
  { name: 'platform invite codes', ...settingsPage, others: settingsReads, tab: '.ps-tab[data-tab=register]', read: '/platform/invite-codes', good: settingsReads['/platform/invite-codes'], reload: '.invite-table .empty-reload', none: ['ps.inviteEmpty'], loaded: '.invite-row' },
  { name: 'SMTP accounts', ...settingsPage, others: settingsReads, tab: '.ps-tab[data-tab=email]', read: '/platform/smtp-accounts', good: settingsReads['/platform/smtp-accounts'], reload: '.smtp-table .empty-reload', none: ['ps.emptySmtp'], loaded: '.smtp-row' },
  { name: 'the encryption key', ...settingsPage, others: settingsReads, tab: '.ps-tab[data-tab=security]', read: '/platform/settings/enc-key', good: settingsReads['/platform/settings/enc-key'], reload: '.key-load-error button', none: ['ps.neverRotated'], absent: ['.fingerprint'], loaded: '.fingerprint' },
  { name: 'platform blocked words', ...settingsPage, others: settingsReads, tab: '.ps-tab[data-tab=sensitive]', read: '/platform/sensitive-words', good: settingsReads['/platform/sensitive-words'], reload: '.words-load-error button', absent: ['.word-count', '.chip'], loaded: '.chip' },
  {
    name: "a tenant's SMS ledger",
    view: () => import('@/views/platform/SmsView.vue'),
    path: '/platform/sms',
    storage: PLATFORM,
    others: { '/platform/sms/packs': { items: [] }, '/platform/tenants': { items: [{ id: 7, name: 'Acme' }] } },
    then: () => setValue('#sm-tenant', '7'),
    read: '/platform/sms/ledger',
    good: { sms_balance: 40, items: [{ id: 1, kind: 1, delta: 40, balance_after: 40, created_at: '2024-01-01T00:00:00Z' }] },
    reload: ROW_RELOAD,
    none: ['sm.emptyLedger'],
    absent: ['.sm-balance'],
    loaded: '.sl-row',
  },
  {
    name: 'CRM custom fields',
    view: () => import('@/views/merchant/CustomerSettingsView.vue'),
    path: '/merchant/crm',
    storage: ADMIN,
    others: {
      '/agent/customer-stages': { items: [] },
      '/agent/deal-stages': { items: [] },
      '/agent/customer-tags': { items: [] },
      '/admin/crm-settings': { customer_visibility: 'all', customer_claim_enabled: false },
    },
    tab: '[data-tab="fields"]',
    read: '/agent/customer-fields',
    good: { items: [{ id: 1, key: 'industry', label: 'Industry', type: 1, enabled: true }] },
    reload: '.cs-load-error button',
    none: ['cs.noFields'],
    loaded: '.field-row',
  },
  {
    name: 'site channels',
    view: () => import('@/views/platform/SiteView.vue'),
    path: '/platform/site',
    storage: PLATFORM,
    others: { '/platform/settings': { site_basic: { demo_enabled: true, demo_channel_id: 4 } } },
    read: '/platform/site/channels',
    good: { items: [{ id: 4, name: 'Web', tenant_name: 'Acme' }] },
    reload: '.sb-channels-error button',
    off: ['#sb-channel'],
    loaded: '#sb-channel:enabled',
  },
]

describe('a read that fails shows its error with a Reload where its content would be; the Reload reads it', () => {
  it.each(READS.flatMap((c) => FAILURES.map(([what, failure]) => [c.name, what, c, failure] as const)))(
    '%s answered %s',
    async (_n, _w, c, failure) => {
      const p = await open({ ...c, reload: c.reload }, (http) => {
        for (const [path, body] of Object.entries(c.others ?? {})) http.on('GET', path, { body })
        http.on('GET', c.read, failure)
      })
      await c.then?.()
      expect($(c.reload), 'the error with its reload').not.toBeNull()
      const shown = document.body.textContent ?? ''
      for (const key of c.none ?? []) expect(shown, key).not.toContain(translate(key))
      for (const sel of c.absent ?? []) expect($$(sel), sel).toEqual([])
      for (const sel of c.off ?? []) expect(($(sel) as HTMLButtonElement | null)?.disabled, sel + ' off').toBe(true)

      p.http.on('GET', c.read, { body: c.good })
      const before = p.http.count('GET', c.read)
      await click(c.reload)
      expect(p.http.count('GET', c.read)).toBe(before + 1)
      expect($(c.reload), 'no error after the reload read it').toBeNull()
      expect($(c.loaded), c.loaded).not.toBeNull()
      for (const sel of c.off ?? []) expect(($(sel) as HTMLButtonElement | null)?.disabled, sel + ' on').toBe(false)
    },
  )
})

describe('the same reads answered {} (a server that leaves empty members out): an empty list or the defaults, no failure', () => {
  it.each(READS.map((c) => [c.name, c] as const))('%s', async (_n, c) => {
    await open({ ...c, reload: c.reload }, (http) => {
      for (const [path, body] of Object.entries(c.others ?? {})) http.on('GET', path, { body })
      http.on('GET', c.read, { body: {} })
    })
    await c.then?.()
    expect($(c.reload), 'no error with a reload').toBeNull()
    const shown = document.body.textContent ?? ''
    expect(shown).not.toContain(translate('common.badAnswer'))
    for (const key of c.none ?? []) expect(shown, key).toContain(translate(key))
    for (const sel of c.off ?? []) expect(($(sel) as HTMLButtonElement | null)?.disabled, sel + ' on').toBe(false)
  })
})

// ---- a refresh that fails after rows were shown ----

interface KeptCase extends PageCase {
  /** the list read, what it answers first and after the Reload */
  read: string
  first: unknown[]
  fresh: unknown[]
  /** the page's other requests, answered */
  others?: (http: FakeHttp) => void
  /** a change that succeeds and reads the list again */
  change: () => Promise<void>
  /** the rows shown (their ids) */
  rows: string
  /** ids shown after the change whose refresh failed, and after the Reload */
  kept: string[]
  reloaded: string[]
  /** the reload of the error shown above the kept rows */
  reload: string
}

const KEPT: KeptCase[] = [
  {
    name: 'webhooks: one deleted with a 200',
    view: () => import('@/views/merchant/DataView.vue'),
    path: '/merchant/data',
    storage: ADMIN,
    tab: '.dv-tab[data-tab="webhook"]',
    read: '/admin/webhooks',
    first: [{ id: 1, url: 'https://a.example/hook', secret: 's', events: [], enabled: true }, { id: 2, url: 'https://b.example/hook', secret: 's', events: [], enabled: true }],
    fresh: [{ id: 2, url: 'https://b.example/hook', secret: 's', events: [], enabled: false }, { id: 3, url: 'https://c.example/hook', secret: 's', events: [], enabled: true }],
    others: (http) => http.on('DELETE', '/admin/webhooks/1', { body: {} }),
    change: async () => {
      await click('.wh-row[data-id="1"] [data-act="delete"]')
      await answer(true)
    },
    rows: '.wh-row',
    kept: ['2'],
    reloaded: ['2', '3'],
    reload: '.wh-load-error button',
  },
  {
    name: 'API keys: one generated',
    view: () => import('@/views/merchant/DataView.vue'),
    path: '/merchant/data',
    storage: ADMIN,
    tab: '.dv-tab[data-tab="api"]',
    read: '/admin/api-keys',
    first: [{ id: 1, name: 'ERP', hint: 'ak_1…', scope: 'read', enabled: true }],
    fresh: [{ id: 1, name: 'ERP', hint: 'ak_1…', scope: 'read', enabled: true }, { id: 2, name: 'CRM', hint: 'ak_2…', scope: 'write', enabled: true }],
    others: (http) => http.on('POST', '/admin/api-keys', { body: { api_key: 'ak_secret' } }),
    change: async () => {
      await setValue('.ak-name', 'CRM')
      await click('.ak-generate')
    },
    rows: '.ak-row',
    kept: ['1'],
    reloaded: ['1', '2'],
    reload: '.ak-load-error button',
  },
  {
    name: 'canned replies: one deleted with a 200',
    view: () => import('@/views/app/CannedView.vue'),
    path: '/app/canned',
    read: '/agent/canned/mine',
    first: [{ id: 1, title: 'Hi', content: 'Hello' }, { id: 2, title: 'Bye', content: 'Goodbye' }],
    fresh: [{ id: 2, title: 'Bye', content: 'Goodbye' }, { id: 3, title: 'Thanks', content: 'Thank you' }],
    others: (http) => http.on('GET', '/agent/canned', { body: { items: [] } }).on('DELETE', '/agent/canned/1', { body: {} }),
    change: async () => {
      await click('table[data-list="mine"] tr[data-canned-id="1"] [data-action="delete"]')
      await answer(true)
    },
    rows: 'table[data-list="mine"] tr[data-canned-id]',
    kept: ['2'],
    reloaded: ['2', '3'],
    reload: '.cn-mine-error button',
  },
  {
    name: 'platform plans: one unlisted',
    view: () => import('@/views/platform/PlansView.vue'),
    path: '/platform/plans',
    storage: PLATFORM,
    read: '/platform/plans',
    first: [{ id: 1, name: 'Pro', price_cents: 100, max_agents: 3, duration_months: 12, enabled: true }],
    fresh: [{ id: 1, name: 'Pro', price_cents: 100, max_agents: 3, duration_months: 12, enabled: false }, { id: 2, name: 'Team', price_cents: 200, max_agents: 9, duration_months: 12, enabled: true }],
    others: (http) => http.on('PUT', '/platform/plans/1', { body: {} }),
    change: () => click('.pl-row[data-id="1"] .pl-toggle'),
    rows: '.pl-row',
    kept: ['1'],
    reloaded: ['1', '2'],
    reload: '.pl-load-error button',
  },
]

const ids = (sel: string) => $$(sel).map((r) => r.dataset.id ?? r.dataset.cannedId)

describe('a refresh that fails after rows were shown: its error with a Reload above the rows kept; the Reload brings the fresh list', () => {
  it.each(KEPT.flatMap((c) => FAILURES.map(([what, failure]) => [c.name, what, c, failure] as const)))(
    '%s, the refresh answered %s',
    async (_n, _w, c, failure) => {
      const p = await open({ ...c, reload: c.reload }, (http) => {
        http.on('GET', c.read, { body: { items: c.first } })
        c.others?.(http)
      })
      expect($(c.reload)).toBeNull()
      p.http.on('GET', c.read, failure)
      const before = p.http.count('GET', c.read)
      await c.change()
      expect(p.http.count('GET', c.read)).toBe(before + 1)
      expect(ids(c.rows), 'the rows kept').toEqual(c.kept)
      const error = $(c.reload)!.closest('.kept-load-error')!
      expect(error, 'the error above the rows').not.toBeNull()
      expect(error.compareDocumentPosition($$(c.rows)[0]) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy()
      expect($$('.empty-row[data-error]'), 'the failure shown once').toEqual([])

      p.http.on('GET', c.read, { body: { items: c.fresh } })
      await click(c.reload)
      expect($(c.reload)).toBeNull()
      expect(ids(c.rows)).toEqual(c.reloaded)
    },
  )
})
