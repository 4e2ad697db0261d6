// A read that holds no record is a failed read. Every read of a record or a
// settings document (and every answer a change reads a record from) is fed
// an HTML error page (what a proxy or a captive portal sends with a 200), a
// text, a list, null and a 500: the reader rejects and errorText tells why.
// An object is read as the server's conventions say: a reader whose record
// has a member that names it (an `id`, the tenant settings' `name`, the
// reseller's `ref_code`) refuses an object without it — `{}` included —; any
// other reader takes `{}` as the record of defaults. A page that edits the
// record shows its error with a reload, keeps every control that sends off,
// sends nothing when they are clicked, and saves again once a reload read
// the record; a page whose record takes defaults saves its first settings
// from `{}`. The first table names the readers, the second the editing
// pages (the pages of figures are in failed-reads.test.ts).
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import type { Component } from 'vue'
import { apiClient, errorText } from '@/api/http'
import { setLang, translate } from '@/i18n'
import { UnreadableAnswer, readRecord } from '@/kit/answer'
import { useSettingsDoc } from '@/kit/settings'
import { installFakeHttp, type Answer } from './fake-http'
import { $, cleanup, click, idle, mountPage, setValue, type Page } from './page-harness'

type Fn = (...args: unknown[]) => Promise<unknown>
const modules = import.meta.glob('../../src/api/*.ts', { eager: true }) as Record<string, Record<string, unknown>>
function fnOf(name: string): Fn {
  const [mod, fn] = name.split('.')
  const found = Object.entries(modules).find(([f]) => f.endsWith(`/${mod}.ts`))?.[1]?.[fn]
  if (typeof found !== 'function') throw new Error('no function ' + name)
  return found as Fn
}

const HTML = '<!doctype html><html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>'
/** What errorText says of an answer that is not the record. */
const NOT_RECORD = "The server's answer could not be read — please try again in a moment"

/** Answers that are no object, each read with a 200: never a record. */
const NOT_OBJECT: [string, unknown][] = [
  ['an HTML page', HTML],
  ['a text', 'Service Unavailable'],
  ['a list', [{ id: 1, name: 'Row' }]],
  ['null', null],
]
/** Objects without any member of the record: the record of defaults, unless its naming member is missing. */
const NO_MEMBERS: [string, unknown][] = [
  ['{}', {}],
  ['an object of none of its members', { code: 0, message: 'ok' }],
]

const original = apiClient.defaults.adapter
beforeAll(() => setLang('en'))
afterEach(() => {
  apiClient.defaults.adapter = original
  localStorage.clear()
})

/** Answers `path` with `answer` and every other path from `others`. */
function answerWith(path: string, answer: { status: number; data: unknown }, others: Record<string, unknown> = {}) {
  apiClient.defaults.adapter = async (config) => {
    const url = config.url ?? ''
    const a = url === path ? answer : { status: url in others ? 200 : 404, data: others[url] ?? { message: 'no route ' + url } }
    const response = { data: a.data, status: a.status, statusText: String(a.status), headers: {}, config, request: {} }
    if (a.status >= 200 && a.status < 300) return response
    throw Object.assign(new Error('status ' + a.status), { response, isAxiosError: true })
  }
}

interface Read {
  /** "module.function" */
  name: string
  args?: unknown[]
  /** the record's path */
  path: string
  /** the members every real record carries: an object without one is not the record */
  naming: string[]
  /** the smallest answer that is the record */
  valid: unknown
  /** the other reads of the call, answered as they should be */
  others?: Record<string, unknown>
}

const file = () => new File(['x'], 'a.txt')
const SETTINGS_OTHERS = { '/admin/models': { chat: [] } }

