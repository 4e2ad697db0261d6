// The set-up page's address: how typed text becomes the probed and stored
// address, and the "/healthz" probe's verdicts.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { healthUrl, normaliseServerAddr, PROBE_TIMEOUT_MS, probeServer } from '@/composables/serverAddress'

afterEach(() => {
  vi.useRealTimers()
})

describe('address normalisation', () => {
  // [typed, stored ("" = nothing to probe), probed]
  const table: [string, string, string][] = [
    ['', '', ''],
    ['   ', '', ''],
    ['//', '', ''],
    ['  10.0.0.5:8080//  ', 'https://10.0.0.5:8080', 'https://10.0.0.5:8080/healthz'],
    ['http://10.0.0.5:8080/', 'http://10.0.0.5:8080', 'http://10.0.0.5:8080/healthz'],
    ['https://10.0.0.5/crm', 'https://10.0.0.5/crm', 'https://10.0.0.5/crm/healthz'],
    ['https://10.0.0.5/crm///', 'https://10.0.0.5/crm', 'https://10.0.0.5/crm/healthz'],
    ['support.example.com', 'https://support.example.com', 'https://support.example.com/healthz'],
    // the scheme is lower-cased, never prefixed a second time
    ['HTTPS://10.0.0.5', 'https://10.0.0.5', 'https://10.0.0.5/healthz'],
    ['Http://Chat.Example.com:8080/Path/', 'http://Chat.Example.com:8080/Path', 'http://Chat.Example.com:8080/Path/healthz'],
    // plain HTTP stays plain
    ['http://chat.example.com', 'http://chat.example.com', 'http://chat.example.com/healthz'],
  ]
  for (const [typed, stored, probed] of table) {
    it(JSON.stringify(typed), () => {
      expect(normaliseServerAddr(typed)).toBe(stored)
      if (stored) expect(healthUrl(stored)).toBe(probed)
    })
  }
})

describe('probe', () => {
  const answering = (status: number) => vi.fn(async () => new Response(null, { status }))

  const verdicts: [string, ReturnType<typeof vi.fn>, boolean][] = [
    ['200', answering(200), true],
    ['204', answering(204), true],
    ['299', answering(299), true],
    ['a redirect that ends without success', answering(302), false],
    ['404', answering(404), false],
    ['503', answering(503), false],
    ['network failure', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))), false],
  ]
  for (const [name, fetchFn, ok] of verdicts) {
    it(name, async () => {
      expect(await probeServer('https://s.example', { fetchFn: fetchFn as unknown as typeof fetch })).toBe(ok)
      expect(fetchFn).toHaveBeenCalledTimes(1)
    })
  }

  it('GETs the root "/healthz" with no token and no language header', async () => {
    localStorage.setItem('token', 'secret')
    localStorage.setItem('lang', 'en')
    const fetchFn = answering(200)
    await probeServer('http://10.0.0.5:8080', { fetchFn: fetchFn as unknown as typeof fetch })
    const [url, init] = fetchFn.mock.calls[0] as unknown as [string, RequestInit]
    expect(url).toBe('http://10.0.0.5:8080/healthz')
    expect(init.method).toBe('GET')
    expect(init.headers).toBeUndefined()
    localStorage.clear()
  })

  it(`gives up after ${PROBE_TIMEOUT_MS} ms`, async () => {
    vi.useFakeTimers()
    let aborted = false
    const fetchFn = vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((_ok, fail) => {
          init.signal?.addEventListener('abort', () => {
            aborted = true
            fail(new DOMException('aborted', 'AbortError'))
          })
        }),
    )
    let verdict: boolean | undefined
    void probeServer('https://slow.example', { fetchFn: fetchFn as unknown as typeof fetch }).then((v) => (verdict = v))
    await vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS - 1)
    expect(verdict).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(aborted).toBe(true)
    expect(verdict).toBe(false)
    expect(vi.getTimerCount()).toBe(0)
  })

  it('a quick answer leaves no timer behind', async () => {
    vi.useFakeTimers()
    await probeServer('https://s.example', { fetchFn: answering(200) as unknown as typeof fetch })
    expect(vi.getTimerCount()).toBe(0)
  })
})
