// The rules of the CRM record pages that do not need the server: retention in
// the trash, the to-do groups, the import's column guessing and mapping, the
// failed-rows file, the custom field values of the record page, the texts of
// profile changes, and the visitors a split takes back.
import { hasKey, translate } from '@/i18n'
import { parseInstant } from '@/kit/datetime'
import type { AgentChoice, CustomerStage, CustomField, ImportRowResult, TimelineItem } from '@/api/crm'
import type { Message } from '@/api/workspace'

// ---- trash ----

export const TRASH_DAYS = 30
const DAY_MS = 86_400_000

/**
 * Whole days, rounded up, until the customer is purged 30 days after its
 * deletion; never below 0. Null when the deletion time is unreadable.
 */
export function daysLeft(deletedAt: unknown, now: number = Date.now()): number | null {
  const d = parseInstant(deletedAt)
  if (!d) return null
  return Math.max(0, Math.ceil(TRASH_DAYS - (now - d.getTime()) / DAY_MS))
}

// ---- follow-up to-dos ----

export interface TodoGroups<T> {
  overdue: T[]
  today: T[]
  future: T[]
}

/** The start of the local day after `now`. */
export function nextMidnight(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)
}

/**
 * Splits to-dos by their `next_at`: before `now` overdue, before the next
 * local midnight today, anything later (or unreadable) upcoming. Each group
 * keeps the order given.
 */
export function groupTodos<T extends { next_at: unknown }>(list: readonly T[], now: Date = new Date()): TodoGroups<T> {
  const groups: TodoGroups<T> = { overdue: [], today: [], future: [] }
  const at = now.getTime()
  const midnight = nextMidnight(now).getTime()
  for (const t of list) {
    const due = parseInstant(t.next_at)?.getTime()
    if (due === undefined) groups.future.push(t)
    else if (due < at) groups.overdue.push(t)
    else if (due < midnight) groups.today.push(t)
    else groups.future.push(t)
  }
  return groups
}

// ---- import ----

/** The built-in fields a column can be imported into (the custom ones follow as "custom:" + key). */
export const IMPORT_FIELDS = ['name', 'phone', 'email', 'company', 'title', 'note'] as const

const GUESS_RULES: readonly [string[], string][] = [
  [['姓名', '名字', 'name', '客户名'], 'name'],
  [['手机', '电话', 'phone', 'mobile', 'tel'], 'phone'],
  [['邮箱', 'mail'], 'email'],
  [['公司', '单位', 'company'], 'company'],
  [['职位', 'title'], 'title'],
  [['备注', 'note', 'remark'], 'note'],
]

/**
 * The field a column probably holds, from its header: the first rule whose
 * words occur in the lower-cased header, then an enabled custom field whose
 * label equals the trimmed header or whose key equals it lower-cased; ""
 * (not imported) when nothing fits.
 */
export function guessField(header: string, fields: readonly CustomField[]): string {
  const trimmed = String(header ?? '').trim()
  const lower = trimmed.toLowerCase()
  for (const [words, field] of GUESS_RULES) if (words.some((w) => lower.includes(w))) return field
  const custom = fields.find((f) => f.enabled && (f.label === trimmed || f.key === lower))
  return custom ? 'custom:' + custom.key : ''
}

/** The mapping sent to the server: column index as decimal text → field, chosen columns only. */
export function buildMapping(choices: readonly string[]): Record<string, string> {
  const mapping: Record<string, string> = {}
  choices.forEach((field, i) => {
    if (field) mapping[String(i)] = field
  })
  return mapping
}

/** The rows of an import result that were not imported. */
export const notImported = (rows: readonly ImportRowResult[]) => rows.filter((r) => r.status !== 'ok')

/** How many of them the result table shows; the file holds all. */
export const RESULT_TABLE_ROWS = 200

export const FAILED_ROWS_FILE = 'import-failed.csv'

/** The catalogue key of a row result: imp.st_ + status (skip when there is no such key). */
export function rowStatusKey(status: string): string {
  const key = 'imp.st_' + status
  return status !== 'ok' && hasKey(key) ? key : status === 'fail' ? 'imp.st_fail' : 'imp.st_skip'
}

/**
 * A cell that a spreadsheet would read as a formula (it begins with "=", "+",
 * "-", "@", a tab or a carriage return) gets a leading apostrophe; nothing
 * else changes.
 */
export function formulaSafe(cell: string): string {
  return /^[=+\-@\t\r]/.test(cell) ? "'" + cell : cell
}

