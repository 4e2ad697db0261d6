// Signing the agent (or tenant administrator) out, in this order: the live
// connection closes, the server is told (its failure is ignored), the sign-in
// keys go, local data is cleared (in the desktop shell everything but the
// server address and the language), and the sign-in page is shown.
import { apiClient } from '@/api/http'
import { wsClient } from '@/api/ws'
import { router } from '@/router'
import { clearLocalData } from '@/shell'
import { removeAgentSignIn } from '@/storage'

export async function signOut(): Promise<void> {
  wsClient.disconnect()
  try {
    await apiClient.post('/auth/logout')
  } catch {
    /* signed out here all the same */
  }
  removeAgentSignIn()
  await clearLocalData()
  await router.push('/login').catch(() => {})
}
