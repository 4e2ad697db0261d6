// The platform operators' running of the service: the overview and the error
// log, announcements to every workspace, the operator accounts, the audit
// log, the desktop client's releases, the AI model pool and the platform
// reports. Every path is under "/platform", so the REST client sends the
// operator's token. Functions return the answer's useful part and reject
// unchanged on failure (the page decides what a failure shows); the pure
// helpers hold the pages' rules.
import { apiClient } from './http'
import { translate } from '@/i18n'
import { count, enc, isRecord, items, numbered, paged, readRecord, records } from '@/kit/answer'
import { downloadFile } from '@/kit/download'
import { fmtNumber } from '@/ui/format'

const isObj = isRecord

export interface Paged<T> {
  items: T[]
  total: number
}

// ------------------------------------------------------------ overview

export interface OverviewStats {
  total_tenants: number
  total_resellers: number
  today_tenants: number
  today_income_cents: number
  month_income_cents: number
  pending_withdrawals: number
  pending_withdrawal_cents: number
  today_conversations: number
  today_ai_calls: number
}

export interface RecentTenant {
  id: number
  name: string
  created_at: string
  /** empty for a direct customer */
  reseller_name: string
  /** 0 active, anything else suspended */
  status: number
}

export interface PlatformOverview {
  /** missing figures stay absent: their cards show nothing */
  stats: Partial<OverviewStats>
  recent_tenants: RecentTenant[]
}

/** The overview (missing `stats`: empty cards; missing `recent_tenants`: none); an answer that is no object (text, an HTML page) fails the read. */
export async function readOverview(): Promise<PlatformOverview> {
  const { data } = await apiClient.get('/platform/overview')
  const d = readRecord(data, [], 'platform overview')
  return {
    stats: isObj(d.stats) ? (d.stats as Partial<OverviewStats>) : {},
    recent_tenants: records<RecentTenant>(d.recent_tenants).map(numbered('status')),
  }
}

// ------------------------------------------------------------ system errors

export const ERROR_PAGE_SIZE = 20

export interface SystemError {
  id: number
  source: string
  message: string
  path: string
  detail: string
  created_at: string
}

export async function listSystemErrors(page: number): Promise<Paged<SystemError>> {
  const { data } = await apiClient.get('/platform/system-errors', { params: { page } })
  return paged<SystemError>(data)
}

// ------------------------------------------------------------ announcements

export const ANNOUNCEMENT_PAGE_SIZE = 20

export interface Announcement {
  id: number
  title: string
  content: string
  /** 0 draft, 1 published */
  status: number
  /** empty for a draft never published */
  published_at: string
  /** workspaces that have read it (0 when the server does not say) */
  read_count?: number
}

export interface AnnouncementFields {
  title: string
  content: string
}

export async function listAnnouncements(page: number): Promise<Paged<Announcement>> {
  const { data } = await apiClient.get('/platform/announcements', { params: { page } })
  return paged<Announcement>(data, numbered('status'))
}

/** Creates a draft; its id. */
export async function createAnnouncement(fields: AnnouncementFields): Promise<number> {
  const { data } = await apiClient.post('/platform/announcements', fields)
  const id = count(isObj(data) ? data.id : NaN, NaN)
  if (!Number.isSafeInteger(id) || id <= 0) throw new Error(translate('common.opFailed'))
  return id
}

export async function updateAnnouncement(id: number, fields: AnnouncementFields): Promise<void> {
  await apiClient.put(`/platform/announcements/${enc(id)}`, fields)
}

export async function publishAnnouncement(id: number): Promise<void> {
  await apiClient.post(`/platform/announcements/${enc(id)}/publish`)
}

export async function unpublishAnnouncement(id: number): Promise<void> {
  await apiClient.post(`/platform/announcements/${enc(id)}/unpublish`)
}

export async function deleteAnnouncement(id: number): Promise<void> {
  await apiClient.delete(`/platform/announcements/${enc(id)}`)
}

/** What one opening of the editor has made on the server so far. */
export interface AnnouncementMemo {
  /** the draft created by an earlier attempt of this opening */
  createdId?: number
  /** its title and content as last stored */
  stored?: AnnouncementFields
}

/**
 * Saves the editor's announcement (and publishes it when asked): an edited
 * one is PUT; a new one is POSTed once per opening of the editor — the id
 * goes into `memo`, so when the publish step failed a retry publishes that
 * draft (storing the text first only when it was changed meanwhile) instead
 * of creating a second announcement. The fields are sent as typed.
 */
