// Live translation: the direction rules (what a message shows, which way it
// was translated, when a live message waits) and the work on the open thread
// (the 20 s wait, the frames, retry, retranslate all, paused).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Conversation, Message, ThreadMessage } from '@/api/workspace'
import { createWsClient, type WsClient } from '@/api/ws'
import { withFlags } from '@/components/workspace/model'
import { createWorkspace, type Workspace } from '@/components/workspace/state'
import {
  TRANSLATION_WAIT_MS,
  awaitsTranslation,
  displayText,
  isTranslationActive,
  langChip,
  secondaryText,
  sentTranslation,
  toggleKeys,
} from '@/components/workspace/translation'
import { toasts } from '@/ui/host'
import { installFakeHttp, type FakeHttp } from './fake-http'
import { fakeFrames, settle, type FakeFrames } from './fake-shell'
import { FakeWebSocket } from './fake-ws'

const msg = (extra: Partial<Message> = {}): ThreadMessage =>
  withFlags({ id: 1, conversation_id: 1, sender_kind: 0, content: 'original', content_type: 0, ...extra })

describe('direction rules', () => {
  // translate_on, visitor language, work language → active
  it.each([
    [true, 'en', 'zh-CN', true],
    [true, 'zh-CN', 'zh-CN', false],
    [true, '', 'zh-CN', false],
    [true, null, 'zh-CN', false],
    [true, undefined, 'zh-CN', false],
    [true, 'xx-unknown', 'zh-CN', true],
    [false, 'en', 'zh-CN', false],
    [true, 'EN', 'en', true],
  ])('translate_on %s, visitor %j, work %s → %s', (on, visitor, work, active) => {
    expect(isTranslationActive(on, visitor, work)).toBe(active)
  })

  // a visitor's text in zh-CN for an agent working in en
  const W = 'en'
  const V = 'zh-CN'
  type Case = [string, Partial<Message>, string, string, string, [string, string] | null]
  // name, message, display text, secondary text, chip, toggle keys
  const table: Case[] = [
    ['visitor, translated', { translations: { en: 'hello' }, orig_lang: 'zh-CN' }, 'hello', 'original', 'zh-CN → en', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor, translated, no orig_lang: the visitor’s language', { translations: { en: 'hello' } }, 'hello', 'original', 'zh-CN → en', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor, not translated', {}, 'original', '', '', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor, empty translation counts as none', { translations: { en: '' } }, 'original', '', '', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor, translations not an object', { translations: 'en:hello' }, 'original', '', '', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor, only another language', { translations: { fr: 'bonjour' } }, 'original', '', '', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['visitor image never translated', { content_type: 1, translations: { en: 'x' } }, 'x', '', 'zh-CN → en', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['agent reply sent translated', { sender_kind: 1, translations: { 'zh-CN': '你好' }, orig_lang: 'en' }, 'original', '你好', 'en → zh-CN', ['ws.trShowSent', 'ws.trHideTr']],
    ['agent reply, no orig_lang: the work language', { sender_kind: 1, translations: { 'zh-CN': '你好' } }, 'original', '你好', 'en → zh-CN', ['ws.trShowSent', 'ws.trHideTr']],
    ['agent reply already in the visitor’s language', { sender_kind: 1, translations: { 'zh-CN': '你好' }, orig_lang: 'zh-CN' }, 'original', '', '', ['ws.trShowSent', 'ws.trHideTr']],
    ['agent note never shows a sent translation', { sender_kind: 1, private: true, translations: { 'zh-CN': '你好' } }, 'original', '', '', null],
    ['AI reply keeps its original, translation folded', { sender_kind: 2, translations: { en: 'opening hours' } }, 'original', 'opening hours', '', ['ws.trShowTr', 'ws.trHideTr']],
    ['system notice', { sender_kind: 3, content_type: 4, translations: { en: 'x' } }, 'original', '', '', null],
    ['revoked visitor message', { revoked_at: '2030-01-01T00:00:00Z', translations: { en: 'x' } }, 'x', '', 'zh-CN → en', ['ws.trShowOrig', 'ws.trHideOrig']],
    ['offline message translated', { content_type: 3, translations: { en: 'call me' } }, 'call me', 'original', 'zh-CN → en', ['ws.trShowOrig', 'ws.trHideOrig']],
  ]
  it.each(table)('%s', (_n, extra, shown, second, chip, keys) => {
    const m = msg(extra)
    expect(displayText(m, W)).toBe(shown)
    expect(secondaryText(m, W, V)).toBe(second)
    expect(langChip(m, W, V)).toBe(chip)
    expect(toggleKeys(m)).toEqual(keys)
  })

  it.each([
    ['', 'en', ''],
    ['zh-CN', 'zh-CN', ''],
    ['zh-CN', 'en', '你好'],
    ['zh-CN', '', '你好'],
  ])('sent translation with visitor %j and orig_lang %j: %j', (visitor, orig, out) => {
    expect(sentTranslation(msg({ sender_kind: 1, orig_lang: orig, translations: { 'zh-CN': '你好' } }), visitor)).toBe(out)
  })

  // active, message → waits
  it.each([
    [true, {}, true],
    [false, {}, false],
    [true, { content_type: 3 }, true],
    [true, { content_type: 1 }, false],
    [true, { content_type: 2 }, false],
    [true, { private: true }, false],
    [true, { sender_kind: 1 }, false],
    [true, { sender_kind: 2 }, false],
    [true, { translations: { en: 'ready' } }, false],
    [true, { translations: { fr: 'prêt' } }, true],
  ] as const)('active %s, %j → waits %s', (active, extra, waits) => {
    expect(awaitsTranslation(msg(extra), active, 'en')).toBe(waits)
  })
})

let http: FakeHttp
let ws: Workspace | undefined
let client: WsClient
let sock: FakeWebSocket

const conv = (extra: Partial<Conversation> = {}): Conversation => ({ id: 1, status: 2, assignee_id: 7, visitor_lang: 'zh-CN', ...extra })
const live = (id: number, extra: Partial<Message> = {}): Message => ({
  id,
  conversation_id: 1,
  sender_kind: 0,
  content: `m${id}`,
  content_type: 0,
  ...extra,
})
const thread = () => ws!.state.thread.messages
const byId = (id: number) => thread().find((m) => m.id === id)!

let frames: FakeFrames

beforeEach(async () => {
  frames = fakeFrames()
  localStorage.clear()
  localStorage.setItem('token', 'T')
  localStorage.setItem('user_id', '7')
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  toasts.splice(0)
  await (await import('@/i18n')).setLang('en')
  const { apiClient } = await import('@/api/http')
  http = installFakeHttp(apiClient)
    .on('GET', '/agent/conversations/my', { body: { items: [conv()] } })
    .on('GET', '/agent/conversations/queue', { body: { items: [] } })
    .on('GET', '/auth/me', { body: { work_lang: 'en', translate_on: true } })
    .on('GET', '/agent/conversations/1', { body: conv() })
    .on('GET', '/agent/conversations/1/messages', { body: { items: [live(5, { translations: { en: 'loaded' } }), live(4)] } })
})

afterEach(() => {
  ws?.unmount()
  ws = undefined
  client?.disconnect()
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

async function start(c: Conversation = conv()): Promise<void> {
  http.on('GET', '/agent/conversations/1', { body: c })
  client = createWsClient()
  ws = createWorkspace({ ws: client })
  ws.mount()
  sock = FakeWebSocket.last
  sock.open()
  await settle()
  await ws.open(c)
}

describe('the open thread', () => {
  it('loaded messages never wait; a live visitor text waits 20 s, then fails; a late translation still lands', async () => {
    await start()
    expect(thread().map((m) => [m.id, m._trWait])).toEqual([
      [4, false],
      [5, false],
    ])
    vi.useFakeTimers()
    sock.frame('msg.new', live(6))
    expect(byId(6)._trWait).toBe(true)
    vi.advanceTimersByTime(TRANSLATION_WAIT_MS - 1)
    expect(byId(6)._trWait).toBe(true)
    vi.advanceTimersByTime(1)
    expect(byId(6)).toMatchObject({ _trWait: false, _trFailed: true })
    sock.frame('msg.translated', { message_id: 6, lang: 'en', text: 'late' })
    expect(byId(6)).toMatchObject({ _trWait: false, _trFailed: false, translations: { en: 'late' } })
    expect(displayText(byId(6), 'en')).toBe('late')
  })

  it('a translation in time stops the wait; the timer then changes nothing', async () => {
    await start()
    vi.useFakeTimers()
    sock.frame('msg.new', live(6, { translations: 'junk' }))
    sock.frame('msg.translated', { message_id: 6, lang: 'en', text: 'in time' })
    sock.frame('msg.translated', { message_id: 6, lang: 'de', text: 'rechtzeitig' })
    vi.advanceTimersByTime(TRANSLATION_WAIT_MS)
    expect(byId(6)).toMatchObject({ _trWait: false, _trFailed: false, translations: { en: 'in time', de: 'rechtzeitig' } })
  })

  // translate_on, visitor language → the live message waits
  it.each([
    [false, 'zh-CN', false],
    [true, 'en', false],
    [true, '', false],
    [true, 'zh-CN', true],
  ])('translate_on %s with visitor language %j: waits %s', async (on, lang, waits) => {
    http.on('GET', '/auth/me', { body: { work_lang: 'en', translate_on: on } })
    await start(conv({ visitor_lang: lang }))
    sock.frame('msg.new', live(6))
    expect(byId(6)._trWait).toBe(waits)
    expect(ws!.translator.active()).toBe(waits)
  })

  it('a failure frame marks the message; retry stores the answer in its language (the work language when none)', async () => {
    await start()
    sock.frame('msg.new', live(6))
    sock.frame('msg.translate_failed', { message_id: 6 })
    await frames.next() // the second frame came within the first one's display frame
    expect(byId(6)).toMatchObject({ _trWait: false, _trFailed: true })
    http.on('POST', '/agent/messages/6/retry-translate', { status: 402, body: { message: 'no credits' } })
    await ws!.translator.retry(byId(6))
    expect(byId(6)._trFailed).toBe(true)
    expect(toasts.map((t) => t.text)).toEqual(['no credits'])
    http.on('POST', '/agent/messages/6/retry-translate', { body: { text: 'retried' } })
    await ws!.translator.retry(byId(6))
    expect(byId(6)).toMatchObject({ _trFailed: false, translations: { en: 'retried' } })
    http.on('POST', '/agent/messages/6/retry-translate', { body: { lang: 'fr', text: 'encore' } })
    await ws!.translator.retry(byId(6))
    expect(byId(6).translations).toEqual({ en: 'retried', fr: 'encore' })
  })

  it('frames about messages not in the thread change nothing', async () => {
    await start()
    sock.frame('msg.translated', { message_id: 99, lang: 'en', text: 'x' })
    sock.frame('msg.translate_failed', { message_id: 99 })
    sock.frame('msg.translated', { message_id: 5, lang: 'en' })
    expect(byId(5).translations).toEqual({ en: 'loaded' })
  })

  it('retranslate all: a toast with the count, then the thread is reloaded with the new translations', async () => {
    await start()
    http.on('POST', '/agent/conversations/1/retranslate', { body: { translated: 2 } })
    http.on('GET', '/agent/conversations/1/messages', {
      body: { items: [live(5, { translations: { en: 'again 5' } }), live(4, { translations: { en: 'again 4' } })] },
    })
    await ws!.translator.retranslateAll()
    expect(toasts.map((t) => [t.text, t.type])).toEqual([['Retranslated 2 messages', 'success']])
    expect(thread().map((m) => displayText(m, 'en'))).toEqual(['again 4', 'again 5'])
  })

  it('paused: set by the frame for any conversation, cleared by "got it"', async () => {
    await start()
    sock.frame('translate.paused', {})
    expect(ws!.state.translation.paused).toBe(true)
    ws!.translator.gotIt()
    expect(ws!.state.translation.paused).toBe(false)
  })

  it('the timers end with the page', async () => {
    await start()
    vi.useFakeTimers()
    sock.frame('msg.new', live(6))
    const m = byId(6)
    ws!.unmount()
    ws = undefined
    vi.advanceTimersByTime(TRANSLATION_WAIT_MS)
    expect(m._trFailed).toBe(false)
  })
})
