// The tenant's data: the full data export (a job that runs on the server's
// clock and then offers a zip for 24 hours), the security log and the
// storage figures. (CSV exports are the exports area's.)
//
// A full export runs for `EXPORT_MS` (30 s) of the server's clock — move the
// clock with POST /__control/clock {advance_ms} to finish it at once. Only one
// export of a tenant runs at a time. Every CSV export (areas/exports.mjs) and
// every visitor erasure (areas/visitors.mjs) writes an entry to the security
// log (`securityLog`).
//
// Seed members (each replaces its demo data): `exportJobs` ([{id, status,
// error, age_s, tenant_id}]), `securityLogs` ([{id, event, ip, detail,
// age_s, tenant_id}]).

const EXPORT_MS = 30_000
const LINK_MS = 24 * 3600_000
// An empty zip archive: just the end-of-central-directory record.
const EMPTY_ZIP = Buffer.concat([Buffer.from([0x50, 0x4b, 0x05, 0x06]), Buffer.alloc(18)])

function demoJobs() {
  return [
    { id: 1, status: 2, error: 'Storage was busy; please try again.', age_s: 86400 * 2 },
    { id: 2, status: 1, age_s: 3600 },
  ]
}

function demoLogs() {
  return [
    { id: 1, event: 'login_ok', ip: '203.0.113.7', detail: 'admin@demo.test', age_s: 600 },
    { id: 2, event: 'login_fail', ip: '198.51.100.23', detail: 'agent@demo.test: wrong password', age_s: 3600 },
    { id: 3, event: 'visitor_reveal', ip: '203.0.113.7', detail: 'Visitor 5001: phone', age_s: 7200 },
    { id: 4, event: 'sensitive_hit', ip: '', detail: 'Conversation 3: blockedword', age_s: 86400 },
  ]
}

const maxId = (list) => list.reduce((m, x) => Math.max(m, Number(x.id) || 0), 0)

/** Adds an entry to the tenant's security log. */
export function securityLog(state, tenantId, event, detail, ip = '', at = new Date().toISOString()) {
  const id = maxId(state.securityLogs) + 1
  state.securityLogs.push({ id, tenant_id: tenantId, event, ip, detail, created_at: at })
}

/** The caller's address as the log shows it. */
export function callerIp(ctx) {
  return String(ctx.req?.socket?.remoteAddress ?? '').replace(/^::ffff:/, '')
}

export default {
  name: 'data-exports',
  texts: {
    exportRunning: ['已有导出任务在进行中', 'An export is already running.'],
    noExport: ['导出任务不存在', 'No such export.'],
    exportNotReady: ['导出尚未完成', 'This export is not finished.'],
    exportExpired: ['下载链接已过期，请重新导出', 'The download link has expired; start a new export.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.exportJobs = (seed.exportJobs ?? demoJobs()).map(({ age_s, ...j }) => ({
      tenant_id: 1,
      status: 0,
      error: '',
      ...j,
      created_at: j.created_at ?? at(age_s),
    }))
    state.securityLogs = (seed.securityLogs ?? demoLogs()).map(({ age_s, ...e }) => ({
      tenant_id: 1,
      ip: '',
      detail: '',
      ...e,
      created_at: e.created_at ?? at(age_s),
    }))
  },

  routes({ route, state, fail, iso, clock, nextId }) {
    const tenantOf = (ctx) => ctx.user.tenant_id

    /** A job as it stands now: a running job finishes EXPORT_MS after it started. */
    function settle(job) {
      if (job.status === 0 && clock.now() - Date.parse(job.created_at) >= EXPORT_MS) job.status = 1
      return job
    }
    const jobsOf = (ctx) => state.exportJobs.filter((j) => j.tenant_id === tenantOf(ctx)).map(settle)

    route('GET', '/api/admin/data-export', (ctx) => ({
      items: jobsOf(ctx)
        .sort((a, b) => b.id - a.id)
        .map(({ tenant_id, ...j }) => j),
    }))
    route('POST', '/api/admin/data-export', (ctx) => {
      if (jobsOf(ctx).some((j) => j.status === 0)) fail(409, 'exportRunning')
      const job = { id: nextId('exportJob', maxId(state.exportJobs) + 1), tenant_id: tenantOf(ctx), status: 0, error: '', created_at: iso(clock.now()) }
      state.exportJobs.push(job)
      return { id: job.id }
    })
    route('GET', '/api/admin/data-export/:id/download', (ctx) => {
      const job = jobsOf(ctx).find((j) => String(j.id) === ctx.params.id) ?? fail(404, 'noExport')
      if (job.status !== 1) fail(409, 'exportNotReady')
      if (clock.now() - Date.parse(job.created_at) > LINK_MS) fail(410, 'exportExpired')
      ctx.res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Disposition': `attachment; filename="export_${job.id}.zip"` })
      ctx.res.end(EMPTY_ZIP)
    })

    route('GET', '/api/admin/security-logs', (ctx) => {
      const event = String(ctx.query.event ?? '')
      return {
        items: state.securityLogs
          .filter((e) => e.tenant_id === tenantOf(ctx) && (!event || e.event === event))
          .sort((a, b) => b.created_at.localeCompare(a.created_at) || b.id - a.id)
          .slice(0, 200)
          .map(({ tenant_id, ...e }) => e),
      }
    })

    route('GET', '/api/admin/storage', (ctx) => {
      const t = tenantOf(ctx)
      const files = state.files.filter((f) => f.tenant_id === t)
      const convIds = new Set(state.conversations.filter((c) => c.tenant_id === t).map((c) => c.id))
      return {
        file_bytes: files.reduce((s, f) => s + f.body.length, 0),
        file_count: files.length,
        message_count: state.messages.filter((m) => convIds.has(m.conversation_id)).length,
        conversation_count: convIds.size,
      }
    })
  },
}
