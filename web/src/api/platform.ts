// The platform console's own calls: the operators' sign-in (password, the
// compulsory two-step verification with its enrolment, the forced password
// change) and the platform settings page with its invite codes, SMS gateway,
// SMTP accounts, master key and blocked words. Every path is under
// "/platform", so the REST client sends the operator's token.
import { apiClient } from './http'
import { SS, ssGet, ssRemove, ssSet, storePlatformSignIn } from '@/storage'
import { isRecord, items, readRecord, records, texts } from '@/kit/answer'

// ---------------------------------------------------------------- sign-in

/** A platform login answer: a pending login for the two-step page, or a sign-in. */
export interface PlatformLoginAnswer {
  pre_token?: string
  need_totp_setup?: boolean
  token?: string
  name?: string
  must_change_password?: boolean
}

export interface TotpSetupAnswer {
  otpauth_url: string
  secret: string
}

export interface TotpConfirmAnswer {
  recovery_codes: string[]
  login: PlatformLoginAnswer | null
}

export type TotpMode = 'setup' | 'verify'

/** The two-step page's mode from sessionStorage `p_totp_mode`: "setup", anything else "verify". */
export function totpModeOf(stored: string): TotpMode {
  return stored === 'setup' ? 'setup' : 'verify'
}

/**
 * After the password: a pending login is kept for the two-step page (the
 * path "/platform/totp"); a full answer signs in (see finishPlatformLogin).
 */
export function afterPlatformPassword(answer: PlatformLoginAnswer): string {
  if (typeof answer.pre_token === 'string' && answer.pre_token !== '') {
    ssSet(SS.platformPreToken, answer.pre_token)
    ssSet(SS.platformTotpMode, answer.need_totp_setup === true ? 'setup' : 'verify')
    return '/platform/totp'
  }
  return finishPlatformLogin(answer)
}

/** Stores the operator's sign-in, ends the pending one, and answers where to land. */
export function finishPlatformLogin(answer: PlatformLoginAnswer): string {
  ssRemove(SS.platformPreToken, SS.platformTotpMode)
  storePlatformSignIn(answer.token ?? '', answer.name ?? '')
  return answer.must_change_password === true ? '/platform/change-password' : '/platform'
}

/** The pending login of the two-step page ("" when none). */
export function pendingPlatformLogin(): { preToken: string; mode: TotpMode } {
  return { preToken: ssGet(SS.platformPreToken), mode: totpModeOf(ssGet(SS.platformTotpMode)) }
}

export async function platformLogin(user: string, password: string): Promise<PlatformLoginAnswer> {
  const { data } = await apiClient.post('/platform/login', { email: user, password })
  return (data ?? {}) as PlatformLoginAnswer
}

export async function totpSetup(preToken: string): Promise<TotpSetupAnswer> {
  const { data } = await apiClient.post('/platform/totp-setup', { pre_token: preToken })
  const d = (data ?? {}) as Partial<TotpSetupAnswer>
  return { otpauth_url: String(d.otpauth_url ?? ''), secret: String(d.secret ?? '') }
}

export async function totpConfirm(preToken: string, code: string): Promise<TotpConfirmAnswer> {
  const { data } = await apiClient.post('/platform/totp-confirm', { pre_token: preToken, code })
  const d = (data ?? {}) as { recovery_codes?: unknown; login?: unknown }
  const codes = Array.isArray(d.recovery_codes) ? d.recovery_codes.map((c) => String(c)) : []
  const login = isRecord(d.login) ? (d.login as PlatformLoginAnswer) : null
  return { recovery_codes: codes, login }
}

export async function totpVerify(preToken: string, code: string): Promise<PlatformLoginAnswer> {
  const { data } = await apiClient.post('/platform/totp-verify', { pre_token: preToken, code })
  return (data ?? {}) as PlatformLoginAnswer
}

/** The operator's password change; answers the new token. */
export async function changePlatformPassword(oldPassword: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.put('/platform/password', { old_password: oldPassword, new_password: newPassword })
  const token = (data as { token?: unknown } | null)?.token
  return typeof token === 'string' ? token : ''
}

// ---------------------------------------------------------------- settings

export type RegisterModeSetting = 'open' | 'closed' | 'invite'

export interface Subprocessor {
  name: string
  purpose: string
  region: string
}

/** Parameter name → value of the SMS gateway. */
export type SmsParams = Record<string, string>

export interface SmsGateway {
  enabled: boolean
  url: string
  method: 'ZTHYSMS' | 'JSON' | 'POST' | 'GET'
  success_contains: string
  params: SmsParams
  notify_params: SmsParams
  lang_params: Record<string, SmsParams>
  [other: string]: unknown
}

