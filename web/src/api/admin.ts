// The tenant administration's server calls and records: the tenant settings
// (`TenantSettings`, `LimitSettings`, `ComplianceInfo`), the accounts
// (`Agent`, `AgentPage`) and the team lists (`ConversationLabel`,
// `SharedReply`, `TicketCategory`, `BlockedVisitor`, `Group`, `GroupMembers`).
// Every function returns the answer's useful part and rejects unchanged on
// failure (the page decides what a failure shows).
import { apiClient } from './http'
import { translate } from '@/i18n'
import { count, enc, items, numbered, paged, readRecord, records } from '@/kit/answer'

// ---- tenant settings ----

/** Limits and routing parameters of the tenant (the members this area edits; others are kept as they come). */
export interface LimitSettings {
  assign_mode: 'manual' | 'auto' | string
  max_concurrent: number | string
  queue_timeout_min: number | string
  queue_alert_min: number | string
  offline_requeue_min: number | string
  conv_visibility: 'all' | 'mine' | string
  idle_lock_min: number
  retention_months: number
  [other: string]: unknown
}

/** The answer of GET /admin/settings; each page reads only its members. */
export interface TenantSettings {
  name?: string
  default_lang?: string
  timezone?: string
  data_region?: string
  public_url?: string
  /** object or JSON text */
  business_hours?: unknown
  /** object or JSON text */
  limit_settings?: unknown
  /** object or JSON text */
  ai_settings?: unknown
  chat_model_id?: number | string | null
  credits_balance?: number
  plan_id?: number | string | null
  plan_expires_at?: string | null
  max_agents?: number
  [other: string]: unknown
}

export interface Subprocessor {
  name?: string
  purpose?: string
  region?: string
}

/** The answer of GET /admin/compliance. */
export interface ComplianceInfo {
  subprocessors?: Subprocessor[] | null
  dpa?: string | null
  dpa_version?: string | null
  signed?: boolean
  signed_by?: string | null
  signed_version?: string | null
}

/** Values the settings page shows while the server sends none. */
export function limitDefaults(): LimitSettings {
  return {
    assign_mode: 'manual',
    max_concurrent: 8,
    queue_timeout_min: 3,
    queue_alert_min: 3,
    offline_requeue_min: 10,
    conv_visibility: 'all',
    idle_lock_min: 0,
    retention_months: 0,
  }
}

/** A stored member that the server may send as an object or as JSON text that cannot be read. */
export class StoredTextError extends Error {
  /** shaped like a server answer, so errorText shows the message */
  readonly response: { data: { message: string } }
  constructor(member: string) {
    super(`unreadable ${member}`)
    this.response = { data: { message: translate('ts.badStored') } }
  }
}

/**
 * A member given as an object or as JSON text, as an object: an object as it
 * is, JSON text of an object parsed; absent, empty or null → {}. Text that is
 * not JSON of an object throws (a page must not save defaults over it).
 */
export function parseStored(value: unknown, member: string): Record<string, unknown> {
  if (value === undefined || value === null || value === '') return {}
  let v = value
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v)
    } catch {
      throw new StoredTextError(member)
    }
    if (v === null) return {}
  }
  if (typeof v !== 'object' || Array.isArray(v)) throw new StoredTextError(member)
  return v as Record<string, unknown>
}

/**
 * The settings. Every tenant has a name, so an answer without `name` is not
 * them (nor text, an HTML page, `{}`): the read fails and no page saves
 * defaults over them. The other members take the pages' defaults when absent.
 */
export async function getTenantSettings(): Promise<TenantSettings> {
  return readRecord<TenantSettings>((await apiClient.get('/admin/settings')).data, ['name'], 'tenant settings')
}

export async function saveTenantName(name: string): Promise<void> {
  await apiClient.put('/admin/tenant-name', { name })
}

export async function saveTenantLocale(default_lang: string, timezone: string): Promise<void> {
  await apiClient.put('/admin/tenant-locale', { default_lang, timezone })
}

