// The CRM record pages mounted against the fake REST client: deals and the
// funnel, the trash, the to-dos, the import and the customer record page —
// what each sends, what it shows, and how it behaves when the server fails.
import { afterEach, describe, expect, it, vi } from 'vitest'
import DealsView from '@/views/app/DealsView.vue'
import CustomerTrashView from '@/views/app/CustomerTrashView.vue'
import CrmTodosView from '@/views/app/CrmTodosView.vue'
import CustomerImportView from '@/views/app/CustomerImportView.vue'
import CustomerDetailView from '@/views/app/CustomerDetailView.vue'
import { saveFile } from '@/shell'
import { $, $$, answer, cleanup, click, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'
import { translate } from '@/i18n'

vi.mock('@/shell', async (importOriginal) => ({ ...(await importOriginal<typeof import('@/shell')>()), saveFile: vi.fn(async () => {}) }))

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  vi.useRealTimers()
  vi.mocked(saveFile).mockClear()
})

const bodies = (http: FakeHttp, method: string, url: string) => http.requests.filter((r) => r.method === method && r.url === url).map((r) => r.data)
const texts = (sel: string) => $$(sel).map((e) => e.textContent?.trim())

// ---- deals ----

const tiles = [
  { id: 1, name: 'Qualify', deal_count: 1, amount_cents: 250000, is_won: false, is_lost: false },
  { id: 2, name: 'Won', deal_count: 1, amount_cents: 1234567, is_won: true, is_lost: false },
  { id: 3, name: 'Lost', deal_count: 0, amount_cents: 0, is_won: false, is_lost: true },
]
const dealRows = [
  { id: 7, name: 'Fit-out', amount_cents: 1234567, stage_id: 2, stage_name: 'Won', customer_id: 1, customer_name: 'Ann', expect_close_on: '2030-06-30' },
  { id: 8, name: 'Support', amount_cents: 250000, stage_id: 1, stage_name: 'Qualify', customer_id: null, customer_name: '', expect_close_on: null },
]

function dealRoutes(http: FakeHttp) {
  http.on('GET', '/agent/deals/funnel', { body: { items: tiles } })
  http.on('GET', '/agent/deals', (req) => ({ body: { items: req.params?.stage ? dealRows.filter((d) => String(d.stage_id) === req.params!.stage) : dealRows } }))
  http.on('POST', '/agent/deals/7/stage', { body: {} })
}

describe('deals', () => {
  it('shows the funnel and the deals; amounts in the tenant currency, won and lost tiles marked', async () => {
    page = await mountPage(DealsView, { path: '/app/deals', routes: dealRoutes })
    expect(texts('.tile .t-name')).toEqual(['Qualify', 'Won', 'Lost'])
    expect($$('.tile').map((t) => [t.classList.contains('won'), t.classList.contains('lost')])).toEqual([[false, false], [true, false], [false, true]])
    expect($('.deal-row[data-id="7"] .amount')?.textContent).toContain('12,345.67')
    expect($('.deal-row[data-id="8"]')?.textContent).toContain('-')
    expect($('.deal-row[data-id="8"] .cust-link')).toBeNull()
  })

  it('moving a deal posts the new stage at once and reloads both; the same stage sends nothing', async () => {
    page = await mountPage(DealsView, { path: '/app/deals', routes: dealRoutes })
    const funnelLoads = page.http.count('GET', '/agent/deals/funnel')
    await setValue('.deal-row[data-id="7"] .move', '2')
    expect(page.http.count('POST', '/agent/deals/7/stage')).toBe(0)
    await setValue('.deal-row[data-id="7"] .move', '3')
    expect(bodies(page.http, 'POST', '/agent/deals/7/stage')).toEqual([{ stage_id: 3 }])
    expect(page.http.count('GET', '/agent/deals/funnel')).toBe(funnelLoads + 1)
  })

  it('a failed move shows the error, reloads, and the select shows the stage the deal still has', async () => {
    page = await mountPage(DealsView, { path: '/app/deals', routes: dealRoutes })
    page.http.on('POST', '/agent/deals/7/stage', { status: 409, body: { message: 'Deal is locked' } })
    await setValue('.deal-row[data-id="7"] .move', '3')
    expect(errorToasts()).toEqual(['Deal is locked'])
    expect(($('.deal-row[data-id="7"] .move') as HTMLSelectElement).value).toBe('2')
  })

  it('a failed reload under another stage shows its error in the table and none of the old deals; the tiles stay', async () => {
    page = await mountPage(DealsView, { path: '/app/deals', routes: dealRoutes })
    expect($$('.deal-row')).toHaveLength(2)
    page.http.on('GET', '/agent/deals', { status: 500, body: { message: 'Deal store down' } })
    await setValue('.f-stage', '2')
    expect($$('.deal-row')).toHaveLength(0)
    expect($('.empty-row[data-error] .empty-msg')?.textContent).toBe('Deal store down')
    expect($$('.tile')).toHaveLength(3)
    dealRoutes(page.http)
    await click('.tile[data-stage="2"]')
    expect($$('.deal-row').map((r) => r.dataset.id)).toEqual(['7'])
    expect($('.empty-row')).toBeNull()
  })

  it('a tile of a stage without deals filters the list to none and keeps every tile', async () => {
    page = await mountPage(DealsView, { path: '/app/deals', routes: dealRoutes })
    await click('.tile[data-stage="3"]')
    expect(page.http.requests.filter((r) => r.url === '/agent/deals').at(-1)?.params).toEqual({ stage: '3' })
    expect($('.empty-row, td[colspan]')?.textContent).toContain('No deals')
    expect($$('.tile')).toHaveLength(3)
    expect(($('.f-stage') as HTMLSelectElement).value).toBe('3')
  })
})

