// The console's one REST client and the two helpers every screen uses after
// a call. This is the client's first shape (base address, time-out, error
// text, storing a sign-in); token realms, refresh and the 401/403 rules are
// added to this module.
import axios, { type AxiosInstance } from 'axios'
import { translate } from '@/i18n'
import { apiBase } from '@/shell'
import { LS, lsRemove, lsSet } from '@/storage'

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

export const apiClient: AxiosInstance = axios.create({ baseURL: '/api', timeout: 15000 })

apiClient.interceptors.request.use((config) => {
  config.baseURL = apiBase()
  return config
})

/** The server's `message` when there is one, else the network-error text. */
export function errorText(error: unknown): string {
  const data = (error as { response?: { data?: unknown } } | null)?.response?.data
  const message = data && typeof data === 'object' ? (data as { message?: unknown }).message : undefined
  return typeof message === 'string' && message !== '' ? message : translate('common.netError')
}

/** Stores a sign-in and returns the path to land on. */
export function afterLogin(answer: LoginResult): string {
  if (answer.token) lsSet(LS.token, answer.token)
  else lsRemove(LS.token)
  lsSet(LS.role, String(answer.role ?? ''))
  lsSet(LS.userName, answer.name ?? '')
  lsSet(LS.userId, String(answer.user_id ?? ''))
  if (answer.must_change_password) return '/change-password'
  return answer.role === 1 ? '/merchant' : '/app'
}
