import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeHttp, type Answer, type FakeHttp } from './fake-http'
import { freshImport, makeFakeShell, settle } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

type Alerts = typeof import('@/composables/alerts')

// ---- audio and browser notifications ----
const gains: number[] = []
/** work the alerts leave for when the page is idle (run by the tests that want it) */
const idle: (() => void)[] = []
/**
 * The fake audio: `time` is every context's clock; a context starts in
 * `startState` and `resume` makes it run unless `resumeRefused`; with
 * `endAtStop` a tone is over as soon as it is scheduled (messages that come
 * one by one, further apart than a tone lasts).
 */
const audio = {
  time: 0,
  startState: 'running' as AudioContextState,
  resumeRefused: false,
  endAtStop: true,
  opened: 0,
  contexts: [] as FakeAudioContext[],
}
class FakeAudioContext {
  destination = {}
  state: AudioContextState = audio.startState
  constructor() {
    audio.opened++
    audio.contexts.push(this)
  }
  get currentTime() {
    return audio.time
  }
  createOscillator() {
    const osc = {
      type: '',
      frequency: { value: 0 },
      connect() {},
      disconnect() {},
      start() {},
      stop() {
        if (audio.endAtStop) osc.onended?.()
      },
      onended: null as null | (() => void),
    }
    return osc
  }
  createGain() {
    const g = { gain: { value: -1 }, connect() {}, disconnect() {} }
    queueMicrotask(() => gains.push(g.gain.value))
    return g
  }
  suspend() {
    if (this.state === 'running') this.state = 'suspended'
    return Promise.resolve()
  }
  resume() {
    if (!audio.resumeRefused && this.state === 'suspended') this.state = 'running'
    return Promise.resolve()
  }
  close() {
    this.state = 'closed'
    return Promise.resolve()
  }
}

class FakeNotification {
  static permission = 'granted'
  static shown: FakeNotification[] = []
  onclick: (() => void) | null = null
  closed = false
  constructor(
    public title: string,
    public options: { body?: string },
  ) {
    FakeNotification.shown.push(this)
  }
  close() {
    this.closed = true
  }
  static requestPermission() {
    return Promise.resolve(FakeNotification.permission)
  }
}

interface Setup {
  desktop?: boolean
  me?: Record<string, unknown>
  availability?: number
  inFront?: boolean
  permissionGranted?: boolean
}

interface World {
  alerts: Alerts
  http: FakeHttp
  push: ReturnType<typeof vi.fn>
  shellSent: { title: string; body?: string }[]
  permissionRequests: number
  frame(t: string, d: unknown): void
}

let front = false

async function setup(o: Setup = {}): Promise<World> {
  localStorage.setItem('token', 'T1')
  localStorage.setItem('user_id', '7')
  front = o.inFront ?? false
  const world = { shellSent: [], permissionRequests: 0 } as unknown as World
  let shell
  if (o.desktop) {
    const fake = makeFakeShell()
    fake.shell.notification = {
      isPermissionGranted: () => Promise.resolve(o.permissionGranted ?? true),
      requestPermission: () => {
        world.permissionRequests++
        return Promise.resolve('granted' as const)
      },
      sendNotification: (n) => {
        world.shellSent.push(n as { title: string; body?: string })
        return Promise.resolve()
      },
    }
    shell = fake.shell
  }
  world.alerts = await freshImport<Alerts>('@/composables/alerts', shell)
  const i18n = await import('@/i18n')
  await i18n.setLang('en')
  const { apiClient } = await import('@/api/http')
  world.http = installFakeHttp(apiClient)
  world.http
    .on('GET', '/auth/me', { body: o.me ?? { sound_on: true, desktop_notify: true } })
    .on('GET', '/agent/availability', { body: { availability: o.availability ?? 0 } })
  const { router } = await import('@/router')
  world.push = vi.fn(() => Promise.resolve())
  router.push = world.push as unknown as typeof router.push
  const { wsClient } = await import('@/api/ws')
  world.alerts.startAlerts()
  await settle()
  wsClient.connect()
  const sock = FakeWebSocket.last
  sock.open()
  world.frame = (t, d) => FakeWebSocket.last.frame(t, d)
  void sock
  return world
}

