// The CRM area's REST calls and records: the tenant's vocabulary (customer
// and deal stages, customer tags, custom fields, access settings), customers
// and their contacts, and the agent choices the CRM pages offer. Pure helpers
// that turn page state into queries live here too, so every CRM page builds
// its queries the same way.
import { apiClient } from './http'
import { compactQuery } from '@/kit/list'
import { downloadFile } from '@/kit/download'
import { count, enc, items, numbered, paged, readRecord, records, texts } from '@/kit/answer'
import { translate } from '@/i18n'
import type { Message } from './workspace'
import { readMessage } from './ws'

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
  /** 1 the tenant administrator */
  role?: number
}

export interface Page<T> {
  items: T[]
  total: number
}

// ---- small helpers ----

export { enc }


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
    .map(numbered('type'))
    .map((f) => (Array.isArray(f.options) ? { ...f, options: texts(f.options) } : f))
}

/** A field as it is created (it starts enabled). */
export type NewCustomField = Omit<CustomField, 'id' | 'enabled'>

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

/** The access settings (a missing member takes its default: `{}` is a tenant that never changed them); an answer that is no object fails the read. */
export async function readCrmSettings(): Promise<CrmSettings> {
  const { data } = await apiClient.get('/admin/crm-settings')
  return readRecord<CrmSettings>(data, [], 'CRM settings')
}

export async function saveCrmSettings(s: CrmSettings): Promise<void> {
  await apiClient.put('/admin/crm-settings', s)
}

export async function listAgentChoices(): Promise<AgentChoice[]> {
  return items<AgentChoice>((await apiClient.get('/agent/agents')).data).map(numbered('role'))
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
  return paged<CustomerRow>((await apiClient.get('/agent/customers', { params: query })).data)
}

/** One customer; an answer that is not a customer (text, an HTML page, an object without the customer's `id`) fails the read, so nothing saves over it. */
export async function getCustomer(id: number | string): Promise<Customer> {
  const c = readRecord<Customer>((await apiClient.get(`/agent/customers/${enc(id)}`)).data, ['id'], 'customer')
  return { ...c, tags: records(c.tags), contacts: records(c.contacts), visitors: records(c.visitors) }
}

