// The customer list and the CRM settings page, mounted against the fake REST
// client: what an agent and an administrator see, the column choice, the
// custom-field filter, the export's filters, and the settings page's row
// updates, confirmations and add rows.
import { afterEach, describe, expect, it } from 'vitest'
import CustomersView from '@/views/app/CustomersView.vue'
import CustomerSettingsView from '@/views/merchant/CustomerSettingsView.vue'
import { $, $$, answer, cleanup, click, enter, errorToasts, idle, mountPage, setValue, type Page } from './page-harness'
import type { FakeHttp } from './fake-http'
import { setLang } from '@/i18n'

let page: Page | undefined
afterEach(() => cleanup(page))

const rows = [
  { id: 1, display_seq: 1001, name: 'Ann', company: 'Acme', stage_name: 'Lead', owner_name: 'Alex', suspect_dup: false, last_contact_at: null, created_at: '2024-05-01T00:00:00Z' },
  { id: 2, display_seq: 1002, name: '', company: '', stage_name: '', owner_name: '', suspect_dup: true, last_contact_at: null, created_at: '2024-05-01T00:00:00Z' },
]

function customerRoutes(http: FakeHttp) {
  http
    .on('GET', '/agent/customers', { body: { items: rows, total: 41 } })
    .on('GET', '/agent/customer-stages', { body: { items: [{ id: 1, name: 'Lead' }] } })
    .on('GET', '/agent/customer-tags', { body: { items: [{ id: 9, name: '@dup' }] } })
    .on('GET', '/agent/agents', { body: { items: [{ id: 7, name: 'alex', display_name: 'Alex' }] } })
    .on('GET', '/agent/customer-fields', {
      body: {
        items: [
          { id: 1, key: 'industry', label: 'Industry', type: 5, options: ['Retail', 'Tech'], enabled: true },
          { id: 2, key: 'note2', label: 'Free text', type: 1, options: [], enabled: true },
          { id: 3, key: 'old', label: 'Old', type: 1, options: [], enabled: false },
        ],
      },
    })
}

const lastQuery = (http: FakeHttp) => http.requests.filter((r) => r.url === '/agent/customers').at(-1)?.params
const headers = () => $$('.customers thead th').map((t) => t.textContent?.trim())

