// Opening an address that came from the server (a payment page, an invoice
// file, a download link): only http(s) addresses and server paths are opened;
// anything else is refused with an error toast instead of doing nothing.
import { translate } from '@/i18n'
import { absUrl, isDesktop, openExternal } from '@/shell'
import { toast } from '@/ui/host'

/** An absolute http(s) address, or a path on the server ("/…", not "//…"). */
export function isWebLink(url: unknown): url is string {
  if (typeof url !== 'string') return false
  const s = url.trim()
  if (s.startsWith('/')) return !s.startsWith('//') && !s.startsWith('/\\')
  try {
    const u = new URL(s)
    return (u.protocol === 'http:' || u.protocol === 'https:') && !!u.host
  } catch {
    return false
  }
}

/** The full address of a server-given web link, or null when it is none. */
export function webAddress(url: unknown): string | null {
  return isWebLink(url) ? absUrl(url.trim()) : null
}

/** Opens a server-given address in the browser (a new tab, or the default browser in the shell). */
export async function openWebLink(url: unknown): Promise<boolean> {
  const address = webAddress(url)
  if (address === null) {
    toast(translate('common.badLink'), 'error')
    return false
  }
  await openExternal(address)
  return true
}

/** A tab opened during the user's click, to be pointed at an address that arrives later. */
export interface PendingTab {
  /** Shows `url` (an http(s) address) in the tab. */
  go(url: string): void
  /** Closes the tab (the address never came). */
  close(): void
}

/**
 * Opens an empty tab now — a browser lets a page open one only within the
 * user's click, not after the requests that give its address — cut off from
 * the console (no `opener`). Null when the browser refused it (a pop-up
 * blocker) and in the desktop shell, whose links open in the default browser
 * at any time.
 */
export function openPendingTab(): PendingTab | null {
  if (isDesktop) return null
  let tab: Window | null = null
  try {
    tab = window.open('', '_blank')
  } catch {
    tab = null
  }
  if (!tab) return null
  const w = tab
  try {
    w.opener = null
  } catch {
    /* kept */
  }
  return {
    go(url) {
      w.location.href = url
    },
    close() {
      try {
        w.close()
      } catch {
        /* gone already */
      }
    },
  }
}

/**
 * Where a server-given address went: into the tab opened for the click (or
 * the desktop's browser) — "opened"; refused as no web address, with its
 * error toast — "refused"; or nowhere because the browser blocked the tab —
 * "blocked", with the address for the page to offer as a link or one more
 * click. The tab is closed unless the address went into it.
 */
export async function openInPendingTab(
  tab: PendingTab | null,
  url: unknown,
): Promise<{ outcome: 'opened' | 'refused' | 'blocked'; address: string }> {
  const address = webAddress(url)
  if (address === null) {
    tab?.close()
    toast(translate('common.badLink'), 'error')
    return { outcome: 'refused', address: '' }
  }
  if (tab) {
    tab.go(address)
    return { outcome: 'opened', address }
  }
  if (isDesktop) {
    await openExternal(address)
    return { outcome: 'opened', address }
  }
  return { outcome: 'blocked', address }
}
