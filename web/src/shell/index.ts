// The console's one way to the server address and to the shell's services:
// URL building for REST, WebSocket and links, opening links, saving files,
// copying text, "settings.json", and clearing local data at logout. In a
// browser the shell parts are off: the server is the page's own origin and
// links, downloads and the clipboard use the browser.
import { translate } from '@/i18n'
import { KEPT_BY_CLEAR, LS, lsGet, lsSet } from '@/storage'
import { toast } from '@/ui/host'
import { isDesktop, shellOp } from './bridge'

export { isDesktop, emitShellEvent, listenShellEvent } from './bridge'
export { installUpdateListeners } from './updates'

/** The settings file shared with the shell. */
export const SETTINGS_FILE = 'settings.json'

export function stripTrailingSlashes(s: string): string {
  return s.replace(/\/+$/, '')
}

/** The built-in default server of this build (VITE_DEFAULT_SERVER_ADDR); "" when none. */
export const defaultServerAddr: string = stripTrailingSlashes(
  (import.meta.env.VITE_DEFAULT_SERVER_ADDR ?? '').trim(),
)

/** Desktop: the stored server address without trailing "/"; browser: "" (same origin). */
export function serverBase(): string {
  if (!isDesktop) return ''
  return stripTrailingSlashes(lsGet(LS.serverAddr))
}

/** Base of every REST call. */
export function apiBase(): string {
  return serverBase() + '/api'
}

/** Base of the WebSocket address: the server with "ws(s)" for "http(s)", else the page's host. */
export function wsBase(): string {
  const base = serverBase()
  if (base) return base.replace(/^http/, 'ws')
  return (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host
}

/** A server path made absolute; absolute http(s) addresses (lower-case scheme) stay as they are. */
export function absUrl(url: string): string {
  if (!url || url.startsWith('http://') || url.startsWith('https://')) return url
  return serverBase() + url
}

/** http(s), or a relative address that resolves to one from this page. */
function isWebAddress(url: string): boolean {
  try {
    const u = new URL(url, location.href)
    return u.protocol === 'http:' || u.protocol === 'https:'
  } catch {
    return false
  }
}

/** The shell's own words for a refusal (its error's message), or a general text. */
export function shellMessage(e: unknown): string {
  const m = e instanceof Error ? e.message : typeof e === 'string' ? e : ''
  return m || translate('common.opFailed')
}

/**
 * Opens a link: the default browser in the shell, a new tab in a browser. The
 * shell opens an address only right after the user's click or key press; a
 * call without one is refused ("no user gesture: …") and said so.
 */
export async function openExternal(url: string): Promise<void> {
  if (!url) return
  if (isDesktop) {
    const open = shellOp('opener', 'openUrl')
    if (!open) return
    try {
      await open(absUrl(url))
    } catch (e) {
      const noClick = shellMessage(e).startsWith('no user gesture:')
      toast(translate(noClick ? 'dsk.openNeedsClick' : 'common.netError'), 'error')
    }
    return
  }
  // Only web addresses, and the new tab gets no handle back to the console.
  if (!isWebAddress(url)) return
  window.open(url, '_blank', 'noopener')
}

/** Saves a file: the shell's save dialog and file service, or a browser download. */
export async function saveFile(data: Blob, fileName: string): Promise<void> {
  if (isDesktop) {
    const ask = shellOp('dialog', 'save')
    const write = shellOp('fs', 'writeFile')
    if (!ask || !write) return
    try {
      const path = await ask({ defaultPath: fileName })
      if (!path) return
      const bytes = new Uint8Array(await data.arrayBuffer())
      await write(path, bytes)
      toast(translate('common.saved'), 'success')
    } catch {
      toast(translate('common.netError'), 'error')
    }
    return
  }
  const href = URL.createObjectURL(data)
  const a = document.createElement('a')
  a.href = href
  a.download = fileName
  a.rel = 'noopener'
  a.style.display = 'none'
  document.body.appendChild(a)
  a.click()
  a.remove()
  setTimeout(() => URL.revokeObjectURL(href), 0)
}

function legacyCopy(text: string): boolean {
  if (typeof document.execCommand !== 'function') return false
  const ta = document.createElement('textarea')
  ta.value = text
  ta.setAttribute('readonly', '')
  ta.style.position = 'fixed'
  ta.style.opacity = '0'
  document.body.appendChild(ta)
  try {
    ta.select()
    return document.execCommand('copy')
  } catch {
    return false
  } finally {
    ta.remove()
  }
}

/** Copies text; false when no clipboard could be reached or the write failed. */
export async function copyText(text: string): Promise<boolean> {
  if (isDesktop) {
    const write = shellOp('clipboard', 'writeText')
    if (!write) return false
    try {
      await write(text)
      return true
    } catch {
      return false
    }
  }
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : undefined
  if (clip && typeof clip.writeText === 'function') {
    try {
      await clip.writeText(text)
      return true
    } catch {
      /* e.g. refused: try the older way */
    }
  }
  return legacyCopy(text)
}

async function settingsStore() {
  const load = shellOp('store', 'load')
  return load ? await load(SETTINGS_FILE) : undefined
}

/**
 * Sets one key of "settings.json" and writes the file at once. The store's
 * save answers with the write itself, so a refused write (a linked data
 * folder or file, a read-only home) is told here: an error toast with the
 * shell's reason. Nothing is thrown.
 */
export async function saveDesktopSetting(key: string, value: unknown): Promise<void> {
  try {
    const store = await settingsStore()
    if (!store) return
    await store.set(key, value)
    await store.save()
  } catch (e) {
    toast(translate('dsk.settingsNotSaved', { msg: shellMessage(e) }), 'error')
  }
}

/** Stores the server address in localStorage and then in "settings.json"; a store failure is told, localStorage keeps it. */
export async function saveServerAddr(address: string): Promise<void> {
  const addr = stripTrailingSlashes(address ?? '')
  lsSet(LS.serverAddr, addr)
  await saveDesktopSetting('server_addr', addr)
}

/**
 * Desktop start: copies the server address (the file wins; else the built-in
 * default, written to both) and the alert volume from "settings.json" into
 * localStorage. Any failure skips the remaining steps.
 */
export async function loadDesktopSettings(): Promise<void> {
  if (!isDesktop) return
  try {
    const store = await settingsStore()
    if (!store) return
    const addr = await store.get('server_addr')
    const fromFile = typeof addr === 'string' ? stripTrailingSlashes(addr) : ''
    if (fromFile) {
      lsSet(LS.serverAddr, fromFile)
    } else if (defaultServerAddr) {
      await saveServerAddr(defaultServerAddr)
    }
    const volume = await store.get('sound_volume')
    if (typeof volume === 'number' && Number.isFinite(volume)) {
      lsSet(LS.soundVolume, String(volume))
    }
  } catch {
    /* a start without the settings file's values */
  }
}

/** Logout in the shell: everything of localStorage goes but the server address and the language. */
export async function clearLocalData(): Promise<void> {
  if (!isDesktop) return
  const kept = KEPT_BY_CLEAR.map((k) => [k, lsGet(k)] as const)
  const clearAll = shellOp('webview', 'clearAllBrowsingData')
  if (clearAll) {
    try {
      await clearAll()
    } catch {
      /* not granted in the shell: only localStorage is cleared */
    }
  }
  try {
    localStorage.clear()
  } catch {
    /* ignore */
  }
  for (const [k, v] of kept) if (v) lsSet(k, v)
}