const visitorMsg = (extra: Record<string, unknown> = {}) => ({
  id: 100,
  conversation_id: 5,
  sender_kind: 0,
  private: false,
  content: 'Hello there',
  ...extra,
})

beforeEach(() => {
  localStorage.clear()
  gains.length = 0
  Object.assign(audio, { time: 0, startState: 'running', resumeRefused: false, endAtStop: true, opened: 0, contexts: [] })
  FakeNotification.shown = []
  FakeNotification.permission = 'granted'
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  vi.stubGlobal('AudioContext', FakeAudioContext)
  idle.length = 0
  vi.stubGlobal('requestIdleCallback', (cb: () => void) => idle.push(cb))
  vi.stubGlobal('Notification', FakeNotification)
  vi.spyOn(document, 'hasFocus').mockImplementation(() => front)
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' })
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
  delete window.__OVRIX_SHELL__
})

describe('alert decision', () => {
  // sender_kind, private, availability, sound_on, desktop_notify, page in front, desktop → tones, notifications
  type Row = [string, number | string, boolean, number, boolean, boolean, boolean, boolean, number, number]
  const table: Row[] = [
    ['visitor, in front: tone only', 0, false, 0, true, true, true, false, 1, 0],
    ['visitor, in front, desktop: tone only', 0, false, 0, true, true, true, true, 1, 0],
    ['visitor, behind, browser: tone and notification', 0, false, 0, true, true, false, false, 1, 1],
    ['visitor, behind, desktop: tone and shell notification', 0, false, 0, true, true, false, true, 1, 1],
    ['busy agent: nothing', 0, false, 1, true, true, false, false, 0, 0],
    ['busy agent, desktop: nothing', 0, false, 1, true, true, false, true, 0, 0],
    ['offline agent is alerted like an online one', 0, false, 2, true, true, false, false, 1, 1],
    ['sound off: notification only', 0, false, 0, false, true, false, false, 0, 1],
    ['notifications off: tone only', 0, false, 0, true, false, false, true, 1, 0],
    ['agent message: nothing', 1, false, 0, true, true, false, false, 0, 0],
    ['AI message: nothing', 2, false, 0, true, true, false, true, 0, 0],
    ['system message: nothing', 3, false, 0, true, true, false, false, 0, 0],
    ['private note: nothing', 0, true, 0, true, true, false, false, 0, 0],
    // the kind sent as text is read as the number
    ['visitor sent as "0": tone and notification', '0', false, 0, true, true, false, false, 1, 1],
    ['visitor sent as "0", desktop: tone and shell notification', '0', false, 0, true, true, false, true, 1, 1],
    ['agent sent as "1": nothing', '1', false, 0, true, true, false, false, 0, 0],
    ['AI sent as "2": nothing', '2', false, 0, true, true, false, false, 0, 0],
    ['system sent as "3": nothing', '3', false, 0, true, true, false, false, 0, 0],
  ]
  it.each(table)('%s', async (_n, sender, priv, avail, sound, notify, inFront, desktop, tones, notes) => {
    const w = await setup({ desktop, availability: avail, inFront, me: { sound_on: sound, desktop_notify: notify } })
    w.frame('msg.new', visitorMsg({ sender_kind: sender, private: priv }))
    await settle()
    expect(gains.length).toBe(tones)
    const shown = desktop ? w.shellSent.length : FakeNotification.shown.length
    expect(shown).toBe(notes)
    if (notes) {
      const n = desktop ? w.shellSent[0] : { title: FakeNotification.shown[0].title, body: FakeNotification.shown[0].options.body }
      expect(n).toEqual({ title: 'New message', body: 'Hello there' })
    }
  })

  it('a browser without notification permission shows none (the tone still plays)', async () => {
    FakeNotification.permission = 'default'
    const w = await setup({})
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
    expect(FakeNotification.shown).toHaveLength(0)
  })

  it('a page that has the focus but is hidden counts as behind', async () => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' })
    const w = await setup({ inFront: true })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(FakeNotification.shown).toHaveLength(1)
  })

  it('each message of a catch-up batch gets its own notification; their tones overlap into one', async () => {
    audio.endAtStop = false
    const w = await setup({})
    w.frame('sync.batch', { messages: [visitorMsg({ id: 1 }), visitorMsg({ id: 2, private: true }), visitorMsg({ id: 3 })] })
    await settle()
    expect(gains.length).toBe(1)
    expect(FakeNotification.shown).toHaveLength(2)
  })

  it('startAlerts twice subscribes once', async () => {
    const w = await setup({})
    w.alerts.startAlerts()
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
  })
})