/** Every read of a record or settings document, and every record a change answers. */
const READS: Read[] = [
  // settings documents
  { name: 'admin.getTenantSettings', path: '/admin/settings', naming: ['name'], valid: { name: 'Acme' } },
  { name: 'billing.getBillingSettings', path: '/admin/settings', naming: ['name'], valid: { name: 'Acme' } },
  { name: 'ai.readAi', path: '/admin/settings', naming: ['name'], valid: { name: 'Acme' }, others: SETTINGS_OTHERS },
  { name: 'hours.readHours', path: '/admin/settings', naming: ['name'], valid: { name: 'Acme' } },
  { name: 'crm.readCrmSettings', path: '/admin/crm-settings', naming: [], valid: { customer_claim_enabled: false } },
  { name: 'data.getNotifySettings', path: '/admin/notify-settings', naming: [], valid: { sms_balance: 0 } },
  { name: 'platform.readPlatformSettings', path: '/platform/settings', naming: [], valid: { basic: { platform_name: 'P' } } },
  { name: 'site.readSiteMember', args: ['site_about'], path: '/platform/settings', naming: [], valid: { sms: {} } },
  { name: 'admin.getCompliance', path: '/admin/compliance', naming: [], valid: { signed: false } },
  { name: 'billing.getInvoiceProfile', path: '/admin/invoice-profiles', naming: [], valid: { title: 'Acme Ltd' } },
  { name: 'billing.getPayConfig', path: '/admin/billing/pay-config', naming: [], valid: { ready: true } },
  { name: 'register.readRegisterMode', path: '/public/register-mode', naming: [], valid: { mode: 'open' } },
  { name: 'account.resetMethods', path: '/auth/reset-methods', naming: [], valid: { email_available: true } },
  // records
  { name: 'account.getMe', path: '/auth/me', naming: ['name'], valid: { name: 'Alex' } },
  { name: 'workspace.readMe', path: '/auth/me', naming: [], valid: { work_lang: 'en' } },
  { name: 'crm.readIsLeader', path: '/auth/me', naming: [], valid: { is_leader: true } },
  { name: 'portal.readProfile', path: '/portal/profile', naming: ['ref_code'], valid: { ref_code: 'REX1' } },
  { name: 'portal.readOverview', path: '/portal/overview', naming: ['ref_code'], valid: { ref_code: 'REX1' } },
  { name: 'channels.getChannel', args: [3], path: '/admin/channels/3', naming: ['id'], valid: { id: 3 } },
  { name: 'channels.widgetSecret', args: [3], path: '/admin/channels/3/widget-secret', naming: ['widget_secret'], valid: { widget_secret: 's3cret' } },
  { name: 'crm.getCustomer', args: [5], path: '/agent/customers/5', naming: ['id'], valid: { id: 5 } },
  { name: 'visitors.getVisitor', args: [9], path: '/agent/visitors/9', naming: ['id'], valid: { id: 9 } },
  { name: 'tickets.getTicket', args: [6], path: '/agent/tickets/6', naming: ['id'], valid: { id: 6 } },
  { name: 'workspace.getConversation', args: [1], path: '/agent/conversations/1', naming: ['id'], valid: { id: 1 } },
  { name: 'platform-commerce.readTenant', args: [7], path: '/platform/tenants/7', naming: ['id'], valid: { id: 7 } },
  { name: 'admin.groupMembers', args: [4], path: '/admin/groups/4/members', naming: ['agents'], valid: { agents: [] } },
  { name: 'admin.disablePreview', args: [2], path: '/admin/users/2/disable-preview', naming: [], valid: { open_tickets: 1 } },
  { name: 'billing.fileUrl', args: [8], path: '/agent/files/8/url', naming: [], valid: { url: 'https://files.test/8' } },
  { name: 'workspace.fileUrl', args: [8], path: '/agent/files/8/url', naming: [], valid: { url: 'https://files.test/8' } },
  { name: 'platform.readEncKey', path: '/platform/settings/enc-key', naming: [], valid: { fingerprint: 'FP' } },
  { name: 'register.readCaptcha', path: '/public/captcha', naming: [], valid: { id: 'c1', svg: '<svg/>' } },
  // figures
  { name: 'reports.getOverview', path: '/admin/overview', naming: [], valid: { non_admin_agents: 0 } },
  { name: 'reports.getTenantReport', args: [7], path: '/admin/reports', naming: [], valid: { trend: [] } },
  { name: 'reports.getCustomerReport', args: [7], path: '/agent/reports/customers', naming: [], valid: { total: 0 } },
  { name: 'billing.getOverview', path: '/admin/account/overview', naming: [], valid: { is_trial: true } },
  { name: 'billing.getSmsPage', args: [1], path: '/admin/billing/sms', naming: [], valid: { sms_balance: 0 } },
  { name: 'data.getStorage', path: '/admin/storage', naming: [], valid: { file_count: 0 } },
  { name: 'platform-ops.readOverview', path: '/platform/overview', naming: [], valid: { stats: {} } },
  { name: 'platform-ops.readReport', args: [7], path: '/platform/reports', naming: [], valid: { summary: {} } },
  { name: 'portal.readStats', path: '/portal/stats', naming: [], valid: { paid_cents: 0 } },
  { name: 'account.getMyStats', args: [7], path: '/agent/my-stats', naming: [], valid: { handled: 1 } },
  { name: 'workspace.readMyStats', path: '/agent/my-stats', naming: [], valid: { handled: 1 } },
  { name: 'workspace.readMyTrend', path: '/agent/reports/mine', naming: [], valid: { trend: [] } },
  // what a change answers
  { name: 'billing.orderPlan', args: [1], path: '/admin/billing/order-plan', naming: ['id'], valid: { id: 77 } },
  { name: 'billing.orderPack', args: [1], path: '/admin/billing/order-pack', naming: ['id'], valid: { id: 77 } },
  { name: 'billing.orderCustom', args: [50], path: '/admin/billing/order-custom', naming: ['id'], valid: { id: 77 } },
  { name: 'billing.orderSmsPack', args: [1], path: '/admin/billing/order-sms-pack', naming: ['id'], valid: { id: 77 } },
  { name: 'portal.orderRenewal', args: [3, 1], path: '/portal/tenants/3/order', naming: ['id'], valid: { id: 77 } },
  { name: 'crm.createCustomer', args: ['Ann', ''], path: '/agent/customers', naming: ['id'], valid: { id: 12 } },
  { name: 'visitors.visitorToCustomer', args: [9], path: '/agent/visitors/9/to-customer', naming: ['customer_id'], valid: { customer_id: 12 } },
  { name: 'kb.importPreview', args: [file()], path: '/agent/kb/import', naming: [], valid: { chunks: [] } },
  { name: 'kb.importConfirm', args: [[]], path: '/agent/kb/import/confirm', naming: [], valid: { created: 2 } },
  { name: 'crm.importPreview', args: [file()], path: '/admin/customers/import/preview', naming: [], valid: { file_id: 'f1' } },
  { name: 'crm.startImport', args: ['f1', 'merge', {}], path: '/admin/customers/import', naming: [], valid: { result_id: 3 } },
  { name: 'workspace.retranslateAll', args: [1], path: '/agent/conversations/1/retranslate', naming: [], valid: { translated: 2 } },
]