// ---- trash ----

const day = 86_400_000
const trashRow = (id: number, ageMs: number, o: Record<string, unknown> = {}) => ({
  id,
  display_seq: 1000 + id,
  name: 'C' + id,
  company: 'Co',
  deleted_at: new Date(Date.now() - ageMs).toISOString(),
  ...o,
})

describe('customer trash', () => {
  it('shows days left, "—" for empty names and companies, and no pager with 20 or fewer', async () => {
    page = await mountPage(CustomerTrashView, {
      path: '/app/customers/trash',
      storage: { role: '1' },
      routes: (http) =>
        http.on('GET', '/agent/customers/trash', {
          body: { items: [trashRow(1, 1000), trashRow(2, 29 * day + 3_600_000, { name: '', company: '' }), trashRow(3, 31 * day)], total: 20 },
        }),
    })
    expect(texts('.trash-row .remain')).toEqual(['30 days', '1 day', '0 days'])
    expect(texts('.trash-row[data-id="2"] td')?.slice(1, 3)).toEqual(['—#1002', '—'])
    expect($('.trash-total')?.textContent).toBe('20')
    expect($('.pager')).toBeNull()
  })

  it('restores one or the selected ones, then reloads; a failed reload keeps the list', async () => {
    page = await mountPage(CustomerTrashView, {
      path: '/app/customers/trash',
      storage: { role: '1' },
      routes: (http) =>
        http
          .on('GET', '/agent/customers/trash', { body: { items: [trashRow(1, day), trashRow(2, day)], total: 21 } })
          .on('POST', '/agent/customers/1/restore', { body: {} })
          .on('POST', '/admin/customers/restore', { body: {} }),
    })
    expect($('.pg-num')?.textContent).toBe('1 / 2')
    expect(($('.restore-sel') as HTMLButtonElement).disabled).toBe(true)
    await click('.trash-row[data-id="1"] .restore')
    expect(page.http.requests.find((r) => r.url === '/agent/customers/1/restore')?.data).toBeUndefined()
    expect(page.http.count('GET', '/agent/customers/trash')).toBe(2)

    await setValue('.tick-all', true)
    page.http.on('GET', '/agent/customers/trash', { status: 500, body: { message: 'Trash offline' } })
    await click('.restore-sel')
    expect(bodies(page.http, 'POST', '/admin/customers/restore')).toEqual([{ ids: [1, 2] }])
    expect(errorToasts()).toEqual(['Trash offline'])
    expect($$('.trash-row')).toHaveLength(2)
  })
})

