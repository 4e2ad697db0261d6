// The platform console's menu and its screen titles.
import type { MenuEntry } from '@/components/side-shell'

// 24×24 icons, filled with the even-odd rule.
const ICON = {
  home: 'M12 3 2 11h3v9h5v-6h4v6h5v-9h3z',
  tenants: 'M3 21V5a1 1 0 0 1 1-1h9a1 1 0 0 1 1 1v4h6a1 1 0 0 1 1 1v11zm3-14v2h2V7zm4 0v2h2V7zm-4 4v2h2v-2zm4 0v2h2v-2zm6 0v2h2v-2zm-10 4v2h2v-2zm4 0v2h2v-2zm6 0v2h2v-2z',
  resellers:
    'M8 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7zm-6 9c0-3.3 2.7-6 6-6 1.5 0 2.9.6 4 1.5V20zm15-8 5 3-5 3v-2h-4v-2h4z',
  plans: 'M4 4h16a1 1 0 0 1 1 1v14a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zm2 4v2h12V8zm0 4v2h8v-2zm0 4v1h5v-1z',
  packs: 'M12 2 3 7v10l9 5 9-5V7zm0 2.3L18.7 8 12 11.7 5.3 8zM5 9.7l6 3.3v6.6l-6-3.3zm8 9.9V13l6-3.3v6.6z',
  sms: 'M5 2h14a1 1 0 0 1 1 1v18a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zm1 3v12h12V5zm4 14v1h4v-1zM8 8h8v2H8zm0 3h6v2H8z',
  orders: 'M6 2h9l5 5v14a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zm8 1.5V8h4.5zM8 11v2h8v-2zm0 4v2h8v-2z',
  invoices: 'M5 2h14v20l-3-2-2 2-2-2-2 2-2-2-3 2zm3 5v2h8V7zm0 4v2h8v-2zm0 4v2h5v-2z',
  payment: 'M2 6a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2zm2 2v2h16V8zm2 6v2h5v-2z',
  commission:
    'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm1 4v1.6c1.5.3 2.6 1.3 2.8 2.7h-2c-.2-.6-.8-1-1.8-1-1.1 0-1.6.5-1.6 1 0 .6.6.9 2 1.2 2 .4 3.6 1.2 3.6 3.1 0 1.4-1.1 2.5-3 2.8V19h-2v-1.6c-1.7-.3-2.9-1.4-3-3h2c.2.8.9 1.3 2.1 1.3 1.2 0 1.8-.5 1.8-1.1 0-.6-.5-.9-2.1-1.3-1.7-.4-3.5-1-3.5-3 0-1.4 1.1-2.4 2.7-2.7V6z',
  ai: 'M9 2h6v2h3a2 2 0 0 1 2 2v3h2v6h-2v3a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2v-3H2V9h2V6a2 2 0 0 1 2-2h3zm0 8a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zm6 0a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3zm-6 5v2h6v-2z',
  reports: 'M3 20h18v2H3zM5 11h3v8H5zm5.5-6h3v14h-3zM16 8h3v11h-3z',
  audit: 'M4 3h12l4 4v14H4zm3 5v2h10V8zm0 4v2h10v-2zm0 4v2h6v-2z',
  errors: 'M12 2 1 21h22zm-1 7h2v6h-2zm0 8h2v2h-2z',
  site: 'M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm6.9 6h-3a15.7 15.7 0 0 0-1.4-3.6A8 8 0 0 1 18.9 8zM12 4c.8 1.2 1.5 2.5 1.9 4h-3.8c.4-1.5 1.1-2.8 1.9-4zM4.3 14a8 8 0 0 1 0-4h3.4a16.5 16.5 0 0 0 0 4zm.8 2h3a15.7 15.7 0 0 0 1.4 3.6A8 8 0 0 1 5.1 16zm3-8h-3a8 8 0 0 1 4.4-3.6C8.8 5.5 8.4 6.7 8.1 8zM12 20c-.8-1.2-1.5-2.5-1.9-4h3.8c-.4 1.5-1.1 2.8-1.9 4zm2.3-6H9.7a14.7 14.7 0 0 1 0-4h4.6a14.7 14.7 0 0 1 0 4zm.3 5.6c.6-1.1 1.1-2.3 1.4-3.6h3a8 8 0 0 1-4.4 3.6zM16.3 14a16.5 16.5 0 0 0 0-4h3.4a8 8 0 0 1 0 4z',
  admins: 'M12 2 4 5v6c0 5 3.4 9.7 8 11 4.6-1.3 8-6 8-11V5zm0 5a2.5 2.5 0 1 1 0 5 2.5 2.5 0 0 1 0-5zm-4.5 9c.6-1.8 2.4-3 4.5-3s3.9 1.2 4.5 3z',
  announce: 'M3 10v4a1 1 0 0 0 1 1h2l4 5h2V4h-2L6 9H4a1 1 0 0 0-1 1zm13-3v10a5 5 0 0 0 0-10zm0-4v2a7 7 0 0 1 0 14v2a9 9 0 0 0 0-18z',
  desktop: 'M3 4h18a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1h-7v2h3v2H7v-2h3v-2H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zm1 2v9h16V6z',
  settings:
    'M19.4 13a7.6 7.6 0 0 0 0-2l2.1-1.6-2-3.5-2.5 1a7.3 7.3 0 0 0-1.7-1L15 3h-4l-.4 2.7a7.3 7.3 0 0 0-1.7 1l-2.5-1-2 3.5L6.6 11a7.6 7.6 0 0 0 0 2l-2.1 1.6 2 3.5 2.5-1a7.3 7.3 0 0 0 1.7 1L11 21h4l.4-2.7a7.3 7.3 0 0 0 1.7-1l2.5 1 2-3.5zM13 15.5a3.5 3.5 0 1 1 0-7 3.5 3.5 0 0 1 0 7z',
}

