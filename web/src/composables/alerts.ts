// Agent alerts: every new visitor message pushed over the WebSocket becomes
// a short tone and, when the agent asked for it and the console is not in
// front, a desktop notification (the shell's notification service in the
// desktop shell, the browser's notifications otherwise). A busy agent gets
// neither. In the shell, raising the window within 15 s of a notification
// opens the conversation it was about.
//
// Started once per page by the agent area. The preferences and the
// availability belong to the signed-in user: they are read again whenever
// another sign-in is found, so a first user who ended busy does not silence
// the next one.
//
// After a reconnect the catch-up batch replays every message above the
// socket's cursor, which also holds messages written long before (the
// cursor only knows the threads loaded over REST). Only a replayed message
// written while the link was down is alerted: one not seen live already and
// not older than the moment the link went down.
//
// Tones never pile up: one that would start while another still sounds is
// dropped, and every tone goes through the page's one audio context.
import { apiClient } from '@/api/http'
import { wsClient, type ReplayMeta } from '@/api/ws'
import { translate } from '@/i18n'
import { readRecord } from '@/kit/answer'
import { router } from '@/router'
import { isDesktop } from '@/shell'
import { shellOp } from '@/shell/bridge'
import { LS, lsGet } from '@/storage'
import { tenantCurrencyFrom } from '@/ui/format'
import { isOwnPresence } from './presence'
import { whenIdle } from './idle'

export interface AlertPrefs {
  soundOn: boolean
  desktopNotify: boolean
}

/** A pushed message, as far as the alerts read it. */
export interface AlertMessage {
  id?: number | string | null
  created_at?: string | null
  conversation_id?: number | string | null
  sender_kind?: unknown
  private?: unknown
  content?: string | null
}

/** How long raising the window still opens the notified conversation. */
export const PENDING_MS = 15000
/** Length of a notification's body in UTF-16 code units. */
export const BODY_UNITS = 60
/** How far the server's clock may run ahead of the page's when a replayed message's time is compared. */
export const CLOCK_ALLOWANCE_MS = 5000

const DEFAULT_PREFS: AlertPrefs = { soundOn: true, desktopNotify: false }

const prefs: AlertPrefs = { ...DEFAULT_PREFS }
let availability = 0
let pending = { id: 0 as number | string, at: 0 }
/** the highest message id pushed live (not replayed) in this page */
let liveHigh = 0
let started = false
/** The token and user the preferences and availability were read for. */
let readToken: string | null = null
let readUser: string | null = null
/**
 * Settles when the reads of the user signed in now have answered (or
 * failed); null once they have. Until then a message waits for them, so it
 * is never decided on the defaults (sound on, available) of a user who set
 * otherwise.
 */
let userReads: Promise<unknown> | null = null

/** Replaces the preferences that are given (the profile page). */
export function setAlertPrefs(p: Partial<AlertPrefs>): void {
  if (typeof p.soundOn === 'boolean') prefs.soundOn = p.soundOn
  if (typeof p.desktopNotify === 'boolean') prefs.desktopNotify = p.desktopNotify
}

/** The alerts' view of their state (for tests and the profile page). */
export function alertState(): AlertPrefs & { availability: number } {
  return { ...prefs, availability }
}

/** localStorage `sound_volume` 0–100 as a gain factor; anything else is full volume. */
export function soundVolume(): number {
  const raw = lsGet(LS.soundVolume).trim()
  if (raw === '') return 1
  const n = Number(raw)
  return Number.isFinite(n) && n >= 0 && n <= 100 ? n / 100 : 1
}

type AudioCtor = new () => AudioContext

/** Length of the tone (s). */
export const TONE_S = 0.15

/**
 * The page's one audio context: opening the audio output takes long enough
 * to stall the page, so it is opened once (ahead of the first tone, see
 * `prepareTone`) and rests (suspended) between tones.
 */
let audio: AudioContext | null = null
/** The tone playing, or whose end has not been reported yet. */
let tone: { startedAt: number; stopAt: number } | null = null