export async function saveAnnouncement(
  editingId: number | null,
  fields: AnnouncementFields,
  publish: boolean,
  memo: AnnouncementMemo,
): Promise<number> {
  const copy = { title: fields.title, content: fields.content }
  let id: number
  if (editingId !== null) {
    id = editingId
    await updateAnnouncement(id, copy)
  } else if (memo.createdId !== undefined) {
    id = memo.createdId
    if (memo.stored?.title !== copy.title || memo.stored?.content !== copy.content) {
      await updateAnnouncement(id, copy)
      memo.stored = copy
    }
  } else {
    id = await createAnnouncement(copy)
    memo.createdId = id
    memo.stored = copy
  }
  if (publish) await publishAnnouncement(id)
  return id
}

// ------------------------------------------------------------ administrators

export interface PlatformAdmin {
  id: number
  name: string
  username: string
  email: string
  /** 0 enabled, anything else disabled */
  status: number
}

export interface NewAdmin {
  name: string
  username: string
  email: string
  password: string
}

export async function listAdmins(): Promise<PlatformAdmin[]> {
  return items<PlatformAdmin>((await apiClient.get('/platform/admins')).data).map(numbered('status'))
}

export async function createAdmin(a: NewAdmin): Promise<void> {
  await apiClient.post('/platform/admins', { name: a.name, username: a.username, email: a.email, password: a.password })
}

export async function updateAdmin(id: number, a: { name: string; email: string }): Promise<void> {
  await apiClient.put(`/platform/admins/${enc(id)}`, { name: a.name, email: a.email })
}

export async function disableAdmin(id: number): Promise<void> {
  await apiClient.post(`/platform/admins/${enc(id)}/disable`)
}

export async function enableAdmin(id: number): Promise<void> {
  await apiClient.post(`/platform/admins/${enc(id)}/enable`)
}

export async function resetAdminPassword(id: number, password: string): Promise<void> {
  await apiClient.post(`/platform/admins/${enc(id)}/reset-password`, { password })
}

export async function deleteAdmin(id: number): Promise<void> {
  await apiClient.delete(`/platform/admins/${enc(id)}`)
}

// ------------------------------------------------------------ audit log

export const AUDIT_PAGE_SIZE = 20

export interface AuditEntry {
  id: number
  created_at: string
  admin_name: string
  event: string
  detail: { target?: unknown; [k: string]: unknown } | null
  ip: string
}

/** The event codes the page has labels for (catalogue "au.e." + code). */
export const AUDIT_EVENTS = [
  'tenant_status',
  'tenant_reseller',
  'reseller_create',
  'reseller_update',
  'reseller_disable',
  'reseller_enable',
  'reseller_pwd_reset',
  'plan_change',
  'pack_change',
  'model_pool_change',
  'set_backup',
  'withdrawal_review',
  'order_refund',
  'announcement_publish',
  'platform_settings_change',
  'sensitive_import',
  'site_content_change',
  'platform_admin_create',
  'platform_admin_pwd_reset',
  'platform_admin_disable',
  'platform_admin_enable',
] as const

/** The entries of the event-kind filter, in order: label key and the events it stands for. */
export const auditEventGroups: readonly { label: string; events: readonly string[] }[] = [
  { label: 'au.g.tenantStatus', events: ['tenant_status'] },
  { label: 'au.g.tenantReseller', events: ['tenant_reseller'] },
  { label: 'au.g.reseller', events: ['reseller_create', 'reseller_update', 'reseller_disable', 'reseller_enable', 'reseller_pwd_reset'] },
  { label: 'au.g.planPack', events: ['plan_change', 'pack_change'] },
  { label: 'au.g.model', events: ['model_pool_change', 'set_backup'] },
  { label: 'au.g.withdrawal', events: ['withdrawal_review'] },
  { label: 'au.g.refund', events: ['order_refund'] },
  { label: 'au.g.announcement', events: ['announcement_publish'] },
  { label: 'au.g.settings', events: ['platform_settings_change', 'sensitive_import'] },
  { label: 'au.g.site', events: ['site_content_change'] },
  { label: 'au.g.admins', events: ['platform_admin_create', 'platform_admin_pwd_reset', 'platform_admin_disable', 'platform_admin_enable'] },
]

/** The label of an event code; an unknown code is shown as it is. */
export function auditEventLabel(code: string): string {
  return (AUDIT_EVENTS as readonly string[]).includes(code) ? translate('au.e.' + code) : String(code ?? '')
}

export type AuditTone = 'amber' | 'red' | 'green' | 'grey'

