// The CRM area's REST calls and records: the tenant's vocabulary (customer
// and deal stages, customer tags, custom fields, access settings), customers
// and their contacts, and the agent choices the CRM pages offer. Pure helpers
// that turn page state into queries live here too, so every CRM page builds
// its queries the same way.
import { apiClient } from './http'
import { compactQuery } from '@/kit/list'
import { downloadFile } from '@/kit/download'
import { translate } from '@/i18n'

// ---- records ----

/** A lifecycle stage of a customer, or (same shape) a stage of a deal. */
export interface CustomerStage {
  id: number
  name: string
  sort: number
  /** counts as won in conversion statistics */
  is_won: boolean
  /** counts as lost */
  is_lost: boolean
}
export type DealStage = CustomerStage

export interface CustomerTag {
  id: number
  name: string
  /** CSS colour; may be empty */
  color: string
  /** number of customers carrying it */
  used: number
}

/** 1 text, 2 multiline, 3 number, 4 date, 5 select, 6 multi-select, 7 yes/no */
export type CustomFieldType = 1 | 2 | 3 | 4 | 5 | 6 | 7
export const FIELD_TYPES: readonly CustomFieldType[] = [1, 2, 3, 4, 5, 6, 7]

export interface CustomField {
  id: number
  /** fixed once created: the key of the value in a customer's `custom` */
  key: string
  label: string
  type: CustomFieldType
  /** for types 5 and 6 */
  options: string[]
  required: boolean
  sort: number
  /** a disabled field keeps its stored values */
  enabled: boolean
}

export interface CrmSettings {
  /** "all": every agent sees every customer; "own": agents see their own (admins all) */
  customer_visibility: 'all' | 'own' | string
  /** agents may claim customers without owner */
  customer_claim_enabled: boolean
  [more: string]: unknown
}

export interface NamedRef {
  id: number
  name: string
}

/** contact kinds: 1 phone, 2 e-mail, 3 WeChat, 4 other, 5 external id */
export type ContactKind = 1 | 2 | 3 | 4 | 5

export interface CustomerContact {
  id: number
  kind: ContactKind
  value: string
}

export interface LinkedVisitor {
  id: number
  name: string
  display_seq: number
  phone: string
  email: string
}

export interface Customer {
  id: number
  /** tenant-visible number; "#" + it stands in for an empty name */
  display_seq: number
  name: string
  /** 0 when not given; passed through unchanged */
  gender: number
  company: string
  title: string
  stage_id: number | null
  stage_name: string
  /** null or 0: no owner */
  owner_id: number | null
  owner_name: string
  tags: NamedRef[]
  /** custom field key → text */
  custom: Record<string, string>
  note: string
  suspect_dup: boolean
  contacts: CustomerContact[]
  visitors: LinkedVisitor[]
  last_contact_at: string | null
  created_at: string
  deleted_at?: string | null
}

/** What the list rows carry at least. */
export type CustomerRow = Pick<
  Customer,
  'id' | 'display_seq' | 'name' | 'suspect_dup' | 'company' | 'stage_name' | 'owner_name' | 'last_contact_at' | 'created_at'
> &
  Partial<Customer>

/** An agent as the choice lists offer them (GET /agent/agents). */
export interface AgentChoice {
  id: number
  name: string
  display_name?: string
}

export interface Page<T> {
  items: T[]
  total: number
}

// ---- small helpers ----

export function items<T>(data: unknown): T[] {
  const list = data && typeof data === 'object' ? (data as { items?: unknown }).items : undefined
  return Array.isArray(list) ? (list as T[]) : []
}

export function pageOf<T>(data: unknown): Page<T> {
  const total = data && typeof data === 'object' ? (data as { total?: unknown }).total : undefined
  const list = items<T>(data)
  return { items: list, total: typeof total === 'number' && Number.isFinite(total) ? total : list.length }
}

export const enc = (id: number | string) => encodeURIComponent(String(id))

/** The tag that marks possible duplicates. */
export const DUP_TAG = '@dup'

/** A tag's name as pages show it ("@dup" becomes the possible-duplicate text). */
export function tagLabel(name: string | null | undefined): string {
  return name === DUP_TAG ? translate('cs.dupTag') : (name ?? '')
}