describe('catch-up after a reconnect', () => {
  const at = (offsetMs: number) => new Date(Date.now() + offsetMs).toISOString()

  it('only a replayed message written while the link was down is alerted (one new message: one tone)', async () => {
    const w = await setup({})
    const { wsClient } = await import('@/api/ws')
    w.frame('msg.new', visitorMsg({ id: 50, created_at: at(0) }))
    await settle()
    expect(gains.length).toBe(1)
    FakeWebSocket.last.drop()
    await new Promise((r) => setTimeout(r, 5))
    wsClient.connect()
    FakeWebSocket.last.open()
    w.frame('sync.batch', {
      messages: [
        visitorMsg({ id: 10, created_at: at(-3_600_000) }), // long before this sign-in
        visitorMsg({ id: 50, created_at: at(-1_000) }), // already alerted live
        visitorMsg({ id: 51, created_at: at(-60_000) }), // older than the drop
        visitorMsg({ id: 52, created_at: at(0) }), // written while the link was down
        visitorMsg({ id: 53, created_at: at(0), private: true }), // a note: never alerted
      ],
    })
    await settle()
    expect(gains.length).toBe(2)
    expect(FakeNotification.shown.map((n) => n.options.body)).toEqual(['Hello there', 'Hello there'])
  })

  it('a batch on the first connection of the page replays nothing older than that connection', async () => {
    const w = await setup({})
    w.frame('sync.batch', { messages: [visitorMsg({ id: 1, created_at: at(-600_000) }), visitorMsg({ id: 2, created_at: at(-60_000) })] })
    await settle()
    expect(gains.length).toBe(0)
  })

  // the replayed message's time relative to the drop → alerted
  it.each([
    [-6_000, false],
    [-4_000, true],
    [0, true],
  ])('a message %i ms from the drop (the server clock may run 5 s ahead): alerted %s', (offset, alerted) => {
    const meta = { replay: true as const, downSince: 1_000_000 }
    const m = { id: 9, created_at: new Date(1_000_000 + offset).toISOString() }
    return import('@/composables/alerts').then((a) => expect(a.writtenWhileDown(m, meta, 0)).toBe(alerted))
  })
})