function audioContext(): AudioContext | null {
  if (audio && audio.state !== 'closed') return audio
  const w = window as unknown as { AudioContext?: AudioCtor; webkitAudioContext?: AudioCtor }
  const Ctx = w.AudioContext ?? w.webkitAudioContext
  audio = Ctx ? new Ctx() : null
  return audio
}

function rest(ctx: AudioContext): void {
  if (ctx.state !== 'running') return
  try {
    void Promise.resolve(ctx.suspend()).catch(() => {})
  } catch {
    /* it runs on */
  }
}

/**
 * Whether the tone still sounds: a running context tells by its own clock;
 * one that does not run (still resuming, or not allowed to start) by the page's.
 */
function sounding(t: NonNullable<typeof tone>): boolean {
  if (audio && audio.state === 'running') return audio.currentTime < t.stopAt
  return performance.now() - t.startedAt < TONE_S * 1000
}

/** Opens the audio output ahead of the first tone, in the background; it rests until a tone needs it. */
export function prepareTone(): void {
  try {
    const ctx = audioContext()
    if (ctx && !tone) rest(ctx)
  } catch {
    /* no audio */
  }
}

/**
 * One short tone (880 Hz, 0.15 s) at the alert volume; silent where audio
 * is unavailable. A tone asked for while another still sounds is dropped
 * (they would overlap into one anyway), so a burst of messages sounds once
 * per tone length, all through the page's one audio context.
 */
export function beep(): void {
  try {
    if (tone && sounding(tone)) return
    const ctx = audioContext()
    if (!ctx) return
    if (ctx.state !== 'running') void Promise.resolve(ctx.resume()).catch(() => {})
    const osc = ctx.createOscillator()
    const gain = ctx.createGain()
    osc.type = 'sine'
    osc.frequency.value = 880
    gain.gain.value = 0.08 * soundVolume()
    osc.connect(gain)
    gain.connect(ctx.destination)
    const now = ctx.currentTime
    const t = { startedAt: performance.now(), stopAt: now + TONE_S }
    tone = t
    osc.onended = () => {
      osc.disconnect()
      gain.disconnect()
      if (tone !== t) return
      tone = null
      rest(ctx)
    }
    osc.start(now)
    osc.stop(now + TONE_S)
  } catch {
    /* no audio */
  }
}

/** Opens a conversation in the workspace. */
export function openConversation(id: number | string): void {
  void router.push({ path: '/app', query: { conv: String(id) } }).catch(() => {})
}

/** The first 60 UTF-16 units of a message, never ending inside a surrogate pair. */
export function notificationBody(content: unknown): string {
  const s = typeof content === 'string' ? content : ''
  if (s.length <= BODY_UNITS) return s
  let end = BODY_UNITS
  const last = s.charCodeAt(end - 1)
  if (last >= 0xd800 && last <= 0xdbff) end--
  return s.slice(0, end)
}

export interface AlertContext extends AlertPrefs {
  availability: number
  /** the page has the focus and is visible */
  inFront: boolean
}

/** What a message deserves: a tone, a notification, both or nothing. */
export function decideAlert(msg: AlertMessage, ctx: AlertContext): { tone: boolean; notify: boolean } {
  const none = { tone: false, notify: false }
  if (!msg || msg.sender_kind !== 0 || msg.private) return none
  if (ctx.availability === 1) return none
  return { tone: ctx.soundOn, notify: ctx.desktopNotify && !ctx.inFront }
}

function inFront(): boolean {
  return document.hasFocus() && document.visibilityState === 'visible'
}

/** The message (or notification) names a conversation to open. */
export function hasConversation<T extends { conversation_id?: number | string | null }>(
  m: T,
): m is T & { conversation_id: number | string } {
  const id = m.conversation_id
  return id !== undefined && id !== null && id !== '' && id !== 0
}

function notify(m: AlertMessage): void {
  const title = translate('ws.newMsgTitle')
  const body = notificationBody(m.content)
  if (isDesktop) {
    const send = shellOp('notification', 'sendNotification')
    if (!send) return
    try {
      void Promise.resolve(send({ title, body })).catch(() => {})
    } catch {
      return
    }
    if (hasConversation(m)) pending = { id: m.conversation_id, at: Date.now() }
    return
  }
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return
  try {
    const n = new Notification(title, { body })
    n.onclick = () => {
      window.focus()
      n.close()
      if (hasConversation(m)) openConversation(m.conversation_id)
    }
  } catch {
    /* refused */
  }
}