describe('customer list', () => {
  it('an agent sees no tick boxes, no bulk bar and no import, export or trash', async () => {
    page = await mountPage(CustomersView, { path: '/app/customers', routes: customerRoutes })
    expect($$('.tick-row')).toHaveLength(0)
    expect($('.tick-all')).toBeNull()
    expect($('.import-btn') ?? $('.export-btn') ?? $('.trash-btn')).toBeNull()
    expect($('.create-btn')).not.toBeNull()
    expect($$('.pg-link').map((b) => b.textContent?.trim())).toEqual(['1', '2', '3'])
    expect($$('.cust-row .c-name').map((e) => e.textContent)).toEqual(['Ann', '#1002'])
    expect($$('.cust-row')[1].querySelector('.dup-tag')?.textContent).toBe('Possible duplicate')
  })

  it('an administrator ticks rows, sees the bulk bar, and a tick does not open the customer', async () => {
    page = await mountPage(CustomersView, { path: '/app/customers', storage: { role: '1' }, routes: customerRoutes })
    await setValue('.tick-all', true)
    expect($('.sel-count')?.textContent).toBe('2 selected')
    expect(($('.bulk-assign') as HTMLButtonElement).disabled).toBe(true)
    $$('.tick-row')[0].closest('td')!.click()
    await idle()
    expect(page.router.currentRoute.value.path).toBe('/app/customers')
    $$('.cust-row')[0].querySelectorAll('td')[1].click()
    await idle()
    expect(page.router.currentRoute.value.path).toBe('/app/customers/1')
  })

  it.each<[string, string | null, string[]]>([
    ['all five when nothing is stored', null, ['Name', 'Company', 'Stage', 'Owner', 'Last contact', 'Created']],
    ['all five for garbage', '{oops', ['Name', 'Company', 'Stage', 'Owner', 'Last contact', 'Created']],
    ['only the chosen ones', '["created","owner"]', ['Name', 'Owner', 'Created']],
    ['the name alone when none is chosen', '[]', ['Name']],
  ])('columns: %s', async (_n, stored, shown) => {
    page = await mountPage(CustomersView, { path: '/app/customers', storage: stored === null ? {} : { cust_cols: stored }, routes: customerRoutes })
    expect(headers()).toEqual(shown)
  })

  it('unticking every column keeps the name; the choice is stored at once; the empty row spans what is shown', async () => {
    page = await mountPage(CustomersView, {
      path: '/app/customers',
      storage: { role: '1' },
      routes: (http) => {
        customerRoutes(http)
        http.on('GET', '/agent/customers', { body: { items: [], total: 0 } })
      },
    })
    await click('.col-btn')
    for (const c of ['company', 'stage', 'owner', 'last_contact', 'created']) await setValue(`[data-col="${c}"]`, false)
    expect(localStorage.getItem('cust_cols')).toBe('[]')
    expect(headers()).toEqual(['', 'Name'])
    expect($('.empty-row td')?.getAttribute('colspan')).toBe('2')
    expect($('.empty-row .empty-msg')?.textContent).toBe('No customers')
    await setValue('[data-col="owner"]', true)
    expect(localStorage.getItem('cust_cols')).toBe('["owner"]')
  })

  it('a field with options gives a select, one without a text input; switching fields clears the value', async () => {
    page = await mountPage(CustomersView, { path: '/app/customers', routes: customerRoutes })
    const http = page.http
    expect($$('.f-custom-key option').map((o) => o.textContent)).toEqual(['All custom fields', 'Industry', 'Free text'])
    await setValue('.f-custom-key', 'industry')
    expect($('.f-custom-value')?.tagName).toBe('SELECT')
    await setValue('.f-custom-value', 'Tech')
    expect(lastQuery(http)).toEqual({ page: 1, custom_key: 'industry', custom_value: 'Tech' })
    await setValue('.f-custom-key', 'note2')
    expect($('.f-custom-value')?.tagName).toBe('INPUT')
    expect(($('.f-custom-value') as HTMLInputElement).value).toBe('')
    expect(lastQuery(http)).toEqual({ page: 1 })
    await setValue('.f-custom-value', 'abc')
    await enter('.f-custom-value')
    expect(lastQuery(http)).toEqual({ page: 1, custom_key: 'note2', custom_value: 'abc' })
  })

  it('filters reset the page to 1; the export leaves out to-do, duplicate and custom filters', async () => {
    page = await mountPage(CustomersView, {
      path: '/app/customers',
      storage: { role: '1' },
      routes: (http) => {
        customerRoutes(http)
        http.on('GET', '/admin/customers/export', { body: 'id,name\n' })
      },
    })
    const http = page.http
    await click('.pg-link[data-page="3"]')
    expect(lastQuery(http)).toEqual({ page: 3 })
    await setValue('.f-dup', true)
    await setValue('.f-owner', '0')
    expect(lastQuery(http)).toEqual({ page: 1, owner: '0', suspect_dup: '1' })
    await click('.export-btn')
    expect(http.requests.find((r) => r.url === '/admin/customers/export')?.params).toEqual({ owner: '0' })
  })

  it('a failed load shows the error, no stale rows, and a toast', async () => {
    page = await mountPage(CustomersView, { path: '/app/customers', routes: customerRoutes })
    page.http.on('GET', '/agent/customers', { status: 500, body: { message: 'db down' } })
    await setValue('.f-stage', '1')
    expect($$('.cust-row')).toHaveLength(0)
    expect($('.empty-row .empty-msg')?.textContent).toBe('db down')
    expect(errorToasts()).toEqual(['db down'])
  })
})

// Every read answers fresh records, as JSON over the wire would.
const fresh = (body: unknown) => () => ({ body: structuredClone(body) })

function settingsRoutes(http: FakeHttp) {
  http
    .on('GET', '/agent/customer-stages', fresh({ items: [{ id: 1, name: 'Lead', sort: 0, is_won: false, is_lost: false }] }))
    .on('GET', '/agent/deal-stages', fresh({ items: [] }))
    .on('GET', '/agent/customer-tags', fresh({ items: [{ id: 4, name: '@dup', color: '', used: 12 }] }))
    .on('GET', '/agent/customer-fields', fresh({ items: [{ id: 2, key: 'k', label: 'Size', type: 1, options: [], required: false, sort: 0, enabled: false }] }))
    .on('GET', '/admin/crm-settings', fresh({ customer_visibility: 'own', customer_claim_enabled: true, extra: 5 }))
    .on('PUT', '/admin/customer-stages/1', { body: {} })
    .on('POST', '/admin/customer-fields', { body: {} })
    .on('PUT', '/admin/crm-settings', { body: {} })
    .on('DELETE', '/admin/customer-tags/4', { body: {} })
}

