// The data and system page's server calls and records: open API keys
// (`ApiKey`), webhooks and their deliveries (`Webhook`, `WebhookDelivery`),
// CSV and full data exports (`DataExportJob`), the security log
// (`SecurityLogEntry`), storage figures, and the administrators'
// notifications (`NotifySettings`, `NotifySend`). Erasing a visitor is
// `purgeVisitor` of `@/api/visitors`. Every function returns the answer's
// useful part and rejects unchanged on failure.
import { apiClient } from './http'
import { enc, items, numbered, readRecord, texts } from '@/kit/answer'

// ---- open API keys ----

export type KeyScope = 'read' | 'write'

export interface ApiKey {
  id: number
  name: string
  /** a short, non-secret reminder of the key */
  hint: string
  scope: KeyScope | string
  /** false once revoked */
  enabled: boolean
  last_used_at: string | null
}

export const listApiKeys = async () => items<ApiKey>((await apiClient.get('/admin/api-keys')).data)

/** Creates a key and returns it in plain text: the only time it is ever given. */
export async function createApiKey(name: string, scope: KeyScope): Promise<string> {
  const data = (await apiClient.post('/admin/api-keys', { name, scope })).data as { api_key?: unknown } | null
  return typeof data?.api_key === 'string' ? data.api_key : ''
}

export const revokeApiKey = (id: number) => apiClient.post(`/admin/api-keys/${enc(id)}/revoke`)
export const enableApiKey = (id: number) => apiClient.post(`/admin/api-keys/${enc(id)}/enable`)
export const deleteApiKey = (id: number) => apiClient.delete(`/admin/api-keys/${enc(id)}`)

// ---- webhooks ----

/** The events a webhook may subscribe to, in the order of the form, with their description keys. */
export const WEBHOOK_EVENTS: readonly { event: string; key: string }[] = [
  { event: 'message.created', key: 'dv.whEvMsg' },
  { event: 'conversation.updated', key: 'dv.whEvConv' },
  { event: 'customer.created', key: 'dv.whEvCustNew' },
  { event: 'customer.stage_changed', key: 'dv.whEvCustStage' },
  { event: 'deal.won', key: 'dv.whEvDealWon' },
  { event: 'customer.imported', key: 'dv.whEvCustImp' },
]

export interface Webhook {
  id: number
  url: string
  /** the signing secret the administrator chose */
  secret: string
  events: string[]
  enabled: boolean
}

export interface WebhookDelivery {
  id: number
  event: string
  /** 1 delivered; any other value pending */
  status: number
  attempts: number
  last_error: string
  created_at: string
}

export const listWebhooks = async () =>
  items<Webhook>((await apiClient.get('/admin/webhooks')).data).map((h) => (Array.isArray(h.events) ? { ...h, events: texts(h.events) } : h))
export const createWebhook = (b: { url: string; secret: string; events: string[] }) => apiClient.post('/admin/webhooks', b)
export const updateWebhook = (id: number, b: { url: string; secret: string; events: string[]; enabled: boolean }) =>
  apiClient.put(`/admin/webhooks/${enc(id)}`, b)
export const deleteWebhook = (id: number) => apiClient.delete(`/admin/webhooks/${enc(id)}`)
export const listDeliveries = async (id: number) =>
  items<WebhookDelivery>((await apiClient.get(`/admin/webhooks/${enc(id)}/deliveries`)).data).map(numbered('status'))

/** Sends a delivery again; the server's message about it. */
export async function redeliver(id: number): Promise<string> {
  const data = (await apiClient.post(`/admin/webhook-deliveries/${enc(id)}/redeliver`)).data as { message?: unknown } | null
  return typeof data?.message === 'string' ? data.message : ''
}

// ---- exports ----

export type ExportKind = 'conversations' | 'messages' | 'tickets' | 'leave_messages'
export const EXPORT_KINDS: readonly ExportKind[] = ['conversations', 'messages', 'tickets', 'leave_messages']

export interface DataExportJob {
  id: number
  /** 0 running, 1 done, 2 failed */
  status: number
  error: string
  created_at: string
}

export const listExportJobs = async () => items<DataExportJob>((await apiClient.get('/admin/data-export')).data).map(numbered('status'))
export const startDataExport = () => apiClient.post('/admin/data-export')

// ---- security log and storage ----

export const SECURITY_EVENTS = [
  'login_ok',
  'login_fail',
  'visitor_reveal',
  'visitor_block',
  'visitor_purge',
  'csv_export',
  'sensitive_hit',
  'msg_block',
  'api_key_reset',
  'kb_delete',
] as const

export interface SecurityLogEntry {
  id: number
  event: string
  ip: string
  detail: string
  created_at: string
}

export const listSecurityLogs = async (event: string) =>
  items<SecurityLogEntry>((await apiClient.get('/admin/security-logs', { params: { event } })).data)

export interface StorageFigures {
  file_bytes?: number
  file_count?: number
  message_count?: number
  conversation_count?: number
}

/** The storage figures (a missing one counts 0); an answer that is no object (text, an HTML page) fails the read. */
export async function getStorage(): Promise<StorageFigures> {
  const { data } = await apiClient.get('/admin/storage')
  return readRecord<StorageFigures>(data, [], 'storage figures')
}

// ---- notifications to administrators ----

/** The events the administrators may be told about, in the order shown. */
export const NOTIFY_EVENTS = ['queue_backlog', 'ticket_due', 'plan_expiry', 'credits_low', 'bad_ratings', 'follow_due'] as const
export type NotifyEvent = (typeof NOTIFY_EVENTS)[number]

export interface NotifyChannels {
  sms: boolean
  email: boolean
}

export interface NotifySettings {
  receivers: { phones: string[]; emails: string[] }
  credits_low_threshold: number
  bad_ratings_count: number
  events: Record<NotifyEvent, NotifyChannels>
  [other: string]: unknown
}

/** The answer of GET /admin/notify-settings. */
export interface NotifyAnswer {
  notify_settings?: unknown
  sms_balance?: number
  email_available?: boolean
}

export interface NotifySend {
  id: number
  event: string
  /** 1 SMS, 2 e-mail */
  via: number
  receiver: string
  summary: string
  /** 0 sent; any other value failed */
  status: number
  error: string
  created_at: string
}

/**
 * The notification settings with the balance (missing members take their
 * defaults: `{}` is a tenant that never saved them, with no SMS left); an
 * answer that is no object fails the read.
 */
export async function getNotifySettings(): Promise<NotifyAnswer> {
  const { data } = await apiClient.get('/admin/notify-settings')
  return readRecord<NotifyAnswer>(data, [], 'notification settings')
}

export const saveNotifySettings = (s: NotifySettings) => apiClient.put('/admin/notify-settings', s)
export const listNotifySends = async () => items<NotifySend>((await apiClient.get('/admin/notify-sends')).data)
