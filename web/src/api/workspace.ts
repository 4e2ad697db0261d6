// The agent workspace's server calls and its two records, `Conversation` and
// `Message`. Every function returns the answer's useful part and rejects
// unchanged on failure (the caller decides what a failure shows).
import { apiClient } from './http'
import { readMessage } from './ws'
import { count, enc, isRecord, items, numbered, readRecord, records } from '@/kit/answer'

/** Conversation status: 0 AI handling, 1 queued, 2 with an agent, 3 resolved. */
export type ConversationStatus = 0 | 1 | 2 | 3

/** One chat between a visitor and the tenant: a list row, or the full detail record. */
export interface Conversation {
  id: number
  /** the number shown to people */
  display_id?: number | string
  status?: number
  /** the agent holding it; empty or 0 when nobody does */
  assignee_id?: number | string | null
  visitor_id?: number | string
  visitor_name?: string | null
  visitor_seq?: number | string | null
  display_seq?: number | string | null
  visitor_online?: boolean
  visitor_lang?: string | null
  visitor_page?: string | null
  visitor_phone?: string | null
  visitor_email?: string | null
  channel_name?: string | null
  queued_at?: string | null
  last_message_preview?: string | null
  last_activity_at?: string | null
  has_unread?: boolean
  has_leave_message?: boolean
  /** the AI's recap (detail record) */
  summary?: string | null
  /** the linked customer record, or null (detail record) */
  customer?: Record<string, unknown> | null
}

/** Sender kind: 0 visitor, 1 agent, 2 AI, 3 system. */
export type SenderKind = 0 | 1 | 2 | 3
/** Content type: 0 text, 1 image, 2 file, 3 offline message, 4 system notice. */
export type ContentType = 0 | 1 | 2 | 3 | 4

/** Keys of `attrs` the workspace reads. */
export interface MessageAttrs {
  file_id?: unknown
  leave?: unknown
  contact?: unknown
}

/** A message as the server sends it. */
export interface Message {
  /** a number; the text "f…" for the placeholder of a failed send */
  id: number | string
  conversation_id?: number | string
  sender_kind?: number
  sender_name?: string | null
  content?: string | null
  content_type?: number
  private?: boolean
  /** "read" once the visitor has read it */
  status?: string | null
  translations?: unknown
  orig_lang?: string | null
  revoked_at?: string | null
  blocked_at?: string | null
  created_at?: string | null
  /** an object, or the same object as JSON text */
  attrs?: MessageAttrs | string | null
  content_key?: string | null
  content_args?: Record<string, unknown> | null
}

/** A message inside the thread, with the client's flags. */
export interface ThreadMessage extends Message {
  /** sent by an agent (any agent) */
  _me: boolean
  /** a system notice */
  _sys: boolean
  /** read by the visitor */
  _read: boolean
  /** awaiting a translation */
  _trWait: boolean
  /** the translation failed */
  _trFailed: boolean
  /** the secondary (translation or original) text is unfolded */
  _trOpen: boolean
  /** the placeholder of a send that failed */
  _failed?: boolean
}

export interface ChannelItem {
  id: number
  name: string
  status?: number
}

export interface NamedItem {
  id: number
  name: string
}

export interface CurrentUser {
  work_lang?: string | null
  is_leader?: boolean
  translate_on?: boolean
}

export interface MyStats {
  handled?: number
  resolved?: number
  csat_good?: number
  csat_total?: number
}

export interface TrendDay {
  day: string
  handled?: number
  resolved?: number
}

/** Filters of the "all" list. */
export interface AllFilters {
  status: number
  page: number
  /** "" for every agent */
  assignee: string
  /** 0 for every channel */
  channel: number
}

export async function listMine(): Promise<Conversation[]> {
  return items<Conversation>((await apiClient.get('/agent/conversations/my')).data).map(numbered('status'))
}

export async function listQueue(): Promise<Conversation[]> {
  return items<Conversation>((await apiClient.get('/agent/conversations/queue')).data).map(numbered('status'))
}

export async function listAll(f: AllFilters): Promise<Conversation[]> {
  const params: Record<string, string | number> = { status: f.status, page: f.page }
  if (f.assignee !== '') params.assignee = f.assignee
  if (f.channel !== 0) params.channel = f.channel
  return items<Conversation>((await apiClient.get('/agent/conversations/all', { params })).data).map(numbered('status'))
}

