// The team page's small rules: a label's tag colours and the members dialog's
// checkboxes (a leader must be a member).
import type { GroupAgent } from '@/api/admin'

const HEX = /^#[0-9a-fA-F]{6}$/

/** A label shown as a tag: text in its colour on the same colour at low alpha ("22"); plain for a colour that is not "#rrggbb". */
export function labelTagStyle(color: string | null | undefined): Record<string, string> {
  if (!color || !HEX.test(color)) return {}
  return { color, background: color + '22' }
}

export interface Membership {
  members: ReadonlySet<number>
  leaders: ReadonlySet<number>
}

/**
 * The membership after checking or unchecking one box: unchecking a member
 * also removes the leader mark; a leader can only be marked on a member.
 */
export function memberToggle(m: Membership, id: number, kind: 'member' | 'leader', on: boolean): { members: Set<number>; leaders: Set<number> } {
  const members = new Set(m.members)
  const leaders = new Set(m.leaders)
  if (kind === 'member') {
    if (on) members.add(id)
    else {
      members.delete(id)
      leaders.delete(id)
    }
  } else if (on && members.has(id)) leaders.add(id)
  else leaders.delete(id)
  return { members, leaders }
}

/** What Save sends: the checked members and leaders among the agents shown, in their order. */
export function membersToSave(
  agents: readonly GroupAgent[],
  members: ReadonlySet<number>,
  leaders: ReadonlySet<number>,
): { member_ids: number[]; leader_ids: number[] } {
  const member_ids = agents.filter((a) => members.has(a.id)).map((a) => a.id)
  const leader_ids = member_ids.filter((id) => leaders.has(id))
  return { member_ids, leader_ids }
}
