// Keeps the desktop shell's tray in step with the console: the tray labels
// follow the UI language ("app:lang"), the badge the conversations awaiting
// the agent ("app:unread"), the check marks the agent's availability
// ("app:availability"); a choice in the tray ("tray:set-availability") is
// sent to the server. Runs once per page, from the first time the agent area
// is shown, and never stops. A burst of frames reads the unread count once
// per animation frame, and of the counts read within a frame only the last
// reaches the shell.
import { effectScope, watch } from 'vue'
import { apiClient } from '@/api/http'
import { wsClient } from '@/api/ws'
import { currentLang } from '@/i18n'
import { emitShellEvent, isDesktop, listenShellEvent } from '@/shell'
import { shellOp } from '@/shell/bridge'
import { coalesced } from './coalesce'
import { perFrame } from './frames'
import { isOwnPresence, numOr0 } from './presence'

export const UNREAD_REFRESH_MS = 30000

let installed = false

async function serverAvailability(): Promise<number> {
  const res = await apiClient.get('/agent/availability')
  return numOr0((res.data as { availability?: unknown } | null)?.availability)
}

async function emitServerAvailability(): Promise<void> {
  try {
    emitShellEvent('app:availability', await serverAvailability())
  } catch {
    /* nothing to tell */
  }
}

async function setFromTray(payload: unknown): Promise<void> {
  const n = Number(payload)
  try {
    await apiClient.put('/agent/availability', { availability: n })
    emitShellEvent('app:availability', n)
  } catch {
    // The tray moved its mark already; move it back to the state in force.
    await emitServerAvailability()
  }
}

/** Desktop shell only, once per page; returns at once without the shell's event bus. */
export function installTrayBridge(): void {
  if (!isDesktop || installed) return
  if (!shellOp('event', 'emit') || !shellOp('event', 'listen')) return
  installed = true

  // Not tied to the component that installs it: the bridge outlives the layout.
  effectScope(true).run(() => {
    watch(currentLang, (code) => emitShellEvent('app:lang', code), { immediate: true })
  })

  const emitUnread = perFrame((n: number) => emitShellEvent('app:unread', n))
  const unread = coalesced(async () => {
    const res = await apiClient.get('/agent/unread-summary')
    emitUnread(numOr0((res.data as { unread_conversations?: unknown } | null)?.unread_conversations))
  })
  const unreadLater = perFrame(unread)
  unread()
  wsClient.on('msg.new', unreadLater)
  wsClient.on('conv.update', unreadLater)
  setInterval(unread, UNREAD_REFRESH_MS)

  void emitServerAvailability()
  wsClient.on('presence', (d) => {
    if (isOwnPresence(d)) emitShellEvent('app:availability', numOr0(d.state))
  })

  void listenShellEvent('tray:set-availability', (payload) => {
    void setFromTray(payload)
  })
}