const quoted = (cell: string) => '"' + cell.replace(/"/g, '""') + '"'

/**
 * The failed-rows file: a byte-order mark, the header (row, result, details
 * in the UI language, unquoted) and a line feed, then one line per row not
 * imported — its number, its result text and its reason between quotation
 * marks with inner ones doubled — separated by line feeds, none after the last.
 */
export function failedRowsCsv(rows: readonly ImportRowResult[]): string {
  const head = [translate('imp.colLine'), translate('imp.colStatus'), translate('imp.colReason')].join(',')
  const lines = notImported(rows).map((r) => {
    // The number stays bare; were the server ever to send text with a
    // separator in it, quoting keeps the columns in place.
    const line = formulaSafe(String(r.line ?? ''))
    return [
      /[",\r\n]/.test(line) ? quoted(line) : line,
      formulaSafe(translate(rowStatusKey(String(r.status ?? '')))),
      quoted(formulaSafe(String(r.reason ?? ''))),
    ].join(',')
  })
  return '\ufeff' + head + '\n' + lines.join('\n')
}

// ---- custom fields on the record page ----

/** A custom field's value while it is edited: ticked options (multi-select) or text. */
export type CustomWorking = Record<string, string | string[]>

const storedText = (v: unknown) => (v === null || v === undefined ? '' : String(v))

/** The editable values of every field, from the customer's stored `custom`. */
export function customWorkingValues(fields: readonly CustomField[], custom: Record<string, unknown> | null | undefined): CustomWorking {
  const out: CustomWorking = {}
  for (const f of fields) {
    const text = storedText(custom?.[f.key])
    out[f.key] = f.type === 6 ? (text === '' ? [] : text.split(',')) : text
  }
  return out
}

/**
 * The `custom` a profile save sends, built from every field definition: a
 * disabled field keeps its stored value; an enabled field sends its working
 * value (multi-select: the ticked options joined with "," in the order held;
 * number: as a number); an empty value is left out, which clears it.
 */
export function buildCustom(
  fields: readonly CustomField[],
  working: CustomWorking,
  stored: Record<string, unknown> | null | undefined,
): Record<string, string | number> {
  const out: Record<string, string | number> = {}
  for (const f of fields) {
    if (!f.enabled) {
      const kept = storedText(stored?.[f.key])
      if (kept !== '') out[f.key] = kept
      continue
    }
    const v = working[f.key]
    const text = Array.isArray(v) ? v.join(',') : storedText(v)
    if (text === '') continue
    if (f.type === 3) {
      const n = Number(text)
      out[f.key] = text.trim() !== '' && Number.isFinite(n) ? n : text
    } else out[f.key] = text
  }
  return out
}

/** The fields the record page shows: every enabled one, and a disabled one that holds a value. */
export function shownFields(fields: readonly CustomField[], custom: Record<string, unknown> | null | undefined): CustomField[] {
  return fields.filter((f) => f.enabled || storedText(custom?.[f.key]) !== '')
}

// ---- timeline ----

export const timelineKey = (t: Pick<TimelineItem, 'kind' | 'id'>) => `${t.kind}:${t.id}`

/** `more` appended to `list`, leaving out entries already there (same kind and id). */
export function appendTimeline(list: readonly TimelineItem[], more: readonly TimelineItem[]): TimelineItem[] {
  const seen = new Set(list.map(timelineKey))
  const out = [...list]
  for (const t of more) {
    const k = timelineKey(t)
    if (!seen.has(k)) {
      seen.add(k)
      out.push(t)
    }
  }
  return out
}

function parseDetails(extra: unknown): Record<string, unknown> {
  if (typeof extra !== 'string' || extra.trim() === '') return {}
  try {
    const v = JSON.parse(extra)
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {}
  } catch {
    return {}
  }
}

function named<T extends { id: number }>(list: readonly T[], id: unknown, label: (x: T) => string, none: string): string {
  if (id === null || id === undefined || id === '' || id === 0) return none
  const hit = list.find((x) => x.id === Number(id))
  return hit ? label(hit) : '#' + String(id)
}

/** The text of a profile change: the code in `summary` with the details in `extra`. */
export function profileChangeText(item: Pick<TimelineItem, 'summary' | 'extra'>, stages: readonly CustomerStage[], agents: readonly AgentChoice[]): string {
  const d = parseDetails(item.extra)
  switch (item.summary) {
    case 'customer_stage_changed': {
      const stage = (id: unknown) => named(stages, id, (s) => s.name, '—')
      return translate('cd2.evtStage', { from: stage(d.from), to: stage(d.to) })
    }
    case 'customer_owner_changed': {
      const agent = (id: unknown) => named(agents, id, (a) => a.name, translate('cu.unowned'))
      return translate('cd2.evtOwner', { from: agent(d.from), to: agent(d.to) })
    }
    case 'customer_merged':
      return translate('cd2.evtMerged', { id: String(d.merged_id ?? '') })
    case 'customer_split':
      return translate('cd2.evtSplit', { id: String(d.from ?? '') })
    default:
      return item.summary ?? ''
  }
}

/** Who wrote a message of an unfolded conversation. */
export function senderLabel(m: Pick<Message, 'sender_kind' | 'sender_name'>, customerName: string): string {
  switch (m.sender_kind) {
    case 1:
      return m.sender_name || translate('cd2.sd1')
    case 2:
      return translate('cd2.sd2')
    case 3:
      return translate('cd2.sd3')
    default:
      return customerName || translate('cd2.sd0')
  }
}

// ---- merge and split ----

/**
 * The ids of the visitors in a merge log's snapshot (an object or its JSON
 * text); none when it has no visitors. Throws when the snapshot cannot be read.
 */
export function snapshotVisitorIds(snapshot: unknown): number[] {
  const value = typeof snapshot === 'string' ? JSON.parse(snapshot) : snapshot
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('unreadable snapshot')
  const visitors = (value as { visitors?: unknown }).visitors
  if (!Array.isArray(visitors)) return []
  return visitors
    .map((v) => Number((v as { id?: unknown } | null)?.id))
    .filter((id) => Number.isSafeInteger(id) && id > 0)
}