describe('availability and sign-ins', () => {
  it("the agent's own presence frames switch busy on and off; other users' frames do not", async () => {
    const w = await setup({})
    w.frame('presence', { subject_kind: 0, subject_id: 7, state: 1 })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(0)
    w.frame('presence', { subject_kind: 0, subject_id: 8, state: 0 })
    w.frame('presence', { subject_kind: 1, subject_id: 7, state: 0 })
    w.frame('presence', { subject_kind: 0, subject_id: 7 })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(0)
    w.frame('presence', { subject_kind: 0, subject_id: '7', state: 0 })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
  })

  it('a first user who ended busy does not silence the next one signed in in the same page', async () => {
    const w = await setup({ availability: 1, me: { sound_on: false, desktop_notify: false } })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(0)
    // logout and another sign-in; the layout mounts again
    localStorage.setItem('token', 'T2')
    localStorage.setItem('user_id', '8')
    w.http.on('GET', '/agent/availability', { body: { availability: 0 } })
    w.http.on('GET', '/auth/me', { body: { sound_on: true, desktop_notify: true } })
    w.alerts.startAlerts()
    await settle()
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
    expect(FakeNotification.shown).toHaveLength(1)
    expect(w.http.count('GET', '/agent/availability')).toBe(2)
  })

  it('a new sign-in is noticed by the next message even without a new mount', async () => {
    const w = await setup({ availability: 1 })
    localStorage.setItem('token', 'T2')
    localStorage.setItem('user_id', '8')
    w.http.on('GET', '/agent/availability', { body: { availability: 0 } })
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
  })

  it.each([
    ['busy', 1, true, 0],
    ['sound off', 0, false, 0],
    ['online with sound', 0, true, 1],
  ])('a message before the new user\'s settings are read waits for them (%s)', async (_n, avail, sound, tones) => {
    const w = await setup({ availability: 0 })
    localStorage.setItem('token', 'T2')
    localStorage.setItem('user_id', '8')
    const me = w.http.hold('GET', '/auth/me')
    const availability = w.http.hold('GET', '/agent/availability')
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(0)
    availability({ status: 200, body: { availability: avail } })
    await settle()
    expect(gains.length).toBe(0)
    me({ status: 200, body: { sound_on: sound, desktop_notify: false } })
    await settle()
    expect(gains.length).toBe(tones)
  })

  it("an answer for the previous user that arrives after the next sign-in is dropped", async () => {
    localStorage.setItem('token', 'T1')
    const w = await setup({ availability: 0 })
    // the same user's token is refreshed: the values are read again but not reset meanwhile
    w.frame('presence', { subject_kind: 0, subject_id: 7, state: 1 })
    const release = w.http.hold('GET', '/agent/availability')
    localStorage.setItem('token', 'T1-refreshed')
    w.alerts.startAlerts()
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(0)
    // now another user signs in before that answer is back
    localStorage.setItem('token', 'T9')
    localStorage.setItem('user_id', '9')
    w.http.on('GET', '/agent/availability', { body: { availability: 0 } })
    w.alerts.startAlerts()
    await settle()
    release({ status: 200, body: { availability: 1 } } as Answer)
    await settle()
    w.frame('msg.new', visitorMsg())
    await settle()
    expect(gains.length).toBe(1)
  })

  it('/auth/me sets the tenant currency', async () => {
    await setup({ me: { sound_on: true, tenant_currency: 'EUR' } })
    expect(localStorage.getItem('tenant_currency')).toBe('EUR')
  })
})

describe('desktop shell', () => {
  it('asks for permission when it is not granted', async () => {
    const w = await setup({ desktop: true, permissionGranted: false })
    expect(w.permissionRequests).toBe(1)
  })

  it('raising the window within 15 s opens the notified conversation; later, nothing', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2030-01-01T00:00:00Z'))
    const w = await setup({ desktop: true })
    w.frame('msg.new', visitorMsg({ conversation_id: 5 }))
    vi.setSystemTime(new Date('2030-01-01T00:00:10Z'))
    window.dispatchEvent(new Event('focus'))
    expect(w.push).toHaveBeenCalledWith({ path: '/app', query: { conv: '5' } })
    // the pending conversation is gone after a focus
    window.dispatchEvent(new Event('focus'))
    expect(w.push).toHaveBeenCalledTimes(1)

    w.frame('msg.new', visitorMsg({ conversation_id: 6 }))
    vi.setSystemTime(new Date('2030-01-01T00:00:30Z'))
    window.dispatchEvent(new Event('focus'))
    expect(w.push).toHaveBeenCalledTimes(1)
  })

  it('only the latest notification is remembered', async () => {
    const w = await setup({ desktop: true })
    w.frame('msg.new', visitorMsg({ conversation_id: 5 }))
    w.frame('msg.new', visitorMsg({ conversation_id: 6 }))
    window.dispatchEvent(new Event('focus'))
    expect(w.push).toHaveBeenCalledExactlyOnceWith({ path: '/app', query: { conv: '6' } })
  })
})

describe('browser notification', () => {
  it('a click focuses the window and opens the conversation', async () => {
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => {})
    const w = await setup({})
    w.frame('msg.new', visitorMsg({ conversation_id: 12 }))
    await settle()
    FakeNotification.shown[0].onclick?.()
    expect(focus).toHaveBeenCalled()
    expect(w.push).toHaveBeenCalledWith({ path: '/app', query: { conv: '12' } })
  })
})