/** The platform console's nineteen entries, in display order. */
export const platformMenu: readonly MenuEntry[] = [
  { key: 'nav.p.home', path: '/platform', group: 'nav.g.overview', icon: ICON.home },
  { key: 'nav.p.tenants', path: '/platform/tenants', group: 'nav.g.pCustomer', icon: ICON.tenants },
  { key: 'nav.p.resellers', path: '/platform/resellers', group: 'nav.g.pCustomer', icon: ICON.resellers },
  { key: 'nav.p.plans', path: '/platform/plans', group: 'nav.g.pBilling', icon: ICON.plans },
  { key: 'nav.p.packs', path: '/platform/packs', group: 'nav.g.pBilling', icon: ICON.packs },
  { key: 'nav.p.sms', path: '/platform/sms', group: 'nav.g.pBilling', icon: ICON.sms },
  { key: 'nav.p.orders', path: '/platform/orders', group: 'nav.g.pBilling', icon: ICON.orders },
  { key: 'nav.p.invoices', path: '/platform/invoices', group: 'nav.g.pBilling', icon: ICON.invoices },
  { key: 'nav.p.payment', path: '/platform/payment', group: 'nav.g.pBilling', icon: ICON.payment },
  { key: 'nav.p.commission', path: '/platform/commission', group: 'nav.g.pBilling', icon: ICON.commission },
  { key: 'nav.p.ai', path: '/platform/ai', group: 'nav.g.pOps', icon: ICON.ai },
  { key: 'nav.p.reports', path: '/platform/reports', group: 'nav.g.pOps', icon: ICON.reports },
  { key: 'nav.p.audit', path: '/platform/audit', group: 'nav.g.pOps', icon: ICON.audit },
  { key: 'nav.p.errors', path: '/platform/errors', group: 'nav.g.pOps', icon: ICON.errors },
  { key: 'nav.p.site', path: '/platform/site', group: 'nav.g.pSys', icon: ICON.site },
  { key: 'nav.p.admins', path: '/platform/admins', group: 'nav.g.pSys', icon: ICON.admins },
  { key: 'nav.p.announcements', path: '/platform/announcements', group: 'nav.g.pSys', icon: ICON.announce },
  { key: 'nav.p.desktop', path: '/platform/desktop', group: 'nav.g.pSys', icon: ICON.desktop },
  { key: 'nav.p.settings', path: '/platform/settings', group: 'nav.g.pSys', icon: ICON.settings },
]

/** The top-bar title's key: the packs page has a title of its own, else the entry of the exact path, else the default. */
export function platformTitleKey(path: string): string {
  if (path === '/platform/packs') return 'nav.p.packsTitle'
  return platformMenu.find((m) => m.path === path)?.key ?? 'nav.p.default'
}
