// The console's one REST client and the two helpers every screen uses after
// a call.
//
// Every request gets the current API base, the bearer token of its realm
// (chosen by the path alone) and the UI language. Agent-realm requests keep
// the agent token fresh: a token within 12 hours of its expiry is refreshed,
// one refresh at a time. Two answers turn into navigation: 403
// "must_change_password" shows the password change, and a 401 on an ordinary
// call signs the realm out.
//
// Screens call get/post/put/delete with paths such as `/agent/tickets`; the
// answer's JSON body is `res.data`. Failures reject unchanged, so the caller
// shows its own message (usually `errorText`).
import axios, { AxiosHeaders, type AxiosError, type AxiosInstance, type InternalAxiosRequestConfig } from 'axios'
import { translate } from '@/i18n'
import { router } from '@/router'
import { apiBase } from '@/shell'
import { LS, lsGet, lsRemove, lsSet, realmToken, dropRealmToken, type Realm } from '@/storage'
import { forgetTenantCurrency } from '@/ui/format'
import { UnreadableAnswer } from '@/kit/answer'

/** What a sign-in answer carries. */
export interface LoginResult {
  token?: string
  role?: number
  name?: string
  user_id?: number
  must_change_password?: boolean
  need_totp?: boolean
  pre_token?: string
}

/** Time-out of an ordinary request; uploads and downloads have none. */
export const REQUEST_TIMEOUT_MS = 15000
/** A token this close to its expiry (or past it) is refreshed. */
export const REFRESH_WINDOW_MS = 12 * 3600 * 1000

export const apiClient: AxiosInstance = axios.create({ baseURL: '/api', timeout: REQUEST_TIMEOUT_MS })

/** The realm whose token a request carries, by its path relative to the API base. */
export function realmOf(path: string): Realm {
  if (path.startsWith('/platform')) return 'platform'
  if (path.startsWith('/portal')) return 'portal'
  return 'app'
}

const SIGN_IN_PAGE: Record<Realm, string> = {
  app: '/login',
  platform: '/platform/login',
  portal: '/portal/login',
}

/** Paths whose 401 means "wrong credentials", not "signed out". */
const NO_SIGN_OUT = ['login', 'verify-password', 'refresh', 'sms-code', 'totp', '/auth/']

function base64UrlText(part: string): string {
  let b64 = part.replace(/-/g, '+').replace(/_/g, '/')
  while (b64.length % 4 !== 0) b64 += '='
  const bin = atob(b64)
  const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0))
  return new TextDecoder().decode(bytes)
}

/** The token's `exp` in milliseconds since the epoch; 0 when it cannot be read. */
export function tokenExpiry(token: string): number {
  try {
    const parts = token.split('.')
    if (parts.length < 2 || !parts[1]) return 0
    const claims = JSON.parse(base64UrlText(parts[1])) as unknown
    if (!claims || typeof claims !== 'object') return 0
    const exp = Number((claims as { exp?: unknown }).exp)
    return Number.isFinite(exp) && exp > 0 ? exp * 1000 : 0
  } catch {
    return 0
  }
}

let refreshing = false

/** A refresh is in flight (at most one at a time). */
export function isRefreshing(): boolean {
  return refreshing
}

/**
 * Refreshes the agent token when it expires within 12 hours. The new token
 * is stored only when the stored token is still the one that was refreshed:
 * an answer that arrives after logout or after another sign-in is dropped.
 */
export async function refreshIfNeeded(path: string): Promise<void> {
  if (refreshing || path.startsWith('/auth/')) return
  const token = lsGet(LS.token)
  if (!token) return
  const expiry = tokenExpiry(token)
  if (expiry === 0 || expiry - Date.now() > REFRESH_WINDOW_MS) return
  refreshing = true
  try {
    const res = await apiClient.post('/auth/refresh')
    const next = (res.data as { token?: unknown } | null)?.token
    if (typeof next === 'string' && next !== '' && lsGet(LS.token) === token) lsSet(LS.token, next)
  } catch {
    /* the old token serves until the server answers 401 */
  } finally {
    refreshing = false
  }
}

function requestPath(config: InternalAxiosRequestConfig): string {
  return config.url ?? ''
}

/** Multipart uploads and blob downloads may take longer than any fixed limit. */
function isTransfer(config: InternalAxiosRequestConfig): boolean {
  const rt = config.responseType
  if (rt === 'blob' || rt === 'arraybuffer' || rt === 'stream') return true
  return typeof FormData !== 'undefined' && config.data instanceof FormData
}

// The interceptor does no waiting of its own, so axios runs it synchronously
// ({synchronous: true}) and the request leaves within the call: a page that
// asks for data and then changes its state has the request on the wire before
// its next render, instead of after it.
apiClient.interceptors.request.use(
  (config) => {
    config.baseURL = apiBase()
    const path = requestPath(config)
    const realm = realmOf(path)
    const headers = AxiosHeaders.from(config.headers)
    const token = realmToken(realm)
    if (token) headers.set('Authorization', 'Bearer ' + token)
    const lang = lsGet(LS.lang)
    if (lang) headers.set('X-UI-Lang', lang)
    config.headers = headers
    if (isTransfer(config) && config.timeout === REQUEST_TIMEOUT_MS) config.timeout = 0
    // the request goes out first, the refresh (when due) right after it
    if (realm === 'app') queueMicrotask(() => void refreshIfNeeded(path))
    return config
  },
  undefined,
  { synchronous: true },
)

function onFailure(error: AxiosError): Promise<never> {
  const status = error.response?.status
  const path = error.config?.url ?? ''
  if (status === 403) {
    const code = (error.response?.data as { code?: unknown } | null | undefined)?.code
    if (code === 'must_change_password' && router.currentRoute.value.path !== '/change-password') {
      void router.push('/change-password')
    }
  } else if (status === 401 && !NO_SIGN_OUT.some((s) => path.includes(s))) {
    const realm = realmOf(path)
    if (realmToken(realm)) {
      dropRealmToken(realm)
      void router.push(SIGN_IN_PAGE[realm])
    }
  }
  return Promise.reject(error)
}

apiClient.interceptors.response.use(undefined, onFailure)

/** The server's `message` when there is one, else the network-error text (an answer that was not what was asked for: common.badAnswer). */
export function errorText(error: unknown): string {
  if (error instanceof UnreadableAnswer) return translate('common.badAnswer')
  const data = (error as { response?: { data?: unknown } } | null)?.response?.data
  const message = data && typeof data === 'object' ? (data as { message?: unknown }).message : undefined
  return typeof message === 'string' && message !== '' ? message : translate('common.netError')
}

/**
 * Stores a sign-in and returns the path to land on. An answer without a token
 * removes the previous one, so one user's token is never paired with another
 * user's name and role.
 */
export function afterLogin(answer: LoginResult): string {
  if (answer.token) lsSet(LS.token, answer.token)
  else lsRemove(LS.token)
  lsSet(LS.role, String(answer.role ?? ''))
  lsSet(LS.userName, answer.name ?? '')
  lsSet(LS.userId, String(answer.user_id ?? ''))
  // The previous tenant's currency is not this user's: unknown until /auth/me.
  forgetTenantCurrency()
  if (answer.must_change_password) return '/change-password'
  return answer.role === 1 ? '/merchant' : '/app'
}