describe('customer trash, the last row of the last page', () => {
  it('restoring it goes back to the page before, with its rows and the new total', async () => {
    const stored = Array.from({ length: 21 }, (_, i) => trashRow(i + 1, day))
    page = await mountPage(CustomerTrashView, {
      path: '/app/customers/trash',
      storage: { role: '1' },
      routes: (http) =>
        http
          .on('GET', '/agent/customers/trash', (req) => {
            const p = Number(req.params?.page)
            return { body: { items: stored.slice((p - 1) * 20, p * 20), total: stored.length } }
          })
          .on('POST', '/agent/customers/21/restore', () => {
            stored.pop()
            return { body: {} }
          }),
    })
    await click('.pg-next')
    expect([$('.pg-num')?.textContent, $$('.trash-row').map((r) => r.dataset.id)]).toEqual(['2 / 2', ['21']])
    await click('.trash-row[data-id="21"] .restore')
    expect(page.http.requests.filter((r) => r.url === '/agent/customers/trash').map((r) => r.params)).toEqual([{ page: 1 }, { page: 2 }, { page: 2 }, { page: 1 }])
    expect($$('.trash-row')).toHaveLength(20)
    expect($('.trash-total')?.textContent).toBe('20')
    expect($('.empty-row')).toBeNull()
  })
})

// ---- to-dos ----

describe('follow-up to-dos', () => {
  const noon = new Date(2024, 4, 31, 12, 0)
  const todo = (id: number, next: Date, userId: number, o: Record<string, unknown> = {}) => ({
    id,
    customer_id: 10 + id,
    customer_name: 'Cust ' + id,
    customer_seq: 1000 + id,
    content: 'Call back ' + id,
    next_at: next.toISOString(),
    user_id: userId,
    user_name: 'User ' + userId,
    ...o,
  })
  const list = [
    todo(1, new Date(2024, 4, 31, 11, 59), 7),
    todo(2, new Date(2024, 4, 31, 23, 59), 7, { customer_name: '' }),
    todo(3, new Date(2024, 5, 1, 0, 0), 9),
  ]
  const routes = (isLeader: boolean | 'fails') => (http: FakeHttp) =>
    http
      .on('GET', '/agent/follows/todos', { body: { items: list } })
      .on('GET', '/auth/me', isLeader === 'fails' ? { status: 500 } : { body: { is_leader: isLeader } })
      .on('POST', '/agent/follows/1/done', { body: {} })

  it.each<[string, string, boolean | 'fails', string[] | null]>([
    ['an administrator who leads no group', '1', false, ['mine', 'all']],
    ['a group leader', '2', true, ['mine', 'group']],
    ['an administrator leading a group', '1', true, ['mine', 'group', 'all']],
    ['an ordinary agent', '2', false, null],
    ['an agent whose profile cannot be read', '2', 'fails', null],
  ])('%s sees the scopes %j', async (_n, role, isLeader, scopes) => {
    page = await mountPage(CrmTodosView, { path: '/app/todos', storage: { role }, routes: routes(isLeader) })
    expect($('.f-scope') ? $$('.f-scope option').map((o) => (o as HTMLOptionElement).value) : null).toEqual(scopes)
  })

  it('groups overdue, today and upcoming; the done button only on own to-dos; done removes at once', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(noon)
    page = await mountPage(CrmTodosView, { path: '/app/todos', storage: { role: '1' }, routes: routes(false) })
    expect(page.http.requests.map((r) => r.url)).toEqual(['/agent/follows/todos', '/auth/me'])
    expect(['overdue', 'today', 'future'].map((g) => $$(`[data-group="${g}"] .todo-row`).map((r) => r.dataset.id))).toEqual([['1'], ['2'], ['3']])
    expect($('[data-group="today"] .cust-link')?.textContent).toBe('#1002')
    expect($('.owner')).toBeNull()
    expect($$('.todo-row .done').length).toBe(2)

    await setValue('.f-scope', 'all')
    expect(page.http.requests.filter((r) => r.url === '/agent/follows/todos').map((r) => r.params)).toEqual([{ scope: 'mine' }, { scope: 'all' }])
    expect($('.todo-row[data-id="3"] .owner')?.textContent).toBe('User 9')
    expect($('.todo-row[data-id="3"] .done')).toBeNull()

    await click('.todo-row[data-id="1"] .done')
    expect($('.todo-row[data-id="1"]')).toBeNull()
    expect($('[data-group="overdue"] .empty')?.textContent).toBe('None')
    expect(page.http.count('GET', '/agent/follows/todos')).toBe(2)
  })

  it('a failed done keeps the to-do and shows the error', async () => {
    page = await mountPage(CrmTodosView, {
      path: '/app/todos',
      routes: (http) => {
        routes(false)(http)
        http.on('POST', '/agent/follows/1/done', { status: 403, body: { message: 'Not yours' } })
      },
    })
    await click('.todo-row[data-id="1"] .done')
    expect(errorToasts()).toEqual(['Not yours'])
    expect($('.todo-row[data-id="1"]')).not.toBeNull()
  })
})