/** The colour of an event's badge. */
export function auditTone(code: string): AuditTone {
  const c = String(code ?? '')
  if (c === 'tenant_status' || c.endsWith('_disable')) return 'amber'
  if (c === 'order_refund') return 'red'
  if (c === 'withdrawal_review') return 'green'
  return 'grey'
}

/** The detail column: the event's label, then the detail's `target` when there is one ("label: target", as the language writes it). */
export function auditDetail(e: Pick<AuditEntry, 'event' | 'detail'>): string {
  const label = auditEventLabel(e.event)
  const target = isObj(e.detail) ? e.detail.target : undefined
  const t = target === undefined || target === null ? '' : String(target)
  return t === '' ? label : translate('common.labelValue', { label, value: t })
}

export interface AuditFilter {
  /** "YYYY-MM-DD" or "" */
  from: string
  to: string
  /** 0 = every operator */
  adminId: number
  /** comma-separated event codes, "" = every event */
  events: string
}

/** The list's query: always all five parameters, with "" or 0 meaning "all". */
export function auditQuery(f: AuditFilter, page: number): { from: string; to: string; admin_id: number; events: string; page: number } {
  const id = Number(f.adminId)
  return {
    from: f.from ?? '',
    to: f.to ?? '',
    admin_id: Number.isSafeInteger(id) && id > 0 ? id : 0,
    events: f.events ?? '',
    page,
  }
}

/** The export's query: only the dates that are set (the other filters do not apply). */
export function auditExportQuery(f: Pick<AuditFilter, 'from' | 'to'>): Record<string, string> {
  const q: Record<string, string> = {}
  if (f.from) q.from = f.from
  if (f.to) q.to = f.to
  return q
}

export async function listAudit(f: AuditFilter, page: number): Promise<Paged<AuditEntry>> {
  const { data } = await apiClient.get('/platform/audit', { params: auditQuery(f, page) })
  return paged<AuditEntry>(data)
}

/** Downloads the CSV; true when it was handed to the save step (a failure is an error toast). */
export function exportAudit(f: Pick<AuditFilter, 'from' | 'to'>): Promise<boolean> {
  return downloadFile('/platform/audit/export', translate('au.exportName') + '.csv', { params: auditExportQuery(f) })
}

// ------------------------------------------------------------ desktop releases

/** Platform keys in the order of the platform select, with their labels. */
export const PLATFORM_KEYS = ['windows', 'macos-x64', 'macos-arm64', 'linux-deb', 'linux-appimage'] as const
export type PlatformKey = (typeof PLATFORM_KEYS)[number]

const PLATFORM_LABELS: Record<PlatformKey, string> = {
  windows: 'Windows',
  'macos-x64': 'macOS (Intel)',
  'macos-arm64': 'macOS (Apple Silicon)',
  'linux-deb': 'Linux (deb)',
  'linux-appimage': 'Linux (AppImage)',
}

/** A platform key's label; any other key is shown unchanged. */
export function platformLabel(key: string): string {
  return (PLATFORM_LABELS as Record<string, string>)[key] ?? String(key ?? '')
}

/** What the file input takes. */
export const INSTALLER_ACCEPT = '.dmg,.msi,.exe,.deb,.AppImage,.gz,.zip,.sig'

/** The platform an installer's file name suggests (first match wins); `current` when none does. */
export function guessPlatform(fileName: string, current: string): string {
  const n = String(fileName ?? '').toLowerCase()
  if (n.endsWith('.msi') || n.endsWith('.exe')) return 'windows'
  if (n.includes('aarch64') || n.includes('arm64')) return 'macos-arm64'
  if (n.endsWith('.dmg')) return 'macos-x64'
  if (n.endsWith('.deb')) return 'linux-deb'
  if (n.includes('appimage')) return 'linux-appimage'
  return current
}

/** An installer's size: above 1 MiB in MB with one decimal, else whole KB. */
export function sizeText(bytes: number): string {
  const b = Number(bytes) || 0
  if (b > 1048576) return (b / 1048576).toFixed(1) + ' MB'
  return Math.round(b / 1024) + ' KB'
}

export interface DesktopRelease {
  id: number
  version: string
  platform: string
  url: string
  size: number
  signature: string
  notes: string
  force: boolean
  min_client_version: string
  published: boolean
  created_at: string
}

export type ReleaseForm = Omit<DesktopRelease, 'id' | 'published' | 'created_at'>

export function blankRelease(): ReleaseForm {
  return { version: '', platform: 'windows', url: '', size: 0, signature: '', notes: '', force: false, min_client_version: '' }
}

