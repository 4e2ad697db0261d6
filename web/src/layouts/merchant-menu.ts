// The tenant admin area's menu, its top-bar title and the billing tabs.
import type { MenuEntry } from '@/components/side-shell'

// 24×24 icons, filled with the even-odd rule.
const ICON = {
  tiles: 'M3 3h8v8H3zm10 0h8v8h-8zM3 13h8v8H3zm10 0h8v8h-8z',
  people:
    'M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7zm7.5 0a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM2 20v-1c0-3 3-5.5 7-5.5s7 2.5 7 5.5v1zm15-6.2c2.8.3 5 2.2 5 4.7V20h-4.5v-1c0-2-.7-3.8-2-5 .5-.1 1-.2 1.5-.2z',
  bars: 'M3 4h18v4H3zm0 6h18v4H3zm0 6h18v4H3z',
  ring: 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 4a6 6 0 1 1 0 12 6 6 0 0 1 0-12z',
  clock: 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1 4h2v5.6l3.7 2.2-1 1.7L11 12.7z',
  reply: 'M3 4h18a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1H9l-5 4v-4H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zm3 4v2h12V8zm0 4v2h8v-2z',
  star: 'M12 2l2.6 7.4L22 12l-7.4 2.6L12 22l-2.6-7.4L2 12l7.4-2.6z',
  book: 'M5 3h11a3 3 0 0 1 3 3v15H7a2 2 0 0 1-2-2zm2 14v2h10v-2z',
  chart: 'M3 20h18v2H3zM5 11h3v8H5zm5.5-6h3v14h-3zM16 8h3v11h-3z',
  database:
    'M12 2c4.4 0 8 1.3 8 3v14c0 1.7-3.6 3-8 3s-8-1.3-8-3V5c0-1.7 3.6-3 8-3zm8 6.2C18.5 9.3 15.4 10 12 10s-6.5-.7-8-1.8V11c0 1.1 3.6 2 8 2s8-.9 8-2zm0 6c-1.5 1.1-4.6 1.8-8 1.8s-6.5-.7-8-1.8V17c0 1.1 3.6 2 8 2s8-.9 8-2z',
  wallet: 'M4 5h14a2 2 0 0 1 2 2v1h-6a4 4 0 0 0 0 8h6v1a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2zm10 5h8v4h-8a2 2 0 1 1 0-4z',
  gear: 'M10.3 2h3.4l.5 2.6 1.7.7 2.2-1.5 2.4 2.4-1.5 2.2.7 1.7 2.3.4v3.4l-2.6.5-.7 1.7 1.5 2.2-2.4 2.4-2.2-1.5-1.7.7-.4 2.3h-3.4l-.5-2.6-1.7-.7-2.2 1.5-2.4-2.4 1.5-2.2-.7-1.7L2 13.7v-3.4l2.6-.5.7-1.7-1.5-2.2 2.4-2.4 2.2 1.5 1.7-.7zM12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z',
}

/** The tenant admin area's thirteen entries, in display order. */
export const merchantMenu: readonly MenuEntry[] = [
  { key: 'nav.m.home', path: '/merchant', group: 'nav.g.overview', icon: ICON.tiles },
  { key: 'nav.m.agents', path: '/merchant/agents', group: 'nav.g.ops', icon: ICON.people },
  { key: 'nav.m.team', path: '/merchant/team', group: 'nav.g.ops', icon: ICON.bars },
  { key: 'nav.m.channel', path: '/merchant/channel', group: 'nav.g.ops', icon: ICON.ring },
  { key: 'nav.m.hours', path: '/merchant/hours', group: 'nav.g.ops', icon: ICON.clock },
  { key: 'nav.m.leaves', path: '/merchant/leaves', group: 'nav.g.ops', icon: ICON.reply },
  { key: 'nav.m.ai', path: '/merchant/ai', group: 'nav.g.ai', icon: ICON.star },
  { key: 'nav.m.kb', path: '/merchant/kb', group: 'nav.g.ai', icon: ICON.book },
  { key: 'nav.m.crm', path: '/merchant/crm', group: 'nav.g.crm', icon: ICON.people },
  { key: 'nav.m.reports', path: '/merchant/reports', group: 'nav.g.crm', icon: ICON.chart },
  { key: 'nav.m.data', path: '/merchant/data', group: 'nav.g.sys', icon: ICON.database },
  { key: 'nav.m.account', path: '/merchant/account', group: 'nav.g.sys', icon: ICON.wallet },
  { key: 'nav.m.settings', path: '/merchant/settings', group: 'nav.g.sys', icon: ICON.gear },
]

/**
 * The top-bar title's key: the entry whose path is the route's, else the entry
 * with the longest path that, followed by "/", begins it (inside the area the
 * home entry always does).
 */
export function merchantTitleKey(path: string): string {
  const exact = merchantMenu.find((m) => m.path === path)
  if (exact) return exact.key
  let best: MenuEntry | undefined
  for (const m of merchantMenu) {
    if (path.startsWith(m.path + '/') && (!best || m.path.length > best.path.length)) best = m
  }
  return (best ?? merchantMenu[0]).key
}

/** One tab of the billing pages. */
export interface AccountTab {
  path: string
  key: string
}

/** The billing pages' tabs, in display order. */
export const accountTabs: readonly AccountTab[] = [
  { path: '/merchant/account', key: 'acct.tabOverview' },
  { path: '/merchant/account/plan', key: 'nav.m.plan' },
  { path: '/merchant/account/credits', key: 'nav.m.credits' },
  { path: '/merchant/account/sms', key: 'nav.m.sms' },
  { path: '/merchant/account/orders', key: 'nav.m.orders' },
]

/**
 * Whether a billing tab is the current one: the overview only on its own
 * path, every other tab on its path and below it.
 */
export function accountTabActive(tab: AccountTab, path: string): boolean {
  if (tab.path === accountTabs[0].path) return path === tab.path
  return path === tab.path || path.startsWith(tab.path + '/')
}

/** The verification banner shows only for an answer whose `email_verified` is exactly false. */
export function needsEmailBanner(me: { email_verified?: unknown } | null | undefined): boolean {
  return !!me && me.email_verified === false
}