export async function getConversation(id: number): Promise<Conversation> {
  const raw = readRecord<Conversation>((await apiClient.get(`/agent/conversations/${enc(id)}`)).data, ['id'], 'conversation')
  const data = numbered<Conversation>('status')(raw)
  // the linked customer's tags are a list the side panel draws, its to-dos a count it shows unless 0
  const c = data.customer
  if (!isRecord(c)) return data
  const customer = numbered<Record<string, unknown>>('todo_count')(c)
  return { ...data, customer: Array.isArray(c.tags) ? { ...customer, tags: records(c.tags) } : customer }
}

export async function claimConversation(id: number): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/claim`)
}

export async function takeOver(id: number): Promise<Partial<Conversation>> {
  const data = (await apiClient.post(`/agent/conversations/${enc(id)}/takeover`)).data
  return isRecord(data) ? numbered<Partial<Conversation>>('status')(data) : {}
}

/** A page of messages, newest first; `beforeId` for the page before that message. */
export async function listMessages(id: number, beforeId?: number | string): Promise<Message[]> {
  const config = beforeId === undefined ? undefined : { params: { before_id: beforeId } }
  return items<Message>((await apiClient.get(`/agent/conversations/${enc(id)}/messages`, config)).data).map(readMessage)
}

export async function fileUrl(fileId: number): Promise<string> {
  const url = readRecord<{ url?: unknown }>((await apiClient.get(`/agent/files/${enc(fileId)}/url`)).data, [], 'file link').url
  return typeof url === 'string' ? url : ''
}

export async function revokeMessage(id: number | string): Promise<void> {
  await apiClient.post(`/agent/messages/${enc(id)}/revoke`)
}

export async function blockMessage(id: number | string): Promise<void> {
  await apiClient.post(`/agent/messages/${enc(id)}/block`)
}

/** What the workspace reads of the signed-in user (absent members take their defaults); an answer that is no object fails the read. */
export async function readMe(): Promise<CurrentUser> {
  return readRecord<CurrentUser>((await apiClient.get('/auth/me')).data, [], 'user')
}

export async function listChannels(): Promise<ChannelItem[]> {
  return items<ChannelItem>((await apiClient.get('/agent/channels')).data).map(numbered('status'))
}

export async function readMyStats(): Promise<MyStats> {
  return readRecord<MyStats>((await apiClient.get('/agent/my-stats', { params: { days: 7 } })).data, [], 'statistics')
}

export async function readMyTrend(): Promise<TrendDay[]> {
  return records<TrendDay>(readRecord((await apiClient.get('/agent/reports/mine', { params: { days: 7 } })).data, [], 'trend').trend)
}

// ---- the composer and live translation ----

/** The answer to a send: the stored message, or the blocked-word warning. */
export type SendAnswer = { message: Message; warning?: undefined } | { warning: string; message?: undefined }

/** Sends a text reply or an internal note; `force` sends despite blocked words. */
export async function sendText(id: number, content: string, isPrivate: boolean, force: boolean): Promise<SendAnswer> {
  const data = (await apiClient.post(`/agent/conversations/${enc(id)}/messages`, { content, private: isPrivate, force }))
    .data as (Message & { warning?: unknown }) | null
  if (data && typeof data === 'object' && typeof data.warning === 'string' && data.warning !== '') return { warning: data.warning }
  if (!data || typeof data !== 'object') throw new Error('empty message answer')
  return { message: readMessage(data) }
}

/** What the server kept of an uploaded file. */
export interface UploadedFile {
  id: number
  mime: string
  orig_name: string
}

/** Uploads one file (multipart, field `file`). */
export async function uploadFile(file: Blob, name?: string): Promise<UploadedFile> {
  const form = new FormData()
  if (name === undefined) form.append('file', file)
  else form.append('file', file, name)
  const data = ((await apiClient.post('/agent/upload', form)).data ?? {}) as Partial<UploadedFile>
  return {
    id: Number(data.id),
    mime: typeof data.mime === 'string' ? data.mime : '',
    orig_name: typeof data.orig_name === 'string' ? data.orig_name : '',
  }
}

/** Posts an uploaded file into a conversation: 1 an image, 2 any other file. */
export async function sendFile(id: number, file: UploadedFile): Promise<void> {
  const contentType = file.mime.startsWith('image/') ? 1 : 2
  await apiClient.post(`/agent/conversations/${enc(id)}/messages`, {
    content: file.orig_name || '',
    content_type: contentType,
    file_id: file.id,
  })
}

/** The AI's suggested reply; "" when it has none. */
export async function suggestReply(id: number): Promise<string> {
  const s = ((await apiClient.post(`/agent/conversations/${enc(id)}/suggest`)).data as { suggestion?: unknown } | null)
    ?.suggestion
  return typeof s === 'string' ? s : ''
}

/** Translates one message again: its language and text ("" when the answer names none). */
export async function retryTranslate(messageId: number | string): Promise<{ lang: string; text: string }> {
  const data = ((await apiClient.post(`/agent/messages/${enc(messageId)}/retry-translate`)).data ?? {}) as {
    lang?: unknown
    text?: unknown
  }
  return { lang: typeof data.lang === 'string' ? data.lang : '', text: typeof data.text === 'string' ? data.text : '' }
}

/** Translates the whole conversation again; the number of messages translated. */
export async function retranslateAll(id: number): Promise<number> {
  return count(readRecord((await apiClient.post(`/agent/conversations/${enc(id)}/retranslate`)).data, [], 'translation outcome').translated)
}

// ---- the conversation header's actions ----

export async function resolveConversation(id: number): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/resolve`)
}

