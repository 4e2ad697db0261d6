// Keeps the desktop shell's tray in step with the console: the tray labels
// follow the UI language ("app:lang"), the badge the conversations awaiting
// the agent ("app:unread"), the check marks the agent's availability
// ("app:availability"), the tooltip whether the live link is up
// ("app:link"); a choice in the tray ("tray:set-availability") is sent to the
// server. Installed once per page, the first time the agent area is shown;
// each time the agent area is shown for a new sign-in it starts the signed-in
// session's part: the badge from the one unread poll (shared with the top
// bar) and the availability. Sign-out (the poll stops: `endTraySession`)
// leaves the tray with no badge and no mark, and a tray choice then changes
// nothing on the server.
// Of the counts read within one animation frame only the last reaches the shell.
import { effectScope, watch } from 'vue'
import { apiClient } from '@/api/http'
import { wsClient, type LinkState } from '@/api/ws'
import { currentLang } from '@/i18n'
import { readRecord } from '@/kit/answer'
import { emitShellEvent, isDesktop, listenShellEvent } from '@/shell'
import { shellOp } from '@/shell/bridge'
import { LS, lsGet } from '@/storage'
import { perFrame } from './frames'
import { isOwnPresence, numOr0 } from './presence'
import { holdUnreadPoll, onUnreadSummary } from './unread'

/** The availability that marks nothing in the tray (signed out). */
export const NO_AVAILABILITY = -1

let installed = false
/** The poll's release while a signed-in session runs; null outside one. */
let session: (() => void) | null = null

async function serverAvailability(): Promise<number> {
  const res = await apiClient.get('/agent/availability')
  return numOr0(readRecord<{ availability?: unknown }>(res.data).availability)
}

async function emitServerAvailability(): Promise<void> {
  try {
    const n = await serverAvailability()
    if (session) emitShellEvent('app:availability', n)
  } catch {
    /* nothing to tell */
  }
}

async function setFromTray(payload: unknown): Promise<void> {
  // Signed out: nobody's availability to set; the clicked mark goes again.
  if (!session) return emitShellEvent('app:availability', NO_AVAILABILITY)
  const n = Number(payload)
  try {
    await apiClient.put('/agent/availability', { availability: n })
    emitShellEvent('app:availability', n)
  } catch {
    // The tray moved its mark already; move it back to the state in force.
    await emitServerAvailability()
  }
}

const emitUnread = perFrame((n: number) => emitShellEvent('app:unread', n))

function onLink(state: LinkState): void {
  if (!session) return
  emitShellEvent('app:link', state === 'up')
  // Back online: what the tray shows is read again (the marks come back).
  if (state === 'up') void emitServerAvailability()
}

/** The signed-in session's part: the badge from the unread poll, the availability, the link. */
function startSession(): void {
  if (session || !lsGet(LS.token)) return
  session = holdUnreadPoll()
  emitShellEvent('app:link', wsClient.link === 'up')
  // While the link is still coming up, its "up" reads the availability.
  if (wsClient.link === 'up') void emitServerAvailability()
}

/**
 * Desktop shell only; returns at once without the shell's event bus. The
 * listeners are installed once per page; a call after a new sign-in starts
 * that session's part.
 */
export function installTrayBridge(): void {
  if (!isDesktop) return
  if (!installed) {
    if (!shellOp('event', 'emit') || !shellOp('event', 'listen')) return
    installed = true

    // Not tied to the component that installs it: the bridge outlives the layout.
    effectScope(true).run(() => {
      watch(currentLang, (code) => emitShellEvent('app:lang', code), { immediate: true })
    })
    onUnreadSummary((s, stopped) => {
      if (stopped) endTraySession()
      else if (session) emitUnread(s.unread_conversations)
    })
    wsClient.onLink(onLink)
    wsClient.on('presence', (d) => {
      if (session && isOwnPresence(d)) emitShellEvent('app:availability', numOr0(d.state))
    })
    void listenShellEvent('tray:set-availability', (payload) => {
      void setFromTray(payload)
    })
  }
  startSession()
}

/** Sign-out: no badge, no availability mark, no link trouble shown; the poll is let go. */
export function endTraySession(): void {
  if (!session) return
  const release = session
  session = null
  release()
  emitUnread.cancel()
  emitShellEvent('app:unread', 0)
  emitShellEvent('app:availability', NO_AVAILABILITY)
  emitShellEvent('app:link', true)
}
