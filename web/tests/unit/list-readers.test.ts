// Every list the API modules hand to a page keeps only the entries that are
// records: a null, a number or a text among the rows of an answer (also in a
// list nested in a record, a settings document or a report's series) is
// dropped and the valid rows come out. The table names each list reader; the
// sweep calls every exported function of every API module with answers full
// of junk, so a list reader missing from the table, or one that lets junk
// through or trips over it, fails here.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { apiClient } from '@/api/http'
import ConvList from '@/components/workspace/ConvList.vue'
import { setLang, translate } from '@/i18n'
import { UnreadableAnswer } from '@/kit/answer'
import { installFakeHttp } from './fake-http'
import { settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'
import { mountWorkspacePart, type WorkspacePart } from './workspace-harness'

type Fn = (...args: unknown[]) => Promise<unknown> | unknown
type Module = Record<string, unknown>

const modules = import.meta.glob('../../src/api/*.ts', { eager: true }) as Record<string, Module>
const moduleName = (file: string) => file.replace(/^.*\/(.+)\.ts$/, '$1')
/** The client modules themselves; they read no list of their own answers. */
const NOT_AREAS = new Set(['http', 'ws'])

function fnOf(name: string): Fn {
  const [mod, fn] = name.split('.')
  const found = Object.entries(modules).find(([f]) => moduleName(f) === mod)?.[1]?.[fn]
  if (typeof found !== 'function') throw new Error('no function ' + name)
  return found as Fn
}

// The valid rows of every list, and a list with junk among them.
const A = { id: 11, name: 'Row A', title: 'Row A', currency: 'USD', price_cents: 100, time: 't1', content: 'a' }
const B = { id: 12, name: 'Row B', title: 'Row B', currency: 'EUR', price_cents: 200, time: 't2', content: 'b' }
const junk = () => [structuredClone(A), null, 7, 'text', structuredClone(B)]
const junkTexts = () => ['one', null, 7, { x: 1 }, 'two']
const listAnswer = () => ({ items: junk(), total: '2' })

/** Answers every request with `answer(url)`; counts the requests. */
function answerAll(answer: (url: string) => unknown) {
  const seen = { n: 0 }
  apiClient.defaults.adapter = async (config) => {
    seen.n++
    return { data: answer(config.url ?? ''), status: 200, statusText: 'OK', headers: {}, config, request: {} }
  }
  return seen
}

const original = apiClient.defaults.adapter
beforeEach(() => localStorage.clear())
afterEach(() => {
  apiClient.defaults.adapter = original
})

const isRec = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)
const ids = (rows: unknown) => (rows as { id?: unknown }[]).map((r) => r.id)

interface Reader {
  /** "module.function" */
  name: string
  args?: unknown[]
  /** the answer to every request of the call (by its url); default: an `items` list with junk */
  answer?: (url: string) => unknown
  /** the lists in the result that must hold exactly the valid rows (default: the result, or its `items`) */
  lists?: (r: Record<string, unknown> & unknown[]) => unknown[]
  /** the rows are read into new records: only their number is checked */
  mapped?: boolean
  /** the result's text lists that must hold exactly the valid texts */
  textLists?: (r: Record<string, unknown>) => unknown[]
  /** a list answer under another name than `items` */
  key?: string
  /** the list may also come as the bare list */
  bare?: true
}

const file = () => new File(['x'], 'a.csv')
const nested = (...keys: string[]) => () => Object.fromEntries(keys.map((k) => [k, junk()]))
/** `nested`, in a record that carries the members naming it */
const named = (naming: Record<string, unknown>, ...keys: string[]) => () => ({ ...naming, ...nested(...keys)() })

