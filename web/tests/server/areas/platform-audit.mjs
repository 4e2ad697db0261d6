// The platform audit log (`state.platformAudit`): the security events recorded
// whenever an operator changes something that matters. Other areas record
// through `recordAudit`; the log is read-only here, filtered by dates,
// operator and events, 20 per page, and exported as CSV (dates only).
import { callerIp } from './data-exports.mjs'

const DAY = 86_400_000

/** One CSV cell: quoted when needed; a leading =, +, - or @ cannot start a formula. */
export function csvCell(v) {
  const s = String(v ?? '')
  const safe = /^[=+\-@]/.test(s) ? "'" + s : s
  return /[",\r\n]/.test(safe) ? '"' + safe.replace(/"/g, '""') + '"' : safe
}

/** Answers `lines` (arrays of cells) as a CSV download. */
export function sendCsv(res, fileName, lines) {
  res.writeHead(200, {
    'Content-Type': 'text/csv; charset=utf-8',
    'Content-Disposition': `attachment; filename="${fileName}"`,
    'Cache-Control': 'no-store',
  })
  res.end('\ufeff' + lines.map((l) => l.map(csvCell).join(',')).join('\n') + '\n')
}

/**
 * Records one event by the calling operator: `event` a code such as
 * "announcement_publish", `target` the text naming what was acted on.
 */
export function recordAudit(state, ctx, event, target, extra = {}) {
  const log = (state.platformAudit ??= [])
  const admin = ctx?.user
  const entry = {
    id: log.reduce((m, e) => Math.max(m, e.id), 0) + 1,
    created_at: new Date(state.clock.now()).toISOString(),
    admin_id: admin?.id ?? 0,
    admin_name: admin?.name ?? '',
    event,
    detail: { target: String(target ?? ''), ...extra },
    ip: callerIp(ctx),
  }
  log.push(entry)
  return entry
}

// A few days of history (newest last): [days ago, admin id, event, target].
const DEMO = [
  [6, 1, 'platform_settings_change', 'basic'],
  [5, 1, 'tenant_status', 'Other Tenant Ltd.'],
  [5, 1, 'tenant_status', 'Other Tenant Ltd.'],
  [4, 1, 'reseller_create', 'Rex Reseller'],
  [4, 1, 'plan_change', 'Pro'],
  [3, 2, 'model_pool_change', 'GPT Mini'],
  [3, 1, 'withdrawal_review', 'W-1001'],
  [2, 1, 'order_refund', 'O-20240501-0007'],
  [2, 1, 'sensitive_import', '12'],
  [1, 1, 'reseller_disable', 'Old Partner'],
  [1, 2, 'platform_admin_disable', 'temp-op'],
  [0, 1, 'custom_probe', ''],
]

const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/

export default {
  name: 'platform-audit',
  // after the operators' accounts, whose names the demo entries carry
  order: 5,
  texts: {
    auditBadDate: ['日期格式应为 YYYY-MM-DD', 'Dates must be written YYYY-MM-DD.'],
  },
  load(state, seed, now) {
    const admins = state.platformAdmins ?? []
    const nameOf = (id) => admins.find((a) => a.id === id)?.name ?? ''
    const rows = seed.platformAudit ?? DEMO.map(([ago, adminId, event, target]) => ({
      created_at: new Date(now - ago * DAY - 3600_000).toISOString(),
      admin_id: adminId,
      admin_name: nameOf(adminId),
      event,
      detail: target ? { target } : {},
      ip: '203.0.113.' + (10 + adminId),
    }))
    state.platformAudit = rows.map((r, i) => ({ id: i + 1, ip: '', detail: {}, admin_id: 0, admin_name: '', ...r }))
  },
  routes({ route, state, fail, page }) {
    const dateOf = (v) => {
      const s = String(v ?? '')
      if (s !== '' && !DAY_TEXT.test(s)) fail(400, 'auditBadDate')
      return s
    }
    // Entries between the dates (inclusive, by their UTC day), newest first.
    const between = (q) => {
      const from = dateOf(q.from)
      const to = dateOf(q.to)
      return state.platformAudit
        .filter((e) => (!from || e.created_at.slice(0, 10) >= from) && (!to || e.created_at.slice(0, 10) <= to))
        .sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : b.id - a.id))
    }

    route('GET', '/api/platform/audit', (ctx) => {
      const q = ctx.query
      const adminId = Number(q.admin_id) || 0
      const events = String(q.events ?? '').split(',').map((e) => e.trim()).filter(Boolean)
      const rows = between(q)
        .filter((e) => !adminId || e.admin_id === adminId)
        .filter((e) => !events.length || events.includes(e.event))
      const { items, total } = page(rows, q, 20)
      return { items: items.map(({ admin_id: _a, ...e }) => e), total }
    })

    route('GET', '/api/platform/audit/export', (ctx) => {
      const lines = [['time', 'operator', 'event', 'target', 'ip']]
      for (const e of between(ctx.query)) lines.push([e.created_at, e.admin_name, e.event, e.detail?.target ?? '', e.ip])
      sendCsv(ctx.res, 'audit-log.csv', lines)
    })
  },
}