/** The form's own check: an installer must have been uploaded ("" when the form may be sent). */
export function releaseFormError(f: Pick<ReleaseForm, 'url'>): string {
  return String(f.url ?? '').trim() === '' ? 'dr.pkgRequired' : ''
}

/**
 * The body of a new release. The version, minimum version and signature are
 * sent without surrounding blanks (a pasted signature file ends in a line
 * break); an empty signature is allowed: such an installer is distributed
 * by hand only, and the update check never offers it.
 */
export function releaseBody(f: ReleaseForm): ReleaseForm {
  return {
    version: String(f.version ?? '').trim(),
    platform: f.platform,
    url: f.url,
    signature: String(f.signature ?? '').trim(),
    size: Number(f.size) || 0,
    notes: f.notes ?? '',
    force: f.force === true,
    min_client_version: String(f.min_client_version ?? '').trim(),
  }
}

export async function listReleases(): Promise<DesktopRelease[]> {
  return items<DesktopRelease>((await apiClient.get('/platform/desktop/releases')).data)
}

export async function uploadInstaller(file: File): Promise<{ url: string; size: number }> {
  const form = new FormData()
  form.append('file', file)
  const { data } = await apiClient.post('/platform/desktop/upload', form)
  const d = isObj(data) ? data : {}
  return { url: typeof d.url === 'string' ? d.url : '', size: count(d.size) }
}

export async function createRelease(body: ReleaseForm): Promise<void> {
  await apiClient.post('/platform/desktop/releases', body)
}

export async function setReleasePublished(id: number, published: boolean): Promise<void> {
  await apiClient.put(`/platform/desktop/releases/${enc(id)}/published`, { published })
}

export async function deleteRelease(id: number): Promise<void> {
  await apiClient.delete(`/platform/desktop/releases/${enc(id)}`)
}

// ------------------------------------------------------------ model pool

export interface PoolModelConfig {
  id?: number
  /** 1 chat model, 2 embedding model */
  kind: number
  name: string
  base_url: string
  /** write-only: sent only when typed */
  api_key: string
  model: string
  credit_price: number
  enabled: boolean
  is_default: boolean
}

export interface ModelList {
  items: PoolModelConfig[]
  /** the chat model marked as fallback, when the server tells (0 for none) */
  backup_model_id?: number
}

export function blankModel(kind: number): PoolModelConfig {
  return { kind, name: '', base_url: '', api_key: '', model: '', credit_price: 1, enabled: true, is_default: false }
}

/** The form for editing a row: a copy with the key emptied (the stored key is never shown). */
export function editCopy(row: PoolModelConfig): PoolModelConfig {
  return { ...row, api_key: '' }
}

/**
 * `{id}` alone tests the stored model as it is; with the fields, the server
 * tests those fields, and an `id` with an empty `api_key` means "with the
 * stored key" (the page never holds a stored key).
 */
export type ModelTestBody =
  | { id: number }
  | { id?: number; kind: number; base_url: string; api_key: string; model: string }

/**
 * The test before a save: always the fields as they are in the form, so an
 * edited endpoint or model name is what gets tested; an edit without a typed
 * key also names the model, whose stored key the server then uses.
 */
export function modelTestBody(f: PoolModelConfig): ModelTestBody {
  const fields = { kind: f.kind, base_url: f.base_url, api_key: f.api_key, model: f.model }
  return f.id && f.api_key === '' ? { id: f.id, ...fields } : fields
}

export async function listModels(): Promise<ModelList> {
  const { data } = await apiClient.get('/platform/models')
  const backup = count(isObj(data) ? data.backup_model_id : NaN, NaN)
  return { items: items<PoolModelConfig>(data).map(numbered('kind')), ...(Number.isSafeInteger(backup) && backup >= 0 ? { backup_model_id: backup } : {}) }
}

/** The connection test: `ok` false only when the server said exactly false. */
export async function testModel(body: ModelTestBody): Promise<{ ok: boolean; error: string }> {
  const { data } = await apiClient.post('/platform/models/test', body)
  const d = isObj(data) ? data : {}
  return { ok: d.ok !== false, error: typeof d.error === 'string' ? d.error : '' }
}

export async function saveModel(f: PoolModelConfig): Promise<void> {
  if (f.id) await apiClient.put(`/platform/models/${enc(f.id)}`, f)
  else await apiClient.post('/platform/models', f)
}