/** Every API function that answers a list, with what it needs to be called. */
const READERS: Reader[] = [
  { name: 'account.getLoginLogs', mapped: true },
  { name: 'admin.listUsers', args: ['', 1] },
  { name: 'admin.listLabels' },
  { name: 'admin.listSharedReplies' },
  { name: 'admin.listTicketCategories' },
  { name: 'admin.listBlocked' },
  { name: 'admin.listGroups' },
  { name: 'admin.groupMembers', args: [1], answer: nested('agents', 'members'), lists: (r) => [r.agents, r.members] },
  { name: 'admin.groupChannels', args: [1] },
  { name: 'admin.getCompliance', answer: nested('subprocessors'), lists: (r) => [r.subprocessors] },
  {
    name: 'ai.readAi',
    answer: (url) => (url === '/admin/models' ? { chat: junk() } : { name: 'Acme', ai_settings: { translate_glossary: junkTexts() } }),
    lists: (r) => [r.models],
    textLists: (r) => [(r.ai as Record<string, unknown>).translate_glossary],
  },
  { name: 'ai.listPoolModels', answer: nested('chat'), key: 'chat' },
  { name: 'ai.listSensitiveWords', answer: () => ({ items: junk().map((w) => (isRec(w) ? { ...w, aliases: junkTexts() } : w)) }), textLists: (r) => (r as unknown as Record<string, unknown>[]).map((w) => w.aliases) },
  { name: 'billing.getOverview', answer: nested('recent_orders'), lists: (r) => [r.recent_orders] },
  { name: 'billing.listPlans' },
  { name: 'billing.listCreditPacks' },
  { name: 'billing.listLedger', args: [1] },
  { name: 'billing.getSmsPage', args: [1], answer: nested('packs', 'ledger'), lists: (r) => [r.packs, r.ledger] },
  { name: 'billing.listOrders', args: [1] },
  { name: 'billing.listInvoices' },
  { name: 'billing.getPayConfig', answer: nested('providers'), lists: (r) => [r.providers], mapped: true },
  { name: 'canned.listMine' },
  { name: 'canned.listUsable', args: ['x'] },
  { name: 'channels.listChannels', bare: true },
  { name: 'channels.listScopeCategories', bare: true },
  { name: 'channels.listQuickQuestions', args: [1], bare: true },
  {
    name: 'channels.getChannel',
    args: [1],
    answer: () => ({ id: 1, settings: { allowed_domains: junkTexts() }, kb_scope: [3, null, 'x', '4', {}] }),
    lists: () => [],
    textLists: (r) => [(r.settings as Record<string, unknown>).allowed_domains],
  },
  { name: 'crm.listStages', args: ['customer'] },
  { name: 'crm.listCustomerStages' },
  { name: 'crm.listDealStages' },
  { name: 'crm.listCustomerTags' },
  { name: 'crm.listCustomerFields', answer: () => ({ items: junk().map((f) => (isRec(f) ? { ...f, options: junkTexts() } : f)) }), textLists: (r) => (r as unknown as Record<string, unknown>[]).map((f) => f.options) },
  { name: 'crm.listAgentChoices' },
  { name: 'crm.listCustomers', args: [{ page: 1 }] },
  { name: 'crm.getCustomer', args: [1], answer: named({ id: 1 }, 'tags', 'contacts', 'visitors'), lists: (r) => [r.tags, r.contacts, r.visitors] },
  { name: 'crm.dealFunnel' },
  { name: 'crm.listDeals', args: [''] },
  { name: 'crm.listCustomerDeals', args: [1] },
  { name: 'crm.listTrash', args: [1] },
  { name: 'crm.listTimeline', args: [1, 1, ''] },
  { name: 'crm.conversationMessages', args: [1] },
  { name: 'crm.listMergeLogs', args: [1] },
  { name: 'crm.importResult', args: [1], answer: junk },
  { name: 'crm.listTodos', args: ['mine'] },
  { name: 'data.listApiKeys' },
  { name: 'data.listWebhooks', answer: () => ({ items: junk().map((h) => (isRec(h) ? { ...h, events: junkTexts() } : h)) }), textLists: (r) => (r as unknown as Record<string, unknown>[]).map((h) => h.events) },
  { name: 'data.listDeliveries', args: [1] },
  { name: 'data.listExportJobs' },
  { name: 'data.listSecurityLogs', args: [''] },
  { name: 'data.listNotifySends' },
  { name: 'hours.readHours', answer: () => ({ name: 'Acme', business_hours: { holidays: junkTexts() } }), lists: () => [], textLists: (r) => [r.holidays] },
  { name: 'hours.listLeaveMessages', args: [1, ''] },
  { name: 'kb.listEntries', args: [{ category: 0, kw: '', page: 1 }] },
  { name: 'kb.listCategories' },
  { name: 'kb.importPreview', args: [file()], answer: nested('chunks'), mapped: true },
  { name: 'kb.listPending', args: [0, 1] },
  { name: 'platform-commerce.listCatalogue', args: ['plans'] },
  { name: 'platform-commerce.readPrices', args: ['/platform/plans/1'], mapped: true },
  { name: 'platform-commerce.searchTenants', args: ['x'], mapped: true },
  { name: 'platform-commerce.readSmsLedger', args: [1] },
  { name: 'platform-commerce.listPlatformOrders', args: [{ kw: '', status: -1, kind: -1, from: '', to: '' }, 1] },
  { name: 'platform-commerce.listPlatformInvoices', args: [0] },
  { name: 'platform-commerce.listWithdrawals', args: [{ from: '', to: '' }, 1] },
  { name: 'platform-commerce.listCommissions', args: [{ from: '', to: '' }, 1] },
  { name: 'platform-commerce.listResellerOptions' },
  { name: 'platform-commerce.listTenants', args: [{ kw: '', reseller: 0, status: -1, state: '' }, 1] },
  { name: 'platform-commerce.listResellers' },
  { name: 'platform-ops.readOverview', answer: nested('recent_tenants'), lists: (r) => [r.recent_tenants] },
  { name: 'platform-ops.listSystemErrors', args: [1] },
  { name: 'platform-ops.listAnnouncements', args: [1] },
  { name: 'platform-ops.listAdmins' },
  { name: 'platform-ops.listAudit', args: [{}, 1] },
  { name: 'platform-ops.listReleases' },
  { name: 'platform-ops.listModels' },
  {
    name: 'platform-ops.readReport',
    args: [7],
    answer: nested('income_by_currency', 'ai_by_model', 'usage_by_kind', 'credits_by_scene', 'income_daily', 'new_tenants_daily'),
    lists: (r) => [r.income_by_currency, r.ai_by_model, r.usage_by_kind, r.credits_by_scene, r.income_daily, r.new_tenants_daily],
  },
  {
    name: 'platform.readPlatformSettings',
    answer: () => ({ compliance: { subprocessors: junk() }, register_guard: { blocked_domains: junkTexts() } }),
    lists: (r) => [(r.compliance as Record<string, unknown>).subprocessors],
    textLists: (r) => [(r.register_guard as Record<string, unknown>).blocked_domains],
  },
  { name: 'platform.listInviteCodes' },
  { name: 'platform.listSmtpAccounts' },
  { name: 'platform.listBlockedWords' },
  { name: 'portal.readOverview', answer: named({ ref_code: 'R' }, 'balances'), lists: (r) => [r.balances] },
  { name: 'portal.readStats', answer: nested('trend'), lists: (r) => [r.trend] },
  { name: 'portal.listPortalTenants' },
  { name: 'portal.listPortalPlans' },
  { name: 'portal.listReferralRecords' },
  { name: 'portal.listMyCommissions', args: [{ from: '', to: '' }, 1] },
  { name: 'portal.listMyWithdrawals', args: [{ from: '', to: '' }, 1] },
  {
    name: 'reports.getTenantReport',
    args: [7],
    answer: nested('trend', 'channel_compare', 'handoff_reasons', 'agents', 'usage_by_kind', 'token_usage', 'credits_by_scene'),
    lists: (r) => [r.trend, r.channel_compare, r.handoff_reasons, r.agents, r.usage_by_kind, r.token_usage, r.credits_by_scene],
  },
  { name: 'reports.getGroupReport', args: [7] },
  {
    name: 'reports.getCustomerReport',
    args: [7],
    answer: nested('stage_dist', 'daily_new', 'channel_dist', 'agent_stats', 'funnel'),
    lists: (r) => [r.stage_dist, r.daily_new, r.channel_dist, r.agent_stats, r.funnel],
  },
  { name: 'reports.listChannelChoices' },
  { name: 'reports.listUnreadAnnouncements' },
  { name: 'site.listContents', args: [1, 'en'] },
  { name: 'site.listSiteChannels' },
  { name: 'tickets.listTickets', args: [{ page: 1 }] },
  { name: 'tickets.listComments', args: [1] },
  { name: 'tickets.listFollowers', args: [1] },
  { name: 'visitors.listVisitors', args: [{ page: 1 }] },
  { name: 'visitors.listChannelChoices' },
  { name: 'visitors.listVisitorConversations', args: [1] },
  { name: 'visitors.listVisitorTickets', args: [1] },
  { name: 'workspace.listMine' },
  { name: 'workspace.listQueue' },
  { name: 'workspace.listAll', args: [{ status: 2, page: 1, assignee: '', channel: 0 }] },
  { name: 'workspace.getConversation', args: [1], answer: () => ({ id: 1, customer: { id: 5, tags: junk() } }), lists: (r) => [(r.customer as Record<string, unknown>).tags] },
  { name: 'workspace.listMessages', args: [1] },
  { name: 'workspace.listChannels' },
  { name: 'workspace.readMyTrend', answer: nested('trend') },
  { name: 'workspace.listGroups' },
  { name: 'workspace.listGroupMembers' },
  { name: 'workspace.listLabels' },
  { name: 'workspace.listConversationLabels', args: [1] },
]

