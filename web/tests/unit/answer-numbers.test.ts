// Enumerations and counts sent as text ("0" for 0) are read as numbers by the
// API modules, so a page that compares a record's status, kind, type or role
// with a number offers the same actions as for the number itself: a row's
// "Mark paid", "Unpublish", "Cancel" or "Disable" never vanishes while its
// badge still reads the status.
import { afterEach, describe, expect, it } from 'vitest'
import { apiClient } from '@/api/http'
import { numbered } from '@/kit/answer'
import { $, $$, ADMIN, cleanup, mountPage, PLATFORM, PORTAL, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'

describe('numbered', () => {
  it.each<[Record<string, unknown>, Record<string, unknown>]>([
    [{ id: 1, status: '0', kind: ' 2 ' }, { id: 1, status: 0, kind: 2 }],
    [{ id: 1, status: 1, kind: 2 }, { id: 1, status: 1, kind: 2 }],
    [{ id: 1, status: 'paid', kind: '' }, { id: 1, status: 'paid', kind: '' }],
    [{ id: 1 }, { id: 1 }],
    [{ id: 1, status: null }, { id: 1, status: null }],
  ])('%j → %j', (row, want) => {
    const copy = structuredClone(row)
    expect(numbered('status', 'kind')(row)).toEqual(want)
    expect(row).toEqual(copy)
  })
})

// Each API reader whose records carry an enumeration: the members, answered as text, come out as numbers.
type Fn = (...args: unknown[]) => Promise<unknown>
const modules = import.meta.glob('../../src/api/*.ts', { eager: true }) as Record<string, Record<string, unknown>>
const fn = (name: string): Fn => {
  const [mod, f] = name.split('.')
  return Object.entries(modules).find(([file]) => file.endsWith(`/${mod}.ts`))![1][f] as Fn
}
const rowsOf = (r: unknown): Record<string, unknown>[] => (Array.isArray(r) ? r : ((r as { items: Record<string, unknown>[] }).items ?? [r]))

describe('API readers read enumerations sent as text as numbers', () => {
  const original = apiClient.defaults.adapter
  afterEach(() => {
    apiClient.defaults.adapter = original
  })
  it.each<[string, unknown[], string[], ((d: Record<string, unknown>) => unknown)?, ((r: unknown) => Record<string, unknown>[])?]>([
    ['platform-commerce.listPlatformOrders', [{ kw: '', status: -1, kind: -1, from: '', to: '' }, 1], ['status', 'kind']],
    ['platform-commerce.listPlatformInvoices', [0], ['status']],
    ['platform-commerce.listWithdrawals', [{ from: '', to: '' }, 1], ['status']],
    ['platform-commerce.listCommissions', [{ from: '', to: '' }, 1], ['kind']],
    ['platform-commerce.listTenants', [{ kw: '', reseller: 0, status: -1, state: '' }, 1], ['status']],
    ['platform-commerce.readTenant', [1], ['status'], (d) => d],
    ['platform-commerce.listResellers', [], ['status']],
    ['platform-ops.listAnnouncements', [1], ['status']],
    ['platform-ops.listAdmins', [], ['status']],
    ['platform-ops.listModels', [], ['kind']],
    ['platform-ops.readOverview', [], ['status'], (d) => ({ recent_tenants: [d] }), (r) => (r as { recent_tenants: Record<string, unknown>[] }).recent_tenants],
    ['admin.listUsers', ['', 1], ['role', 'status']],
    ['crm.listCustomerFields', [], ['type']],
    ['crm.listAgentChoices', [], ['role']],
    ['channels.listChannels', [], ['status']],
    ['channels.getChannel', [1], ['status'], (d) => d],
    ['visitors.listChannelChoices', [], ['status']],
    ['reports.listChannelChoices', [], ['status']],
    ['workspace.listChannels', [], ['status']],
    ['workspace.listMine', [], ['status']],
    ['workspace.listQueue', [], ['status']],
    ['workspace.listAll', [{ status: 2, page: 1, assignee: '', channel: 0 }], ['status']],
    ['workspace.getConversation', [1], ['status'], (d) => d],
    ['workspace.listGroupMembers', [], ['availability']],
    ['workspace.listGroups', [], ['online_count', 'member_count']],
    ['workspace.listMessages', [1], ['sender_kind', 'content_type']],
    ['workspace.reopenConversation', [1], ['status'], (d) => d],
    ['workspace.takeOver', [1], ['status'], (d) => d],
    ['crm.conversationMessages', [1], ['sender_kind', 'content_type']],
    ['visitors.listVisitorTickets', [1], ['status']],
    ['visitors.listVisitorConversations', [1], ['status']],
    ['data.listDeliveries', [1], ['status']],
    ['data.listExportJobs', [], ['status']],
    ['portal.listPortalTenants', [], ['status']],
    ['portal.listReferralRecords', [], ['status']],
    ['portal.listMyCommissions', [{ from: '', to: '' }, 1], ['kind']],
    ['portal.listMyWithdrawals', [{ from: '', to: '' }, 1], ['status']],
    ['kb.listPending', [0, 1], ['status', 'kind']],
    ['tickets.listTickets', [{ page: 1 }], ['status', 'priority']],
    ['tickets.listComments', [1], ['kind']],
    ['billing.listOrders', [1], ['status', 'kind']],
    ['billing.listInvoices', [], ['status']],
  ])('%s: %j', async (name, args, fields, wrap, rows = rowsOf) => {
    const row: Record<string, unknown> = { id: 1, name: 'x', settings: {} }
    for (const f of fields) row[f] = '1'
    const body = wrap ? wrap(row) : { items: [row], total: 1 }
    apiClient.defaults.adapter = async (config) => ({ data: structuredClone(body), status: 200, statusText: 'OK', headers: {}, config, request: {} })
    const [got] = rows(await fn(name)(...args))
    for (const f of fields) expect([f, got[f]]).toEqual([f, 1])
  })
})

// The pages: a row whose status came as text keeps the action of its status.
let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
})

