// A failed read is never an empty state: every page whose read fails (a 500,
// a lost answer, or a body that is not what was asked for — no object, such
// as a proxy's HTML page, or a record without the member that names it) shows
// the kit's load error with a reload, and none of its "nothing here" texts,
// zeros, empty forms or wizards. The reload reads again. An answer `{}` is a
// list of no rows, or a record of defaults where the record has no naming
// member: then the page shows its empty state and no failure.
import { afterEach, describe, expect, it } from 'vitest'
import type { AxiosAdapter } from 'axios'
import type { Component } from 'vue'
import { apiClient } from '@/api/http'
import { translate } from '@/i18n'
import { $, $$, cleanup, click, mountPage, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'

const PLATFORM = { platform_token: 'P', platform_name: 'Rita' }
const PORTAL = { portal_token: 'Q', portal_name: 'Rex' }
const ADMIN = { role: '1' }
const ROW_RELOAD = '.empty-row[data-error] .empty-reload'

interface Case {
  name: string
  view: () => Promise<{ default: Component }>
  path: string
  pattern?: string
  storage?: Record<string, string>
  /** a tab to choose (or the search to start) first */
  tab?: string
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
