// A reseller's referral code travels with the registration link: in the
// route's query (`<base>/#/register?ref=CODE`, the form the portal hands out)
// or in the page address's own query (the plain `<base>/register?ref=CODE`,
// and `<base>/?ref=CODE#/login` where such a link may leave a visitor).
import type { LocationQuery } from 'vue-router'

const first = (v: LocationQuery[string] | undefined): string => (Array.isArray(v) ? (v[0] ?? '') : (v ?? '')).trim()

/** The referral code of the route's query, else of the page address's query; "" when there is none. */
export function referralCode(query: LocationQuery, search: string = location.search): string {
  return first(query.ref) || (new URLSearchParams(search).get('ref') ?? '').trim()
}

/**
 * The address to show instead of a plain `<base>/register?ref=CODE` (the
 * console routes only by the part after "#"): the same page with the route
 * `/register?ref=CODE`. Null for every other address, and when a route is given.
 */
export function plainRegisterEntry(loc: Pick<Location, 'pathname' | 'search' | 'hash'>): string | null {
  if (loc.hash !== '' && loc.hash !== '#' && loc.hash !== '#/') return null
  const m = /^(.*\/)register\/?$/.exec(loc.pathname)
  if (!m) return null
  const ref = referralCode({}, loc.search)
  return m[1] + loc.search + '#/register' + (ref ? '?ref=' + encodeURIComponent(ref) : '')
}