describe('list readers keep the rows that are records', () => {
  it.each(READERS.map((r) => [r.name, r] as const))('%s', async (_n, reader) => {
    const seen = answerAll(reader.answer ?? listAnswer)
    const result = (await fnOf(reader.name)(...(reader.args ?? [1, 1, 1]))) as Record<string, unknown> & unknown[]
    expect(seen.n).toBeGreaterThan(0)
    const lists = reader.lists ? reader.lists(result) : [Array.isArray(result) ? result : (result as Record<string, unknown>).items]
    for (const rows of lists) {
      expect(Array.isArray(rows)).toBe(true)
      if (reader.mapped) {
        expect((rows as unknown[]).length).toBe(2)
        expect((rows as unknown[]).every(isRec)).toBe(true)
      } else expect(ids(rows)).toEqual([A.id, B.id])
    }
    for (const list of reader.textLists?.(result) ?? []) expect(list).toEqual(['one', 'two'])
  })

  it('a paged list reads its total as a number, also from text', async () => {
    answerAll(() => ({ items: junk(), total: '140' }))
    expect((await fnOf('crm.listCustomers')({ page: 1 })) as unknown).toEqual({ items: [A, B], total: 140 })
    answerAll(() => ({ items: junk(), total: 1e999 }))
    expect(((await fnOf('tickets.listTickets')({ page: 1 })) as { total: number }).total).toBe(2)
  })

  // A list answer is an object. One without its list is a list of no rows (a
  // server may leave empty members out); a body that is no object is a failed
  // read that reaches the page's load error, never an empty list.
  const listAnswers = READERS.filter((r) => !r.answer || r.key || /\bitems\b/.test(String(r.answer)))
  const NOT_AN_OBJECT: [string, unknown][] = [
    ['a text body', 'Service Unavailable'],
    ['an HTML page', '<!DOCTYPE html><html><head><title>Sign in</title></head><body><form></form></body></html>'],
    ['a bare list', [A, B]],
    ['null', null],
  ]
  it.each(
    listAnswers.flatMap((r) => NOT_AN_OBJECT.filter(([what]) => !(r.bare && what === 'a bare list')).map(([what, body]) => [r.name, what, r, body] as const)),
  )('%s, answered %s: a failed read', async (_n, _w, reader, body) => {
    const seen = answerAll(() => body)
    await expect(fnOf(reader.name)(...(reader.args ?? [1, 1, 1]))).rejects.toBeInstanceOf(UnreadableAnswer)
    expect(seen.n).toBeGreaterThan(0)
  })

  const NO_LIST: [string, unknown][] = [
    ['{}', {}],
    ['{"total": 0}', { total: 0 }],
    ['{"total": "0"} and other members', { total: '0', message: 'ok' }],
  ]
  it.each(listAnswers.flatMap((r) => NO_LIST.map(([what, body]) => [r.name, what, r, body] as const)))('%s, answered %s: no rows', async (_n, _w, reader, body) => {
    answerAll(() => body)
    const result = (await fnOf(reader.name)(...(reader.args ?? [1, 1, 1]))) as Record<string, unknown> & unknown[]
    const rows = reader.lists ? reader.lists(result) : [Array.isArray(result) ? result : (result as Record<string, unknown>).items]
    for (const list of rows) expect(list).toEqual([])
    const page: unknown = result
    if (isRec(page) && 'total' in page) expect(page.total).toBe(0)
  })

  it.each(listAnswers.map((r) => [r.name, r] as const))('%s, answered a list in place of its list: a failed read', async (_n, reader) => {
    answerAll(() => ({ [reader.key ?? 'items']: 'none', total: 0 }))
    await expect(fnOf(reader.name)(...(reader.args ?? [1, 1, 1]))).rejects.toBeInstanceOf(UnreadableAnswer)
  })

  it.each(listAnswers.map((r) => [r.name, r] as const))('%s, answered an empty list: no rows', async (_n, reader) => {
    answerAll(() => ({ items: [], total: 0 }))
    const result = (await fnOf(reader.name)(...(reader.args ?? [1, 1, 1]))) as Record<string, unknown> & unknown[]
    const rows = reader.lists ? reader.lists(result) : [Array.isArray(result) ? result : (result as Record<string, unknown>).items]
    for (const list of rows) expect(list).toEqual([])
  })

  // Lists nested in a record may be absent: the record is read, its lists empty.
  it.each<[string, unknown[], unknown, (r: Record<string, unknown>) => unknown[]]>([
    ['crm.getCustomer', [1], { id: 1, name: 'Ann' }, (r) => [r.tags, r.contacts, r.visitors]],
    ['billing.getSmsPage', [1], { sms_balance: 3 }, (r) => [r.packs, r.ledger]],
    ['billing.getOverview', [], { plan_name: 'Pro' }, (r) => [r.recent_orders]],
    ['reports.getCustomerReport', [7], { total: 4 }, (r) => [r.stage_dist, r.funnel]],
  ])('%s without its nested lists: empty lists', async (name, args, body, lists) => {
    answerAll(() => body)
    const result = (await fnOf(name)(...args)) as Record<string, unknown>
    for (const list of lists(result)) expect(list).toEqual([])
  })

  it('a channel scope keeps its numbers (text read as a number)', async () => {
    answerAll(() => ({ id: 1, settings: {}, kb_scope: [3, null, 'x', '4', {}] }))
    expect(((await fnOf('channels.getChannel')(1)) as { kb_scope: unknown }).kb_scope).toEqual([3, 4])
  })
})

