// Channels: the tenant's chat widgets (`Channel`, `ChannelSettings`,
// `InviteRules`, `QuickQuestion`), their embed code (`embedSnippet`) and the
// lists the channel page chooses from (knowledge-base categories for the
// scope). Every function returns the answer's useful part and rejects
// unchanged on failure (the page decides what a failure shows).
import { apiClient } from './http'
import { parseStored } from './admin'
import { count, enc, isRecord, items, numbered, readRecord, records, texts } from '@/kit/answer'
import { isDesktop, serverBase, stripTrailingSlashes } from '@/shell'

/** A list answered as an object with `items` or as the bare list. */
function listOf<T>(data: unknown): T[] {
  return Array.isArray(data) ? records<T>(data) : items<T>(data)
}

/** The categories of `kb_scope`: the numbers of a list; null (the whole knowledge base) for anything else. */
function readScope(v: unknown): number[] | null {
  return Array.isArray(v) ? v.map((n) => (typeof n === 'number' || typeof n === 'string' ? Number(n) : NaN)).filter((n) => Number.isFinite(n)) : null
}

export type ConsentMode = 'instant' | 'on_open' | 'explicit'

export const CONSENT_MODES: readonly { value: ConsentMode; key: string }[] = [
  { value: 'instant', key: 'cd.consentInstant' },
  { value: 'on_open', key: 'cd.consentOnOpen' },
  { value: 'explicit', key: 'cd.consentExplicit' },
]

/** Proactive invitation: any JSON object; the page shows the expected form (enabled, delay_seconds, message). */
export type InviteRules = Record<string, unknown>

/** The widget's settings, every key optional; unknown keys go back as they came. */
export interface ChannelSettings {
  /** "" follows the visitor's browser, else a UI language code */
  default_lang?: string
  primary_color?: string
  title?: string
  welcome?: string
  welcome_offhours?: string
  allowed_domains?: string[]
  invite?: InviteRules
  privacy_text?: string
  privacy_url?: string
  /** absent counts as "instant" */
  consent_mode?: ConsentMode | string
  consent_text?: string
  [other: string]: unknown
}

/** A chat widget of the tenant (the channel page's record; the list has fewer members). */
export interface Channel {
  id: number
  name: string
  /** 0 enabled, 1 disabled */
  status: number
  widget_key: string
  /** conversations today (list only) */
  today_convs?: number
  settings: ChannelSettings
  /** categories the AI searches; null: the whole knowledge base */
  kb_scope: number[] | null
  /** serving group; null: every agent */
  group_id: number | null
}

export interface ChannelList {
  items: Channel[]
  /** the plan's channel limit; 0: no limit */
  limit: number
}

export interface QuickQuestion {
  id: number
  channel_id: number
  question: string
  answer: string
  /** lower first */
  sort: number
  enabled: boolean
}

/** A knowledge-base category as the scope choice shows it. */
export interface ScopeCategory {
  id: number
  name: string
}

// ---- reading a channel ----

/**
 * A channel as the server sent it, with `settings` as an object (the server may
 * send JSON text) and `consent_mode` "instant" when absent. Settings text that
 * cannot be read throws (a save must not replace them with an empty object).
 */
export function readChannel(raw: unknown): Channel {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>
  const settings = readSettings(r.settings)
  return {
    ...(r as object),
    id: Number(r.id),
    name: typeof r.name === 'string' ? r.name : '',
    status: count(r.status),
    widget_key: typeof r.widget_key === 'string' ? r.widget_key : '',
    settings,
    kb_scope: readScope(r.kb_scope),
    group_id: r.group_id === null || r.group_id === undefined || r.group_id === '' ? null : Number(r.group_id),
  }
}

/** `settings` given as an object or JSON text, with the consent mode filled in. */
export function readSettings(value: unknown): ChannelSettings {
  const s = { ...parseStored(value, 'settings') } as ChannelSettings
  if (!s.consent_mode) s.consent_mode = 'instant'
  if (Array.isArray(s.allowed_domains)) s.allowed_domains = texts(s.allowed_domains)
  return s
}

/**
 * The fields of a save's answer laid over the page's copy: `settings` read the
 * way a load reads them (text parsed), so the copy never turns into text. An
 * answer whose settings cannot be read leaves the copy's settings as they are.
 */
export function mergeSaved(copy: Channel, answer: unknown): Channel {
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return copy
  const a = { ...(answer as Record<string, unknown>) }
  const next = { ...copy } as Channel & Record<string, unknown>
  if ('settings' in a) {
    try {
      next.settings = readSettings(a.settings)
    } catch {
      /* keep what was sent */
    }
    delete a.settings
  }
  for (const [k, v] of Object.entries(a)) {
    if (k === 'kb_scope') next.kb_scope = readScope(v)
    else if (k === 'group_id') next.group_id = v === null || v === undefined || v === '' ? null : Number(v)
    else next[k] = v
  }
  return next
}

// ---- page rules ----

/** The domains text as the list to store: each line trimmed, empty lines dropped. */
export function domainLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '')
}