// ---- import ----

async function chooseFile(name = 'people.csv'): Promise<void> {
  const input = $('.file-input') as HTMLInputElement
  Object.defineProperty(input, 'files', { value: [new File(['x'], name, { type: 'text/csv' })], configurable: true })
  input.dispatchEvent(new Event('change'))
  await idle()
}

function importRoutes(http: FakeHttp, results: unknown = []) {
  http
    .on('GET', '/agent/customer-fields', { body: { items: [{ id: 1, key: 'birthday', label: '生日', type: 4, options: [], enabled: true }] } })
    .on('POST', '/admin/customers/import/preview', {
      body: { file_id: 'f1', header: ['Company Name', 'Hotel', 'E-Mail', ' Birthday ', 'Misc'], samples: [['Acme', '139', 'a@x.io']], rows: 251 },
    })
    .on('POST', '/admin/customers/import', { body: { result_id: 'r9', ok: 1, skip: 0, fail: 250 } })
    .on('GET', '/admin/customers/import/r9/result', { body: results })
}

describe('customer import', () => {
  const failed = [{ line: 2, status: 'ok', reason: '' }, ...Array.from({ length: 250 }, (_, i) => ({ line: i + 3, status: 'fail', reason: i === 0 ? '=cmd' : 'bad ' + i }))]

  it('guesses the mapping, sends the chosen one, shows 200 of 250 failed rows and saves all 250', async () => {
    page = await mountPage(CustomerImportView, { path: '/app/customers/import', storage: { role: '1' }, routes: (h) => importRoutes(h, failed) })
    expect($('.step.on')?.dataset.step).toBe('1')
    await chooseFile()
    expect($('.step.on')?.dataset.step).toBe('2')
    expect($('.detected')?.textContent).toBe('251 rows, 5 columns detected')
    expect($$('.map-field').map((s) => (s as HTMLSelectElement).value)).toEqual(['name', 'phone', 'email', 'custom:birthday', ''])
    expect(texts('.map-row .sample')).toEqual(['Acme', '139', 'a@x.io', '', ''])
    await setValue('.map-row[data-col="2"] .map-field', '')
    await setValue('.dedup-skip', true)
    await click('.start')
    expect(bodies(page.http, 'POST', '/admin/customers/import')).toEqual([{ file_id: 'f1', dedup: 'skip', mapping: { '0': 'name', '1': 'phone', '3': 'custom:birthday' } }])
    expect($('.step.on')?.dataset.step).toBe('3')
    expect([$('.sum-ok')?.textContent, $('.sum-fail')?.textContent]).toEqual(['1', '250'])
    expect($$('.bad-row')).toHaveLength(200)

    await click('.download-bad')
    const [blob, name] = vi.mocked(saveFile).mock.calls[0]
    expect(name).toBe('import-failed.csv')
    expect(blob.type).toBe('text/csv;charset=utf-8')
    const bytes = await new Promise<Uint8Array>((resolve) => {
      const reader = new FileReader()
      reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer))
      reader.readAsArrayBuffer(blob)
    })
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes)
    const lines = text.split('\n')
    expect(lines).toHaveLength(251)
    expect(lines[0]).toBe('\ufeffRow,Result,Details')
    expect(lines[1]).toBe(`3,Failed,"'=cmd"`)
    expect(lines[250]).toBe('252,Failed,"bad 249"')
  })

  it('a file is imported once: after a successful import the start stays disabled until a new file is chosen', async () => {
    page = await mountPage(CustomerImportView, { path: '/app/customers/import', storage: { role: '1' }, routes: (h) => importRoutes(h) })
    await chooseFile()
    await click('.start')
    expect(page.http.count('POST', '/admin/customers/import')).toBe(1)
    expect(($('.start') as HTMLButtonElement).disabled).toBe(true)
    await click('.start')
    expect(page.http.count('POST', '/admin/customers/import')).toBe(1)
    await click('.reupload')
    await chooseFile('more.csv')
    expect(($('.start') as HTMLButtonElement).disabled).toBe(false)
    await click('.start')
    expect(page.http.count('POST', '/admin/customers/import')).toBe(2)
  })

  it('a failed upload shows the error under the card and stays at step 1; the same file can be chosen again', async () => {
    page = await mountPage(CustomerImportView, {
      path: '/app/customers/import',
      storage: { role: '1' },
      routes: (h) => {
        importRoutes(h)
        h.on('POST', '/admin/customers/import/preview', { status: 400, body: { message: 'The file is not UTF-8 encoded.' } })
      },
    })
    await chooseFile()
    expect($('.upload-error')?.textContent).toBe('The file is not UTF-8 encoded.')
    expect($('.step.on')?.dataset.step).toBe('1')
    expect(($('.file-input') as HTMLInputElement).value).toBe('')
    importRoutes(page.http)
    await chooseFile()
    expect($('.upload-error')).toBeNull()
    expect(page.http.count('POST', '/admin/customers/import/preview')).toBe(2)
    const sent = page.http.requests.at(-1)?.data as FormData
    expect((sent.get('file') as File).name).toBe('people.csv')
    await click('.reupload')
    expect([$('.step.on')?.dataset.step, $('.mapping-card'), $('.pick-file') !== null]).toEqual(['1', null, true])
  })

  it('when only the result call fails, the counts show without a table and nothing can be downloaded', async () => {
    page = await mountPage(CustomerImportView, {
      path: '/app/customers/import',
      storage: { role: '1' },
      routes: (h) => {
        importRoutes(h)
        h.on('GET', '/admin/customers/import/r9/result', { status: 500, body: { message: 'Result store down' } })
      },
    })
    await chooseFile()
    await click('.start')
    expect(errorToasts()).toEqual(['Result store down'])
    expect($('.sum-fail')?.textContent).toBe('250')
    expect($('.bad-rows') ?? $('.all-ok')).toBeNull()
    expect(($('.download-bad') as HTMLButtonElement).disabled).toBe(true)
    // the import itself ran: starting it again would import the rows twice
    expect(($('.start') as HTMLButtonElement).disabled).toBe(true)
  })

  it('an answer that is no array counts as no rows', async () => {
    page = await mountPage(CustomerImportView, { path: '/app/customers/import', storage: { role: '1' }, routes: (h) => importRoutes(h, { items: [] }) })
    await chooseFile()
    await click('.start')
    expect($('.all-ok')?.textContent).toBe('All rows imported, nothing skipped or failed.')
  })
})

