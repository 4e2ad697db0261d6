// Masked contact data for display (lists, profiles, the workspace side
// panel). Only what is shown is masked: edit prompts start from the stored
// value, and the server reveals the full value on request.

/** 7 or more characters: the first 3, "****", the last 4; shorter texts unchanged. */
export function maskPhone(phone: string | null | undefined): string {
  const s = phone ?? ''
  const chars = Array.from(s)
  if (chars.length < 7) return s
  return chars.slice(0, 3).join('') + '****' + chars.slice(-4).join('')
}

/**
 * "a***@domain" from the first character before the first "@" and the text
 * up to the next "@" (or the end); unchanged when nothing precedes the "@".
 */
export function maskEmail(email: string | null | undefined): string {
  const s = email ?? ''
  const at = s.indexOf('@')
  const local = at < 0 ? s : s.slice(0, at)
  if (local === '') return s
  const domain = at < 0 ? '' : s.slice(at + 1).split('@')[0]
  return Array.from(local)[0] + '***@' + domain
}
