// CSV exports of the tenant administration: GET /api/admin/export?kind=…
// answers a CSV file (UTF-8 with BOM). A kind is a function of the request
// giving the header and the rows; other areas add their kinds to `KINDS`.
import { callerIp, securityLog } from './data-exports.mjs'
import { leavesOf } from './hours.mjs'

const nameOf = (state, id) => state.users.find((u) => u.id === id)?.name ?? ''
const convsOf = (state, tenantId) => state.conversations.filter((c) => c.tenant_id === tenantId)

const KINDS = {
  conversations: (state, ctx) => ({
    header: ['ID', 'Visitor', 'Status', 'Agent', 'Created'],
    rows: convsOf(state, ctx.user.tenant_id).map((c) => [
      c.id,
      c.visitor_name || (c.visitor_seq ? `#${c.visitor_seq}` : ''),
      c.status,
      nameOf(state, c.assignee_id),
      c.created_at,
    ]),
  }),
  // internal notes stay out
  messages: (state, ctx) => {
    const ids = new Set(convsOf(state, ctx.user.tenant_id).map((c) => c.id))
    return {
      header: ['Conversation', 'Sender', 'Content', 'Created'],
      rows: state.messages
        .filter((m) => ids.has(m.conversation_id) && !m.private)
        .map((m) => [m.conversation_id, m.sender_kind === 1 ? nameOf(state, m.sender_id) : m.sender_kind === 0 ? 'visitor' : 'system', m.content, m.created_at]),
    }
  },
  tickets: (state, ctx) => ({
    header: ['ID', 'Title', 'Status', 'Priority', 'Assignee'],
    rows: (state.tickets ?? []).filter((t) => t.tenant_id === ctx.user.tenant_id).map((t) => [t.id, t.title, t.status, t.priority, nameOf(state, t.assignee_id)]),
  }),
  leave_messages: (state, ctx) => ({
    header: ['ID', 'Visitor', 'Contact', 'Content', 'Handled', 'Created'],
    rows: leavesOf(state, ctx.user.tenant_id).map((m) => [
      m.id,
      m.visitor_name || m.name || (m.visitor_seq ? `#${m.visitor_seq}` : ''),
      m.contact,
      m.content,
      m.handled ? 'yes' : 'no',
      m.created_at,
    ]),
  }),
}

const cell = (v) => {
  const s = String(v ?? '')
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s
}

export function toCsv({ header, rows }) {
  return '\ufeff' + [header, ...rows].map((r) => r.map(cell).join(',')).join('\r\n') + '\r\n'
}

export default {
  name: 'exports',
  texts: { badKind: ['不支持的导出类型', 'This kind of export is not supported.'] },
  routes({ route, state, fail, iso, clock }) {
    route('GET', '/api/admin/export', (ctx) => {
      const kind = String(ctx.query.kind ?? '')
      const make = Object.hasOwn(KINDS, kind) ? KINDS[kind] : fail(400, 'badKind')
      const data = Buffer.from(toCsv(make(state, ctx)), 'utf8')
      // every export is written to the security log
      securityLog(state, ctx.user.tenant_id, 'csv_export', kind, callerIp(ctx), iso(clock.now()))
      ctx.res.writeHead(200, {
        'Content-Type': 'text/csv; charset=utf-8',
        'Content-Disposition': `attachment; filename="${kind}.csv"`,
        'Content-Length': data.length,
        'Cache-Control': 'no-store',
      })
      ctx.res.end(data)
    })
  },
}