describe('record readers refuse an answer that is not their record', () => {
  it.each(READS.map((r) => [r.name, r] as const))('%s', async (_n, r) => {
    const call = () => fnOf(r.name)(...(r.args ?? []))
    const outcome = async (data: unknown, status = 200) => {
      answerWith(r.path, { status, data }, r.others)
      return call().then(
        () => 'read',
        (e: unknown) => errorText(e),
      )
    }
    const seen: [string, string][] = []
    const want: [string, string][] = []
    for (const [kind, data] of [['the record', r.valid], ...NOT_OBJECT, ...NO_MEMBERS, ['a 500', { message: 'Store down' }]] as [string, unknown][]) {
      seen.push([kind, await outcome(data, kind === 'a 500' ? 500 : 200)])
      const isRecord = kind === 'the record' || (r.naming.length === 0 && NO_MEMBERS.some(([k]) => k === kind))
      want.push([kind, kind === 'a 500' ? 'Store down' : isRecord ? 'read' : NOT_RECORD])
    }
    // an object with every member but a naming one is not the record either
    for (const k of r.naming) {
      const { [k]: _gone, ...rest } = r.valid as Record<string, unknown>
      seen.push([`without ${k}`, await outcome({ ...rest, [k]: null, other: 1 })])
      want.push([`without ${k}`, NOT_RECORD])
    }
    expect(seen).toEqual(want)
  })

  it.each([
    ['an object with its naming members', { a: 1, b: 0 }, ['a', 'b'], true],
    ['a naming member that is null counts as absent', { a: 1, b: null }, ['a', 'b'], false],
    ['one naming member missing', { a: 1, c: 1 }, ['a', 'b'], false],
    ['{} without naming members: the record of defaults', {}, [], true],
    ['text', 'a', [], false],
    ['a list', [{ a: 1 }], [], false],
    ['null', null, [], false],
  ])('readRecord: %s', (_n, v, naming, ok) => {
    const read = () => readRecord(v, naming)
    if (ok) expect(read()).toBe(v)
    else expect(read).toThrow(UnreadableAnswer)
  })

  it('a settings document whose read answers no record is a failed read: no save', async () => {
    const doc = useSettingsDoc(
      () => ({ name: '' }),
      async () => HTML,
    )
    expect(await doc.load()).toBe(false)
    expect([doc.loadError.value, doc.canSave.value, doc.doc.name]).toEqual([translate('common.badAnswer'), false, ''])
  })
})