// ---- a page over an empty answer ----

describe("the agent's own conversations answered {}", () => {
  let part: WorkspacePart | undefined
  afterEach(() => {
    part?.wrapper.unmount()
    part?.ws.unmount()
    part?.client.disconnect()
    part = undefined
    vi.unstubAllGlobals()
  })

  it.each<[string, unknown, boolean]>([
    ['{}', {}, false],
    ['{"total": 0}', { total: 0 }, false],
    ['an HTML page', '<!DOCTYPE html><html><body>Sign in to the network</body></html>', true],
  ])('%s', async (_what, body, fails) => {
    localStorage.setItem('token', 'T')
    FakeWebSocket.reset()
    vi.stubGlobal('WebSocket', FakeWebSocket)
    await setLang('en')
    installFakeHttp(apiClient).on('GET', '/agent/conversations/my', { body })
    part = await mountWorkspacePart(ConvList)
    await settle()
    const w = part.wrapper
    if (fails) {
      expect(w.find('.ws-list-error').text()).toContain(translate('common.badAnswer'))
      expect(w.find('.rows .empty').exists()).toBe(false)
    } else {
      expect(w.find('.ws-list-error').exists()).toBe(false)
      expect(w.find('.rows .empty').text()).toBe('No conversations assigned to you')
    }
  })
})

