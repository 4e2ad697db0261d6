// The CRM rules that live outside the pages: the customer list's filters as
// a query, what the export leaves out, the stored column choice, custom field
// options, and creating a customer with contacts where a failed contact is
// retried without a second customer.
import { beforeEach, describe, expect, it } from 'vitest'
import {
  blankCustomerFilters,
  createCustomerWithContacts,
  customerExportQuery,
  customerLabel,
  customerQuery,
  parseOptions,
  readColumnChoice,
  tagLabel,
  type CustomerFilters,
} from '@/api/crm'
import { apiClient } from '@/api/http'
import { setLang } from '@/i18n'
import { installFakeHttp, type FakeHttp } from './fake-http'

const f = (o: Partial<CustomerFilters>): CustomerFilters => ({ ...blankCustomerFilters(), ...o })

describe('customer list query', () => {
  it.each<[string, Partial<CustomerFilters>, Record<string, string | number>]>([
    ['no filter: only the page', {}, { page: 1 }],
    ['stage, tag and search', { stage: '3', tag: '7', kw: 'ann' }, { page: 1, stage: '3', tag: '7', kw: 'ann' }],
    ['unowned is owner 0', { owner: '0' }, { page: 1, owner: '0' }],
    ['an agent', { owner: '12' }, { page: 1, owner: '12' }],
    ['tick boxes as "1"', { hasTodo: true, suspectDup: true }, { page: 1, has_todo: '1', suspect_dup: '1' }],
    ['a field without a value sends no custom filter', { customKey: 'industry' }, { page: 1 }],
    ['a value without a field sends none either', { customValue: 'Retail' }, { page: 1 }],
    ['field and value together', { customKey: 'industry', customValue: 'Retail' }, { page: 1, custom_key: 'industry', custom_value: 'Retail' }],
  ])('%s', (_n, filters, query) => {
    expect(customerQuery(f(filters), 1)).toEqual(query)
  })

  it('carries the page asked for', () => {
    expect(customerQuery(f({ stage: '1' }), 3)).toEqual({ page: 3, stage: '1' })
  })

  it('the export takes stage, owner, tag and search only', () => {
    const all = f({ stage: '1', owner: '0', tag: '2', kw: 'x', hasTodo: true, suspectDup: true, customKey: 'k', customValue: 'v' })
    expect(customerExportQuery(all)).toEqual({ stage: '1', owner: '0', tag: '2', kw: 'x' })
    expect(customerExportQuery(f({ suspectDup: true }))).toEqual({})
  })
})

describe('cust_cols', () => {
  const ALL = ['company', 'stage', 'owner', 'last_contact', 'created']
  it.each<[string, string | null | undefined, string[]]>([
    ['absent', null, ALL],
    ['undefined', undefined, ALL],
    ['empty text', '', ALL],
    ['JSON null', 'null', ALL],
    ['not JSON', '["company"', ALL],
    ['an object', '{"company":true}', ALL],
    ['a string', '"company"', ALL],
    ['an empty choice', '[]', []],
    ['menu order, unknown keys dropped', '["created","bogus","company",3]', ['company', 'created']],
  ])('%s', (_n, raw, cols) => {
    expect(readColumnChoice(raw)).toEqual(cols)
  })
})

describe('labels and options', () => {
  beforeEach(() => setLang('en'))

  it.each([
    ['A，B, ,C', ['A', 'B', 'C']],
    ['', []],
    [' , ，', []],
    ['only one', ['only one']],
  ])('options %j', (text, opts) => {
    expect(parseOptions(text)).toEqual(opts)
  })

  it('the tag "@dup" reads as possible duplicate; a customer without name as its number', () => {
    expect(tagLabel('@dup')).toBe('Possible duplicate')
    expect(tagLabel('VIP')).toBe('VIP')
    expect(customerLabel({ name: '', display_seq: 1042 })).toBe('#1042')
    expect(customerLabel({ name: 'Ann', display_seq: 1 })).toBe('Ann')
  })
})

describe('creating a customer with contacts', () => {
  let http: FakeHttp
  let created: number
  let failContacts: Set<number>

  beforeEach(() => {
    created = 0
    failContacts = new Set()
    http = installFakeHttp(apiClient)
      .on('POST', '/agent/customers', () => ({ body: { id: 40 + ++created } }))
      .on('POST', '/agent/customers/41/contacts', (req) => {
        const kind = (req.data as { kind: number }).kind
        if (failContacts.has(kind)) {
          failContacts.delete(kind)
          return { status: 500, body: { message: 'contact store down' } }
        }
        return { body: { id: 1 } }
      })
  })

  const contactsSent = () => http.requests.filter((r) => r.url === '/agent/customers/41/contacts').map((r) => r.data)

  it.each<[string, number, { kind: number; value: string }[]]>([
    ['the phone fails once', 1, [{ kind: 1, value: '13800001111' }, { kind: 1, value: '13800001111' }, { kind: 2, value: 'a@b.test' }]],
    ['the e-mail fails once', 2, [{ kind: 1, value: '13800001111' }, { kind: 2, value: 'a@b.test' }, { kind: 2, value: 'a@b.test' }]],
  ])('%s: the retry adds only what is missing, to the same customer', async (_n, failing, sent) => {
    failContacts.add(failing)
    const memo: Record<string, unknown> = {}
    const input = { name: 'Ann', company: 'Acme', phone: ' 13800001111 ', email: 'a@b.test ' }
    await expect(createCustomerWithContacts(input, memo)).rejects.toBeTruthy()
    expect(await createCustomerWithContacts(input, memo)).toBe(41)
    expect(created).toBe(1)
    expect(contactsSent()).toEqual(sent)
    expect(http.requests.find((r) => r.url === '/agent/customers')?.data).toEqual({ name: 'Ann', company: 'Acme' })
  })

  it('a phone of blanks and no e-mail send no contact', async () => {
    await createCustomerWithContacts({ name: 'Ann', company: '', phone: '   ', email: '' }, {})
    expect(contactsSent()).toEqual([])
  })

  it('a failed create leaves nothing remembered: the retry creates', async () => {
    http.on('POST', '/agent/customers', { status: 400, body: { message: 'no' } })
    const memo: Record<string, unknown> = {}
    await expect(createCustomerWithContacts({ name: '', company: '', phone: '', email: '' }, memo)).rejects.toBeTruthy()
    expect(memo.customerId).toBeUndefined()
  })
})