// ---- the pages ----

interface Editor {
  name: string
  /** the page, where it is mounted, and its other reads answered */
  view: () => Promise<{ default: Component }>
  path: string
  pattern?: string
  storage?: Record<string, string>
  others?: (http: Page['http']) => void
  /** the record's read */
  read: string
  valid: unknown
  /** what the user does once the page is shown (a tab, a dialog) */
  prepare?: () => Promise<void>
  /** the failed read's box ('' when the page shows none of its own yet) */
  error: string
  /** the box tells the reason (a page may show its own text instead) */
  tells?: boolean
  /** reads again as the user would; default the button in the error box */
  reload?: () => Promise<void>
  /** what the user types before trying to save */
  type?: () => Promise<void>
  /** every control that sends the record */
  saves: string[]
  /** an empty state the page must not show while its read failed */
  empty?: string
  /** the record takes defaults for absent members: `{}` is the record of defaults, which can be saved */
  defaults?: true
}

const PLATFORM = { platform_token: 'P' }
const ADMIN = { role: '1' }

const EDITORS: Editor[] = [
  {
    name: 'tenant settings',
    view: () => import('@/views/merchant/TenantSettingsView.vue'),
    path: '/merchant/settings',
    storage: ADMIN,
    others: (h) => h.on('GET', '/admin/compliance', { body: {} }),
    read: '/admin/settings',
    valid: { name: 'Acme', default_lang: 'en', timezone: 'UTC', limit_settings: {} },
    error: '.ts-load-error',
    type: () => setValue('#ts-name', 'Typed name'),
    saves: ['.ts-save'],
  },
  {
    name: 'AI settings',
    view: () => import('@/views/merchant/AiSettingsView.vue'),
    path: '/merchant/ai',
    storage: ADMIN,
    others: (h) => h.on('GET', '/admin/models', { body: { chat: [] } }).on('GET', '/admin/sensitive-words', { body: { items: [] } }),
    read: '/admin/settings',
    valid: { name: 'Acme', chat_model_id: 1, credits_balance: 500, ai_settings: {}, limit_settings: {} },
    error: '.ai-load-error',
    saves: ['.ai-save-model', '.ai-save-handoff', '.ai-save-limits', '.ai-save-translate', '.ai-save-switches'],
  },
  {
    name: 'opening hours',
    view: () => import('@/views/merchant/HoursView.vue'),
    path: '/merchant/hours',
    storage: ADMIN,
    read: '/admin/settings',
    valid: { name: 'Acme', timezone: 'UTC', business_hours: { enabled: true } },
    error: '.hr-load-error',
    saves: ['.hr-save'],
  },
  {
    name: 'channel detail',
    view: () => import('@/views/merchant/ChannelDetailView.vue'),
    path: '/merchant/channel/3',
    pattern: '/merchant/channel/:id',
    storage: ADMIN,
    others: (h) =>
      h
        .on('GET', '/admin/settings', { body: { name: 'Acme', public_url: '' } })
        .on('GET', '/agent/kb/categories', { body: { items: [] } })
        .on('GET', '/admin/groups', { body: { items: [] } })
        .on('GET', '/admin/quick-questions', { body: { items: [] } }),
    read: '/admin/channels/3',
    valid: { id: 3, name: 'Web', status: 0, widget_key: 'wk1', settings: {}, kb_scope: null, group_id: null },
    error: '.cd-load-error',
    saves: ['.cd-save'],
  },
  {
    name: 'CRM access',
    defaults: true,
    view: () => import('@/views/merchant/CustomerSettingsView.vue'),
    path: '/merchant/crm',
    storage: ADMIN,
    read: '/admin/crm-settings',
    valid: { customer_visibility: 'own', customer_claim_enabled: true },
    prepare: () => click('[data-tab="access"]'),
    error: '.access-load-error',
    saves: ['.access .save'],
  },
  {
    name: 'team: group members',
    view: () => import('@/views/merchant/TeamView.vue'),
    path: '/merchant/team',
    storage: ADMIN,
    others: (h) =>
      h
        .on('GET', '/admin/labels', { body: { items: [] } })
        .on('GET', '/admin/groups', { body: { items: [{ id: 4, name: 'Pre-sales', member_count: 1, leader_names: '', channel_count: 0 }] } }),
    read: '/admin/groups/4/members',
    valid: { agents: [{ id: 1, name: 'Ada', group_id: 4 }], members: [{ id: 1, is_leader: false }] },
    prepare: async () => {
      await click('.tm-tab[data-tab="groups"]')
      await click('.tm-row[data-id="4"] [data-act="members"]')
    },
    error: '.gm-error',
    // the dialog reads again when it is opened again
    reload: async () => {
      await click('[data-modal="group-members"] .m-close')
      await click('.tm-row[data-id="4"] [data-act="members"]')
    },
    saves: ['.gm-save'],
  },
  {
    name: 'notifications',
    defaults: true,
    view: () => import('@/views/merchant/DataView.vue'),
    path: '/merchant/data',
    storage: ADMIN,
    others: (h) => h.on('GET', '/admin/data-export', { body: { items: [] } }),
    read: '/admin/notify-settings',
    valid: { notify_settings: {}, sms_balance: 5, email_available: true },
    prepare: () => click('.dv-tab[data-tab="notify"]'),
    error: '.nf-load-error',
    saves: ['.nf-save'],
  },
  {
    name: 'knowledge-base editor',
    view: () => import('@/views/merchant/KbEditView.vue'),
    path: '/merchant/kb/edit?id=4',
    pattern: '/merchant/kb/edit',
    storage: ADMIN,
    others: (h) => h.on('GET', '/agent/kb/categories', { body: { items: [] } }),
    read: '/agent/kb/entries',
    valid: { items: [{ id: 4, title: 'Opening hours', content: '9:00-18:00', category_id: null, enabled: false }], total: 1 },
    // a list answer that holds no entries is the entry not found
    error: '.kbe-load-error, .kbe-not-found',
    tells: false,
    saves: ['.kbe-save'],
  },
  {
    name: 'platform settings',
    defaults: true,
    view: () => import('@/views/platform/SettingsView.vue'),
    path: '/platform/settings',
    storage: PLATFORM,
    others: (h) =>
      h
        .on('GET', '/platform/invite-codes', { body: { items: [] } })
        .on('GET', '/platform/smtp-accounts', { body: { items: [] } })
        .on('GET', '/platform/settings/enc-key', { body: { fingerprint: 'FP', rotated_at: '' } })
        .on('GET', '/platform/sensitive-words', { body: { items: [] } }),
    read: '/platform/settings',
    valid: { basic: { platform_name: 'Acme', site_url: 'https://acme.test', contact: 'ops@acme.test' } },
    error: '.ps-load-error',
    // every tab's save, the first tab's (name, site address, contact) first
    saves: ['[data-panel=basic] .ps-save', '.ps-save'],
  },
  {
    name: 'payment channels',
    defaults: true,
    view: () => import('@/views/platform/PaymentView.vue'),
    path: '/platform/payment',
    storage: PLATFORM,
    read: '/platform/settings',
    valid: { public_url: 'https://pay.test', payment: { simulate: false, providers: [{ code: 'main-1', kind: 'openpay', name: 'Main', enabled: true }] } },
    error: '.pay-load-error',
    saves: ['.pay-sim', '.pay-add', '.ch-toggle', '.ch-del'],
    // "No payment channel configured" while two are stored
    empty: '.empty-row:not([data-error])',
  },
  {
    name: 'commission rules',
    defaults: true,
    view: () => import('@/views/platform/CommissionsView.vue'),
    path: '/platform/commission',
    storage: PLATFORM,
    others: (h) => h.on('GET', '/platform/withdrawals', { body: { items: [], total: 0 } }),
    read: '/platform/settings',
    valid: { commission: { default_rate: 15 } },
    prepare: () => click('.cm-tab[data-tab=rules]'),
    error: '.cm-rules-error',
    saves: ['.cm-save-rules'],
  },
  {
    name: 'public website editor',
    defaults: true,
    view: () => import('@/views/platform/SiteView.vue'),
    path: '/platform/site',
    storage: PLATFORM,
    others: (h) => h.on('GET', '/platform/site/channels', { body: { items: [] } }).on('GET', '/platform/site/contents', { body: { items: [] } }),
    read: '/platform/settings',
    valid: { site_basic: { slogan: 'Live slogan' } },
    prepare: () => click('.st-tab[data-tab=basic]'),
    error: '.st-load-error',
    saves: ['.sb-save'],
  },
  {
    name: 'agent profile',
    view: () => import('@/views/app/ProfileView.vue'),
    path: '/app/profile',
    read: '/auth/me',
    valid: { id: 2, name: 'Alex', display_name: 'Alex', phone: '13800000002', work_lang: 'en' },
    prepare: () => click('.pf-tab[data-tab="prefs"]'),
    error: '.pf-load-error',
    saves: ['.prefs-save'],
  },
  {
    name: 'reseller profile',
    view: () => import('@/views/portal/PortalProfileView.vue'),
    path: '/portal/profile',
    storage: { portal_token: 'R' },
    read: '/portal/profile',
    valid: { ref_code: 'REX1', name: 'Rex', email: 'rex@demo.test', phone: '' },
    error: '.pp-load-error',
    saves: ['.pp-save'],
  },
]

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
})