/** The platform's settings document; each tab saves some of its top-level members. */
export interface PlatformSettings {
  basic: { platform_name: string; site_url: string; contact: string; brand_badge: boolean }
  register_mode: RegisterModeSetting
  trial: { days: number; max_agents: number; gift_credits: number }
  register_guard: { blocked_domains: string[] }
  billing: { credit_per_yuan: number; grace_days: number; order_close_minutes: number }
  tenant_defaults: {
    limit: {
      msg_rate_per10s: number
      visitor_daily_ai: number
      ip_daily_visitors: number
      tenant_daily_ai: number
      auto_resolve_hours: number
    }
    ai: { handoff_rounds: number }
  }
  agreements: { terms: string; privacy: string; widget_privacy_template: string; dpa: string }
  compliance: { subprocessors: Subprocessor[] }
  sms: SmsGateway
  [other: string]: unknown
}

/** The send-SMS endpoint of the ZTHYSMS service. */
export const ZTHYSMS_URL = 'https://api.mix2.zthysms.com/v2/sendSms'

/** The gateway values the page uses when the server has none (parameter objects empty: see smsRows). */
export function smsDefaults(): SmsGateway {
  return {
    enabled: false,
    url: ZTHYSMS_URL,
    method: 'ZTHYSMS',
    success_contains: '"code":200',
    params: {},
    notify_params: {},
    lang_params: {},
  }
}

/** The values the page uses when the server has none. */
export function settingsDefaults(widgetPrivacyDefault: string): PlatformSettings {
  return {
    basic: { platform_name: '', site_url: '', contact: '', brand_badge: true },
    register_mode: 'open',
    trial: { days: 14, max_agents: 2, gift_credits: 500 },
    register_guard: { blocked_domains: [] },
    billing: { credit_per_yuan: 10, grace_days: 3, order_close_minutes: 30 },
    tenant_defaults: {
      limit: { msg_rate_per10s: 5, visitor_daily_ai: 200, ip_daily_visitors: 20, tenant_daily_ai: 5000, auto_resolve_hours: 24 },
      ai: { handoff_rounds: 5 },
    },
    agreements: { terms: '', privacy: '', widget_privacy_template: widgetPrivacyDefault, dpa: '' },
    compliance: { subprocessors: [] },
    sms: smsDefaults(),
  }
}

/** Blocked e-mail domains from the text box: one a line, trimmed, lower-cased, empty lines dropped. */
export function domainsFromText(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim().toLowerCase())
    .filter((l) => l !== '')
}

/** The subprocessors to save: the rows whose name is not blank, in their order. */
export function subprocessorsToSave(rows: readonly Subprocessor[]): Subprocessor[] {
  return rows.filter((r) => String(r.name ?? '').trim() !== '').map((r) => ({ ...r }))
}

/** One row of a parameter editor. */
export interface ParamRow {
  name: string
  value: string
}

/** The rows of a sign-in code gateway without stored parameters. */
export const DEFAULT_CODE_ROWS: readonly ParamRow[] = [
  { name: 'username', value: '' },
  { name: 'password', value: '' },
  { name: 'content', value: '【Veltaro】你的本次的注册验证码是{code}，有效期5分钟请勿泄露！' },
]

/** A parameter object as editor rows, values as text. */
export function paramsToRows(params: unknown): ParamRow[] {
  if (!params || typeof params !== 'object' || Array.isArray(params)) return []
  return Object.entries(params as Record<string, unknown>).map(([name, v]) => ({
    name,
    value: v === null || v === undefined ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v),
  }))
}

/** Editor rows as a parameter object: blank names dropped, names trimmed, values as typed; a later duplicate wins. */
export function rowsToParams(rows: readonly ParamRow[]): SmsParams {
  const out: SmsParams = {}
  for (const r of rows) {
    const name = String(r.name ?? '').trim()
    if (name) out[name] = r.value
  }
  return out
}

/** Per-language rows as `lang_params`: only languages with at least one named row. */
export function langRowsToParams(rows: Readonly<Record<string, readonly ParamRow[]>>): Record<string, SmsParams> {
  const out: Record<string, SmsParams> = {}
  for (const [lang, list] of Object.entries(rows)) {
    const p = rowsToParams(list)
    if (Object.keys(p).length > 0) out[lang] = p
  }
  return out
}

/** True when the object holds at least one member. */
export function hasParams(p: unknown): boolean {
  return !!p && typeof p === 'object' && !Array.isArray(p) && Object.keys(p).length > 0
}

/**
 * The settings document as stored; its lists keep only entries of their kind
 * (rows, or texts). Every section may be absent (it takes its defaults: `{}`
 * is a new platform's document, whose first settings can be saved); an
 * answer that is no object (text, an HTML page) fails the read: the pages
 * save nothing over it.
 */
export async function readPlatformSettings(): Promise<Record<string, unknown>> {
  const { data } = await apiClient.get('/platform/settings')
  const doc = { ...readRecord(data, [], 'platform settings') }
  const { compliance, register_guard: guard } = doc
  if (isRecord(compliance) && Array.isArray(compliance.subprocessors)) {
    doc.compliance = { ...compliance, subprocessors: records(compliance.subprocessors) }
  }
  if (isRecord(guard) && Array.isArray(guard.blocked_domains)) {
    doc.register_guard = { ...guard, blocked_domains: texts(guard.blocked_domains) }
  }
  return doc
}

