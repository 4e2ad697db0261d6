// The knowledge base: answer texts grouped in categories. Agents search it
// and quote entries into conversations; tenant administrators maintain it.
import { apiClient } from './http'
import { count, enc, items, numbered, paged, readRecord, records } from '@/kit/answer'

/** Entries per page of every list (the server's page; no size is sent). */
export const KB_PAGE = 20

/** One answer text. `category_id` null or 0: uncategorized. */
export interface KbEntry {
  id: number
  title: string
  content: string
  category_id?: number | null
  /** a disabled entry takes no part in the AI's retrieval */
  enabled?: boolean
  /** the entry's search index has been built */
  vectorized?: boolean
}

export interface KbCategory {
  id: number
  name: string
  entry_count?: number
}

/** The entry fields the editor and the enable switch send. */
export interface KbEntryFields {
  category_id: number | null
  title: string
  content: string
  enabled: boolean
}

/** Category filter of the entry list: 0 all entries, -1 uncategorized, else a category id. */
export const ALL_CATEGORIES = 0
export const UNCATEGORIZED = -1

export interface EntryQuery {
  category: number
  kw: string
  page: number
}

export interface EntryPage {
  items: KbEntry[]
  total: number
}

export async function listEntries(q: EntryQuery): Promise<EntryPage> {
  return paged<KbEntry>((await apiClient.get('/agent/kb/entries', { params: { category: q.category, kw: q.kw, page: q.page } })).data)
}

export async function listCategories(): Promise<KbCategory[]> {
  return items<KbCategory>((await apiClient.get('/agent/kb/categories')).data)
}

export async function createCategory(name: string): Promise<void> {
  await apiClient.post('/agent/kb/categories', { name })
}

export async function renameCategory(id: number, name: string): Promise<void> {
  await apiClient.put(`/agent/kb/categories/${enc(id)}`, { name })
}

export async function deleteCategory(id: number): Promise<void> {
  await apiClient.delete(`/agent/kb/categories/${enc(id)}`)
}

function entryBody(f: KbEntryFields): KbEntryFields {
  return { category_id: f.category_id, title: f.title, content: f.content, enabled: f.enabled }
}

export async function createEntry(f: KbEntryFields): Promise<void> {
  await apiClient.post('/agent/kb/entries', entryBody(f))
}

export async function updateEntry(id: number, f: KbEntryFields): Promise<void> {
  await apiClient.put(`/agent/kb/entries/${enc(id)}`, entryBody(f))
}

export async function deleteEntry(id: number): Promise<void> {
  await apiClient.delete(`/agent/kb/entries/${enc(id)}`)
}

/**
 * Finds an entry by id in the whole list (category 0, no keyword), page
 * after page from page 1, until it is found or the pages run out: a page
 * that brings no entry not seen on an earlier page (none at all, or the same
 * rows again under a total that claims more), or page × 20 reaching the
 * total. null when none has it.
 */
export async function findEntry(id: number, fetch: (q: EntryQuery) => Promise<EntryPage> = listEntries): Promise<KbEntry | null> {
  const seen = new Set<string>()
  for (let page = 1; ; page++) {
    const answer = await fetch({ category: ALL_CATEGORIES, kw: '', page })
    const hit = answer.items.find((e) => Number(e.id) === id)
    if (hit) return hit
    const before = seen.size
    for (const e of answer.items) seen.add(String(e.id))
    if (seen.size === before || page * KB_PAGE >= answer.total) return null
  }
}

/** The list's summary of an entry: its first 60 characters, followed by "…" when it is longer. */
export function entrySummary(content: unknown): string {
  const chars = Array.from(typeof content === 'string' ? content : '')
  return chars.length > 60 ? chars.slice(0, 60).join('') + '…' : chars.join('')
}

/** An entry without a category: `category_id` empty or 0. */
export function isUncategorized(e: Pick<KbEntry, 'category_id'>): boolean {
  const c = e.category_id as unknown
  return c === undefined || c === null || c === '' || c === 0 || c === '0'
}

/**
 * The category column: null for "uncategorized" (the page shows its text),
 * the category's name, or "-" when the id is not among the loaded categories.
 */
export function categoryName(e: Pick<KbEntry, 'category_id'>, categories: readonly KbCategory[]): string | null {
  if (isUncategorized(e)) return null
  const c = categories.find((x) => String(x.id) === String(e.category_id))
  return c ? String(c.name ?? '') : '-'
}

// ---- document import ----

/** One section of a split document, as the server proposes it. */
export interface ImportChunk {
  /** the row key */
  index: number
  /** the section's first line */
  title: string
  content: string
  /** the number of characters */
  chars: number
}

/** Sends a document (field "file") to be split; its sections, in order. */
export async function importPreview(file: File): Promise<ImportChunk[]> {
  const form = new FormData()
  form.append('file', file, file.name)
  const data = (await apiClient.post('/agent/kb/import', form)).data
  return records<Record<string, unknown>>(readRecord(data, [], 'document sections').chunks).map((c, i) => {
    const content = typeof c.content === 'string' ? c.content : ''
    const index = count(c.index, NaN)
    return {
      index: Number.isSafeInteger(index) ? index : i,
      title: typeof c.title === 'string' ? c.title : '',
      content,
      chars: count(c.chars, Array.from(content).length),
    }
  })
}

/** Makes entries of the chosen sections; the number made. */
export async function importConfirm(items: { title: string; content: string; category_id: number | null }[]): Promise<number> {
  return count(readRecord((await apiClient.post('/agent/kb/import/confirm', { items })).data, [], 'import outcome').created)
}

/** The first 80 characters of a section, followed by "…" when it is longer. */
export function chunkPreview(content: unknown): string {
  const chars = Array.from(typeof content === 'string' ? content : '')
  return chars.length > 80 ? chars.slice(0, 80).join('') + '…' : chars.join('')
}

/** A file's size for the import bar: whole KB, rounded. */
export function sizeKb(bytes: number): number {
  return Math.round((Number(bytes) || 0) / 1024)
}

// ---- unanswered questions ----

/** Pending-list filter: 0 open, 1 handled, -1 all. */
export type PendingStatus = 0 | 1 | -1

/** A question the AI could not answer, grouped by its text. */
export interface PendingQuestion {
  id: number
  question: string
  /** 1 no knowledge match, 2 the AI could not answer, 3 a visitor's thumbs-down */
  kind: number
  hit_count: number
  last_asked_at: string | null
  /** 0 open; anything else handled */
  status: number
}

export interface PendingPage {
  items: PendingQuestion[]
  total: number
}

export async function listPending(status: PendingStatus, page: number): Promise<PendingPage> {
  return paged<PendingQuestion>((await apiClient.get('/agent/kb/pending', { params: { status, page } })).data, numbered('status', 'kind'))
}

/** Turns a question into an entry with `content` as its answer. */
export async function pendingToEntry(id: number, content: string): Promise<void> {
  await apiClient.post(`/agent/kb/pending/${enc(id)}/to-entry`, { content })
}

/** Dismisses a question. */
export async function resolvePending(id: number): Promise<void> {
  await apiClient.post(`/agent/kb/pending/${enc(id)}/resolve`)
}
