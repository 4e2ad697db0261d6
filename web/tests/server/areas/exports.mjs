// CSV exports of the tenant administration: GET /api/admin/export?kind=…
// answers a CSV file (UTF-8 with BOM). A kind is a function of the request
// giving the header and the rows; other areas add their kinds to `KINDS`.
import { leavesOf } from './hours.mjs'

const KINDS = {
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
  routes({ route, state, fail }) {
    route('GET', '/api/admin/export', (ctx) => {
      const kind = String(ctx.query.kind ?? '')
      const make = Object.hasOwn(KINDS, kind) ? KINDS[kind] : fail(400, 'badKind')
      const data = Buffer.from(toCsv(make(state, ctx)), 'utf8')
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