beforeAll(async () => {
  await Promise.all(EDITORS.map((e) => e.view()))
}, 120_000)

async function openEditor(e: Editor, read: Answer): Promise<Page> {
  page = await mountPage((await e.view()).default, {
    path: e.path,
    pattern: e.pattern,
    storage: e.storage,
    routes: (http) => {
      e.others?.(http)
      http.on('GET', e.read, read)
    },
  })
  await e.prepare?.()
  return page
}

/** `child` inside any of the boxes `boxes` names. */
const inside = (boxes: string, child: string) => boxes.split(', ').map((b) => `${b} ${child}`).join(', ')
const controls = (e: Editor) => e.saves.flatMap((sel) => [...document.querySelectorAll<HTMLButtonElement>(sel)])
const writes = (p: Page) => p.http.requests.filter((r) => r.method !== 'GET').map((r) => `${r.method} ${r.url}`)

const ANSWERS: [string, Answer, string][] = [
  ...[...NOT_OBJECT, ...NO_MEMBERS].map(([k, body]) => [k, { body }, NOT_RECORD] as [string, Answer, string]),
  ['a 500', { status: 500, body: { message: 'Store down' } }, 'Store down'],
]
/** `{}` and its like are a record for a page whose record takes defaults. */
const isDefaults = (e: Editor, kind: string) => !!e.defaults && NO_MEMBERS.some(([k]) => k === kind)

