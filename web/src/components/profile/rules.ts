// The profile page's pure rules: the shortcut recorder, what the phone field
// shows, the statistics' rates and the sign-in history's event names.

/** The key press as the recorder reads it (a KeyboardEvent has these). */
export interface KeyPress {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
  shiftKey: boolean
}

export const DEFAULT_SHORTCUT = 'CmdOrCtrl+Shift+K'

const MODIFIER_KEYS = new Set(['Control', 'Meta', 'Alt', 'Shift'])

/**
 * The accelerator a key press records, or null when it records nothing: a
 * modifier key alone, or a combination without Ctrl/Meta or Alt. Shift alone
 * does not make a global shortcut: it would take a capital letter away from
 * every other program. Modifiers in the order CmdOrCtrl, Alt, Shift; a
 * single character is upper-cased, other keys keep the browser's name.
 */
export function recordedAccelerator(e: KeyPress): string | null {
  if (MODIFIER_KEYS.has(e.key)) return null
  const mods: string[] = []
  if (e.ctrlKey || e.metaKey) mods.push('CmdOrCtrl')
  if (e.altKey) mods.push('Alt')
  if (mods.length === 0) return null
  if (e.shiftKey) mods.push('Shift')
  if (!e.key) return null
  // The space bar reports " ", which no accelerator can hold: the shell names it "Space".
  const key = e.key === ' ' ? 'Space' : [...e.key].length === 1 ? e.key.toUpperCase() : e.key
  return [...mods, key].join('+')
}

export interface PhoneInput {
  /** the field as typed */
  field: string
  /** the number as last loaded or saved */
  saved: string
  /** the server counts the saved number as verified */
  verified: boolean
  /** a code was sent since the last load or save */
  codeSent: boolean
}

export interface PhoneView {
  /** the trimmed field is not empty and differs from the saved number */
  changed: boolean
  /** the notice about a number entered by an administrator, with its verify button */
  notice: boolean
  /** the row with the code field */
  codeRow: boolean
  /** the get-code button inside the code row */
  getCode: boolean
}

export function phoneView(p: PhoneInput): PhoneView {
  const t = p.field.trim()
  const changed = t !== '' && t !== p.saved
  return {
    changed,
    notice: !changed && t !== '' && !p.verified,
    codeRow: changed || (!p.verified && p.codeSent),
    getCode: changed,
  }
}

/** `phone_verified` of the server: only an explicit false is unverified. */
export function phoneVerified(v: unknown): boolean {
  return v !== false
}

export interface Stats {
  handled: number
  resolved: number
  csat_good: number
  csat_total: number
}

export function resolveRate(s: Stats): string {
  return s.handled > 0 ? Math.round((s.resolved / s.handled) * 100) + '%' : '0%'
}

export function csatRate(s: Stats): string {
  return s.csat_total > 0 ? Math.round((s.csat_good / s.csat_total) * 100) + '%' : '-'
}

const KNOWN_EVENTS = new Set(['login_ok', 'login_fail', 'login_locked'])

/** The catalogue key of a sign-in event, or null to show the raw value. */
export function loginEventKey(event: string): string | null {
  return KNOWN_EVENTS.has(event) ? 'pf.ev.' + event : null
}
