// The agent area's menu, its screen titles and its keyboard shortcuts
// (Ctrl/Cmd+1 … 9 open the nine entries in order, desktop shell only).
import type { MenuEntry } from '@/components/side-shell'

// 24×24 icons, filled with the even-odd rule.
const ICON = {
  chat: 'M4 3h16a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H8l-6 4V5a2 2 0 0 1 2-2z',
  ticket: 'M3 6a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v3a3 3 0 0 0 0 6v3a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-3a3 3 0 0 0 0-6z',
  eye: 'M12 5C7 5 3 8.5 1.5 12 3 15.5 7 19 12 19s9-3.5 10.5-7C21 8.5 17 5 12 5zm0 3a4 4 0 1 0 0 8 4 4 0 0 0 0-8zm0 2a2 2 0 1 1 0 4 2 2 0 0 1 0-4z',
  people:
    'M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7zm7.5 0a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM2 20v-1c0-3 3-5.5 7-5.5s7 2.5 7 5.5v1zm15-6.2c2.8.3 5 2.2 5 4.7V20h-4.5v-1c0-2-.7-3.8-2-5 .5-.1 1-.2 1.5-.2z',
  todo: 'M9 2h6a1 1 0 0 1 1 1v1h3a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h3V3a1 1 0 0 1 1-1zm1 2v2h4V4zm6.3 6.3L11 15.6l-2.3-2.3-1.4 1.4 3.7 3.7 6.7-6.7z',
  chart: 'M3 20h18v2H3zM5 11h3v8H5zm5.5-6h3v14h-3zM16 8h3v11h-3z',
  book: 'M5 3h11a3 3 0 0 1 3 3v15H7a2 2 0 0 1-2-2zm2 14v2h10v-2z',
  reply: 'M3 4h18a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1H9l-5 4v-4H3a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1zm3 4v2h12V8zm0 4v2h8v-2z',
  person: 'M12 12a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9zm-8 9c0-4 3.6-7 8-7s8 3 8 7z',
}

/** The agent area's nine entries, in display (and shortcut) order. */
export const appMenu: readonly MenuEntry[] = [
  { key: 'nav.a.workspace', path: '/app', group: 'nav.g.reception', icon: ICON.chat },
  { key: 'nav.a.tickets', path: '/app/tickets', group: 'nav.g.reception', icon: ICON.ticket },
  { key: 'nav.a.visitors', path: '/app/visitors', group: 'nav.g.reception', icon: ICON.eye },
  { key: 'nav.a.customers', path: '/app/customers', group: 'nav.g.crm', icon: ICON.people },
  { key: 'nav.a.todos', path: '/app/todos', group: 'nav.g.crm', icon: ICON.todo },
  { key: 'nav.a.deals', path: '/app/deals', group: 'nav.g.crm', icon: ICON.chart },
  { key: 'nav.a.kb', path: '/app/kb', group: 'nav.g.tools', icon: ICON.book },
  { key: 'nav.a.canned', path: '/app/canned', group: 'nav.g.tools', icon: ICON.reply },
  { key: 'nav.a.profile', path: '/app/profile', group: 'nav.g.tools', icon: ICON.person },
]

/** The top-bar title's key: the entry whose path is exactly the route's, else the area's default. */
export function appTitleKey(path: string): string {
  return appMenu.find((m) => m.path === path)?.key ?? 'nav.a.default'
}

/** The entry a key press opens: Ctrl or Cmd with a digit 1–9, without Shift or Alt; else null. */
export function shortcutPath(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): string | null {
  if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey) return null
  if (!/^[1-9]$/.test(e.key)) return null
  return appMenu[Number(e.key) - 1]?.path ?? null
}