describe('an editor whose read holds no record saves nothing over it', () => {
  const cases = EDITORS.flatMap((e) => ANSWERS.filter(([kind]) => !isDefaults(e, kind)).map(([kind, answer, told]) => [e.name, kind, e, answer, told] as const))
  it.each(cases)('%s, answered %s: error with a reload, nothing sent; a reload that reads the record saves', async (_n, _k, e, answer, told) => {
    const p = await openEditor(e, answer)
    if (e.error) {
      const box = $(e.error)
      expect(box).not.toBeNull()
      if (e.tells !== false) expect(box!.textContent).toContain(told)
      if (!e.reload) expect($(inside(e.error, 'button'))).not.toBeNull()
    }
    if (e.empty) expect($(e.empty)).toBeNull()
    await e.type?.()
    for (const c of controls(e)) {
      expect([c.className, c.disabled]).toEqual([c.className, true])
      c.click()
      await idle()
    }
    expect(writes(p)).toEqual([])

    // the same page, once a read holds the record: the error goes and saving works
    p.http.on('GET', e.read, { body: e.valid })
    if (e.reload) await e.reload()
    else if (e.error) await click(inside(e.error, 'button'))
    else {
      cleanup(p)
      page = await openEditor(e, { body: e.valid })
    }
    if (e.error) expect($(e.error)).toBeNull()
    const now = controls(e)
    expect(now.length).toBeGreaterThan(0)
    expect(now.filter((c) => c.disabled).map((c) => c.className)).toEqual([])
  })
})

