// The reseller portal's menu and its screen titles.
import type { MenuEntry } from '@/components/side-shell'

// 24×24 icons, filled with the even-odd rule.
const ICON = {
  customers:
    'M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7zm7.5 0a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM2 20v-1c0-3 3-5.5 7-5.5s7 2.5 7 5.5v1zm15-6.2c2.8.3 5 2.2 5 4.7V20h-4.5v-1c0-2-.7-3.8-2-5 .5-.1 1-.2 1.5-.2z',
  records: 'M10.6 13.4a1 1 0 0 0 1.4 0l4-4a3 3 0 0 0-4.2-4.2l-1.5 1.5 1.4 1.4 1.5-1.5a1 1 0 0 1 1.4 1.4l-4 4a1 1 0 0 0 0 1.4zm2.8-2.8a1 1 0 0 0-1.4 0l-4 4a3 3 0 0 0 4.2 4.2l1.5-1.5-1.4-1.4-1.5 1.5a1 1 0 0 1-1.4-1.4l4-4a1 1 0 0 0 0-1.4z',
  commission: 'M3 20h18v2H3zM5 11h3v8H5zm5.5-6h3v14h-3zM16 8h3v11h-3z',
  withdraw: 'M2 6a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2zm2 2v2h16V8zm2 6v2h5v-2z',
  profile: 'M12 12a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9zm-8 9c0-4 3.6-7 8-7s8 3 8 7z',
}

/** The reseller portal's five entries, in display order. */
export const portalMenu: readonly MenuEntry[] = [
  { key: 'nav.r.customers', path: '/portal', group: 'nav.g.rBiz', icon: ICON.customers },
  { key: 'nav.r.records', path: '/portal/records', group: 'nav.g.rBiz', icon: ICON.records },
  { key: 'nav.r.commission', path: '/portal/commission', group: 'nav.g.rBiz', icon: ICON.commission },
  { key: 'nav.r.withdraw', path: '/portal/withdraw', group: 'nav.g.rBiz', icon: ICON.withdraw },
  { key: 'nav.r.profile', path: '/portal/profile', group: 'nav.g.rAccount', icon: ICON.profile },
]

/** The top-bar title's key: the entry of the exact path, else the portal's default. */
export function portalTitleKey(path: string): string {
  return portalMenu.find((m) => m.path === path)?.key ?? 'nav.r.default'
}
