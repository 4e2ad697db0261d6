// Tickets: the record, its comments and followers, the list query and the
// rules the pages share (overdue, badge classes, the edit form's due time).
import { apiClient } from './http'
import { compactQuery } from '@/kit/list'
import { instantForSave, isBefore, toLocalInput } from '@/kit/datetime'
import { type Page } from './crm'
import { enc, items, numbered, paged, readRecord, record } from '@/kit/answer'

/** 0 low, 1 medium, 2 high, 3 urgent */
export type TicketPriority = number
/** 0 open, 1 in progress, 2 awaiting reply, 3 resolved, 4 closed */
export type TicketStatus = number

export const PRIORITIES = [0, 1, 2, 3] as const
export const STATUSES = [0, 1, 2, 3, 4] as const

export interface Ticket {
  id: number
  display_id: number
  title: string
  description: string
  priority: TicketPriority
  status: TicketStatus
  /** empty or 0 when unassigned */
  assignee_id: number | null
  assignee_name: string
  creator_id: number
  creator_name: string
  customer_id: number | null
  due_at: string | null
  updated_at: string
  created_at: string
  title_translated?: string
  description_translated?: string
  orig_lang?: string
  translated_lang?: string
}

export interface TicketComment {
  id: number
  /** 0 reply, 1 internal note, 2 system entry */
  kind: number
  author_name: string
  created_at: string
  content: string
  content_key?: string | null
  content_args?: Record<string, unknown> | null
}

export interface TicketComments {
  items: TicketComment[]
  /** comment id → translated text */
  translations: Record<string, string>
}

export interface TicketFollower {
  user_id: number
  name: string
}

const PRIORITY_CLASS = ['p-low', 'p-mid', 'p-high', 'p-urgent']
const STATUS_CLASS = ['st-open', 'st-progress', 'st-reply', 'st-done', 'st-closed']

const inRange = (n: unknown, max: number) => typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= max

/** The badge class of a priority; "" outside 0–3. */
export function priorityClass(p: unknown): string {
  return inRange(p, 3) ? PRIORITY_CLASS[p as number] : ''
}
/** The catalogue key of a priority; "" outside 0–3 (no text). */
export function priorityKey(p: unknown): string {
  return inRange(p, 3) ? 'ticket.pri.' + p : ''
}
export function statusClass(s: unknown): string {
  return inRange(s, 4) ? STATUS_CLASS[s as number] : ''
}
export function statusKey(s: unknown): string {
  return inRange(s, 4) ? 'ticket.status.' + s : ''
}

/** Due time set, before `now`, and the ticket not resolved or closed. */
export function isOverdue(t: Pick<Ticket, 'due_at' | 'status'>, now: number = Date.now()): boolean {
  return isBefore(t.due_at, now) && Number(t.status) < 3
}

/** The list's filters ("" = not in force). */
export interface TicketFilters {
  status: string
  priority: string
  /** "", "me", "none" or an agent id */
  assignee: string
  kw: string
}

export const blankTicketFilters = (): TicketFilters => ({ status: '', priority: '', assignee: '', kw: '' })

/**
 * The list query: `page`, status and priority when chosen, `kw` when not
 * empty, and `assignee`: the signed-in user's id for "me" (empty text when
 * none is stored), "0" for "none", the agent's id otherwise.
 */
export function ticketQuery(f: TicketFilters, page: number, userId: string): Record<string, string | number> {
  const q = compactQuery({ page, status: f.status, priority: f.priority, kw: f.kw.trim() === '' ? '' : f.kw })
  if (f.assignee === 'me') q.assignee = userId
  else if (f.assignee === 'none') q.assignee = '0'
  else if (f.assignee !== '') q.assignee = f.assignee
  return q
}

// ---- the edit form ----

export interface TicketEditForm {
  title: string
  description: string
  priority: number
  /** local date-and-time input */
  due: string
}

/** The edit form of a ticket: the due time shown in local time. */
export function editFormOf(t: Ticket): TicketEditForm {
  return { title: t.title ?? '', description: t.description ?? '', priority: Number(t.priority) || 0, due: toLocalInput(t.due_at) }
}

/** The PUT body of an edit: an untouched due time goes back as the instant it was. */
export function editBody(t: Ticket, form: TicketEditForm) {
  return {
    title: form.title,
    description: form.description,
    priority: Number(form.priority),
    due_at: instantForSave(t.due_at, toLocalInput(t.due_at), form.due),
  }
}

// ---- calls ----

export async function listTickets(query: Record<string, string | number>): Promise<Page<Ticket>> {
  return paged<Ticket>((await apiClient.get('/agent/tickets', { params: query })).data, numbered('status', 'priority'))
}

/** One ticket; an answer that is not a ticket (text, an HTML page, an object without its `id`) fails the read. */
export async function getTicket(id: number): Promise<Ticket> {
  return readRecord<Ticket>((await apiClient.get(`/agent/tickets/${enc(id)}`)).data, ['id'], 'ticket')
}

export async function createTicket(body: {
  title: string
  description: string
  priority: number
  customer_id: number | null
}): Promise<void> {
  await apiClient.post('/agent/tickets', body)
}

/** A ticket made from a conversation (the workspace); `with_files` brings the conversation's attachments along. */
export async function createTicketFromConversation(body: {
  title: string
  description: string
  priority: number
  conversation_id: number
  with_files: boolean
}): Promise<void> {
  await apiClient.post('/agent/tickets', body)
}

export async function listComments(id: number): Promise<TicketComments> {
  const data = (await apiClient.get(`/agent/tickets/${enc(id)}/comments`)).data
  const rows = items<TicketComment>(data).map(numbered('kind'))
  return { items: rows, translations: record<Record<string, string>>((data as Record<string, unknown>).translations) }
}

export async function listFollowers(id: number): Promise<TicketFollower[]> {
  return items<TicketFollower>((await apiClient.get(`/agent/tickets/${enc(id)}/followers`)).data)
}

export async function claimTicket(id: number): Promise<void> {
  await apiClient.post(`/agent/tickets/${enc(id)}/claim`)
}

export async function assignTicket(id: number, assigneeId: number): Promise<void> {
  await apiClient.put(`/agent/tickets/${enc(id)}`, { assignee_id: assigneeId })
}

export async function updateTicket(id: number, body: ReturnType<typeof editBody>): Promise<void> {
  await apiClient.put(`/agent/tickets/${enc(id)}`, body)
}

export async function setTicketStatus(id: number, status: number): Promise<void> {
  await apiClient.post(`/agent/tickets/${enc(id)}/status`, { status })
}

export async function addFollower(id: number, userId: number): Promise<void> {
  await apiClient.post(`/agent/tickets/${enc(id)}/followers`, { user_id: userId })
}

export async function removeFollower(id: number, userId: number): Promise<void> {
  await apiClient.delete(`/agent/tickets/${enc(id)}/followers/${enc(userId)}`)
}

export async function addComment(id: number, content: string, kind: 0 | 1): Promise<void> {
  await apiClient.post(`/agent/tickets/${enc(id)}/comments`, { content, kind })
}

export async function deleteTicket(id: number): Promise<void> {
  await apiClient.delete(`/agent/tickets/${enc(id)}`)
}