describe('a status sent as text keeps its row actions', () => {
  /** One row answered at `list` (with `more` reads the page makes), and the action it must offer. */
  interface RowCase {
    view: () => Promise<{ default: unknown }>
    path: string
    storage: Record<string, string>
    list: string
    row: Record<string, unknown>
    action: string
    more?: (h: FakeHttp) => void
  }
  const orders = { view: () => import('@/views/platform/OrdersView.vue'), path: '/platform/orders', storage: PLATFORM, list: '/platform/orders' }
  const order = { id: 1, order_no: 'A1', kind: '1', amount_cents: 100, currency: 'CNY' }
  const withdrawal = { id: 1, amount_cents: 500, status: '0', payee: {} }
  it.each<[string, RowCase]>([
    ['platform orders: Mark paid for an unpaid order', { ...orders, row: { ...order, status: '0' }, action: '.or-paid' }],
    ['platform orders: Mark as refunded for a paid order', { ...orders, row: { ...order, status: '1' }, action: '.or-refund' }],
    [
      'announcements: Unpublish a published one',
      { view: () => import('@/views/platform/AnnouncementsView.vue'), path: '/platform/announcements', storage: PLATFORM, list: '/platform/announcements', row: { id: 1, title: 'Hi', status: '1' }, action: '[data-act="unpublish"]' },
    ],
    [
      'portal withdrawals: Cancel a pending one',
      {
        view: () => import('@/views/portal/PortalWithdrawView.vue'),
        path: '/portal/withdraw',
        storage: PORTAL,
        list: '/portal/withdrawals',
        row: withdrawal,
        action: '.pw-cancel',
        more: (h) => h.on('GET', '/portal/overview', { body: { balances: [] } }),
      },
    ],
    [
      'platform withdrawals: Mark paid and Reject a pending one',
      {
        view: () => import('@/views/platform/CommissionsView.vue'),
        path: '/platform/commissions',
        storage: PLATFORM,
        list: '/platform/withdrawals',
        row: withdrawal,
        action: '.wd-approve',
        more: (h) => h.on('GET', '/platform/commissions', { body: { items: [], total: 0 } }).on('GET', '/platform/settings', { body: { commission: {} } }),
      },
    ],
    [
      'agents: Disable an enabled agent',
      { view: () => import('@/views/merchant/AgentsView.vue'), path: '/merchant/agents', storage: ADMIN, list: '/admin/users', row: { id: 9, name: 'Ann', username: 'ann', role: '0', status: '0' }, action: '[data-act="disable"]' },
    ],
  ])('%s', async (_what, c) => {
    const component = (await c.view()).default as Parameters<typeof mountPage>[0]
    page = await mountPage(component, {
      path: c.path,
      storage: c.storage,
      routes: (h) => {
        h.on('GET', c.list, { body: { items: [c.row], total: 1, used: 1, max_agents: 5 } })
        c.more?.(h)
      },
    })
    expect($$(c.action)).toHaveLength(1)
    expect($(c.action)!.closest('tr')).not.toBeNull()
  })
})