// ---- the customer record ----

const customerRecord = {
  id: 1,
  display_seq: 1001,
  name: 'Ann Lee',
  gender: 2,
  company: 'Lee Retail',
  title: '',
  stage_id: 1,
  stage_name: 'Lead',
  owner_id: 7,
  owner_name: 'Alex',
  tags: [{ id: 9, name: '@dup' }],
  custom: { industry: 'Retail', multi: 'B', budget: '12', old: 'legacy' },
  note: 'n',
  suspect_dup: true,
  contacts: [{ id: 50, kind: 1, value: '139' }],
  visitors: [{ id: 5001, name: '', display_seq: 7, phone: '', email: 'a@x.io' }],
  last_contact_at: null,
  created_at: '2024-05-01T00:00:00Z',
}

const tlItem = (kind: string, id: number, o: Record<string, unknown> = {}) => ({ kind, id, created_at: '2024-05-01T00:00:00Z', actor: '', summary: kind + ' ' + id, extra: '', ...o })

function recordRoutes(http: FakeHttp, o: { timeline?: (page: number) => unknown[] } = {}) {
  http
    .on('GET', '/agent/customer-stages', { body: { items: [{ id: 1, name: 'Lead' }, { id: 2, name: 'Won' }] } })
    .on('GET', '/agent/agents', { body: { items: [{ id: 7, name: 'alex', display_name: 'Alex' }] } })
    .on('GET', '/agent/customer-tags', { body: { items: [{ id: 9, name: '@dup' }, { id: 10, name: 'VIP' }] } })
    .on('GET', '/agent/deal-stages', { body: { items: [{ id: 4, name: 'Qualify' }, { id: 5, name: 'Proposal' }] } })
    .on('GET', '/agent/customer-fields', {
      body: {
        items: [
          { id: 1, key: 'industry', label: 'Industry', type: 5, options: ['Retail', 'Tech'], required: true, enabled: true },
          { id: 2, key: 'multi', label: 'Multi', type: 6, options: ['A', 'B', 'C'], enabled: true },
          { id: 3, key: 'budget', label: 'Budget', type: 3, options: [], enabled: true },
          { id: 4, key: 'old', label: 'Old', type: 1, options: [], enabled: false },
          { id: 5, key: 'empty_old', label: 'Empty old', type: 1, options: [], enabled: false },
        ],
      },
    })
    .on('GET', '/agent/customers/1', () => ({ body: structuredClone(customerRecord) }))
    .on('GET', '/agent/customers/1/merge-logs', { body: { items: [{ id: 3, merged_id: 42, created_at: '2024-05-02T00:00:00Z', snapshot: '{"visitors":[{"id":6001}]}' }] } })
    .on('GET', '/agent/customers/1/deals', { body: { items: [{ id: 1, name: 'Fit-out', amount_cents: 1234567, stage_name: 'Proposal' }] } })
    .on('GET', '/agent/customers/1/timeline', (req) => ({
      body: { items: o.timeline ? o.timeline(Number(req.params?.page)) : [tlItem('conversation', 11, { extra: '3' }), tlItem('conversation', 12), tlItem('follow', 5, { extra: '2024-06-01 10:00' })] },
    }))
    .on('PUT', '/agent/customers/1', { body: {} })
    .on('POST', '/agent/customers/1/deals', { body: {} })
    .on('POST', '/agent/customers/1/follows', { body: {} })
    .on('POST', '/admin/customers/merge', { body: {} })
    .on('POST', '/admin/customers/split', { body: {} })
    .on('GET', '/agent/conversations/11/messages', {
      body: { items: [{ id: 1, sender_kind: 0, content: 'hi' }, { id: 2, sender_kind: 1, sender_name: '', content: 'note', private: true }, { id: 3, sender_kind: 1, sender_name: 'Alex', content: 'hello' }] },
    })
    .on('GET', '/agent/conversations/12/messages', { body: { items: [] } })
}