describe('an editor whose record takes defaults: `{}` is the record', () => {
  const cases = EDITORS.flatMap((e) => NO_MEMBERS.filter(([kind]) => isDefaults(e, kind)).map(([kind, body]) => [e.name, kind, e, body] as const))
  it.each(cases)('%s, answered %s: the defaults, no error, every save on', async (_n, _k, e, body) => {
    await openEditor(e, { body })
    expect($(e.error)).toBeNull()
    expect(document.body.textContent).not.toContain(NOT_RECORD)
    const shown = controls(e)
    expect(shown.length).toBeGreaterThan(0)
    expect(shown.filter((c) => c.disabled).map((c) => c.className)).toEqual([])
  })

  it.each([
    ['platform settings', '[data-panel=basic] .ps-save', 'PUT /platform/settings'],
    ['CRM access', '.access .save', 'PUT /admin/crm-settings'],
    ['notifications', '.nf-save', 'PUT /admin/notify-settings'],
  ])('%s answered {}: the first settings are saved', async (name, save, sent) => {
    const e = EDITORS.find((x) => x.name === name)!
    const p = await openEditor(e, { body: {} })
    p.http.on(sent.split(' ')[0], sent.split(' ')[1], { body: {} })
    await click(save)
    expect(writes(p)).toEqual([sent])
  })
})

