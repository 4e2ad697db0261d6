// The visitors area: the people who write to the tenant. By default there is
// one visitor per distinct `visitor_id` of the conversations (so the
// workspace and the visitor pages agree), with some demo details on top.
//
// Seed member `visitors` replaces them: [{id, name, phone, email, channel_id,
// customer_id, blocked, age_s, last_seen_age_s, tenant_id, …}].
import { addContact, addCustomer } from './crm.mjs'
import { callerIp, securityLog } from './data-exports.mjs'

const PAGE = 20

// Details the demo visitors get on top of what their conversation says.
const DEMO_DETAILS = {
  5001: { phone: '13912345678', email: 'ann.lee@example.com', ip_region: 'Shanghai', browser_key: 'chrome', device_kind: 1, referrer: 'https://www.google.com/', customer_id: 1, external_id: 'shop-1001', external_verified: true, note: 'Prefers e-mail.' },
  5002: { ip_region: 'Beijing', browser_key: 'wechat', device_kind: 2 },
  5003: { phone: '13700001111', ip_region: 'Madrid', browser_key: 'safari', device_kind: 3 },
  5004: { blocked: true, blocked_reason: 'Spam', browser_key: 'firefox', device_kind: 1 },
}

function fromConversations(state, now) {
  const out = new Map()
  for (const c of state.conversations) {
    if (out.has(c.visitor_id)) continue
    out.set(c.visitor_id, {
      id: c.visitor_id,
      tenant_id: c.tenant_id,
      display_seq: c.visitor_seq,
      name: c.visitor_name ?? '',
      phone: c.visitor_phone ?? '',
      email: c.visitor_email ?? '',
      channel_id: c.channel_id,
      first_page_url: c.visitor_page ?? '',
      created_at: c.created_at,
      last_seen_at: c.last_activity_at ?? c.created_at,
      ...(DEMO_DETAILS[c.visitor_id] ?? {}),
    })
  }
  return [...out.values()]
}

