// Live translation in the workspace: the server translates the visitor's
// messages into the agent's work language and the agent's replies into the
// visitor's language, and stores the results in each message's
// `translations`. The rules that decide what a message shows (pure, tested
// without a page) and the work on the open thread: waiting a bounded time for
// the translation of a live visitor message, the frames that deliver or fail
// a translation, the retry of one message and the retranslation of a whole
// conversation, and the paused flag.
import type { Message, ThreadMessage } from '@/api/workspace'
import * as api from '@/api/workspace'
import { errorText } from '@/api/http'
import { translate } from '@/i18n'
import { toast } from '@/ui/host'
import { idKey } from './model'
import { useKeyedAction } from '@/kit/action'

/** How long a live visitor message waits for its translation before it counts as failed. */
export const TRANSLATION_WAIT_MS = 20_000

type Tr = Pick<Message, 'translations'>

/** The message's translations as an object (anything else counts as none). */
export function translationsOf(m: Tr): Record<string, unknown> {
  const t = m.translations
  return t && typeof t === 'object' && !Array.isArray(t) ? (t as Record<string, unknown>) : {}
}

/** The translation into `lang`: a non-empty text, else "" (none). */
export function translationOf(m: Tr, lang: string | null | undefined): string {
  if (!lang) return ''
  const v = translationsOf(m)[lang]
  return typeof v === 'string' && v !== '' ? v : ''
}

/** Translation is live for a conversation: switched on, the visitor's language known and not the work language. */
export function isTranslationActive(translateOn: boolean, visitorLang: unknown, workLang: string): boolean {
  return translateOn && typeof visitorLang === 'string' && visitorLang !== '' && visitorLang !== workLang
}

type Row = Pick<
  ThreadMessage,
  'sender_kind' | 'content' | 'content_type' | 'private' | 'translations' | 'orig_lang' | 'revoked_at' | 'blocked_at' | '_sys'
>

/** Not a system notice, not unsent or hidden, text or offline message. */
export function isTranslatable(m: Row): boolean {
  const type = m.content_type ?? 0
  return !m._sys && !m.revoked_at && !m.blocked_at && (type === 0 || type === 3)
}

/** What the bubble shows: a visitor's message in the work language when translated, anything else as written. */
export function displayText(m: Row, workLang: string): string {
  if (m.sender_kind === 0) {
    const t = translationOf(m, workLang)
    if (t) return t
  }
  return String(m.content ?? '')
}

/** What the visitor received of an agent's message: its translation into the visitor's language, when it was translated. */
export function sentTranslation(m: Row, visitorLang: string): string {
  if (!visitorLang || visitorLang === (m.orig_lang ?? '')) return ''
  return translationOf(m, visitorLang)
}

/** The text folded under the bubble: the original, the translation or what was sent; "" for none. */
export function secondaryText(m: Row, workLang: string, visitorLang: string): string {
  if (!isTranslatable(m)) return ''
  if (m.sender_kind === 0) return translationOf(m, workLang) ? String(m.content ?? '') : ''
  if (m.sender_kind === 2) return translationOf(m, workLang)
  if (m.sender_kind === 1 && !m.private) return sentTranslation(m, visitorLang)
  return ''
}

/** The catalogue keys of the fold toggle (show, hide), or null for a message without one. */
export function toggleKeys(m: Row): [string, string] | null {
  if (m.sender_kind === 0) return ['ws.trShowOrig', 'ws.trHideOrig']
  if (m.sender_kind === 2) return ['ws.trShowTr', 'ws.trHideTr']
  if (m.sender_kind === 1 && !m.private) return ['ws.trShowSent', 'ws.trHideTr']
  return null
}

/** The meta line's language chip ("en → zh-CN"), "" for none. */
export function langChip(m: Row, workLang: string, visitorLang: string): string {
  if (m._sys) return ''
  if (m.sender_kind === 0 && translationOf(m, workLang)) return `${m.orig_lang || visitorLang} → ${workLang}`
  if (m.sender_kind === 1 && !m.private && sentTranslation(m, visitorLang)) return `${m.orig_lang || workLang} → ${visitorLang}`
  return ''
}

/** A live message of the open conversation waits for its translation: a visitor's text or offline message, not yet translated. */
export function awaitsTranslation(m: Message, active: boolean, workLang: string): boolean {
  const type = m.content_type ?? 0
  return active && m.sender_kind === 0 && !m.private && (type === 0 || type === 3) && !translationOf(m, workLang)
}