describe('tone and body', () => {
  it.each([
    [null, 0.08],
    ['100', 0.08],
    ['50', 0.04],
    ['0', 0],
    ['150', 0.08],
    ['-5', 0.08],
    ['loud', 0.08],
    ['', 0.08],
  ])('sound_volume %j plays at gain %s', async (vol, gain) => {
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    if (vol !== null) localStorage.setItem('sound_volume', vol)
    alerts.beep()
    await settle()
    expect(gains).toHaveLength(1)
    expect(gains[0]).toBeCloseTo(gain, 10)
  })

  it('a tone asked for while one sounds is dropped; the next one plays once it is over, in the same context', async () => {
    audio.endAtStop = false
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    for (let i = 0; i < 50; i++) alerts.beep()
    await settle()
    expect(gains).toHaveLength(1)
    audio.time = 0.149 // the context's own clock: still sounding
    alerts.beep()
    await settle()
    expect(gains).toHaveLength(1)
    audio.time = 0.15 // over, though its end was not reported yet
    for (let i = 0; i < 50; i++) alerts.beep()
    await settle()
    expect([gains.length, audio.opened]).toEqual([2, 1])
  })

  it('a context that does not run (not allowed to start) holds the tone length by the page clock', async () => {
    audio.endAtStop = false
    audio.startState = 'suspended'
    audio.resumeRefused = true
    vi.useFakeTimers()
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    for (let i = 0; i < 10; i++) alerts.beep()
    vi.advanceTimersByTime(149)
    alerts.beep()
    await Promise.resolve()
    expect(gains).toHaveLength(1)
    vi.advanceTimersByTime(1)
    alerts.beep()
    await Promise.resolve()
    expect([gains.length, audio.opened]).toEqual([2, 1])
  })

  it('between tones the context rests; a tone wakes it; a closed one is replaced; prepareTone opens it ahead', async () => {
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    alerts.prepareTone()
    const ctx = audio.contexts[0]
    expect([audio.opened, ctx.state]).toEqual([1, 'suspended'])
    alerts.beep() // resumed, played, over (endAtStop), rests again
    expect(ctx.state).toBe('suspended')
    alerts.beep()
    await settle()
    expect([gains.length, audio.opened]).toEqual([2, 1])
    ctx.state = 'closed' // the system took it away
    alerts.beep()
    await settle()
    expect([gains.length, audio.opened]).toEqual([3, 2])
  })

  it.each([
    [true, 1],
    [false, 0],
  ])('sound_on %s: the audio output is opened ahead, when the page is idle (%i contexts)', async (sound, opened) => {
    await setup({ me: { sound_on: sound, desktop_notify: false } })
    expect(audio.opened).toBe(0)
    for (const cb of idle.splice(0)) cb()
    expect(audio.opened).toBe(opened)
  })

  it('beep without audio does nothing', async () => {
    vi.stubGlobal('AudioContext', undefined)
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    expect(() => alerts.beep()).not.toThrow()
  })

  it.each([
    ['short', 'hi', 'hi'],
    ['missing', undefined, ''],
    ['200 characters', 'x'.repeat(200), 'x'.repeat(60)],
    ['exactly 60', 'y'.repeat(60), 'y'.repeat(60)],
    // a surrogate pair across the cut: the pair goes, never half of it
    ['emoji across the cut', 'a'.repeat(59) + '😀' + 'b', 'a'.repeat(59)],
    ['emoji before the cut', 'a'.repeat(58) + '😀' + 'b', 'a'.repeat(58) + '😀'],
  ])('notificationBody: %s', async (_n, content, want) => {
    const alerts = await freshImport<Alerts>('@/composables/alerts')
    const body = alerts.notificationBody(content)
    expect(body).toBe(want)
    expect(body.length).toBeLessThanOrEqual(60)
  })

  it('the desktop notification of a long message carries its first 60 units', async () => {
    const w = await setup({ desktop: true })
    w.frame('msg.new', visitorMsg({ content: '😀'.repeat(40) }))
    await settle()
    expect(w.shellSent[0].body).toBe('😀'.repeat(30))
  })
})
