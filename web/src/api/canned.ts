// Canned replies: the agent's personal ones (read and written here) and the
// ones the tenant's administrators share with everyone (read only here).
import { apiClient } from './http'
import { items } from '@/kit/answer'

/** A ready-made reply. `owner_id` names the agent of a personal reply; empty or 0 for a shared one. */
export interface CannedReply {
  id: number
  title: string
  content: string
  owner_id?: number | string | null
}

export interface CannedFields {
  title: string
  content: string
}

/** A shared reply: no owner. */
export function isShared(r: Pick<CannedReply, 'owner_id'>): boolean {
  const o = r.owner_id
  return o === undefined || o === null || o === '' || o === 0 || o === '0'
}

/** The signed-in agent's personal replies. */
export async function listMine(): Promise<CannedReply[]> {
  return items<CannedReply>((await apiClient.get('/agent/canned/mine')).data)
}

/** The replies an agent may use (personal and shared); `kw` searches them. */
export async function listUsable(kw?: string): Promise<CannedReply[]> {
  const config = kw === undefined ? undefined : { params: { kw } }
  return items<CannedReply>((await apiClient.get('/agent/canned', config)).data)
}

export async function createMine(f: CannedFields): Promise<void> {
  await apiClient.post('/agent/canned', { title: f.title, content: f.content })
}

export async function updateMine(id: number, f: CannedFields): Promise<void> {
  await apiClient.put(`/agent/canned/${encodeURIComponent(String(id))}`, { title: f.title, content: f.content })
}

export async function removeMine(id: number): Promise<void> {
  await apiClient.delete(`/agent/canned/${encodeURIComponent(String(id))}`)
}

/** The replies whose title or content contains `search` (plain, case-sensitive); all when it is empty. */
export function filterReplies(rows: readonly CannedReply[], search: string): CannedReply[] {
  if (search === '') return rows.slice()
  const has = (v: unknown) => typeof v === 'string' && v.includes(search)
  return rows.filter((r) => has(r.title) || has(r.content))
}
