// The server address of the desktop set-up page: how a typed address becomes
// the stored base address, and the reachability probe of "/healthz".

/** The sample address shown on the set-up page (a domain reserved for documentation). */
export const SAMPLE_SERVER_ADDR = 'https://support.example.com'

/** How long the probe waits for the server. */
export const PROBE_TIMEOUT_MS = 8000

/**
 * Blanks at both ends and every trailing "/" go; an "http://" or "https://"
 * scheme in any letter case is written in lower case and kept, anything else
 * gets "https://" in front ("" stays "": nothing was typed). Nothing is
 * upgraded: "http://" stays plain HTTP.
 */
export function normaliseServerAddr(input: string): string {
  const addr = (input ?? '').trim().replace(/\/+$/, '')
  if (!addr) return ''
  const scheme = /^https?:\/\//i.exec(addr)
  if (scheme) return scheme[0].toLowerCase() + addr.slice(scheme[0].length)
  return 'https://' + addr
}

/** The probe's address: the server root's "/healthz", not under "/api". */
export function healthUrl(addr: string): string {
  return addr + '/healthz'
}

/**
 * GET `addr`/healthz with the browser's own fetch (no token, no language
 * header); true when it ends in a 2xx status within the time-out. Redirects
 * are followed; the body is not read. A network failure, a malformed address,
 * any other status or the time-out give false. `signal` aborts it early.
 */
export async function probeServer(
  addr: string,
  opts: { timeoutMs?: number; signal?: AbortSignal; fetchFn?: typeof fetch } = {},
): Promise<boolean> {
  const ctrl = new AbortController()
  const abort = () => ctrl.abort()
  const timer = setTimeout(abort, opts.timeoutMs ?? PROBE_TIMEOUT_MS)
  opts.signal?.addEventListener('abort', abort)
  try {
    const doFetch = opts.fetchFn ?? fetch
    const res = await doFetch(healthUrl(addr), { method: 'GET', cache: 'no-store', signal: ctrl.signal })
    return res.status >= 200 && res.status <= 299
  } catch {
    return false
  } finally {
    clearTimeout(timer)
    opts.signal?.removeEventListener('abort', abort)
  }
}
