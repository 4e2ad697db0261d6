// Signing the agent (or tenant administrator) out, in this order: the one
// unread poll stops (the tray loses its badge and its mark), the live
// connection closes, the server is told (its failure is ignored), the
// sign-in keys and the tenant's currency go, local data is cleared (in the
// desktop shell everything but the server address and the language), and
// the sign-in page is shown. `endSession` is all of it but the last step
// (changing the server signs out of the old one first).
import { apiClient } from '@/api/http'
import { wsClient } from '@/api/ws'
import { router } from '@/router'
import { clearLocalData } from '@/shell'
import { removeAgentSignIn } from '@/storage'
import { forgetTenantCurrency } from '@/ui/format'
import { stopUnreadPoll } from './unread'

export async function endSession(): Promise<void> {
  stopUnreadPoll()
  wsClient.disconnect()
  try {
    await apiClient.post('/auth/logout')
  } catch {
    /* signed out here all the same */
  }
  removeAgentSignIn()
  forgetTenantCurrency()
  await clearLocalData()
}

export async function signOut(): Promise<void> {
  await endSession()
  await router.push('/login').catch(() => {})
}