/** A customer's name, or "#" + its number when it has none. */
export function customerLabel(c: { name?: string | null; display_seq?: number | string | null } | null | undefined): string {
  const n = c?.name ?? ''
  return n !== '' ? n : '#' + String(c?.display_seq ?? '')
}

/** An agent choice's label: `display_name`, else `name`. */
export function agentLabel(a: AgentChoice): string {
  return a.display_name || a.name || '#' + a.id
}

/** Custom field options typed as one text: split at "," and "，", trimmed, empties dropped. */
export function parseOptions(text: string | null | undefined): string[] {
  return (text ?? '')
    .split(/[,，]/)
    .map((s) => s.trim())
    .filter((s) => s !== '')
}

// ---- vocabulary ----

export type StageKind = 'customer' | 'deal'
const STAGE_PATH: Record<StageKind, string> = { customer: 'customer-stages', deal: 'deal-stages' }

export async function listStages(kind: StageKind): Promise<CustomerStage[]> {
  return items<CustomerStage>((await apiClient.get(`/agent/${STAGE_PATH[kind]}`)).data)
}
export const listCustomerStages = () => listStages('customer')
export const listDealStages = () => listStages('deal')

export async function addStage(kind: StageKind, name: string, sort: number): Promise<void> {
  await apiClient.post(`/admin/${STAGE_PATH[kind]}`, { name, sort })
}

export async function updateStage(kind: StageKind, s: CustomerStage): Promise<void> {
  await apiClient.put(`/admin/${STAGE_PATH[kind]}/${enc(s.id)}`, {
    name: s.name,
    sort: s.sort,
    is_won: !!s.is_won,
    is_lost: !!s.is_lost,
  })
}

export async function deleteStage(kind: StageKind, id: number): Promise<void> {
  await apiClient.delete(`/admin/${STAGE_PATH[kind]}/${enc(id)}`)
}

export async function listCustomerTags(): Promise<CustomerTag[]> {
  return items<CustomerTag>((await apiClient.get('/agent/customer-tags')).data)
}

export async function addCustomerTag(name: string, color: string): Promise<void> {
  await apiClient.post('/admin/customer-tags', { name, color })
}

export async function deleteCustomerTag(id: number): Promise<void> {
  await apiClient.delete(`/admin/customer-tags/${enc(id)}`)
}

export async function listCustomerFields(): Promise<CustomField[]> {
  return items<CustomField>((await apiClient.get('/agent/customer-fields')).data)
}

export interface NewCustomField {
  key: string
  label: string
  type: CustomFieldType
  options: string[]
  required: boolean
  sort: number
}

export async function addCustomField(f: NewCustomField): Promise<void> {
  await apiClient.post('/admin/customer-fields', f)
}

export async function updateCustomField(f: CustomField): Promise<void> {
  await apiClient.put(`/admin/customer-fields/${enc(f.id)}`, {
    label: f.label,
    options: f.options,
    required: !!f.required,
    sort: f.sort,
    enabled: !!f.enabled,
  })
}

export async function deleteCustomField(id: number): Promise<void> {
  await apiClient.delete(`/admin/customer-fields/${enc(id)}`)
}

export async function readCrmSettings(): Promise<unknown> {
  return (await apiClient.get('/admin/crm-settings')).data
}

export async function saveCrmSettings(s: CrmSettings): Promise<void> {
  await apiClient.put('/admin/crm-settings', s)
}

export async function listAgentChoices(): Promise<AgentChoice[]> {
  return items<AgentChoice>((await apiClient.get('/agent/agents')).data)
}

// ---- customers ----

/** The customer list's filters ("" = not in force). */
export interface CustomerFilters {
  /** stage id */
  stage: string
  /** agent id, or "0" for customers without owner */
  owner: string
  /** tag id */
  tag: string
  kw: string
  hasTodo: boolean
  suspectDup: boolean
  /** custom field key; sent with customValue only when both are set */
  customKey: string
  customValue: string
}