describe('knowledge-base editor: an entry the list does not hold', () => {
  const entry = (id: number) => ({ id, title: id === 4 ? 'Opening hours' : `Entry ${id}`, content: `Text ${id}`, category_id: 2, enabled: false })
  /** Entries `from` down to 1, newest first, 20 a page. */
  const pageOf = (from: number, page: number) => {
    const all = Array.from({ length: from }, (_, i) => entry(from - i))
    return { items: all.slice((page - 1) * 20, page * 20), total: all.length }
  }
  async function openKb(list: (page: number, call: number) => unknown): Promise<Page> {
    let call = 0
    page = await mountPage((await import('@/views/merchant/KbEditView.vue')).default, {
      path: '/merchant/kb/edit?id=4',
      pattern: '/merchant/kb/edit',
      storage: ADMIN,
      routes: (http) =>
        http
          .on('GET', '/agent/kb/categories', { body: { items: [{ id: 2, name: 'Hours' }] } })
          .on('GET', '/agent/kb/entries', (req) => ({ body: list(Number(req.params?.page), ++call) }))
          .on('PUT', '/agent/kb/entries/4', { body: {} }),
    })
    return page
  }
  const save = () => $('.kbe-save') as HTMLButtonElement

  it('deleted between two page reads (entry 4 moved onto the page already read): "not found", nothing saved; found on a reload, it saves', async () => {
    // 24 entries when page 1 is read; entry 24 is deleted before page 2 is read
    const p = await openKb((n, call) => (call === 1 ? pageOf(24, n) : pageOf(23, n)))
    expect($('.kbe-not-found')!.textContent).toContain(translate('kb.entryNotFound'))
    expect(save().disabled).toBe(true)
    await setValue('#kbe-title', 'Typed over')
    save().click()
    await idle()
    expect(writes(p)).toEqual([])

    await click('.kbe-not-found button')
    expect($('.kbe-not-found')).toBeNull()
    expect(($('#kbe-title') as HTMLInputElement).value).toBe('Opening hours')
    expect(save().disabled).toBe(false)
    await click('.kbe-save')
    expect(p.http.requests.filter((r) => r.method === 'PUT').map((r) => [r.url, r.data])).toEqual([
      ['/agent/kb/entries/4', { category_id: 2, title: 'Opening hours', content: 'Text 4', enabled: false }],
    ])
  })

  it('an empty list answer is "not found" too: the empty form is never saved', async () => {
    const p = await openKb(() => ({ items: [], total: 0 }))
    expect($('.kbe-not-found')).not.toBeNull()
    expect(save().disabled).toBe(true)
    save().click()
    await idle()
    expect(writes(p)).toEqual([])
  })

  it('a list that answers the same rows on every page under a huge total: two reads, then "not found" with its reload', async () => {
    // past page 50 the list answers nothing, so a walk without end fails here instead of hanging
    const p = await openKb((n) => (n > 50 ? { items: [], total: 0 } : { items: pageOf(30, 1).items, total: 1e12 }))
    const reads = () => p.http.count('GET', '/agent/kb/entries')
    expect(reads()).toBe(2)
    expect($('.kbe-not-found')!.textContent).toContain(translate('kb.entryNotFound'))
    expect(save().disabled).toBe(true)
    await click('.kbe-not-found button')
    expect(reads()).toBe(4)
    expect($('.kbe-not-found')).not.toBeNull()
    expect(writes(p)).toEqual([])
  })
})

describe('the idle lock reads its minutes from the tenant settings', () => {
  afterEach(() => vi.useRealTimers())

  it.each([...NOT_OBJECT, ...NO_MEMBERS])('answered %s: the minutes last read in this browser apply, not "never"', async (_k, body) => {
    vi.useFakeTimers()
    localStorage.setItem('token', 'T')
    localStorage.setItem('idle_lock_min', '15')
    await setLang('en')
    installFakeHttp(apiClient).on('GET', '/admin/settings', { body })
    const IdleLock = (await import('@/components/IdleLock.vue')).default
    const wrapper = mount(IdleLock, { global: { mocks: { $t: translate } }, attachTo: document.body })
    try {
      await vi.advanceTimersByTimeAsync(0)
      await vi.advanceTimersByTimeAsync(15 * 60_000 + 10_000)
      expect(document.querySelector('.idle-lock')).not.toBeNull()
      expect(localStorage.getItem('idle_lock_min')).toBe('15')
    } finally {
      wrapper.unmount()
      document.body.innerHTML = ''
    }
  })
})