/** Reopens a resolved conversation; the reopened record. */
export async function reopenConversation(id: number): Promise<Conversation> {
  const data = (await apiClient.post(`/agent/conversations/${enc(id)}/reopen`)).data as Conversation | null
  if (!data || typeof data !== 'object') throw new Error('empty conversation answer')
  return numbered<Conversation>('status')(data)
}

/** Returns a conversation to the queue; `note` may be empty. */
export async function requeueConversation(id: number, note: string): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/requeue`, { note })
}

export async function transferConversation(id: number, to: number, note: string): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/transfer`, { to, note })
}

/** An agent group as the transfer dialog lists it. */
export interface AgentGroup {
  id: number
  name: string
  online_count: number
  member_count: number
}

export async function listGroups(): Promise<AgentGroup[]> {
  return items<AgentGroup>((await apiClient.get('/agent/groups')).data).map(numbered('online_count', 'member_count'))
}

/** Moves a conversation into a group's queue; true when nobody of the group is online. */
export async function transferToGroup(id: number, groupId: number): Promise<boolean> {
  const data = (await apiClient.post(`/agent/conversations/${enc(id)}/transfer-group`, { group_id: groupId })).data as {
    no_agent_online?: unknown
  } | null
  return data?.no_agent_online === true
}

/** A member of the caller's group. `availability`: 0 online, 1 busy, 2 offline. */
export interface GroupMember {
  id: number
  display_name?: string | null
  name: string
  is_leader?: boolean
  availability?: number
}

export async function listGroupMembers(): Promise<GroupMember[]> {
  return items<GroupMember>((await apiClient.get('/agent/group/members')).data).map(numbered('availability'))
}

/** Assigns a queued conversation: `leader` uses the group leader's call, else the administrator's. */
export async function assignConversation(id: number, to: number, leader: boolean): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/${leader ? 'leader-assign' : 'assign'}`, { to })
}

// ---- conversation labels (the side panel) ----

export interface ConvLabel {
  id: number
  name: string
  color: string
}

/** Every label of the tenant. */
export async function listLabels(): Promise<ConvLabel[]> {
  return items<ConvLabel>((await apiClient.get('/agent/labels')).data)
}

export async function listConversationLabels(id: number): Promise<ConvLabel[]> {
  return items<ConvLabel>((await apiClient.get(`/agent/conversations/${enc(id)}/labels`)).data)
}

export async function addConversationLabel(id: number, labelId: number): Promise<void> {
  await apiClient.post(`/agent/conversations/${enc(id)}/labels`, { label_id: labelId })
}

export async function removeConversationLabel(id: number, labelId: number): Promise<void> {
  await apiClient.delete(`/agent/conversations/${enc(id)}/labels/${enc(labelId)}`)
}
