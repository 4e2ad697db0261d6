import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { fakeFrames, freshImport, makeFakeShell, settle, type FakeFrames, type FakeShell } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

type Bridge = typeof import('@/composables/trayBridge')

let shell: FakeShell
let bridge: Bridge
let http: FakeHttp
let frames: FakeFrames

async function load(withShell = true) {
  shell = makeFakeShell()
  bridge = await freshImport<Bridge>('@/composables/trayBridge', withShell ? shell.shell : undefined)
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/unread-summary', { body: { unread_conversations: 4, queued: 2 } })
    .on('GET', '/agent/availability', { body: { availability: 2 } })
    .on('PUT', '/agent/availability', { body: {} })
  const { wsClient } = await import('@/api/ws')
  wsClient.connect()
  FakeWebSocket.last?.open()
  return i18n
}

const emitted = (name?: string) =>
  shell.emitted.filter((e) => !name || e.name === name).map((e) => (name ? e.payload : [e.name, e.payload]))

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', '7')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  frames = fakeFrames()
})

afterEach(async () => {
  vi.useRealTimers()
  await frames.next(3) // nothing paced per frame reaches the next test's shell
  vi.unstubAllGlobals()
  delete window.__OVRIX_SHELL__
})

describe('installTrayBridge', () => {
  it('at install: the language, the unread count and the availability', async () => {
    await load()
    bridge.installTrayBridge()
    await settle()
    expect(emitted('app:lang')).toEqual(['en'])
    expect(emitted('app:unread')).toEqual([4])
    expect(emitted('app:availability')).toEqual([2])
  })

  it('follows every language change', async () => {
    const i18n = await load()
    bridge.installTrayBridge()
    await i18n.setLang('ja')
    await i18n.setLang('de')
    await settle()
    expect(emitted('app:lang')).toEqual(['en', 'ja', 'de'])
  })

  it('re-reads the unread count on msg.new and conv.update, and every 30 s', async () => {
    vi.useFakeTimers({ toFake: ['setInterval'] })
    await load()
    bridge.installTrayBridge()
    await settle()
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 5 } })
    FakeWebSocket.last.frame('msg.new', { id: 1, sender_kind: 0 })
    await frames.next()
    http.on('GET', '/agent/unread-summary', { body: {} })
    FakeWebSocket.last.frame('conv.update', {})
    await frames.next()
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 9 } })
    vi.advanceTimersByTime(30000)
    await frames.next()
    expect(emitted('app:unread')).toEqual([4, 5, 0, 9])
  })

  it('a burst of frames reads the count a bounded number of times and ends on the last count', async () => {
    await load()
    bridge.installTrayBridge()
    await frames.next()
    shell.emitted.splice(0)
    let count = 10
    http.on('GET', '/agent/unread-summary', () => ({ body: { unread_conversations: count } }))
    const reads = () => http.requests.filter((r) => r.url === '/agent/unread-summary').length
    const before = reads()
    // Frames that come one task after another, each read answered at once,
    // all within one display frame (the timer that stands in for frames in a
    // hidden window is held still).
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const answered = async () => {
      for (let k = 0; k < 30; k++) await Promise.resolve()
    }
    for (let i = 0; i < 200; i++) {
      count = 11 + i
      FakeWebSocket.last.frame(i % 2 ? 'conv.update' : 'msg.new', { id: i, sender_kind: 0 })
      await answered()
    }
    vi.useRealTimers()
    await frames.next(3)
    const sent = emitted('app:unread') as number[]
    expect(reads() - before).toBeLessThanOrEqual(3)
    expect(sent.length).toBeLessThanOrEqual(3)
    expect(sent.at(-1)).toBe(210)
  })

  it('a failed unread read emits nothing', async () => {
    await load()
    http.on('GET', '/agent/unread-summary', { status: 500 }).on('GET', '/agent/availability', { network: true })
    bridge.installTrayBridge()
    await settle()
    expect(emitted('app:unread')).toEqual([])
    expect(emitted('app:availability')).toEqual([])
  })

  it("the signed-in agent's presence frames move the tray's marks", async () => {
    await load()
    bridge.installTrayBridge()
    await settle()
    FakeWebSocket.last.frame('presence', { subject_kind: 0, subject_id: 7, state: 1 })
    FakeWebSocket.last.frame('presence', { subject_kind: 0, subject_id: 8, state: 2 })
    FakeWebSocket.last.frame('presence', { subject_kind: 0, subject_id: '7' })
    expect(emitted('app:availability')).toEqual([2, 1, 0])
  })

  it('a tray choice is sent to the server and confirmed to the shell', async () => {
    await load()
    bridge.installTrayBridge()
    await settle()
    shell.deliver('tray:set-availability', 1)
    await settle()
    const put = http.requests.find((r) => r.method === 'PUT')!
    expect(put.url).toBe('/agent/availability')
    expect(put.data).toEqual({ availability: 1 })
    expect(emitted('app:availability')).toEqual([2, 1])
  })

  it('a refused tray choice emits the availability in force, so the marks move back', async () => {
    await load()
    bridge.installTrayBridge()
    await settle()
    http.on('PUT', '/agent/availability', { status: 403, body: { message: 'no' } })
    http.on('GET', '/agent/availability', { body: { availability: 0 } })
    shell.deliver('tray:set-availability', 1)
    await settle()
    expect(emitted('app:availability')).toEqual([2, 0])
    // and when that read fails too, nothing
    http.on('GET', '/agent/availability', { status: 500 })
    shell.deliver('tray:set-availability', 2)
    await settle()
    expect(emitted('app:availability')).toEqual([2, 0])
  })

  it('a 401 that signs the agent out stops the poll and clears the tray; the next sign-in starts it again', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await load()
    bridge.installTrayBridge()
    await frames.next()
    expect(emitted('app:unread')).toEqual([4])
    http.on('GET', '/agent/unread-summary', { status: 401, body: { message: 'expired' } })
    vi.advanceTimersByTime(30000)
    await frames.next()
    expect(localStorage.getItem('token')).toBeNull()
    expect(emitted('app:unread').at(-1)).toBe(0)
    expect(emitted('app:availability').at(-1)).toBe(-1)
    const asked = http.count('GET', '/agent/unread-summary')
    vi.advanceTimersByTime(90000)
    await frames.next()
    expect(http.count('GET', '/agent/unread-summary')).toBe(asked)
    // signed in again in the same page: the agent area installs it again
    localStorage.setItem('token', 'T2')
    http.on('GET', '/agent/unread-summary', { body: { unread_conversations: 6 } })
    bridge.installTrayBridge()
    await frames.next()
    expect(emitted('app:unread').at(-1)).toBe(6)
    expect(emitted('app:availability').at(-1)).toBe(2)
    expect(shell.listenerCount('tray:set-availability')).toBe(1)
  })

  it('runs once per page', async () => {
    await load()
    bridge.installTrayBridge()
    bridge.installTrayBridge()
    await settle()
    expect(emitted('app:lang')).toEqual(['en'])
    expect(shell.listenerCount('tray:set-availability')).toBe(1)
  })

  it('does nothing in a browser or without the event bus', async () => {
    await load(false)
    bridge.installTrayBridge()
    await settle()
    expect(http.count('GET', '/agent/unread-summary')).toBe(0)

    shell = makeFakeShell({ without: ['event'] })
    bridge = await freshImport<Bridge>('@/composables/trayBridge', shell.shell)
    const { apiClient } = await import('@/api/http')
    http = installFakeHttp(apiClient)
    bridge.installTrayBridge()
    await settle()
    expect(http.requests).toEqual([])
  })
})
