// The area frame's menu model and the two small rules of the frame that do
// not need a component: which entry is active and the collapsed brand.

/** One link of an area's sidebar. */
export interface MenuEntry {
  /** catalogue key of the label */
  key: string
  /** route path */
  path: string
  /** catalogue key of the group heading */
  group: string
  /** path data of a 24×24 SVG icon, filled in the text colour */
  icon: string
}

/**
 * The path of the active entry: an exact match, else the longest entry path
 * that, followed by "/", begins the current path; "" when none.
 */
export function activeMenuPath(menus: readonly MenuEntry[], current: string): string {
  if (menus.some((m) => m.path === current)) return current
  let best = ''
  for (const m of menus) {
    if (current.startsWith(m.path + '/') && m.path.length > best.length) best = m.path
  }
  return best
}

/** The brand of the collapsed sidebar: its first two characters without white space, else "A". */
export function collapsedBrand(brand: string): string {
  const s = Array.from((brand ?? '').replace(/\s+/g, ''))
  return s.length ? s.slice(0, 2).join('') : 'A'
}

/** The Mac's window layout in the desktop shell (a drag strip above the sidebar). */
export function isDesktopMac(desktop: boolean): boolean {
  return desktop && typeof navigator !== 'undefined' && /Mac/.test(navigator.platform ?? '')
}