export const blankCustomerFilters = (): CustomerFilters => ({
  stage: '',
  owner: '',
  tag: '',
  kw: '',
  hasTodo: false,
  suspectDup: false,
  customKey: '',
  customValue: '',
})

/** The list query: `page` and only the filters in force. */
export function customerQuery(f: CustomerFilters, page: number): Record<string, string | number> {
  const custom = f.customKey !== '' && f.customValue !== ''
  return compactQuery({
    page,
    stage: f.stage,
    owner: f.owner,
    tag: f.tag,
    kw: f.kw,
    has_todo: f.hasTodo,
    suspect_dup: f.suspectDup,
    custom_key: custom ? f.customKey : '',
    custom_value: custom ? f.customValue : '',
  })
}

/** The export takes the stage, owner, tag and search filters only. */
export function customerExportQuery(f: CustomerFilters): Record<string, string | number> {
  return compactQuery({ stage: f.stage, owner: f.owner, tag: f.tag, kw: f.kw })
}

export async function listCustomers(query: Record<string, string | number>): Promise<Page<CustomerRow>> {
  return pageOf<CustomerRow>((await apiClient.get('/agent/customers', { params: query })).data)
}

export async function getCustomer(id: number | string): Promise<Customer> {
  return (await apiClient.get(`/agent/customers/${enc(id)}`)).data as Customer
}

export async function createCustomer(name: string, company: string): Promise<number> {
  const data = (await apiClient.post('/agent/customers', { name, company })).data as { id?: unknown } | null
  const id = Number(data?.id)
  if (!Number.isSafeInteger(id) || id <= 0) throw new Error('no customer id in the answer')
  return id
}

export async function addContact(customerId: number, kind: ContactKind, value: string): Promise<void> {
  await apiClient.post(`/agent/customers/${enc(customerId)}/contacts`, { kind, value })
}

export async function assignCustomers(ids: number[], ownerId: number): Promise<void> {
  await apiClient.put('/admin/customers/assign', { ids, owner_id: ownerId })
}

export async function deleteCustomers(ids: number[]): Promise<void> {
  await apiClient.delete('/admin/customers', { data: { ids } })
}

export function exportCustomers(f: CustomerFilters): Promise<boolean> {
  return downloadFile('/admin/customers/export', 'customers.csv', { params: customerExportQuery(f) })
}

/**
 * Creates a customer with its phone and e-mail contacts. `memo` (the form
 * dialog's) remembers the new id and the kinds of contact already added, so a
 * retry after a failed contact adds only the contacts still missing and never
 * creates the customer twice.
 */
export async function createCustomerWithContacts(
  input: { name: string; company: string; phone: string; email: string },
  memo: Record<string, unknown>,
): Promise<number> {
  let id = typeof memo.customerId === 'number' ? memo.customerId : 0
  if (!id) {
    id = await createCustomer(input.name, input.company)
    memo.customerId = id
  }
  const done = (memo.contacts ??= {}) as Record<string, string>
  const wanted: [ContactKind, string][] = [
    [1, input.phone.trim()],
    [2, input.email.trim()],
  ]
  for (const [kind, value] of wanted) {
    if (value === '' || kind in done) continue
    await addContact(id, kind, value)
    done[kind] = value
  }
  return id
}

// ---- column choice of the customer list ----

export type CustomerColumn = 'company' | 'stage' | 'owner' | 'last_contact' | 'created'
export const CUSTOMER_COLUMNS: readonly CustomerColumn[] = ['company', 'stage', 'owner', 'last_contact', 'created']

/**
 * The stored column choice (`cust_cols`): a JSON array of column keys. Absent,
 * null or unreadable text shows all five; unknown keys are dropped; the
 * result is in the menu's order.
 */
export function readColumnChoice(raw: string | null | undefined): CustomerColumn[] {
  if (raw === null || raw === undefined || raw === '') return [...CUSTOMER_COLUMNS]
  let parsed: unknown
  try {
    parsed = JSON.parse(raw)
  } catch {
    return [...CUSTOMER_COLUMNS]
  }
  if (!Array.isArray(parsed)) return [...CUSTOMER_COLUMNS]
  return CUSTOMER_COLUMNS.filter((c) => parsed.includes(c))
}
