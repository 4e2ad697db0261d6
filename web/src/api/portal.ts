// The reseller portal's sign-in calls and the reseller's password change.
// Every path is under "/portal", so the REST client sends the reseller's token.
import { apiClient } from './http'
import { storePortalSignIn } from '@/storage'

export interface PortalLoginAnswer {
  token?: string
  must_change_password?: boolean
}

/** Stores the reseller's sign-in and answers where to land. */
export function afterPortalLogin(answer: PortalLoginAnswer): string {
  storePortalSignIn(answer.token ?? '')
  return answer.must_change_password === true ? '/portal/change-password' : '/portal'
}

export async function portalLogin(account: string, password: string): Promise<PortalLoginAnswer> {
  const { data } = await apiClient.post('/portal/login', { email: account, password })
  return (data ?? {}) as PortalLoginAnswer
}

export async function portalSmsLogin(phone: string, code: string): Promise<PortalLoginAnswer> {
  const { data } = await apiClient.post('/portal/sms-login', { phone, code })
  return (data ?? {}) as PortalLoginAnswer
}

/** The reseller's password change; answers the new token, or "" when the server sent none. */
export async function changePortalPassword(oldPassword: string, newPassword: string): Promise<string> {
  const { data } = await apiClient.put('/portal/password', { old_password: oldPassword, new_password: newPassword })
  const token = (data as { token?: unknown } | null)?.token
  return typeof token === 'string' ? token : ''
}
