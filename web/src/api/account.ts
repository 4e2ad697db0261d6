// The agent's own account on the server: the profile and its preferences,
// the password, two-factor authentication, the phone number's verification,
// the avatar, personal statistics and the sign-in history; and the account
// pages before a sign-in: the two-factor step, password recovery and
// activation. Every call goes through the REST client (agent realm).
import { apiClient, type LoginResult } from './http'
import { count, items, readRecord } from '@/kit/answer'

/** The fields of GET /auth/me that the profile page reads. */
export interface CurrentUser {
  id?: number
  name?: string
  display_name?: string
  avatar_path?: string
  phone?: string
  /** absent counts as verified; only `false` is not */
  phone_verified?: boolean
  sound_on?: boolean
  desktop_notify?: boolean
  totp_enabled?: boolean
  work_lang?: string
}

export interface MyStats {
  handled: number
  resolved: number
  csat_good: number
  csat_total: number
}

export interface LoginLogEntry {
  time: string
  ip: string
  /** "login_ok", "login_fail", "login_locked" or another value */
  event: string
  detail: string
}

export interface ProfileSave {
  display_name: string
  sound_on: boolean
  desktop_notify: boolean
  /** as typed */
  phone: string
  phone_code: string
}

const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' ? (v as Record<string, unknown>) : {})
const text = (v: unknown): string => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v))

/**
 * The signed-in user, whose profile the page edits: every account has a name,
 * so an answer without `name` (or text, an HTML page) is not the user and
 * fails the read; nothing is saved over it.
 */
export async function getMe(): Promise<CurrentUser> {
  const { data } = await apiClient.get('/auth/me')
  return readRecord<CurrentUser>(data, ['name'], 'user')
}

/** Changes the password; the answer's new token (the server signs the other devices out). */
export async function changePassword(oldPassword: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.put('/auth/password', { old_password: oldPassword, new_password: newPassword })
  return text(obj(data).token)
}

/** Starts two-factor enrolment; the secret to enter in an authenticator app. */
export async function startTotp(): Promise<{ secret: string }> {
  const { data } = await apiClient.post('/auth/totp')
  return { secret: text(obj(data).secret) }
}

/** Confirms the enrolment with a code; the one-time recovery codes. */
export async function confirmTotp(code: string): Promise<string[]> {
  const { data } = await apiClient.post('/auth/totp/confirm', { code })
  const codes = obj(data).recovery_codes
  return Array.isArray(codes) ? codes.map(text) : []
}

export async function disableTotp(password: string): Promise<void> {
  await apiClient.delete('/auth/totp', { data: { password } })
}

export async function sendPhoneCode(phone: string): Promise<void> {
  await apiClient.post('/auth/phone-code', { phone })
}

/** Uploads an avatar image; the new avatar path. */
export async function uploadAvatar(file: Blob, name = 'avatar'): Promise<string> {
  const form = new FormData()
  form.append('file', file, name)
  const { data } = await apiClient.post('/auth/avatar', form)
  return text(obj(data).avatar_path)
}

export async function saveProfile(p: ProfileSave): Promise<void> {
  await apiClient.put('/auth/profile', p)
}

export async function saveWorkLang(lang: string): Promise<void> {
  await apiClient.put('/auth/work-lang', { lang })
}

export async function getMyStats(days: number): Promise<MyStats> {
  const { data } = await apiClient.get('/agent/my-stats', { params: { days } })
  const d = readRecord(data, [], 'statistics')
  return { handled: count(d.handled), resolved: count(d.resolved), csat_good: count(d.csat_good), csat_total: count(d.csat_total) }
}

export async function getLoginLogs(): Promise<LoginLogEntry[]> {
  const { data } = await apiClient.get('/auth/login-logs')
  return items<Record<string, unknown>>(data).map((e) => ({ time: text(e.time), ip: text(e.ip), event: text(e.event), detail: text(e.detail) }))
}

// ---- before a sign-in ----

/** Completes a pending two-factor sign-in with a code or a recovery code. */
export async function verifyTotp(preToken: string, code: string): Promise<LoginResult> {
  const { data } = await apiClient.post('/auth/totp-verify', { pre_token: preToken, code })
  return obj(data) as LoginResult
}

/** Whether a reset link can be sent by e-mail. */
export async function resetMethods(): Promise<{ email_available: boolean }> {
  const { data } = await apiClient.get('/auth/reset-methods')
  return { email_available: readRecord(data, [], 'reset methods').email_available === true }
}

/** Asks for a reset link (an e-mail address) or a reset code (a phone); the server's confirmation. */
export async function forgotPassword(account: string): Promise<string> {
  const { data } = await apiClient.post('/auth/forgot', { account })
  return text(obj(data).message)
}

export async function resetByCode(phone: string, code: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.post('/auth/reset', { phone, code, new_password: newPassword })
  return text(obj(data).message)
}

export async function resetByLink(token: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.post('/auth/reset', { token, new_password: newPassword })
  return text(obj(data).message)
}

export async function activateAccount(token: string, password: string): Promise<string> {
  const { data } = await apiClient.post('/auth/activate', { token, password })
  return text(obj(data).message)
}

/** The HTTP status of a failed request, if it got an answer. */
export function statusOf(e: unknown): number | undefined {
  return (e as { response?: { status?: number } } | null)?.response?.status
}