/** The invitation rules typed as JSON: empty text is {}; null when the text is not JSON of an object. */
export function parseInvite(text: string): InviteRules | null {
  const t = text.trim() === '' ? '{}' : text
  let v: unknown
  try {
    v = JSON.parse(t)
  } catch {
    return null
  }
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as InviteRules) : null
}

/** The invitation rules as the text area shows them: JSON indented by 2, or empty when absent. */
export function inviteText(invite: unknown): string {
  return invite === undefined || invite === null ? '' : JSON.stringify(invite, null, 2)
}

export interface BaseEnv {
  desktop: boolean
  /** the console's own origin (browser) */
  origin: string
  /** the stored server address (desktop) */
  server: string
}

const liveEnv = (): BaseEnv => ({
  desktop: isDesktop,
  origin: typeof location !== 'undefined' ? location.origin : '',
  server: serverBase(),
})

/**
 * Where the widget loader is served from: the tenant's public address when
 * set; else, in a browser, the console's origin with the development port
 * 5721 swapped for the server's 8721; in the desktop shell the stored server address.
 */
export function widgetBase(publicUrl: unknown, env: BaseEnv = liveEnv()): string {
  const pub = typeof publicUrl === 'string' ? publicUrl.trim() : ''
  if (pub) return stripTrailingSlashes(pub)
  if (env.desktop) return env.server
  return env.origin.replace(':5721', ':8721')
}

/** The one line of HTML the tenant pastes into each page of the site. */
export function embedSnippet(base: string, widgetKey: string): string {
  return (
    "<script>(function(w,d){var s=d.createElement('script');s.src='" +
    base +
    "/widget/loader.js';s.setAttribute('data-wk','" +
    widgetKey +
    "');d.body.appendChild(s)})(window,document)</script>"
  )
}

// ---- requests ----

export async function listChannels(): Promise<ChannelList> {
  const d = (await apiClient.get('/admin/channels')).data
  const rows = listOf<Channel>(d).map(numbered('status'))
  const limit = isRecord(d) ? count(d.limit) : 0
  return { items: rows, limit: limit > 0 ? limit : 0 }
}

/** Creates a channel; the name the server gave back. */
export async function createChannel(name: string): Promise<string> {
  const d = (await apiClient.post('/admin/channels', { name })).data as { name?: unknown } | null
  return typeof d?.name === 'string' ? d.name : name
}

export const deleteChannel = (id: number) => apiClient.delete(`/admin/channels/${enc(id)}`)

/** One channel; an answer that is not a channel (text, an HTML page, an object without the channel's `id`) fails the read. */
export async function getChannel(id: number | string): Promise<Channel> {
  return readChannel(readRecord((await apiClient.get(`/admin/channels/${enc(id)}`)).data, ['id'], 'channel'))
}

export interface ChannelChanges {
  name: string
  settings: ChannelSettings
  kb_scope: number[] | null
  group_id: number | null
}

/** Saves the whole channel; the answer's fields (possibly none). */
export async function saveChannel(id: number, body: ChannelChanges): Promise<unknown> {
  return (await apiClient.put(`/admin/channels/${enc(id)}`, body)).data
}

/** Sets the status; the status the server answers (the one sent when it answers none). */
export async function setChannelStatus(id: number, status: number): Promise<number> {
  const d = (await apiClient.put(`/admin/channels/${enc(id)}/status`, { status })).data as { status?: unknown } | null
  return typeof d?.status === 'number' ? d.status : status
}

export async function resetWidgetKey(id: number): Promise<string> {
  const d = (await apiClient.post(`/admin/channels/${enc(id)}/widget-key/reset`)).data as { widget_key?: unknown } | null
  return typeof d?.widget_key === 'string' ? d.widget_key : ''
}

/** The channel's signing secret; an answer without it (text, an HTML page, `{}`) fails the read, never shows an empty secret. */
export async function widgetSecret(id: number): Promise<string> {
  const d = readRecord<{ widget_secret: unknown }>((await apiClient.get(`/admin/channels/${enc(id)}/widget-secret`)).data, ['widget_secret'], 'signing secret')
  return String(d.widget_secret)
}

export async function listScopeCategories(): Promise<ScopeCategory[]> {
  return listOf<ScopeCategory>((await apiClient.get('/agent/kb/categories')).data)
}

export async function listQuickQuestions(channelId: number): Promise<QuickQuestion[]> {
  const rows = listOf<QuickQuestion>((await apiClient.get('/admin/quick-questions', { params: { channel_id: channelId } })).data)
  return [...rows].sort((a, b) => (Number(a.sort) || 0) - (Number(b.sort) || 0))
}

export interface QuickQuestionInput {
  question: string
  answer: string
  sort: number
  enabled: boolean
  channel_id: number
}

export async function saveQuickQuestion(id: number | null, body: QuickQuestionInput): Promise<void> {
  if (id) await apiClient.put(`/admin/quick-questions/${enc(id)}`, body)
  else await apiClient.post('/admin/quick-questions', body)
}

export const deleteQuickQuestion = (id: number) => apiClient.delete(`/admin/quick-questions/${enc(id)}`)
