// Visitors: the record and its REST operations, shared by the visitor pages,
// the workspace side panel, the customer record (linked visitors), the
// blocklist and the tenant data page.
import { apiClient } from './http'
import { type Page } from './crm'
import { count, enc, items, numbered, paged, readRecord } from '@/kit/answer'
import type { Ticket } from './tickets'

export interface Visitor {
  id: number
  display_seq: number
  name: string
  phone: string
  email: string
  channel_name: string
  ip_region: string
  /** "chrome", "safari", "firefox", "edge", "wechat", "other" */
  browser_key: string
  /** 0 unknown, 1 desktop, 2 phone, 3 tablet */
  device_kind?: number
  /** first source page; empty: a direct visit */
  referrer: string
  first_page_url: string
  first_seen_at: string | null
  created_at: string | null
  last_seen_at: string | null
  conv_count: number
  /** empty or 0 when not linked */
  customer_id: number | null
  customer_name: string
  blocked: boolean
  blocked_reason: string
  external_id: string
  external_verified: boolean
  note: string
}

/** A conversation of the visitor as the profile reads it. */
export interface VisitorConversation {
  id: number
  display_id: number
  last_message_preview: string
  round: number
  status: number
  last_activity_at: string | null
}

export type VisitorTicket = Pick<Ticket, 'id' | 'display_id' | 'title' | 'status'>

/** The list query: `kw`, `page`, and `channel` only when one is chosen (0 = all). */
export function visitorQuery(kw: string, channel: number, page: number): Record<string, string | number> {
  const q: Record<string, string | number> = { kw, page }
  if (channel) q.channel = channel
  return q
}

export async function listVisitors(query: Record<string, string | number>): Promise<Page<Visitor>> {
  return paged<Visitor>((await apiClient.get('/agent/visitors', { params: query })).data)
}

export interface ChannelChoice {
  id: number
  name: string
  status: number
}

export async function listChannelChoices(): Promise<ChannelChoice[]> {
  return items<ChannelChoice>((await apiClient.get('/agent/channels')).data).map(numbered('status'))
}

/** One visitor; an answer that is not a visitor (text, an HTML page, an object without the visitor's `id`) fails the read, so the note never saves over it. */
export async function getVisitor(id: number): Promise<Visitor> {
  return readRecord<Visitor>((await apiClient.get(`/agent/visitors/${enc(id)}`)).data, ['id'], 'visitor')
}

export async function listVisitorConversations(id: number): Promise<VisitorConversation[]> {
  return items<VisitorConversation>((await apiClient.get(`/agent/visitors/${enc(id)}/conversations`)).data).map(numbered('status'))
}

export async function listVisitorTickets(id: number): Promise<VisitorTicket[]> {
  return items<VisitorTicket>((await apiClient.get(`/agent/visitors/${enc(id)}/tickets`)).data).map(numbered('status'))
}

/** Changes exactly one of the contact fields or the note (the workspace also sends `name`). */
export async function updateVisitor(
  id: number,
  change: { phone: string } | { email: string } | { note: string } | { name: string },
): Promise<void> {
  await apiClient.put(`/agent/visitors/${enc(id)}`, change)
}

/** Makes a customer of the visitor; the new (or linked) customer's id. */
export async function visitorToCustomer(id: number): Promise<number> {
  const cid = count(readRecord((await apiClient.post(`/agent/visitors/${enc(id)}/to-customer`)).data, ['customer_id'], 'customer').customer_id, NaN)
  if (!Number.isSafeInteger(cid) || cid <= 0) throw new Error('no customer id in the answer')
  return cid
}

export async function blockVisitor(id: number, reason: string): Promise<void> {
  await apiClient.post(`/agent/visitors/${enc(id)}/block`, { reason })
}

export async function unblockVisitor(id: number): Promise<void> {
  await apiClient.post(`/agent/visitors/${enc(id)}/unblock`)
}

/** Erases the visitor's personal data (tenant administrators). */
export async function purgeVisitor(id: number): Promise<void> {
  await apiClient.post(`/admin/visitors/${enc(id)}/purge`, { confirm: 'DELETE' })
}

/** The unmasked phone and e-mail (the workspace side panel). */
export async function revealVisitor(id: number): Promise<{ phone: string; email: string }> {
  const data = (await apiClient.post(`/agent/visitors/${enc(id)}/reveal`)).data as { phone?: unknown; email?: unknown } | null
  return { phone: String(data?.phone ?? ''), email: String(data?.email ?? '') }
}