const openRecord = (role = '1', o: Parameters<typeof recordRoutes>[1] = {}, more?: (h: FakeHttp) => void) =>
  mountPage(CustomerDetailView, {
    path: '/app/customers/1',
    pattern: '/app/customers/:id',
    storage: { role },
    routes: (h) => {
      recordRoutes(h, o)
      more?.(h)
    },
  })
const lastPut = (http: FakeHttp) => bodies(http, 'PUT', '/agent/customers/1').at(-1) as Record<string, unknown>

describe('customer record', () => {
  it('opens with the vocabularies, then the customer and merge logs, then the timeline and deals', async () => {
    page = await openRecord()
    const urls = page.http.requests.map((r) => r.url)
    expect(urls.slice(0, 5).sort()).toEqual(['/agent/agents', '/agent/customer-fields', '/agent/customer-stages', '/agent/customer-tags', '/agent/deal-stages'])
    expect(urls.slice(5, 7).sort()).toEqual(['/agent/customers/1', '/agent/customers/1/merge-logs'])
    expect(urls.slice(7).sort()).toEqual(['/agent/customers/1/deals', '/agent/customers/1/timeline'])
    expect($('.cd-name')?.textContent).toBe('Ann Lee')
    expect($('.stage-chip')?.textContent).toBe('Lead')
    expect($('.head .dup-tag')?.textContent).toBe('Possible duplicate')
    expect(texts('.tag-chip span')).toEqual(['Possible duplicate'])
    expect(texts('.add-tag option')).toEqual(['+ Add tag', 'VIP'])
    expect(texts('.rows dt')).toContain('Industry*')
    expect($('.field[data-key="old"]')?.textContent).toContain('legacy')
    expect($('.field[data-key="empty_old"]')).toBeNull()
    expect($('.visitor-row a')?.textContent).toBe('#7')
    expect($('.deal-box')?.textContent).toContain('12,345.67')
    expect(($('.deal-stage') as HTMLSelectElement).value).toBe('4')
  })

  it('an agent sees no merge card and never loads merge logs', async () => {
    page = await openRecord('2')
    expect($('.merge-card')).toBeNull()
    expect(page.http.count('GET', '/agent/customers/1/merge-logs')).toBe(0)
  })

  it('a profile change saves the whole profile: disabled values kept, options in ticked order, numbers as numbers', async () => {
    page = await openRecord()
    await setValue('.p-company', 'Lee Stores')
    expect(lastPut(page.http)).toEqual({
      name: 'Ann Lee',
      gender: 2,
      company: 'Lee Stores',
      title: '',
      stage_id: 1,
      owner_id: 7,
      note: 'n',
      custom: { industry: 'Retail', multi: 'B', budget: 12, old: 'legacy' },
    })
    expect(page.http.count('GET', '/agent/customers/1/timeline')).toBe(2)
    expect(page.http.count('GET', '/agent/customers/1')).toBe(1)

    const option = (v: string) => `.field[data-key="multi"] .cf-option[value="${v}"]`
    await setValue(option('B'), false)
    await setValue(option('C'), true)
    await setValue(option('A'), true)
    expect((lastPut(page.http).custom as Record<string, unknown>).multi).toBe('C,A')
    await setValue('.field[data-key="industry"] select', '')
    await setValue('.p-stage', '')
    await setValue('.p-owner', '')
    expect(lastPut(page.http)).toMatchObject({ stage_id: null, owner_id: null, custom: { multi: 'C,A', budget: 12, old: 'legacy' } })
    expect('industry' in (lastPut(page.http).custom as object)).toBe(false)
  })

  it('a failed save shows the error and the stored value again', async () => {
    page = await openRecord()
    page.http.on('PUT', '/agent/customers/1', { status: 500, body: { message: 'Profile store down' } })
    await setValue('.p-company', 'Typo Ltd')
    expect(errorToasts()).toEqual(['Profile store down'])
    expect(page.http.count('GET', '/agent/customers/1')).toBe(2)
    expect(($('.p-company') as HTMLInputElement).value).toBe('Lee Retail')
  })

  it.each<[string, string, number | null]>([
    ['12.345', 'Renewal', 1235],
    ['', 'Renewal', 0],
    ['5', '   ', null],
  ])('a deal with the amount %j and name %j sends %j cents', async (amount, name, cents) => {
    page = await openRecord()
    await setValue('.deal-name', name)
    ;($('.deal-amount') as HTMLInputElement).value = amount
    await click('.deal-add')
    const sent = bodies(page.http, 'POST', '/agent/customers/1/deals')
    if (cents === null) expect(sent).toEqual([])
    else {
      expect(sent).toEqual([{ name: 'Renewal', amount_cents: cents, stage_id: 4 }])
      expect([($('.deal-name') as HTMLInputElement).value, ($('.deal-amount') as HTMLInputElement).value, ($('.deal-stage') as HTMLSelectElement).value]).toEqual(['', '', '4'])
      expect(page.http.count('GET', '/agent/customers/1/deals')).toBe(2)
    }
  })

  it('a follow-up sends the trimmed text and the times in UTC, then clears them', async () => {
    page = await openRecord()
    await click('.fu-save')
    expect(page.http.count('POST', '/agent/customers/1/follows')).toBe(0)
    await setValue('.fu-kind', '3')
    await setValue('.fu-next', '2024-06-01T09:30')
    await setValue('.fu-content', '  Sent the offer ')
    await click('.fu-save')
    expect(bodies(page.http, 'POST', '/agent/customers/1/follows')).toEqual([
      { kind: 3, content: 'Sent the offer', next_at: new Date(2024, 5, 1, 9, 30).toISOString() },
    ])
    expect([($('.fu-content') as HTMLTextAreaElement).value, ($('.fu-next') as HTMLInputElement).value, ($('.fu-kind') as HTMLSelectElement).value]).toEqual(['', '', '3'])
  })

  it('unfolds one conversation at a time, without internal notes; the same link folds it', async () => {
    page = await openRecord()
    await click('.tl-item[data-id="11"] .unfold')
    expect(texts('.msg .msg-text')).toEqual(['hi', 'hello'])
    expect(texts('.msg b')).toEqual(['Ann Lee', 'Alex'])
    expect($('.tl-item[data-id="11"] .sub')?.textContent).toContain('3 messages')
    await click('.tl-item[data-id="12"] .unfold')
    expect($('.tl-item[data-id="11"] .msgs')).toBeNull()
    expect($('.tl-item[data-id="12"] .no-msgs')?.textContent).toBe('No messages in this conversation')
    expect($('.tl-item[data-id="12"] .sub')?.textContent).toContain('0 messages')
    await click('.tl-item[data-id="12"] .unfold')
    expect($('.msgs')).toBeNull()
  })

  it('a failed timeline reload under another kind shows its error with a reload and none of the old items, never "no activity"', async () => {
    page = await openRecord()
    expect($$('.tl-item')).toHaveLength(3)
    page.http.on('GET', '/agent/customers/1/timeline', { status: 500, body: { message: 'Timeline offline' } })
    await setValue('.tl-kind', 'ticket')
    expect($$('.tl-item')).toHaveLength(0)
    expect($('.tl-load-error span')?.textContent?.trim()).toBe(translate('common.loadFailed', { msg: 'Timeline offline' }))
    expect($('.tl-empty')).toBeNull()
    expect($('.load-more')).toBeNull()
    page.http.on('GET', '/agent/customers/1/timeline', { body: { items: [tlItem('ticket', 31)] } })
    await click('.tl-load-error button')
    expect(page.http.requests.at(-1)?.params).toEqual({ page: 1, kind: 'ticket' })
    expect($$('.tl-item').map((i) => i.dataset.kind)).toEqual(['ticket'])
    expect($('.tl-load-error')).toBeNull()
  })

  it('load more after a page of exactly 30 followed by an empty page hides the button and keeps the items', async () => {
    const full = Array.from({ length: 30 }, (_, i) => tlItem('follow', i + 1))
    page = await openRecord('1', { timeline: (p) => (p === 1 ? full : []) })
    expect($$('.tl-item')).toHaveLength(30)
    await click('.load-more')
    expect(page.http.requests.filter((r) => r.url === '/agent/customers/1/timeline').map((r) => r.params)).toEqual([{ page: 1 }, { page: 2 }])
    expect($$('.tl-item')).toHaveLength(30)
    expect($('.load-more')).toBeNull()
  })

  it('merges after the danger question and splits with the snapshot visitors', async () => {
    page = await openRecord()
    await setValue('.merge-id', '42')
    $('.merge-btn')!.click()
    expect(await answer(true)).toContain('Merge customer #42 into this one?')
    expect(bodies(page.http, 'POST', '/admin/customers/merge')).toEqual([{ kept_id: 1, merged_id: 42 }])
    expect($('.merge-log')?.textContent).toContain('Merged in #42')
    $('.merge-log .split')!.click()
    expect(await answer(true)).toContain('Split customer #42 back out')
    expect(bodies(page.http, 'POST', '/admin/customers/split')).toEqual([{ merge_log_id: 3, visitor_ids: [6001] }])
  })

  it('a snapshot that cannot be read makes the split fail with the network message; nothing is sent', async () => {
    page = await openRecord('1', {}, (h) =>
      h.on('GET', '/agent/customers/1/merge-logs', { body: { items: [{ id: 3, merged_id: 42, created_at: '', snapshot: '{broken' }] } }),
    )
    $('.merge-log .split')!.click()
    await answer(true)
    expect(errorToasts()).toEqual(['Network problem — please try again in a moment'])
    expect(page.http.count('POST', '/admin/customers/split')).toBe(0)
  })
})
