// Reading the server's answers in the API modules: an id in a path, the
// `items` list of an answer (empty when there is none), and a page of a list
// with its `total` (the list's length when the answer gives no number).

/** An id as one path segment. */
export const enc = (id: number | string): string => encodeURIComponent(String(id))

export function items<T>(data: unknown): T[] {
  const list = data && typeof data === 'object' ? (data as Record<string, unknown>).items : undefined
  return Array.isArray(list) ? (list as T[]) : []
}

export function paged<T>(data: unknown): { items: T[]; total: number } {
  const total = data && typeof data === 'object' ? Number((data as Record<string, unknown>).total) : NaN
  const list = items<T>(data)
  return { items: list, total: Number.isFinite(total) ? total : list.length }
}