// ---- the sweep ----

/** An answer whose every member is a list with junk among its rows (and `total` a number as text). */
function junkEverywhere(): unknown {
  return new Proxy(
    {},
    {
      get: (_t, k) => (typeof k !== 'string' || k === 'then' || k === 'toJSON' ? undefined : k === 'total' ? '2' : junk()),
    },
  )
}

/** What is wrong with the lists in `v`: a list that mixes records with other entries, or more records than valid rows. */
function faults(v: unknown, path = 'result', out: string[] = [], depth = 0): string[] {
  if (!v || typeof v !== 'object' || depth > 4) return out
  // a call that sends something answers the client's response object: not a list reader
  if ('config' in v && 'request' in v) return out
  if (Array.isArray(v)) {
    const recs = v.filter(isRec).length
    if (recs > 0 && recs < v.length) out.push(`${path} mixes records with ${v.length - recs} other entries`)
    if (recs > 2) out.push(`${path} has ${recs} records for 2 valid rows`)
    v.forEach((e, i) => faults(e, `${path}[${i}]`, out, depth + 1))
  } else for (const [k, e] of Object.entries(v)) faults(e, `${path}.${k}`, out, depth + 1)
  return out
}

/** Does `v` hold a list of records (as a list reader's result does)? */
function holdsRecords(v: unknown, depth = 0): boolean {
  if (!v || typeof v !== 'object' || depth > 2 || ('config' in v && 'request' in v)) return false
  if (Array.isArray(v)) return v.some(isRec)
  return Object.values(v).some((e) => holdsRecords(e, depth + 1))
}

