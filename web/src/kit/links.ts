// Opening an address that came from the server (a payment page, an invoice
// file, a download link): only http(s) addresses and server paths are opened;
// anything else is refused with an error toast instead of doing nothing.
import { translate } from '@/i18n'
import { absUrl, openExternal } from '@/shell'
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

/** Opens a server-given address in the browser (a new tab, or the default browser in the shell). */
export async function openWebLink(url: unknown): Promise<boolean> {
  if (!isWebLink(url)) {
    toast(translate('common.badLink'), 'error')
    return false
  }
  await openExternal(absUrl(url.trim()))
  return true
}
