// The shell's update events: "update:none" (a requested check found nothing),
// "update:ready" (a verified release waits; the user restarts now or later,
// a forced one must be accepted) and "menu:goto-setup".
import { translate } from '@/i18n'
import { confirmDialog, toast } from '@/ui/host'
import { emitShellEvent, isDesktop, listenShellEvent } from './bridge'

export interface UpdateReadyPayload {
  version?: string
  notes?: string
  force?: boolean
}

let installed = false
// One update dialog at a time: an offer that arrives while one is being
// answered is dropped (two forced loops would cancel each other forever).
let offering = false

function offerText(p: UpdateReadyPayload): string {
  let msg = translate('dsk.updateReady', { v: typeof p.version === 'string' ? p.version : '' })
  if (typeof p.notes === 'string' && p.notes !== '') msg += '\n' + p.notes
  if (p.force === true) msg += '\n' + translate('dsk.updateForced')
  return msg
}

async function offerUpdate(raw: unknown): Promise<void> {
  if (offering) return
  offering = true
  try {
    const p: UpdateReadyPayload = raw && typeof raw === 'object' ? (raw as UpdateReadyPayload) : {}
    const forced = p.force === true
    for (;;) {
      const ok = await confirmDialog(offerText(p), {
        title: translate('dsk.updateTitle'),
        okText: translate('dsk.restartNow'),
        cancelText: forced ? '' : translate('dsk.later'),
      })
      if (ok) {
        emitShellEvent('app:restart-update')
        return
      }
      if (!forced) return
    }
  } finally {
    offering = false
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
}