export async function saveLimitSettings(limits: Record<string, unknown>): Promise<void> {
  await apiClient.put('/admin/limit-settings', limits)
}

/**
 * The compliance material. Every member may be absent (nothing published yet),
 * so any object is read; a body that is no object (a text, a proxy's HTML page)
 * is a failed read, never "no subprocessors".
 */
export async function getCompliance(): Promise<ComplianceInfo> {
  const d = readRecord<ComplianceInfo>((await apiClient.get('/admin/compliance')).data, [], 'compliance')
  return { ...d, subprocessors: records<Subprocessor>(d.subprocessors) }
}

export async function signDpa(): Promise<void> {
  await apiClient.post('/admin/compliance/sign-dpa')
}

// ---- accounts ----

/** A user account of the tenant: an agent (role 0, or any value but 1) or an administrator (role 1). */
export interface Agent {
  id: number
  name: string
  display_name?: string | null
  email: string
  username?: string | null
  phone?: string | null
  phone_verified?: boolean
  role: number
  /** 0: the tenant default */
  max_concurrent?: number | null
  is_leader?: boolean
  group_name?: string | null
  /** 0 enabled; any other value disabled */
  status: number
  pending_invite?: boolean
  last_login_at?: string | null
}

/** The whole answer of GET /admin/users. */
export interface AgentPage {
  items: Agent[]
  total: number
  /** accounts counted against the plan, administrators included */
  used: number
  /** the plan's limit */
  max_agents: number
}

export const AGENT_PAGE_SIZE = 20

export async function listUsers(q: string, page: number): Promise<AgentPage> {
  const d = (await apiClient.get('/admin/users', { params: { q, page, page_size: AGENT_PAGE_SIZE } })).data
  const list = paged<Agent>(d, numbered('role', 'status'))
  const { used, max_agents } = d as Record<string, unknown>
  return { ...list, used: count(used), max_agents: count(max_agents) }
}

export interface NewAgent {
  name: string
  display_name: string
  email: string
  /** "" when invited */
  password: string
  role: number
  invite: boolean
  username: string
  phone: string
}

export async function createUser(body: NewAgent): Promise<void> {
  await apiClient.post('/admin/users', body)
}

export interface AgentChanges {
  name: string
  display_name: string
  email: string
  role: number
  max_concurrent: number
  phone: string
}

export async function updateUser(id: number, body: AgentChanges): Promise<void> {
  await apiClient.put(`/admin/users/${enc(id)}`, body)
}

/** The server's message about the invitation sent. */
export async function resendInvite(id: number): Promise<string> {
  const m = ((await apiClient.post(`/admin/users/${enc(id)}/resend-invite`)).data as { message?: unknown } | null)?.message
  return typeof m === 'string' ? m : ''
}

export async function resetPassword(id: number, password: string): Promise<void> {
  await apiClient.post(`/admin/users/${enc(id)}/reset-password`, { password })
}

export async function forceLogout(id: number): Promise<void> {
  await apiClient.post(`/admin/users/${enc(id)}/force-logout`)
}

export interface DisablePreview {
  active_conversations: number
  open_tickets: number
}

export async function disablePreview(id: number): Promise<DisablePreview> {
  const d = readRecord((await apiClient.get(`/admin/users/${enc(id)}/disable-preview`)).data, [], 'disable preview')
  return { active_conversations: count(d.active_conversations), open_tickets: count(d.open_tickets) }
}

export async function disableUser(id: number): Promise<void> {
  await apiClient.post(`/admin/users/${enc(id)}/disable`)
}

export async function enableUser(id: number): Promise<void> {
  await apiClient.post(`/admin/users/${enc(id)}/enable`)
}

export async function deleteUser(id: number): Promise<void> {
  await apiClient.delete(`/admin/users/${enc(id)}`)
}

// ---- team lists ----

