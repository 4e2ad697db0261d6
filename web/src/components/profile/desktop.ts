// The desktop block of the profile page (inside the shell only): launch at
// login through the shell's service, the global shortcut recorder (stored in
// "settings.json" and announced with "app:shortcut"), the alert volume, and
// the server address. Read once when the page is created; every change acts
// at once.
import { reactive } from 'vue'
import { translate } from '@/i18n'
import { emitShellEvent, isDesktop, saveDesktopSetting, SETTINGS_FILE, shellMessage } from '@/shell'
import { shellOp } from '@/shell/bridge'
import { LS, lsSet } from '@/storage'
import { toast } from '@/ui/host'
import { DEFAULT_SHORTCUT, recordedAccelerator } from './rules'

export interface DesktopState {
  autoStart: boolean
  /** a change of launch at login is on its way */
  autoStartBusy: boolean
  shortcut: string
  /** the slider's value while it moves */
  volume: number
}

export interface DesktopSettings {
  state: DesktopState
  /** Resolves when the first read has ended (tests). */
  ready: Promise<void>
  setAutoStart(on: boolean): Promise<void>
  onShortcutKeydown(e: KeyboardEvent): void
  /** the slider moved (the percentage follows) */
  onVolumeInput(value: number): void
  /** the slider was released: the volume is stored */
  onVolumeChange(value: number): void
}

async function readAutoStart(): Promise<boolean | undefined> {
  const isEnabled = shellOp('autostart', 'isEnabled')
  if (!isEnabled) return undefined
  try {
    return (await isEnabled()) === true
  } catch {
    return undefined
  }
}

async function readSettings(state: DesktopState): Promise<void> {
  state.shortcut = DEFAULT_SHORTCUT
  const load = shellOp('store', 'load')
  if (!load) return
  try {
    const store = await load(SETTINGS_FILE)
    const shortcut = await store.get('shortcut')
    if (typeof shortcut === 'string' && shortcut !== '') state.shortcut = shortcut
    const volume = await store.get('sound_volume')
    if (typeof volume === 'number' && Number.isFinite(volume)) state.volume = Math.min(100, Math.max(0, Math.round(volume)))
  } catch {
    /* the defaults stay */
  }
}

export function useDesktopSettings(): DesktopSettings {
  const state = reactive<DesktopState>({ autoStart: false, autoStartBusy: false, shortcut: '', volume: 100 })

  const ready = isDesktop
    ? Promise.all([
        readAutoStart().then((on) => {
          if (on !== undefined) state.autoStart = on
        }),
        readSettings(state),
      ]).then(() => undefined)
    : Promise.resolve()

  /**
   * Switches launch at login. A refusal of the service is said in an error
   * toast and the box shows what the service reports afterwards (else what it
   * showed before), so it never claims a state that is not in force.
   */
  async function setAutoStart(on: boolean): Promise<void> {
    const before = state.autoStart
    state.autoStart = on
    const op = shellOp('autostart', on ? 'enable' : 'disable')
    if (!op) {
      state.autoStart = before
      return
    }
    state.autoStartBusy = true
    try {
      await op()
    } catch (e) {
      toast(translate('dsk.autoStartFailed', { msg: shellMessage(e) }), 'error')
      const now = await readAutoStart()
      state.autoStart = now ?? before
    } finally {
      state.autoStartBusy = false
    }
  }

  function onShortcutKeydown(e: KeyboardEvent): void {
    e.preventDefault()
    const accel = recordedAccelerator(e)
    if (!accel) return
    state.shortcut = accel
    void saveDesktopSetting('shortcut', accel)
    emitShellEvent('app:shortcut', accel)
  }

  function onVolumeInput(value: number): void {
    state.volume = value
  }

  function onVolumeChange(value: number): void {
    state.volume = value
    lsSet(LS.soundVolume, String(value))
    void saveDesktopSetting('sound_volume', value)
  }

  return { state, ready, setAutoStart, onShortcutKeydown, onVolumeInput, onVolumeChange }
}