/** A message of the thread still waits for its translation into `workLang` (the wait started, none came yet). */
export function stillWaiting(m: Pick<ThreadMessage, '_trWait' | 'translations'>, workLang: string): boolean {
  return !!m._trWait && !translationOf(m, workLang)
}

/** Sets one translation, keeping the others; the message stops waiting and is no longer failed. */
export function applyTranslation(m: ThreadMessage, lang: string, text: string): void {
  m.translations = { ...translationsOf(m), [lang]: text }
  m._trWait = false
  m._trFailed = false
}

export interface TranslatorHost {
  state: {
    open: { id: number; visitor_lang?: string | null } | null
    thread: { messages: ThreadMessage[] }
    translation: { workLang: string; translateOn: boolean; paused: boolean }
  }
  /** the open conversation's thread reloaded (first page) */
  reloadThread(): Promise<void>
  /** see the workspace's guard: true while the same conversation is open */
  guard(): () => boolean
}

export function createTranslator(host: TranslatorHost) {
  const { state } = host
  const timers = new Map<string, ReturnType<typeof setTimeout>>()

  /** Translation is live for the open conversation. */
  function active(): boolean {
    const t = state.translation
    return isTranslationActive(t.translateOn, state.open?.visitor_lang, t.workLang)
  }

  function find(id: unknown): ThreadMessage | undefined {
    if (id === undefined || id === null || id === '') return undefined
    const key = idKey(id)
    return state.thread.messages.find((m) => idKey(m.id) === key)
  }

  /** The flags a live message of the open conversation enters the thread with. */
  function liveFlags(m: Message): Partial<ThreadMessage> | undefined {
    return awaitsTranslation(m, active(), state.translation.workLang) ? { _trWait: true } : undefined
  }

  /** Starts the wait of a live message that entered the thread awaiting its translation. */
  function startWait(id: number | string): void {
    const key = idKey(id)
    clearTimeout(timers.get(key))
    const timer = setTimeout(() => {
      timers.delete(key)
      const m = find(id)
      if (m && stillWaiting(m, state.translation.workLang)) {
        m._trWait = false
        m._trFailed = true
      }
    }, TRANSLATION_WAIT_MS)
    timers.set(key, timer)
  }

  function onTranslated(d: unknown): void {
    if (!d || typeof d !== 'object') return
    const f = d as { message_id?: unknown; lang?: unknown; text?: unknown }
    if (typeof f.lang !== 'string' || f.lang === '' || typeof f.text !== 'string') return
    const m = find(f.message_id)
    if (m) applyTranslation(m, f.lang, f.text)
  }

  function onFailed(d: unknown): void {
    if (!d || typeof d !== 'object') return
    const m = find((d as { message_id?: unknown }).message_id)
    if (!m) return
    m._trFailed = true
    m._trWait = false
  }

  function onPaused(): void {
    state.translation.paused = true
  }

  /** The agent has read the paused bar. */
  function gotIt(): void {
    state.translation.paused = false
  }

  /** Retries on their way, by message: the link is inert meanwhile. */
  const retries = useKeyedAction()
  const retrying = (m: ThreadMessage): boolean => retries.busy(m.id)

  /** The retry link of a failed translation. */
  async function retry(m: ThreadMessage): Promise<void> {
    await retries.run(m.id, async () => {
      const a = await api.retryTranslate(m.id)
      applyTranslation(m, a.lang || state.translation.workLang, a.text)
    })
  }

  let retranslating = false
  /** Retranslates the open conversation, then reloads its thread. */
  async function retranslateAll(): Promise<void> {
    const conv = state.open
    if (!conv || retranslating) return
    const ok = host.guard()
    retranslating = true
    try {
      const n = await api.retranslateAll(conv.id)
      toast(translate('ws.retranslateDone', { n }), 'success')
      if (ok()) await host.reloadThread()
    } catch (e) {
      toast(errorText(e), 'error')
    } finally {
      retranslating = false
    }
  }

  function dispose(): void {
    for (const t of timers.values()) clearTimeout(t)
    timers.clear()
  }

  return { active, liveFlags, startWait, onTranslated, onFailed, onPaused, gotIt, retry, retrying, retranslateAll, dispose }
}

export type Translator = ReturnType<typeof createTranslator>