/** Functions that hand one member of the answer on as it came, to a caller that checks it. */
const PASSED_ON = new Set([
  // the payment address goes to openWebLink, which opens nothing but a web address
  'billing.getPayUrl',
  'portal.renewalPayUrl',
])

describe('every API function, answered with junk', () => {
  const table = new Map(READERS.map((r) => [r.name, r]))
  // downloads end in a blob address, which the test's document cannot make
  beforeEach(() => {
    URL.createObjectURL = () => 'blob:test'
    URL.revokeObjectURL = () => {}
  })
  const calls: [string, Fn][] = []
  for (const [file, mod] of Object.entries(modules)) {
    if (NOT_AREAS.has(moduleName(file))) continue
    for (const [name, fn] of Object.entries(mod)) {
      if (typeof fn === 'function' && /^[a-z]/.test(name)) calls.push([`${moduleName(file)}.${name}`, fn as Fn])
    }
  }

  it('finds the API modules', () => {
    expect(calls.length).toBeGreaterThan(300)
  })

  it.each(calls)('%s', async (name, fn) => {
    const problems: string[] = []
    for (const [kind, answer] of [
      ['every member a list', junkEverywhere],
      ['an items list', listAnswer],
      ['a bare list', junk],
    ] as const) {
      const seen = answerAll(answer)
      let result: unknown
      try {
        result = await fn(...(table.get(name)?.args ?? [1, 1, 1]))
      } catch (e) {
        // Only a call that reached the server is judged; a refused answer is
        // the function's own error, a TypeError is a crash on the junk.
        if (seen.n > 0 && e instanceof TypeError) problems.push(`${kind}: ${e.message}`)
        continue
      }
      if (seen.n === 0 || PASSED_ON.has(name)) continue
      // Only a reader of a plain list answer is judged on one; anything else
      // (a record, with its nested lists) on the answer whose members are lists.
      const reader = table.get(name)
      if (kind !== 'every member a list' && !(reader && !reader.answer && !reader.lists)) continue
      for (const f of faults(result)) problems.push(`${kind}: ${f}`)
      if (kind === 'every member a list' && holdsRecords(result) && !reader) {
        problems.push('answers a list of records but is not in the table of list readers')
      }
    }
    expect(problems).toEqual([])
  })
})