export default {
  name: 'visitors',
  texts: {
    confirmDelete: ['请输入 DELETE 确认', 'Type DELETE to confirm.'],
    badEmail: ['邮箱格式不正确', 'The e-mail address is not valid.'],
    oneField: ['每次只能修改一项', 'Change one field at a time.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    const list = seed.visitors ?? fromConversations(state, now)
    state.visitors = list.map((v) => {
      const { age_s, last_seen_age_s, ...rest } = v
      const created = v.created_at ?? at(age_s)
      return {
        tenant_id: 1,
        display_seq: Number(v.id),
        name: '',
        phone: '',
        email: '',
        channel_id: 1,
        ip_region: '',
        browser_key: '',
        device_kind: 0,
        referrer: '',
        first_page_url: '',
        customer_id: null,
        blocked: false,
        blocked_reason: '',
        external_id: '',
        external_verified: false,
        note: '',
        ...rest,
        created_at: created,
        first_seen_at: v.first_seen_at ?? created,
        last_seen_at: v.last_seen_at ?? (last_seen_age_s !== undefined ? at(last_seen_age_s) : created),
      }
    })
  },

  routes(api) {
    const { route, state, fail, body, str, page, timeOf } = api
    const tenantOf = (ctx) => ctx.user.tenant_id
    const visitorOf = (ctx, id) => {
      const v = /^\d+$/.test(String(id)) ? state.visitors.find((x) => x.id === Number(id)) : undefined
      if (!v || v.tenant_id !== tenantOf(ctx)) fail(404, 'notFound')
      return v
    }
    const convsOf = (v) => state.conversations.filter((c) => c.tenant_id === v.tenant_id && c.visitor_id === v.id)
    const publicVisitor = (v) => {
      const { tenant_id: _t, channel_id, ...rest } = v
      const channel = state.channels.find((c) => c.id === channel_id)
      const customer = (state.customers ?? []).find((c) => c.id === v.customer_id && c.tenant_id === v.tenant_id && !c.deleted_at)
      return {
        ...rest,
        channel_name: channel?.name ?? '',
        conv_count: convsOf(v).length,
        customer_id: customer ? customer.id : null,
        customer_name: customer ? customer.name || '#' + customer.display_seq : '',
      }
    }

    route('GET', '/api/agent/visitors', (ctx) => {
      const kw = String(ctx.query.kw ?? '').trim().toLowerCase()
      const channel = Number(ctx.query.channel) || 0
      const list = state.visitors
        .filter((v) => v.tenant_id === tenantOf(ctx))
        .filter((v) => !channel || v.channel_id === channel)
        .filter((v) => !kw || [v.name, v.phone, v.email, String(v.display_seq)].some((s) => String(s ?? '').toLowerCase().includes(kw)))
        .sort((a, b) => timeOf(b.last_seen_at) - timeOf(a.last_seen_at) || b.id - a.id)
      const p = page(list, ctx.query, PAGE)
      return { items: p.items.map(publicVisitor), total: p.total }
    })
    route('GET', '/api/agent/visitors/:id', (ctx) => publicVisitor(visitorOf(ctx, ctx.params.id)))
    route('GET', '/api/agent/visitors/:id/conversations', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      return {
        items: convsOf(v).map((c) => ({
          id: c.id,
          display_id: c.display_id,
          last_message_preview: c.last_message_preview,
          round: state.messages.filter((m) => m.conversation_id === c.id && m.sender_kind === 0).length,
          status: c.status,
          last_activity_at: c.last_activity_at,
        })),
      }
    })
    route('GET', '/api/agent/visitors/:id/tickets', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      const convIds = new Set(convsOf(v).map((c) => c.id))
      return {
        items: (state.tickets ?? [])
          .filter((t) => t.tenant_id === v.tenant_id && (t.visitor_id === v.id || convIds.has(t.conversation_id)))
          .map(({ id, display_id, title, status }) => ({ id, display_id, title, status })),
      }
    })
    route('PUT', '/api/agent/visitors/:id', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      const b = body(ctx)
      const keys = ['phone', 'email', 'note', 'name'].filter((k) => k in b)
      if (keys.length !== 1) fail(400, 'oneField')
      const k = keys[0]
      const value = k === 'note' ? str(b[k]) : str(b[k]).trim()
      if (k === 'email' && value && !/^[^@\s]+@[^@\s]+$/.test(value)) fail(400, 'badEmail')
      v[k] = value
      return {}
    })
    route('POST', '/api/agent/visitors/:id/to-customer', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      const linked = (state.customers ?? []).find((c) => c.id === v.customer_id && c.tenant_id === v.tenant_id && !c.deleted_at)
      if (linked) return { customer_id: linked.id }
      // A customer of the tenant who already has the visitor's phone or e-mail is linked, not made again.
      const same = (k) => (k.kind === 1 && v.phone && k.value === v.phone) || (k.kind === 2 && v.email && k.value.toLowerCase() === v.email.toLowerCase())
      const known = (state.customers ?? []).find((c) => c.tenant_id === v.tenant_id && !c.deleted_at && (c.contacts ?? []).some(same))
      if (known) {
        v.customer_id = known.id
        return { customer_id: known.id }
      }
      const c = addCustomer(state, api, v.tenant_id, { name: v.name })
      if (v.phone) addContact(state, api, c, 1, v.phone)
      if (v.email) addContact(state, api, c, 2, v.email)
      v.customer_id = c.id
      return { customer_id: c.id }
    })
    route('POST', '/api/agent/visitors/:id/block', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      const reason = body(ctx).reason
      v.blocked = true
      v.blocked_reason = typeof reason === 'string' ? reason.trim().slice(0, 200) : ''
      v.blocked_by_name = ctx.user.name
      v.blocked_at = api.iso(api.clock.now())
      return {}
    })
    // Also clears an entry of the tenant administration's blocklist (areas/team.mjs).
    route('POST', '/api/agent/visitors/:id/unblock', (ctx) => {
      const id = Number(ctx.params.id)
      const kept = (state.blocklist ?? []).find((r) => r.id === id && r.tenant_id === tenantOf(ctx))
      if (kept) state.blocklist.splice(state.blocklist.indexOf(kept), 1)
      const v = /^\d+$/.test(ctx.params.id) ? state.visitors.find((x) => x.id === id && x.tenant_id === tenantOf(ctx)) : undefined
      if (!v && !kept) fail(404, 'notFound')
      if (v) {
        v.blocked = false
        v.blocked_reason = ''
      }
      return {}
    })
    route('POST', '/api/agent/visitors/:id/reveal', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      return { phone: v.phone, email: v.email }
    })
    route('POST', '/api/admin/visitors/:id/purge', (ctx) => {
      const v = visitorOf(ctx, ctx.params.id)
      if (body(ctx).confirm !== 'DELETE') fail(400, 'confirmDelete')
      Object.assign(v, { name: '', phone: '', email: '', note: '', ip_region: '', external_id: '', external_verified: false })
      for (const c of convsOf(v)) Object.assign(c, { visitor_name: '', visitor_phone: '', visitor_email: '' })
      securityLog(state, v.tenant_id, 'visitor_purge', `Visitor ${v.id}`, callerIp(ctx), new Date(state.clock.now()).toISOString())
      return {}
    })
  },
}
