// The rules of the tenant's figures, shared by the reports page and the
// dashboard: rates and shares, durations, bar widths, the labels of AI call
// kinds and hand-off reasons, and the plan and credit warnings.
import { translate } from '@/i18n'
import { fmtDate, fmtNumber } from '@/ui/format'
import type { SceneCredits } from '@/api/reports'
import { count, num } from '@/kit/answer'

/** The number readers of the server's answers (numbers may arrive as text). */
export { count, num }

/** round(n / d × 100) followed by "%"; "-" unless d is a non-zero number. */
export function rate(n: unknown, d: unknown): string {
  const den = num(d)
  if (!Number.isFinite(den) || den === 0) return '-'
  return Math.round(count(n) / den * 100) + '%'
}

/** A percentage as a whole number, 0 when the denominator is 0 or absent (the AI's share of a day). */
export function pct0(n: unknown, d: unknown): number {
  const den = num(d)
  if (!Number.isFinite(den) || den === 0) return 0
  return Math.round(count(n) / den * 100)
}

/** part / total × 100 with one decimal and "%"; "-" when total is 0 or absent. */
export function share(part: unknown, total: unknown): string {
  const t = num(total)
  if (!Number.isFinite(t) || t === 0) return '-'
  const v = Math.round((count(part) / t) * 1000) / 10
  return v.toFixed(1) + '%'
}

/** A fraction from 0 to 1 as a whole percentage ("-" when it is no number). */
export function fractionPct(f: unknown): string {
  const v = num(f)
  return Number.isFinite(v) ? Math.round(v * 100) + '%' : '-'
}

/** Whole seconds as 1h5m, 2m5s or 45s; "-" for an absent or zero value. */
export function duration(s: unknown): string {
  const v = Math.floor(num(s))
  if (!Number.isFinite(v) || v <= 0) return '-'
  if (v >= 3600) return `${Math.floor(v / 3600)}h${Math.floor((v % 3600) / 60)}m`
  if (v >= 60) return `${Math.floor(v / 60)}m${v % 60}s`
  return `${v}s`
}

/** A value's bar width in percent of the largest value of its list (at least 1). */
export function barWidth(value: unknown, values: unknown[]): number {
  const largest = Math.max(1, ...values.map((x) => num(x)).filter((x) => Number.isFinite(x)))
  const v = num(value)
  if (!Number.isFinite(v) || v <= 0) return 0
  return Math.min(100, Math.round((v / largest) * 100))
}

/** The billing scene of each AI call kind (kind 6, embeddings, has none). */
export const KIND_SCENE: Record<number, string> = { 1: 'chat', 2: 'summary', 3: 'suggest', 4: 'translate', 5: 'detect' }

/** The label of an AI call kind. */
export function kindLabel(kind: unknown): string {
  const k = num(kind)
  return k >= 1 && k <= 6 && Number.isInteger(k) ? translate(`credits.kind.${k}`) : translate('credits.kind.unknown', { k: String(kind) })
}

/** The credits spent on a kind's scene through fmtNumber; "-" when the kind has no scene or the scene no entry. */
export function kindCredits(kind: unknown, byScene: SceneCredits[]): string {
  const scene = KIND_SCENE[num(kind)]
  if (!scene) return '-'
  const entry = byScene.find((e) => e.scene === scene)
  if (!entry) return '-'
  const v = num(entry.credits)
  return Number.isFinite(v) ? fmtNumber(v) : '-'
}

/** The label of a hand-off reason (1 to 4); another type is shown as its number. */
export function handoffLabel(type: unknown): string {
  const t = num(type)
  return t >= 1 && t <= 4 && Number.isInteger(t) ? translate(`rep.handoff.${t}`) : String(type)
}

const DAY_MS = 86_400_000

/** Whole days until the plan ends (negative once past); null when there is no valid end. */
export function planDaysLeft(expiresAt: unknown, now: number): number | null {
  if (typeof expiresAt !== 'string' || !expiresAt) return null
  const t = Date.parse(expiresAt)
  if (Number.isNaN(t)) return null
  return Math.floor((t - now) / DAY_MS)
}

/** The plan warning: null (none), or the text key and its count. */
export function planWarning(expiresAt: unknown, now: number): { key: string; n: number } | null {
  const days = planDaysLeft(expiresAt, now)
  if (days === null || days >= 15) return null
  return days > 0 ? { key: 'home.planExpireIn', n: days } : { key: 'home.planExpireToday', n: days }
}

/** The credit warning shows below 100 credits; an absent balance counts as 999. */
export function creditsLow(balance: unknown): boolean {
  const v = num(balance)
  return (Number.isFinite(v) ? v : 999) < 100
}

/**
 * A calendar day ("YYYY-MM-DD") as a date of the UI language. The day is the
 * server's and stays that day: read as an instant (midnight UTC) it would show
 * the day before west of Greenwich. Other texts go to fmtDate as they are.
 */
export function dayText(day: unknown): string {
  const m = typeof day === 'string' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(day) : null
  if (!m) return fmtDate(day, 'date')
  return fmtDate(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])), 'date')
}