describe('CRM settings', () => {
  it('ticking won and lost sends both; a failed row update shows the error and reloads', async () => {
    page = await mountPage(CustomerSettingsView, { path: '/merchant/crm', storage: { role: '1' }, routes: settingsRoutes })
    const http = page.http
    await setValue('.stage-row .won', true)
    await setValue('.stage-row .lost', true)
    expect(http.requests.filter((r) => r.method === 'PUT').map((r) => r.data)).toEqual([
      { name: 'Lead', sort: 0, is_won: true, is_lost: false },
      { name: 'Lead', sort: 0, is_won: true, is_lost: true },
    ])
    http.on('PUT', '/admin/customer-stages/1', { status: 409, body: { message: 'taken' } })
    const before = http.count('GET', '/agent/customer-stages')
    await setValue('.stage-row .row-name', 'Prospect')
    expect(errorToasts()).toEqual(['taken'])
    expect(http.count('GET', '/agent/customer-stages')).toBe(before + 1)
    expect(($('.stage-row .row-name') as HTMLInputElement).value).toBe('Lead')
  })

  it('the stage tables head their names as names of things ("名称"), not of people ("姓名")', async () => {
    page = await mountPage(CustomerSettingsView, { path: '/merchant/crm', storage: { role: '1' }, routes: settingsRoutes })
    await setLang('zh-CN')
    await idle()
    expect($('[data-pane="stages"] thead th')?.textContent).toBe('名称')
    await click('[data-tab="dealStages"]')
    expect($('[data-pane="dealStages"] thead th')?.textContent).toBe('名称')
  })

  it('the "@dup" tag shows as possible duplicate and its deletion names the customers it is on', async () => {
    page = await mountPage(CustomerSettingsView, { path: '/merchant/crm', storage: { role: '1' }, routes: settingsRoutes })
    await click('[data-tab="tags"]')
    expect($('.tag-chip .tag-name')?.textContent).toBe('Possible duplicate')
    expect($('.tag-chip .used')?.textContent).toBe('12')
    $('.tag-chip .x')!.click()
    expect(await answer(true)).toBe('Delete tag “Possible duplicate”? It will be removed from 12 customers.')
    expect(page.http.count('DELETE', '/admin/customer-tags/4')).toBe(1)
  })

  it.each<[string, Record<string, string | boolean>, unknown]>([
    ['without a label nothing is sent', { '.f-key': 'size' }, null],
    ['without a key nothing is sent', { '.f-label': 'Size' }, null],
    [
      'options typed before another type was chosen are still sent, parsed',
      { '.f-type': '5', '.f-options': 'A，B, ,C', '.f-key': ' size ', '.f-label': ' Size ', '.f-required': true },
      { key: 'size', label: 'Size', type: 1, options: ['A', 'B', 'C'], required: true, sort: 1 },
    ],
  ])('custom field add: %s', async (_n, inputs, sent) => {
    page = await mountPage(CustomerSettingsView, { path: '/merchant/crm', storage: { role: '1' }, routes: settingsRoutes })
    await click('[data-tab="fields"]')
    for (const [sel, v] of Object.entries(inputs)) await setValue(sel, v)
    if (sent && (inputs['.f-type'] as string) === '5') await setValue('.f-type', '1')
    await click('[data-pane="fields"] .add-btn')
    const posts = page.http.requests.filter((r) => r.method === 'POST')
    expect(posts.map((r) => r.data)).toEqual(sent ? [sent] : [])
    expect(errorToasts()).toEqual([])
    if (sent) expect(($('.f-key') as HTMLInputElement).value).toBe('')
  })

  it('the access tab saves the object as loaded and edited, and only after it was read', async () => {
    page = await mountPage(CustomerSettingsView, { path: '/merchant/crm', storage: { role: '1' }, routes: settingsRoutes })
    await click('[data-tab="access"]')
    expect(($('.vis') as HTMLSelectElement).value).toBe('own')
    await setValue('.claim', false)
    await click('.save')
    expect(page.http.requests.find((r) => r.method === 'PUT')?.data).toEqual({
      customer_visibility: 'own',
      customer_claim_enabled: false,
      extra: 5,
    })
  })

  it('a failed read of the access settings keeps saving disabled', async () => {
    page = await mountPage(CustomerSettingsView, {
      path: '/merchant/crm',
      storage: { role: '1' },
      routes: (http) => {
        settingsRoutes(http)
        http.on('GET', '/admin/crm-settings', { status: 500, body: {} })
      },
    })
    await click('[data-tab="access"]')
    expect(($('.vis') as HTMLSelectElement).value).toBe('all')
    expect(($('.save') as HTMLButtonElement).disabled).toBe(true)
  })
})
