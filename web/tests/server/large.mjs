// The "large" data mode: every read answers with long names and large
// figures, so a person (or the layout test) sees how the console copes with a
// workspace called "… Northwind Global Trading & Consulting Holdings" that
// made CN¥1,234,567.89 today. Only the answer changes: the records, ids,
// states and every write stay as the demo data has them.

/** Appended to every name and title. */
export const LONG_SUFFIX = ' · Northwind Global Trading & Consulting Holdings International'
/** Every non-zero amount in minor units (CN¥1,234,567.89). */
export const LARGE_CENTS = 123_456_789
/** Every non-zero count of things. */
export const LARGE_COUNT = 1_234_567

// Names and titles people give things (not codes, keys or addresses).
const NAME_KEY = /(^|_)(name|title|nickname|company|subject)$/
// Counts shown as figures; ids, states, kinds, pages and limits are left alone.
const COUNT_KEY =
  /(^|_)(count|cnt|calls|tokens|credits|balance|conversations|messages|visitors|tickets|orders|tenants|handled|resolved|sent|used|questions|todos|withdrawals|deals)$/

function enlargeValue(key, value) {
  if (typeof value === 'string') return NAME_KEY.test(key) && value.trim() ? value + LONG_SUFFIX : value
  if (typeof value === 'number' && Number.isInteger(value) && value > 0) {
    if (key.endsWith('_cents')) return LARGE_CENTS
    if (COUNT_KEY.test(key)) return LARGE_COUNT
  }
  return enlarge(value)
}

/** A copy of a JSON answer with long names and large figures. */
export function enlarge(value) {
  if (Array.isArray(value)) return value.map((v) => enlarge(v))
  if (!value || typeof value !== 'object') return value
  const out = {}
  for (const [k, v] of Object.entries(value)) out[k] = enlargeValue(k, v)
  return out
}
