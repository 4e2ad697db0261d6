// Business hours and the messages visitors leave outside them:
// `BusinessHours` (the `business_hours` member of the tenant settings),
// `LeaveMessage`, the rules between the stored week and the page's slot
// texts, and the requests. Functions reject unchanged on failure.
import { apiClient } from './http'
import { getTenantSettings, parseStored } from './admin'
import { enc, paged, texts } from '@/kit/answer'
import { downloadFile } from '@/kit/download'

export interface Slot {
  start: string
  end: string
}

/** What PUT /admin/business-hours takes (and `business_hours` holds). */
export interface BusinessHours {
  /** false: open at all times */
  enabled: boolean
  /** Monday (0) to Sunday (6); an empty list is a closed day */
  weekly: Slot[][]
  /** "YYYY-MM-DD", closed all day */
  holidays: string[]
}

/** One weekday as the page edits it. */
export interface DayForm {
  open: boolean
  text: string
}

export interface HoursForm {
  enabled: boolean
  days: DayForm[]
  holidays: string[]
  /** the tenant's time zone the hours are evaluated in */
  timezone: string
  [other: string]: unknown
}

export const DEFAULT_TIMEZONE = 'Asia/Shanghai'
export const WEEKDAY_KEYS = ['hr.mon', 'hr.tue', 'hr.wed', 'hr.thu', 'hr.fri', 'hr.sat', 'hr.sun'] as const

/** What the page shows before the settings arrive, and for days the stored week does not reach. */
export function hoursDefaults(): HoursForm {
  return {
    enabled: false,
    days: WEEKDAY_KEYS.map((_, i) => (i < 5 ? { open: true, text: '09:00-18:00' } : { open: false, text: '' })),
    holidays: [],
    timezone: DEFAULT_TIMEZONE,
  }
}

function slotText(slot: unknown): string | null {
  if (typeof slot === 'string') return slot
  if (slot && typeof slot === 'object') {
    const s = slot as { start?: unknown; end?: unknown }
    return `${s.start ?? ''}-${s.end ?? ''}`
  }
  return null
}

/** The page's form from the tenant settings (`business_hours` as an object or JSON text; unreadable text throws). */
export function hoursFromSettings(settings: { timezone?: unknown; business_hours?: unknown }): HoursForm {
  const form = hoursDefaults()
  if (typeof settings.timezone === 'string' && settings.timezone) form.timezone = settings.timezone
  const bh = parseStored(settings.business_hours, 'business_hours')
  form.enabled = bh.enabled === true
  if (Array.isArray(bh.weekly)) {
    bh.weekly.slice(0, 7).forEach((entry, i) => {
      if (!Array.isArray(entry)) return
      const texts = entry.map(slotText).filter((t): t is string => t !== null)
      form.days[i] = { open: texts.length > 0, text: texts.join(', ') }
    })
  }
  if (Array.isArray(bh.holidays)) form.holidays = texts(bh.holidays)
  return form
}

const SLOT = /^\d{2}:\d{2}-\d{2}:\d{2}$/

export interface SlotReading {
  slots: Slot[]
  /** the pieces that are not "HH:MM-HH:MM" */
  bad: string[]
}

/** A day's text split at commas: "HH:MM-HH:MM" pieces become slots, empty pieces are skipped, the rest is refused. */
export function parseSlots(text: string): SlotReading {
  const out: SlotReading = { slots: [], bad: [] }
  for (const raw of text.split(',')) {
    const piece = raw.trim()
    if (!piece) continue
    if (SLOT.test(piece)) out.slots.push({ start: piece.slice(0, 5), end: piece.slice(6) })
    else out.bad.push(piece)
  }
  return out
}

/** A day the save refuses: its index and the pieces that do not read. */
export interface BadDay {
  day: number
  pieces: string[]
}

/**
 * The body of the save, or the open days whose text does not read (then nothing
 * may be stored). A closed day is an empty list whatever its text; an open day
 * with no text at all is stored closed; empty holiday entries are dropped.
 */
export function hoursBody(form: HoursForm): { body: BusinessHours; bad: BadDay[] } {
  const bad: BadDay[] = []
  const weekly = form.days.map((d, day) => {
    if (!d.open) return []
    const r = parseSlots(d.text)
    if (r.bad.length) bad.push({ day, pieces: r.bad })
    return r.slots
  })
  const holidays = form.holidays.filter((h) => typeof h === 'string' && h.trim() !== '')
  return { body: { enabled: !!form.enabled, weekly, holidays }, bad }
}

export async function readHours(): Promise<HoursForm> {
  return hoursFromSettings(await getTenantSettings())
}

export async function saveBusinessHours(body: BusinessHours): Promise<void> {
  await apiClient.put('/admin/business-hours', body)
}

// ---- offline messages ----

export interface LeaveMessage {
  id: number
  contact?: string | null
  content?: string | null
  handled: boolean
  created_at?: string | null
  visitor_name?: string | null
  name?: string | null
  visitor_seq?: number | string | null
  display_seq?: number | string | null
}

/** Rows per page (the server's; the request sends no size). */
export const LEAVES_PAGE_SIZE = 20

/** The filter: "" all, "false" pending, "true" handled. */
export type HandledFilter = '' | 'true' | 'false'

export async function listLeaveMessages(page: number, handled: HandledFilter): Promise<{ items: LeaveMessage[]; total: number }> {
  const params: Record<string, unknown> = { page }
  if (handled) params.handled = handled
  return paged<LeaveMessage>((await apiClient.get('/admin/leave-messages', { params })).data)
}

export async function setLeaveHandled(id: number, handled: boolean): Promise<void> {
  await apiClient.put(`/admin/leave-messages/${enc(id)}/handled`, { handled })
}

/** Every offline message as a CSV file through the save service; true when handed over. */
export function exportLeaveMessages(fileName: string): Promise<boolean> {
  return downloadFile('/admin/export', fileName, { params: { kind: 'leave_messages' } })
}
