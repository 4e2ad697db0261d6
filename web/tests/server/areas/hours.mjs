// Business hours (the `business_hours` member of the tenant settings, which
// the tenant-settings area keeps) and the messages visitors leave outside them.
//
// Seed: `tenantSettings: {<tenant id>: {business_hours}}` (tenant-settings
// area; an object or JSON text); `leaveMessages` replaces the demo messages
// ([{id, tenant_id (default 1), contact, content, handled, visitor_name,
// visitor_seq, age_s | created_at}]).

const SLOT = /^\d{2}:\d{2}$/
const DAY = /^\d{4}-\d{2}-\d{2}$/

function demoLeaves() {
  return [
    { id: 1, contact: 'ann@example.com', content: 'Please call me back about my order #1001.', handled: false, visitor_name: 'Ann Lee', age_s: 3600 },
    { id: 2, contact: '13800001234', content: '你好，想咨询一下退货流程。\n谢谢！', handled: false, visitor_seq: 17, age_s: 7200 },
    { id: 3, contact: 'ben@example.com', content: 'Do you ship to Canada?', handled: true, visitor_name: 'Ben Ortiz', age_s: 86400 },
    { id: 4, contact: '+49 30 1234567', content: 'Bitte um Rückruf.', handled: false, visitor_seq: 23, age_s: 2 * 86400 },
    { id: 5, tenant_id: 2, contact: 'olga@other.test', content: 'Other tenant message', handled: false, visitor_name: 'Olga', age_s: 600 },
  ]
}

/** Leave messages of a tenant, newest first (also what the CSV export writes). */
export function leavesOf(state, tenantId) {
  return state.leaveMessages.filter((m) => m.tenant_id === tenantId).sort((a, b) => b.created_at.localeCompare(a.created_at) || b.id - a.id)
}

export default {
  name: 'hours',
  texts: {
    badHours: ['营业时间格式无效', 'The business hours are not valid.'],
    badHandled: ['处理状态无效', 'The handled flag must be true or false.'],
  },

  load(state, seed, now) {
    const iso = (ms) => new Date(ms).toISOString()
    state.leaveMessages = (seed.leaveMessages ?? demoLeaves()).map(({ age_s, ...m }) => ({
      tenant_id: 1,
      contact: '',
      content: '',
      handled: false,
      visitor_name: '',
      ...m,
      created_at: m.created_at ?? iso(now - (age_s ?? 0) * 1000),
    }))
  },

  routes({ route, state, fail, body, page }) {
    const tid = (ctx) => ctx.user.tenant_id

    // The whole BusinessHours: enabled, seven lists of {start, end}, holidays "YYYY-MM-DD".
    route('PUT', '/api/admin/business-hours', (ctx) => {
      const b = body(ctx)
      const slotOk = (s) => s && typeof s === 'object' && SLOT.test(s.start) && SLOT.test(s.end)
      const ok =
        typeof b.enabled === 'boolean' &&
        Array.isArray(b.weekly) &&
        b.weekly.length === 7 &&
        b.weekly.every((d) => Array.isArray(d) && d.every(slotOk)) &&
        Array.isArray(b.holidays) &&
        b.holidays.every((h) => typeof h === 'string' && DAY.test(h))
      if (!ok) fail(400, 'badHours')
      const settings = state.tenantSettings.get(tid(ctx)) ?? fail(404, 'notFound')
      settings.business_hours = {
        enabled: b.enabled,
        weekly: b.weekly.map((d) => d.map(({ start, end }) => ({ start, end }))),
        holidays: [...b.holidays],
      }
      return {}
    })

    route('GET', '/api/admin/leave-messages', (ctx) => {
      const h = ctx.query.handled
      const list = leavesOf(state, tid(ctx)).filter((m) => (h === 'true' ? m.handled : h === 'false' ? !m.handled : true))
      const p = page(list, { page: ctx.query.page }, 20)
      return { items: p.items.map(({ tenant_id: _t, ...m }) => m), total: p.total }
    })

    route('PUT', '/api/admin/leave-messages/:id/handled', (ctx) => {
      const m = state.leaveMessages.find((x) => x.id === Number(ctx.params.id) && x.tenant_id === tid(ctx)) ?? fail(404, 'notFound')
      const handled = body(ctx).handled
      if (typeof handled !== 'boolean') fail(400, 'badHandled')
      m.handled = handled
      return {}
    })
  },
}
