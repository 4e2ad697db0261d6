// The rules of the data and system page: export file names, size texts, the
// receivers of notifications, the stored notification settings read over
// their defaults, the job list that follows running exports, and when a tab
// reads its data.
import { onActivated, ref, type Ref } from 'vue'
import type { DataExportJob, ExportKind, NotifySettings } from '@/api/data'
import { NOTIFY_EVENTS } from '@/api/data'
import { count, record, texts } from '@/kit/answer'
import { errorText } from '@/api/http'

// The word of each CSV export in the file name, per UI language.
const EXPORT_WORDS: Record<string, Record<ExportKind, string>> = {
  'zh-CN': { conversations: '会话记录', messages: '消息记录', tickets: '工单记录', leave_messages: '留言记录' },
  'zh-TW': { conversations: '對話記錄', messages: '訊息記錄', tickets: '工單記錄', leave_messages: '留言記錄' },
  en: { conversations: 'conversations', messages: 'messages', tickets: 'tickets', leave_messages: 'leave-messages' },
  ja: { conversations: '会話履歴', messages: 'メッセージ履歴', tickets: 'チケット履歴', leave_messages: '伝言記録' },
  ko: { conversations: '대화기록', messages: '메시지기록', tickets: '티켓기록', leave_messages: '남긴메시지' },
  ru: { conversations: 'dialogi', messages: 'soobscheniya', tickets: 'tikety', leave_messages: 'soobshcheniya' },
  de: { conversations: 'unterhaltungen', messages: 'nachrichten', tickets: 'tickets', leave_messages: 'nachrichten' },
  fr: { conversations: 'conversations', messages: 'messages', tickets: 'tickets', leave_messages: 'messages' },
  es: { conversations: 'conversaciones', messages: 'mensajes', tickets: 'tickets', leave_messages: 'mensajes' },
  ar: { conversations: 'almuhadathat', messages: 'alrasayil', tickets: 'altadhakir', leave_messages: 'الرسائل' },
}

/** The file name of a CSV export: the kind's word in `lang` ("zh-CN" when empty), "-", today's UTC date, ".csv". */
export function exportFileName(kind: ExportKind, lang: string, now: number): string {
  const words = EXPORT_WORDS[lang || 'zh-CN']
  const word = words?.[kind] ?? kind
  return `${word}-${new Date(now).toISOString().slice(0, 10)}.csv`
}

/** Bytes as "0 B", "512.0 B", "1.5 KB" … up to GB. */
export function sizeText(bytes: unknown): string {
  let v = Number(bytes)
  if (!Number.isFinite(v) || v === 0) return '0 B'
  const units = ['B', 'KB', 'MB', 'GB']
  let i = 0
  while (Math.abs(v) >= 1024 && i < 3) {
    v /= 1024
    i++
  }
  return `${v.toFixed(1)} ${units[i]}`
}

const PHONE = /^1\d{10}$/
const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/

/** What a typed receiver is: a phone number (1 and ten digits), an e-mail address, or nothing usable. */
export function receiverKind(text: string): 'phone' | 'email' | null {
  if (PHONE.test(text)) return 'phone'
  if (EMAIL.test(text)) return 'email'
  return null
}

export function notifyDefaults(): NotifySettings {
  const events = {} as NotifySettings['events']
  for (const k of NOTIFY_EVENTS) events[k] = { sms: false, email: false }
  return { receivers: { phones: [], emails: [] }, credits_low_threshold: 100, bad_ratings_count: 3, events }
}

const obj = record

/** A stored count, or its default when absent, 0 or unreadable. */
function countOr(v: unknown, fallback: number): number {
  return count(v) || fallback
}

/**
 * The stored settings read over the defaults: the six known events (others
 * dropped), the receivers' lists, the two counts (absent or 0: the default).
 * Members the page does not know are kept, so a save sends them back.
 */
export function readNotifySettings(stored: unknown): NotifySettings {
  const s = obj(stored)
  const d = notifyDefaults()
  const storedEvents = obj(s.events)
  for (const k of NOTIFY_EVENTS) {
    const e = obj(storedEvents[k])
    d.events[k] = { sms: e.sms === true, email: e.email === true }
  }
  const r = obj(s.receivers)
  return {
    ...s,
    receivers: { phones: texts(r.phones), emails: texts(r.emails) },
    credits_low_threshold: countOr(s.credits_low_threshold, d.credits_low_threshold),
    bad_ratings_count: countOr(s.bad_ratings_count, d.bad_ratings_count),
    events: d.events,
  }
}

/** A count the settings may hold: a whole number of at least 1. */
export function validCount(v: unknown): boolean {
  return typeof v === 'number' && Number.isInteger(v) && v >= 1
}

export interface JobList {
  jobs: Ref<DataExportJob[]>
  /** errorText of the last read when it failed ("" after one that succeeded) */
  error: Ref<string>
  /** the latest read is on its way (the Reload is inert meanwhile) */
  busy: Ref<boolean>
  /** Reads the list now (any re-read still waiting is dropped for it). */
  refresh(): Promise<void>
  /** The page is left: no re-read any more, answers on their way are dropped. */
  stop(): void
  /** a re-read is waiting */
  pending(): boolean
}

/**
 * The export jobs, followed while one runs: each read that shows a running
 * job (status 0) schedules one re-read `delayMs` later. There is never more
 * than one re-read waiting, an answer older than the latest read is dropped,
 * and a failed read ends the following (the list stays as it was, `error`
 * says why).
 */
export function followJobs(read: () => Promise<DataExportJob[]>, delayMs = 3000): JobList {
  const jobs = ref<DataExportJob[]>([])
  const error = ref('')
  const busy = ref(false)
  let timer: ReturnType<typeof setTimeout> | null = null
  let seq = 0
  let stopped = false

  const clear = () => {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  async function refresh(): Promise<void> {
    if (stopped) return
    clear()
    const mine = ++seq
    busy.value = true
    let list: DataExportJob[]
    try {
      list = await read()
    } catch (e) {
      if (mine !== seq) return
      busy.value = false
      clear()
      error.value = errorText(e)
      return
    }
    if (stopped || mine !== seq) return
    busy.value = false
    jobs.value = list
    error.value = ''
    clear()
    if (list.some((j) => Number(j.status) === 0)) {
      timer = setTimeout(() => {
        timer = null
        void refresh()
      }, delayMs)
    }
  }

  return {
    jobs,
    error,
    busy,
    refresh,
    stop() {
      stopped = true
      seq++
      busy.value = false
      clear()
    },
    pending: () => timer !== null,
  }
}

/**
 * A tab's reading (see DataView): `read` runs each time the tab is shown (its
 * onActivated); the function returned is the tab's `shown()`, which the page
 * also calls on a click on the tab already shown.
 */
export function readWhenShown(read: () => unknown): () => void {
  const shown = () => void read()
  onActivated(shown)
  return shown
}
