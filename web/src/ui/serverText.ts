// Texts the server generates (system messages, notifications, ticket history)
// arrive as catalogue keys with arguments plus a plain fallback, so each
// reader sees them in the UI language. Also the small labels several screens
// share (visitor name, device, browser, reseller, plan, left messages).
//
// Everything here returns plain text: show it with text interpolation, never
// as HTML (line breaks through CSS, `white-space: pre-wrap`).
import { hasKey, translate } from '@/i18n'

/** A server-keyed text: `content_key` ("a,b" renders a then b), its arguments and the fallback. */
export interface KeyedText {
  content_key?: string | null
  content_args?: Record<string, unknown> | null
  content?: string | null
}

/** The same form for titles. */
export interface KeyedTitle {
  title_key?: string | null
  title_args?: Record<string, unknown> | null
  title?: string | null
}

function asText(v: unknown): string {
  if (v === null || v === undefined) return ''
  return typeof v === 'string' ? v : String(v)
}

/** An argument as text; "@key" stands for that key's text when the catalogue has it. */
function resolveArg(v: unknown): string {
  const s = asText(v)
  if (s.startsWith('@') && hasKey(s.slice(1))) return translate(s.slice(1))
  return s
}

/** One key's text with its placeholders filled in a single pass (argument texts are not rescanned). */
function fill(key: string, args: Record<string, unknown>): string {
  return translate(key).replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(args, name) ? resolveArg(args[name]) : whole,
  )
}

/** The text of a server-keyed record in the UI language; the plain `content` when any key is unknown. */
export function renderContent(record: KeyedText | null | undefined): string {
  const fallback = asText(record?.content)
  const keys = asText(record?.content_key)
    .split(',')
    .map((k) => k.trim())
    .filter((k) => k !== '')
  if (keys.length === 0) return fallback
  const raw = record?.content_args
  const args = raw && typeof raw === 'object' ? raw : {}
  const pieces = keys.map((k) => (hasKey(k) ? fill(k, args) : ''))
  if (pieces.some((p) => p === '')) return fallback
  return pieces.join('')
}

/** The title of a server-keyed record (notifications). */
export function renderTitle(record: KeyedTitle | null | undefined): string {
  return renderContent({ content_key: record?.title_key, content_args: record?.title_args, content: record?.title })
}

/** A visitor's display name: the name, else "Visitor #seq", else "Visitor ". */
export function visitorName(
  record: { visitor_name?: string | null; name?: string | null; visitor_seq?: unknown; display_seq?: unknown } | null | undefined,
): string {
  for (const v of [record?.visitor_name, record?.name]) {
    if (typeof v === 'string' && v !== '') return v
  }
  const seq = [record?.visitor_seq, record?.display_seq].find((v) => v !== undefined && v !== null && v !== '')
  if (seq !== undefined) return translate('display.visitor_seq', { seq: asText(seq) })
  return translate('display.visitor_seq').replace('#{seq}', '')
}

/** Device kind 0–3 (unknown, desktop, phone, tablet). */
export function deviceLabel(code: unknown): string {
  return translate('device.' + asText(code ?? 0))
}

/** Browser code (chrome, safari, …); "-" when empty; the code itself when the catalogue lacks it. */
export function browserLabel(code: unknown): string {
  const c = asText(code)
  if (c === '') return '-'
  return hasKey('browser.' + c) ? translate('browser.' + c) : c
}

/** A tenant's reseller, or "Direct". */
export function resellerLabel(name: unknown): string {
  const n = asText(name)
  return n !== '' ? n : translate('display.direct_customer')
}

/** A tenant's plan, or "Trial". */
export function planLabel(name: unknown): string {
  const n = asText(name)
  return n !== '' ? n : translate('display.trial_plan')
}

/** A message left while no agent was available: "[Message] text (contact: …)". */
export function leaveText(
  message: { content?: string | null; attrs?: { leave?: unknown; contact?: unknown } | null } | null | undefined,
  text?: string | null,
): string {
  let body = typeof text === 'string' && text !== '' ? text : asText(message?.content)
  const attrs = message?.attrs
  if (attrs && attrs.leave === true) {
    body = translate('display.leave_prefix') + body
    const contact = attrs.contact
    if (contact !== undefined && contact !== null && contact !== '') {
      body += translate('display.leave_contact', { contact: asText(contact) })
    }
  }
  return body
}