/**
 * A message replayed after a reconnect was written while the link was down:
 * it was not pushed live before (its id is above every live one) and its
 * time is not before the link went down. A message without a readable time
 * counts as written then.
 */
export function writtenWhileDown(m: AlertMessage, meta: ReplayMeta, highestLiveId: number): boolean {
  const id = Number(m.id)
  if (Number.isFinite(id) && id <= highestLiveId) return false
  const t = typeof m.created_at === 'string' && m.created_at !== '' ? Date.parse(m.created_at) : NaN
  if (Number.isNaN(t)) return true
  return t >= meta.downSince - CLOCK_ALLOWANCE_MS
}

function alertMessage(d: unknown, meta?: ReplayMeta): void {
  if (!d || typeof d !== 'object') return
  const m = d as AlertMessage
  if (meta?.replay) {
    if (!writtenWhileDown(m, meta, liveHigh)) return
  } else {
    const id = Number(m.id)
    if (Number.isFinite(id) && id > liveHigh) liveHigh = id
  }
  syncUser()
  const decide = (): void => {
    const { tone, notify: show } = decideAlert(m, { ...prefs, availability, inFront: inFront() })
    if (tone) beep()
    if (show) notify(m)
  }
  if (!userReads) return decide()
  const token = readToken
  void userReads.then(() => {
    if (lsGet(LS.token) === token) decide()
  })
}

/** Reads the preferences and availability for the user signed in now, when that changed. */
function syncUser(): void {
  const token = lsGet(LS.token)
  const user = lsGet(LS.userId)
  if (token === readToken && user === readUser) return
  // Another user: start from the defaults. The same user with a refreshed
  // token keeps the values until the answers replace them.
  if (user !== readUser) {
    Object.assign(prefs, DEFAULT_PREFS)
    availability = 0
  }
  readToken = token
  readUser = user
  userReads = null
  if (!token) return
  const stillHim = () => lsGet(LS.token) === token
  const me = apiClient
    .get('/auth/me')
    .then((res) => {
      if (!stillHim()) return
      const me = readRecord<{ sound_on?: unknown; desktop_notify?: unknown; tenant_currency?: unknown }>(res.data)
      prefs.soundOn = !!me.sound_on
      prefs.desktopNotify = !!me.desktop_notify
      tenantCurrencyFrom(me)
      if (prefs.soundOn) whenIdle(prepareTone)
    })
    .catch(() => {})
  const avail = apiClient
    .get('/agent/availability')
    .then((res) => {
      if (!stillHim()) return
      const a = readRecord<{ availability?: unknown }>(res.data).availability
      availability = a === undefined || a === null ? 0 : Number(a)
    })
    .catch(() => {})
  const reads = Promise.all([me, avail]).then(() => {
    if (userReads === reads) userReads = null
  })
  userReads = reads
}

function askShellPermission(): void {
  const granted = shellOp('notification', 'isPermissionGranted')
  const request = shellOp('notification', 'requestPermission')
  if (!granted) return
  void (async () => {
    try {
      if (!(await granted()) && request) await request()
    } catch {
      /* no notifications then */
    }
  })()
}

function onWindowFocus(): void {
  const p = pending
  pending = { id: 0, at: 0 }
  if (p.id && Date.now() - p.at < PENDING_MS) openConversation(p.id)
}

/**
 * Starts the alerts (once per page; a later call only picks up a new
 * sign-in). Called when the agent area mounts.
 */
export function startAlerts(): void {
  if (started) {
    syncUser()
    return
  }
  started = true
  syncUser()
  if (isDesktop) askShellPermission()
  wsClient.on('msg.new', alertMessage)
  wsClient.on('presence', (d) => {
    if (!isOwnPresence(d)) return
    if (d.state !== undefined && d.state !== null) availability = Number(d.state)
  })
  if (isDesktop) window.addEventListener('focus', onWindowFocus)
}