/** A label agents put on conversations; `color` is "#" and six hex digits. */
export interface ConversationLabel {
  id: number
  name: string
  color: string
}

/** A shared canned reply (the shared ones among the agent area's canned replies). */
export interface SharedReply {
  id: number
  title: string
  content: string
}

export interface TicketCategory {
  id: number
  name: string
}

/** A blocked visitor: the visitor's id, who blocked it and when. */
export interface BlockedVisitor {
  id: number
  display_seq?: number | string | null
  name?: string | null
  blocked_reason?: string | null
  blocked_by_name?: string | null
  blocked_at?: string | null
}

/** An agent group, the tenant's routing unit. */
export interface Group {
  id: number
  name: string
  member_count?: number
  /** one display text; a group may have several leaders */
  leader_names?: string | null
  channel_count?: number
}

export interface GroupAgent {
  id: number
  name: string
  /** the group the agent is in now; empty when none */
  group_id?: number | null
}

export interface GroupMembers {
  agents: GroupAgent[]
  members: { id: number; is_leader?: boolean }[]
}

export interface BoundChannel {
  id: number
  name: string
}

export const listLabels = async () => items<ConversationLabel>((await apiClient.get('/admin/labels')).data)
export const addLabel = (name: string, color: string) => apiClient.post('/admin/labels', { name, color })
export const updateLabel = (id: number, name: string, color: string) => apiClient.put(`/admin/labels/${enc(id)}`, { name, color })
export const deleteLabel = (id: number) => apiClient.delete(`/admin/labels/${enc(id)}`)

export const listSharedReplies = async () => items<SharedReply>((await apiClient.get('/admin/public-canned')).data)
export const addSharedReply = (title: string, content: string) => apiClient.post('/admin/public-canned', { title, content })
export const updateSharedReply = (id: number, title: string, content: string) =>
  apiClient.put(`/admin/public-canned/${enc(id)}`, { title, content })
export const deleteSharedReply = (id: number) => apiClient.delete(`/admin/public-canned/${enc(id)}`)

export const listTicketCategories = async () => items<TicketCategory>((await apiClient.get('/agent/ticket-categories')).data)
export const addTicketCategory = (name: string) => apiClient.post('/agent/ticket-categories', { name })
export const renameTicketCategory = (id: number, name: string) => apiClient.put(`/agent/ticket-categories/${enc(id)}`, { name })
export const deleteTicketCategory = (id: number) => apiClient.delete(`/agent/ticket-categories/${enc(id)}`)

export const listBlocked = async () => items<BlockedVisitor>((await apiClient.get('/admin/blacklist')).data)
export const unblockVisitor = (id: number) => apiClient.post(`/agent/visitors/${enc(id)}/unblock`)

export const listGroups = async () => items<Group>((await apiClient.get('/admin/groups')).data)
export const createGroup = (name: string) => apiClient.post('/admin/groups', { name })
export const renameGroup = (id: number, name: string) => apiClient.put(`/admin/groups/${enc(id)}`, { name })
export const deleteGroup = (id: number) => apiClient.delete(`/admin/groups/${enc(id)}`)

/**
 * The group's membership. `agents` lists every agent of the tenant (there is
 * always one: the administrator), so an answer without it fails the read (a
 * save would empty the group); a group without members may leave `members` out.
 */
export async function groupMembers(id: number): Promise<GroupMembers> {
  const d = readRecord((await apiClient.get(`/admin/groups/${enc(id)}/members`)).data, ['agents'], 'group members')
  return { agents: records<GroupAgent>(d.agents), members: records<GroupMembers['members'][number]>(d.members) }
}

export const saveGroupMembers = (id: number, member_ids: number[], leader_ids: number[]) =>
  apiClient.put(`/admin/groups/${enc(id)}/members`, { member_ids, leader_ids })

export const groupChannels = async (id: number) => items<BoundChannel>((await apiClient.get(`/admin/groups/${enc(id)}/channels`)).data)
