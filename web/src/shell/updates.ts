// The shell's update events: "update:none" (a requested check found nothing),
// "update:ready" (a verified release waits; the user restarts now or later,
// a forced one must be accepted), "update:failed" (an accepted update was not
// installed, or updates cannot be checked here: {reason}) and "menu:goto-setup".
import { translate } from '@/i18n'
import { confirmDialog, toast } from '@/ui/host'
import { emitShellEvent, isDesktop, listenShellEvent } from './bridge'

export interface UpdateReadyPayload {
  version?: string
  notes?: string
  force?: boolean
}

// Why an accepted update was not installed, as the shell says it; or that
// updates could not be checked or verified at all (a library they need did
// not load: said when a check was asked for, and once a run otherwise).
const FAILED_KEYS = new Map([
  ['cancelled', 'dsk.installCancelled'],
  ['refused', 'dsk.installRefused'],
  ['failed', 'dsk.installFailed'],
  ['unavailable', 'dsk.updateUnavailable'],
])

/** The text for "update:failed"; any other reason reads as a failed install. */
function installFailedText(payload: unknown): string {
  const reason = payload && typeof payload === 'object' ? (payload as { reason?: unknown }).reason : undefined
  return translate((typeof reason === 'string' && FAILED_KEYS.get(reason)) || 'dsk.installFailed')
}

let installed = false
// One update dialog at a time. A forced offer that arrives while a dialog is
// open waits for it to close (the latest one wins); any other offer that
// arrives meanwhile is dropped, as the shell offers it again later.
let offering = false
let waitingForced: UpdateReadyPayload | null = null

function offerText(p: UpdateReadyPayload): string {
  let msg = translate('dsk.updateReady', { v: typeof p.version === 'string' ? p.version : '' })
  if (typeof p.notes === 'string' && p.notes !== '') msg += '\n' + p.notes
  if (p.force === true) msg += '\n' + translate('dsk.updateForced')
  return msg
}

/** Shows one offer until it is answered; true when the user chose to restart. */
async function showOffer(p: UpdateReadyPayload): Promise<boolean> {
  const forced = p.force === true
  for (;;) {
    const ok = await confirmDialog(offerText(p), {
      title: translate('dsk.updateTitle'),
      okText: translate('dsk.restartNow'),
      cancelText: forced ? '' : translate('dsk.later'),
    })
    if (ok) {
      emitShellEvent('app:restart-update')
      return true
    }
    if (!forced) return false
  }
}

async function offerUpdate(raw: unknown): Promise<void> {
  const p: UpdateReadyPayload = raw && typeof raw === 'object' ? (raw as UpdateReadyPayload) : {}
  if (offering) {
    if (p.force === true) waitingForced = p
    return
  }
  offering = true
  try {
    let next: UpdateReadyPayload | null = p
    while (next) {
      const accepted = await showOffer(next)
      next = accepted ? null : waitingForced
      waitingForced = null
    }
  } finally {
    offering = false
    waitingForced = null
  }
}

/** Desktop only, once per page load (called when App mounts). Listeners are never removed. */
export function installUpdateListeners(): void {
  if (!isDesktop || installed) return
  installed = true
  void listenShellEvent('update:none', () => toast(translate('dsk.upToDate'), 'success'))
  void listenShellEvent('menu:goto-setup', () => {
    location.hash = '#/desktop-setup'
  })
  void listenShellEvent('update:ready', (payload) => {
    void offerUpdate(payload)
  })
  void listenShellEvent('update:failed', (payload) => toast(installFailedText(payload), 'error'))
}
