// "presence" frames concern every user of the tenant; the console reacts
// only to those about the signed-in user.
import { LS, lsGet } from '@/storage'

export interface PresenceFrame {
  subject_kind?: unknown
  subject_id?: unknown
  state?: unknown
}

/** The frame is about a user of the tenant (kind 0) whose id, as text, is the stored `user_id`. */
export function isOwnPresence(d: unknown): d is PresenceFrame {
  if (!d || typeof d !== 'object') return false
  const f = d as PresenceFrame
  const me = lsGet(LS.userId)
  return me !== '' && String(f.subject_kind) === '0' && f.subject_id !== undefined && String(f.subject_id) === me
}

/** A number read from an answer field (also as text): missing, null or unreadable count 0. */
export { numOr0 } from '@/kit/answer'