/** Marks a chat model as the fallback; 0 clears it. */
export async function setBackupModel(id: number): Promise<void> {
  await apiClient.post(`/platform/models/${enc(id)}/backup`)
}

export async function deleteModel(id: number): Promise<void> {
  await apiClient.delete(`/platform/models/${enc(id)}`)
}

// ------------------------------------------------------------ reports

export interface ReportSummary {
  income_cents: number
  plan_orders: number
  pack_orders: number
  new_tenants: number
  new_tenants_ref: number
  credits_used: number
  ai_calls: number
  ai_tokens: number
  active_tenants: number
  total_tenants: number
}

export interface PlatformReport {
  summary: ReportSummary
  income_by_currency: { currency: string; cents: number }[]
  ai_by_model: { model: string; calls: number; prompt_tokens: number; completion_tokens: number; credits: number; tenants_used: number }[]
  usage_by_kind: { kind: number; calls: number; tokens: number }[]
  credits_by_scene: { scene: string; credits: number }[]
  income_daily: { day: string; plan_cents: number; pack_cents: number }[]
  new_tenants_daily: { day: string; direct_cnt: number; ref_cnt: number }[]
}

const SUMMARY_KEYS: (keyof ReportSummary)[] = [
  'income_cents', 'plan_orders', 'pack_orders', 'new_tenants', 'new_tenants_ref',
  'credits_used', 'ai_calls', 'ai_tokens', 'active_tenants', 'total_tenants',
]

/** The report before the first answer: every figure 0, every list empty. */
export function emptyReport(): PlatformReport {
  return {
    summary: Object.fromEntries(SUMMARY_KEYS.map((k) => [k, 0])) as unknown as ReportSummary,
    income_by_currency: [],
    ai_by_model: [],
    usage_by_kind: [],
    credits_by_scene: [],
    income_daily: [],
    new_tenants_daily: [],
  }
}

/** An answer made whole: missing figures are 0, absent lists empty. */
export function normaliseReport(data: unknown): PlatformReport {
  const d = isObj(data) ? data : {}
  const s = isObj(d.summary) ? d.summary : {}
  return {
    summary: Object.fromEntries(SUMMARY_KEYS.map((k) => [k, count(s[k])])) as unknown as ReportSummary,
    income_by_currency: records(d.income_by_currency),
    ai_by_model: records(d.ai_by_model),
    usage_by_kind: records(d.usage_by_kind),
    credits_by_scene: records(d.credits_by_scene),
    income_daily: records(d.income_daily),
    new_tenants_daily: records(d.new_tenants_daily),
  }
}

/** The report, made whole (normaliseReport); an answer that is no object (text, an HTML page) fails the read. */
export async function readReport(days: number): Promise<PlatformReport> {
  const { data } = await apiClient.get('/platform/reports', { params: { days } })
  return normaliseReport(readRecord(data, [], 'platform report'))
}

export function exportReport(days: number): Promise<boolean> {
  return downloadFile('/platform/reports/export', translate('rep.exportName') + '.csv', { params: { days } })
}

/** A token count: 10000 and more as "n 万" / "n0k" (n rounded, halves up), else the number format. */
export function bigCount(n: number): string {
  const v = Number(n) || 0
  if (v >= 10000) return translate('pr.wan', { n: String(Math.floor(v / 10000 + 0.5)) })
  return fmtNumber(v)
}

/** The scene of a call kind in `credits_by_scene`; kinds without one have none. */
export const KIND_SCENES: Record<number, string> = { 1: 'chat', 2: 'summary', 3: 'suggest', 4: 'translate', 5: 'detect' }

/** A call kind's label: 1 to 6 by name, any other as "Type k". */
export function kindLabel(kind: number): string {
  return Number.isInteger(kind) && kind >= 1 && kind <= 6
    ? translate('credits.kind.' + kind)
    : translate('credits.kind.unknown', { k: String(kind) })
}

/** The credits of a kind's scene through the number format, or "-". */
export function kindCredits(kind: number, scenes: PlatformReport['credits_by_scene']): string {
  const scene = KIND_SCENES[kind]
  const hit = scene ? scenes.find((s) => s.scene === scene) : undefined
  return hit ? fmtNumber(Number(hit.credits) || 0) : '-'
}

/** Revenue lines in currencies other than CNY: [code, cents], code trimmed. */
export function otherCurrencies(list: PlatformReport['income_by_currency']): [string, number][] {
  return list
    .map((e) => [String(e.currency ?? '').trim(), Number(e.cents) || 0] as [string, number])
    .filter(([code]) => code !== '' && code !== 'CNY')
}