export async function createCustomer(name: string, company: string): Promise<number> {
  const id = count(readRecord((await apiClient.post('/agent/customers', { name, company })).data, ['id'], 'customer').id, NaN)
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

// ---- deals ----

/** A sales opportunity of a customer. */
export interface Deal {
  id: number
  name: string
  /** minor units of the tenant currency */
  amount_cents: number
  stage_id: number | null
  stage_name: string
  customer_id: number | null
  customer_name: string
  /** date, may be empty */
  expect_close_on: string | null
}

/** One tile of the funnel: a deal stage with its deals counted and summed. */
export interface FunnelTile {
  id: number
  name: string
  deal_count: number
  amount_cents: number
  is_won: boolean
  is_lost: boolean
}

export async function dealFunnel(): Promise<FunnelTile[]> {
  return items<FunnelTile>((await apiClient.get('/agent/deals/funnel')).data)
}

/** Every deal (the list is not paged), of one stage when `stage` is given. */
export async function listDeals(stage: string): Promise<Deal[]> {
  return items<Deal>((await apiClient.get('/agent/deals', { params: compactQuery({ stage }) })).data)
}

export async function moveDeal(id: number, stageId: number): Promise<void> {
  await apiClient.post(`/agent/deals/${enc(id)}/stage`, { stage_id: stageId })
}

export async function listCustomerDeals(customerId: number | string): Promise<Deal[]> {
  return items<Deal>((await apiClient.get(`/agent/customers/${enc(customerId)}/deals`)).data)
}

export async function addDeal(customerId: number, deal: { name: string; amount_cents: number; stage_id: number }): Promise<void> {
  await apiClient.post(`/agent/customers/${enc(customerId)}/deals`, deal)
}

// ---- trash ----

export async function listTrash(page: number): Promise<Page<Customer>> {
  return paged<Customer>((await apiClient.get('/agent/customers/trash', { params: { page } })).data)
}

export async function restoreCustomer(id: number): Promise<void> {
  await apiClient.post(`/agent/customers/${enc(id)}/restore`)
}

export async function restoreCustomers(ids: number[]): Promise<void> {
  await apiClient.post('/admin/customers/restore', { ids })
}

// ---- the customer record ----

/** What a profile save sends: the whole editable profile at once. */
export interface CustomerProfile {
  name: string
  gender: number
  company: string
  title: string
  stage_id: number | null
  owner_id: number | null
  note: string
  /** field key → text (a number field's value as a number); empty fields left out */
  custom: Record<string, string | number>
}

export async function saveProfile(id: number, p: CustomerProfile): Promise<void> {
  await apiClient.put(`/agent/customers/${enc(id)}`, p)
}

export async function deleteContact(customerId: number, contactId: number): Promise<void> {
  await apiClient.delete(`/agent/customers/${enc(customerId)}/contacts/${enc(contactId)}`)
}

export async function tagCustomer(customerId: number, tagId: number): Promise<void> {
  await apiClient.post(`/agent/customers/${enc(customerId)}/tags`, { tag_id: tagId })
}

export async function untagCustomer(customerId: number, tagId: number): Promise<void> {
  await apiClient.delete(`/agent/customers/${enc(customerId)}/tags/${enc(tagId)}`)
}

/** follow-up kinds: 1 call, 2 WeChat, 3 e-mail, 4 in person, 5 other */
export type FollowKind = 1 | 2 | 3 | 4 | 5

export interface NewFollowUp {
  kind: FollowKind
  content: string
  /** ISO-8601; only when set */
  happened_at?: string
  /** ISO-8601 time of the next follow-up (makes it a to-do); only when set */
  next_at?: string
}

export async function addFollowUp(customerId: number, f: NewFollowUp): Promise<void> {
  await apiClient.post(`/agent/customers/${enc(customerId)}/follows`, f)
}

export async function translateFollowUp(id: number): Promise<string> {
  const data = (await apiClient.post(`/agent/follows/${enc(id)}/translate`)).data as { text?: unknown } | null
  return typeof data?.text === 'string' ? data.text : ''
}

export type TimelineKind = 'conversation' | 'ticket' | 'leave_message' | 'follow' | 'deal_stage' | 'profile_change'
export const TIMELINE_KINDS: readonly TimelineKind[] = ['conversation', 'ticket', 'leave_message', 'follow', 'deal_stage', 'profile_change']

/** One entry of a customer's timeline; unique by `kind` and `id` together. */
export interface TimelineItem {
  kind: TimelineKind | string
  /** id of the underlying record (conversation, follow-up, …) */
  id: number
  created_at: string
  actor: string
  /** text; a code for profile_change */
  summary: string
  /** conversation: message count; follow: next follow-up time; profile_change: JSON details */
  extra: string | number | null
}

export const TIMELINE_PAGE = 30

export async function listTimeline(customerId: number | string, page: number, kind: string): Promise<TimelineItem[]> {
  const { data } = await apiClient.get(`/agent/customers/${enc(customerId)}/timeline`, { params: compactQuery({ page, kind }) })
  return items<TimelineItem>(data)
}

/** A conversation's messages as the timeline unfolds them (internal notes dropped). */
export async function conversationMessages(conversationId: number): Promise<Message[]> {
  const list = items<Message>((await apiClient.get(`/agent/conversations/${enc(conversationId)}/messages`)).data).map(readMessage)
  return list.filter((m) => !m.private)
}

/** A merge of another customer into this one, with what the other was before. */
export interface MergeLog {
  id: number
  merged_id: number
  created_at: string
  /** the merged customer before the merge: an object or its JSON text */
  snapshot: unknown
}

export async function listMergeLogs(customerId: number | string): Promise<MergeLog[]> {
  return items<MergeLog>((await apiClient.get(`/agent/customers/${enc(customerId)}/merge-logs`)).data)
}

export async function mergeCustomers(keptId: number, mergedId: number): Promise<void> {
  await apiClient.post('/admin/customers/merge', { kept_id: keptId, merged_id: mergedId })
}

export async function splitCustomer(mergeLogId: number, visitorIds: number[]): Promise<void> {
  await apiClient.post('/admin/customers/split', { merge_log_id: mergeLogId, visitor_ids: visitorIds })
}

// ---- import ----

/** The server's reading of an uploaded CSV file. */
export interface ImportPreview {
  file_id: string
  /** column names, in file order */
  header: string[]
  /** sample rows of cell texts (the page shows the first) */
  samples: string[][]
  /** number of data rows */
  rows: number
}

export type DedupMode = 'merge' | 'skip'

export interface ImportSummary {
  result_id: string | number
  ok: number
  skip: number
  fail: number
}

export interface ImportRowResult {
  /** row number in the file */
  line: number
  status: 'ok' | 'skip' | 'fail' | string
  reason: string
}

export async function importPreview(file: File): Promise<ImportPreview> {
  const form = new FormData()
  form.append('file', file)
  const data = readRecord<Partial<ImportPreview>>((await apiClient.post('/admin/customers/import/preview', form)).data, [], 'import preview')
  return {
    file_id: String(data.file_id ?? ''),
    header: Array.isArray(data.header) ? data.header.map((h) => String(h ?? '')) : [],
    samples: Array.isArray(data.samples) ? data.samples.filter(Array.isArray) : [],
    rows: count(data.rows),
  }
}

export async function startImport(fileId: string, dedup: DedupMode, mapping: Record<string, string>): Promise<ImportSummary> {
  const data = readRecord<Partial<ImportSummary>>((await apiClient.post('/admin/customers/import', { file_id: fileId, dedup, mapping })).data, [], 'import summary')
  const id = data.result_id
  return { result_id: typeof id === 'string' || typeof id === 'number' ? id : '', ok: count(data.ok), skip: count(data.skip), fail: count(data.fail) }
}

/** The row results of an import: an array; anything else counts as empty. */
export async function importResult(resultId: string | number): Promise<ImportRowResult[]> {
  return records<ImportRowResult>((await apiClient.get(`/admin/customers/import/${enc(resultId)}/result`)).data)
}

// ---- follow-up to-dos ----

/** An open follow-up with a next follow-up time. */
export interface FollowTodo {
  /** the follow-up's id */
  id: number
  customer_id: number
  customer_name: string
  customer_seq: number
  content: string
  next_at: string
  /** the agent who owns it */
  user_id: number
  user_name: string
}

export type TodoScope = 'mine' | 'group' | 'all'

export async function listTodos(scope: TodoScope): Promise<FollowTodo[]> {
  return items<FollowTodo>((await apiClient.get('/agent/follows/todos', { params: { scope } })).data)
}

export async function markTodoDone(id: number): Promise<void> {
  await apiClient.post(`/agent/follows/${enc(id)}/done`)
}

/** Whether the signed-in agent leads a group (GET /auth/me `is_leader`); an answer that is no object fails. */
export async function readIsLeader(): Promise<boolean> {
  return readRecord<{ is_leader?: unknown }>((await apiClient.get('/auth/me')).data, [], 'user').is_leader === true
}
