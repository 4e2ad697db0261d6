// Which business events the tenant's administrators are told about by SMS
// and e-mail, and the log of sends. The SMS balance is the billing area's
// (`billing: {smsBalance}`), whether the platform's e-mail channel is on the
// account area's (`account: {emailAvailable}`).
//
// Seed members (each replaces its demo data): `notifySettings` ({<tenant id>:
// stored settings}), `notifySends` ([{id, event, via, receiver, summary,
// status, error, age_s, tenant_id}]).

const EVENTS = ['queue_backlog', 'ticket_due', 'plan_expiry', 'credits_low', 'bad_ratings', 'follow_due']
const PHONE = /^1\d{10}$/
const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/

function demoSettings() {
  return {
    1: {
      receivers: { phones: ['13800000001'], emails: [] },
      // stored as 0: read as the default 100
      credits_low_threshold: 0,
      bad_ratings_count: 3,
      events: {
        queue_backlog: { sms: true, email: false },
        ticket_due: { sms: false, email: true },
        // an event this console no longer offers
        weekly_digest: { sms: false, email: true },
      },
    },
  }
}

function demoSends() {
  return [
    { id: 1, event: 'queue_backlog', via: 1, receiver: '13800000001', summary: '2 conversations waited over 3 minutes', status: 0, age_s: 7200 },
    { id: 2, event: 'ticket_due', via: 2, receiver: 'admin@demo.test', summary: 'Ticket #1 is due in 1 hour', status: 1, error: 'Mailbox unavailable', age_s: 3600 },
    { id: 3, event: 'credits_low', via: 1, receiver: '13800000001', summary: 'Credit balance below 100', status: 1, error: '', age_s: 1800 },
    { id: 4, event: 'weekly_digest', via: 2, receiver: 'admin@demo.test', summary: 'Weekly digest', status: 0, age_s: 86400 * 8 },
  ]
}

export default {
  name: 'notify',
  texts: {
    badReceiver: ['接收人格式不正确：{value}', 'This recipient is not a phone number or e-mail address: {value}'],
    badCount: ['{key} 须为 1 到 1000000 之间的整数', '{key} must be a whole number from 1 to 1,000,000.'],
    badEvents: ['事件设置格式不正确', 'The event choices are not valid.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.notifySettings = new Map(Object.entries(seed.notifySettings ?? demoSettings()).map(([t, s]) => [Number(t), structuredClone(s)]))
    state.notifySends = (seed.notifySends ?? demoSends()).map(({ age_s, ...s }) => ({
      tenant_id: 1,
      error: '',
      ...s,
      created_at: s.created_at ?? at(age_s),
    }))
  },

  routes({ route, state, fail, body }) {
    const tenantOf = (ctx) => ctx.user.tenant_id

    route('GET', '/api/admin/notify-settings', (ctx) => {
      const t = tenantOf(ctx)
      const out = { email_available: state.emailAvailable !== false }
      if (state.notifySettings.has(t)) out.notify_settings = structuredClone(state.notifySettings.get(t))
      // the balance bought on the billing area's SMS page
      const balance = state.billing?.sms?.get(t)
      if (balance !== undefined) out.sms_balance = balance
      return out
    })

    route('PUT', '/api/admin/notify-settings', (ctx) => {
      const b = body(ctx)
      const r = b.receivers && typeof b.receivers === 'object' ? b.receivers : {}
      const phones = Array.isArray(r.phones) ? r.phones : []
      const emails = Array.isArray(r.emails) ? r.emails : []
      for (const p of phones) if (typeof p !== 'string' || !PHONE.test(p)) fail(400, 'badReceiver', { value: String(p) })
      for (const e of emails) if (typeof e !== 'string' || !EMAIL.test(e)) fail(400, 'badReceiver', { value: String(e) })
      for (const key of ['credits_low_threshold', 'bad_ratings_count']) {
        const n = b[key]
        if (!Number.isInteger(n) || n < 1 || n > 1_000_000) fail(400, 'badCount', { key })
      }
      if (!b.events || typeof b.events !== 'object' || Array.isArray(b.events)) fail(400, 'badEvents')
      const events = {}
      for (const k of EVENTS) {
        const e = b.events[k] ?? {}
        events[k] = { sms: e.sms === true, email: e.email === true }
      }
      state.notifySettings.set(tenantOf(ctx), { ...b, receivers: { phones: [...phones], emails: [...emails] }, events })
      return {}
    })

    route('GET', '/api/admin/notify-sends', (ctx) => ({
      items: state.notifySends
        .filter((s) => s.tenant_id === tenantOf(ctx))
        .sort((a, b) => b.created_at.localeCompare(a.created_at) || b.id - a.id)
        .map(({ tenant_id, ...s }) => s),
    }))
  },
}