/** Sends some top-level members; the server replaces exactly those. */
export async function savePlatformSettings(members: Partial<PlatformSettings>): Promise<void> {
  await apiClient.put('/platform/settings', members)
}

// ---- invite codes

export interface InviteCode {
  id: number
  code: string
  voided_at: string | null
  used_tenant_id: number | null
  used_tenant_name: string
  created_at: string
}

export type InviteState = 'voided' | 'used' | 'unused'

export function inviteState(c: Pick<InviteCode, 'voided_at' | 'used_tenant_id'>): InviteState {
  if (c.voided_at) return 'voided'
  if (c.used_tenant_id !== null && c.used_tenant_id !== undefined) return 'used'
  return 'unused'
}

export async function listInviteCodes(): Promise<InviteCode[]> {
  const { data } = await apiClient.get('/platform/invite-codes')
  return items<InviteCode>(data)
}

/** `count` goes as typed (an emptied box sends ""): the server judges it. */
export async function generateInviteCodes(count: number | string): Promise<void> {
  await apiClient.post('/platform/invite-codes', { count })
}

export async function voidInviteCode(id: number): Promise<void> {
  await apiClient.delete(`/platform/invite-codes/${id}`)
}

// ---- SMTP accounts

export type TlsMode = 'ssl' | 'starttls' | 'none'

export interface SmtpAccount {
  id?: number
  host: string
  port: number | string
  username: string
  /** masked by the server; an unchanged mask keeps the stored password */
  password: string
  from_addr: string
  from_name: string
  tls_mode: TlsMode
  enabled: boolean
  send_count?: number
}

export function blankSmtp(): SmtpAccount {
  return { host: '', port: 465, username: '', password: '', from_addr: '', from_name: '', tls_mode: 'ssl', enabled: true }
}

export async function listSmtpAccounts(): Promise<SmtpAccount[]> {
  const { data } = await apiClient.get('/platform/smtp-accounts')
  return items<SmtpAccount>(data)
}

export async function saveSmtpAccount(form: SmtpAccount): Promise<void> {
  const { id, send_count: _sent, ...rest } = form
  if (id !== undefined && id !== null) await apiClient.put(`/platform/smtp-accounts/${id}`, rest)
  else await apiClient.post('/platform/smtp-accounts', rest)
}

export async function deleteSmtpAccount(id: number): Promise<void> {
  await apiClient.delete(`/platform/smtp-accounts/${id}`)
}

/** Sends a test e-mail; answers the server's message. */
export async function testSmtpAccount(id: number, to: string): Promise<string> {
  const { data } = await apiClient.post(`/platform/smtp-accounts/${id}/test`, { to })
  const m = (data as { message?: unknown } | null)?.message
  return typeof m === 'string' ? m : ''
}

// ---- master encryption key

export interface EncKeyInfo {
  fingerprint: string
  rotated_at: string
}

/** The key's information; a body that is no object fails the read (never "—" and "never rotated" in its place). */
export async function readEncKey(): Promise<EncKeyInfo> {
  const { data } = await apiClient.get('/platform/settings/enc-key')
  const d = readRecord<{ fingerprint?: unknown; rotated_at?: unknown }>(data, [], 'key fingerprint')
  return { fingerprint: typeof d.fingerprint === 'string' ? d.fingerprint : '', rotated_at: typeof d.rotated_at === 'string' ? d.rotated_at : '' }
}

/** Rotates the key (the operator's password confirms); answers the new fingerprint. */
export async function rotateEncKey(password: string): Promise<string> {
  const { data } = await apiClient.post('/platform/settings/enc-key/rotate', { password })
  const fp = (data as { fingerprint?: unknown } | null)?.fingerprint
  return typeof fp === 'string' ? fp : ''
}

// ---- blocked words

export interface BlockedWord {
  id: number
  word: string
}

export async function listBlockedWords(): Promise<BlockedWord[]> {
  const { data } = await apiClient.get('/platform/sensitive-words')
  return items<BlockedWord>(data)
}

export async function addBlockedWord(word: string): Promise<void> {
  await apiClient.post('/platform/sensitive-words', { word })
}

export async function editBlockedWord(id: number, word: string): Promise<void> {
  await apiClient.put(`/platform/sensitive-words/${id}`, { word })
}

export async function deleteBlockedWord(id: number): Promise<void> {
  await apiClient.delete(`/platform/sensitive-words/${id}`)
}

export async function importBlockedWords(file: File): Promise<{ added: number; skipped: number }> {
  const form = new FormData()
  form.append('file', file)
  const { data } = await apiClient.post('/platform/sensitive-words/import', form)
  const d = (data ?? {}) as { added?: unknown; skipped?: unknown }
  return { added: Number(d.added) || 0, skipped: Number(d.skipped) || 0 }
}
