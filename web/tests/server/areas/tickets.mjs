// The tickets area: tickets, their comments (replies, internal notes and
// system entries) and followers. A status change, a claim and an assignment
// add a system entry keyed for the console's catalogue.
//
// Seed members: `tickets` ([{id, title, status, priority, assignee_id,
// creator_id, customer_id, visitor_id, due_at, age_s, follower_ids, …}]) and
// `ticketComments` ([{id, ticket_id, kind, author_id, content, age_s,
// translation}]); each replaces its demo data.

const PAGE = 20
const STATUS_NAMES = ['Open', 'In progress', 'Awaiting reply', 'Resolved', 'Closed']

function demoTickets() {
  return [
    { id: 1, title: 'Refund for order #1001', description: 'The parcel arrived damaged.', priority: 2, status: 1, assignee_id: 2, creator_id: 2, customer_id: 1, visitor_id: 5001, age_s: 86400 * 3, due_age_s: 86400, follower_ids: [1] },
    { id: 2, title: '发票抬头错误', description: '需要重新开具发票。', priority: 1, status: 0, assignee_id: null, creator_id: 1, age_s: 86400,
      title_translated: 'Wrong invoice header', description_translated: 'The invoice needs to be issued again.', orig_lang: 'zh-CN', translated_lang: 'en' },
    { id: 3, title: 'Update shipping address', description: '', priority: 0, status: 3, assignee_id: 2, creator_id: 2, age_s: 86400 * 7, due_age_s: 86400 * 2 },
    { id: 4, tenant_id: 2, title: 'Other tenant ticket', priority: 1, status: 0, creator_id: 5, age_s: 3600 },
  ]
}

function demoComments() {
  return [
    { id: 1, ticket_id: 1, kind: 0, author_id: 2, content: 'We have asked the courier for photos.', age_s: 86400 * 2 },
    { id: 2, ticket_id: 1, kind: 1, author_id: 1, content: 'Approve up to 200 CNY.', age_s: 86400 },
    { id: 3, ticket_id: 1, kind: 2, content: 'Status changed', content_key: 'ticket.status.1', age_s: 86400 },
    { id: 4, ticket_id: 2, kind: 0, author_id: 1, content: '已联系财务。', translation: 'Finance has been contacted.', age_s: 3600 },
  ]
}

export default {
  name: 'tickets',
  texts: {
    titleRequired: ['请填写标题', 'Enter a title.'],
    badPriority: ['优先级无效', 'The priority is not valid.'],
    badStatus: ['状态无效', 'The status is not valid.'],
    badDue: ['截止时间格式不正确', 'The due time is not valid.'],
    emptyComment: ['内容不能为空', 'The comment is empty.'],
    alreadyAssigned: ['该工单已有处理人', 'This ticket already has an assignee.'],
    noSuchAgent: ['坐席不存在', 'No such agent.'],
    noSuchCustomer: ['客户不存在', 'No such customer.'],
  },

  load(state, seed, now) {
    const at = (ageS) => new Date(now - (ageS ?? 0) * 1000).toISOString()
    state.tickets = (seed.tickets ?? demoTickets()).map((t) => {
      const { age_s, due_age_s, follower_ids, ...rest } = t
      const created = t.created_at ?? at(age_s)
      return {
        tenant_id: 1,
        display_id: 20000 + Number(t.id),
        title: '',
        description: '',
        priority: 1,
        status: 0,
        assignee_id: null,
        creator_id: 1,
        customer_id: null,
        visitor_id: null,
        conversation_id: null,
        due_at: due_age_s !== undefined ? at(due_age_s) : null,
        title_translated: '',
        description_translated: '',
        orig_lang: '',
        translated_lang: '',
        ...rest,
        follower_ids: [...(follower_ids ?? [])],
        created_at: created,
        updated_at: t.updated_at ?? created,
      }
    })
    state.ticketComments = (seed.ticketComments ?? demoComments()).map((c) => {
      const { age_s, ...rest } = c
      return { kind: 0, author_id: null, content: '', content_key: '', content_args: null, translation: '', ...rest, created_at: c.created_at ?? at(age_s) }
    })
  },

  routes(api) {
    const { route, state, fail, body, str, page, nextId, iso, clock, timeOf, conversationOf, addMessage } = api
    const tenantOf = (ctx) => ctx.user.tenant_id
    const userName = (id) => state.users.find((u) => u.id === id)?.name ?? ''
    const ticketOf = (ctx, id) => {
      const t = /^\d+$/.test(String(id)) ? state.tickets.find((x) => x.id === Number(id)) : undefined
      if (!t || t.tenant_id !== tenantOf(ctx)) fail(404, 'notFound')
      return t
    }
    const agentOf = (ctx, id) => {
      const u = state.users.find((x) => x.id === Number(id) && x.tenant_id === tenantOf(ctx))
      if (!u) fail(400, 'noSuchAgent')
      return u
    }
    const publicTicket = (t) => {
      const { tenant_id: _t, follower_ids: _f, ...rest } = t
      return { ...rest, assignee_name: userName(t.assignee_id), creator_name: userName(t.creator_id) }
    }
    const touch = (t) => (t.updated_at = iso(clock.now()))
    const maxId = (list) => list.reduce((m, r) => Math.max(m, r.id), 0) + 1
    const system = (t, key, args, content) => {
      state.ticketComments.push({
        id: nextId('ticketComments', maxId(state.ticketComments)),
        ticket_id: t.id,
        kind: 2,
        author_id: null,
        content,
        content_key: key,
        content_args: args,
        translation: '',
        created_at: iso(clock.now()),
      })
    }
    const priority = (v) => {
      const p = Number(v)
      if (!Number.isInteger(p) || p < 0 || p > 3) fail(400, 'badPriority')
      return p
    }

    route('GET', '/api/agent/tickets', (ctx) => {
      const q = ctx.query
      const kw = String(q.kw ?? '').trim().toLowerCase()
      const list = state.tickets
        .filter((t) => t.tenant_id === tenantOf(ctx))
        .filter((t) => q.status === undefined || q.status === '' || t.status === Number(q.status))
        .filter((t) => q.priority === undefined || q.priority === '' || t.priority === Number(q.priority))
        .filter((t) => q.assignee === undefined || (q.assignee === '0' ? !t.assignee_id : t.assignee_id === Number(q.assignee)))
        .filter((t) => !kw || t.title.toLowerCase().includes(kw) || String(t.display_id) === kw.replace(/^#/, ''))
        .sort((a, b) => timeOf(b.updated_at) - timeOf(a.updated_at) || b.id - a.id)
      const p = page(list, q, PAGE)
      return { items: p.items.map(publicTicket), total: p.total }
    })
    route('GET', '/api/agent/tickets/:id', (ctx) => publicTicket(ticketOf(ctx, ctx.params.id)))
    route('POST', '/api/agent/tickets', (ctx) => {
      const b = body(ctx)
      const title = str(b.title ?? '')
      if (!title.trim()) fail(400, 'titleRequired')
      // From a conversation (the workspace): it must be the caller's tenant's; the
      // ticket takes its visitor and the visitor's customer, and the
      // conversation gets a notice.
      const conv = b.conversation_id === null || b.conversation_id === undefined ? null : conversationOf(ctx, String(b.conversation_id))
      const visitor = conv ? (state.visitors ?? []).find((v) => v.id === conv.visitor_id && v.tenant_id === conv.tenant_id) : null
      const given = b.customer_id === null || b.customer_id === undefined ? null : Number(b.customer_id)
      const customerId = given ?? visitor?.customer_id ?? null
      if (customerId !== null && !(state.customers ?? []).some((c) => c.id === customerId && c.tenant_id === tenantOf(ctx) && !c.deleted_at)) {
        fail(400, 'noSuchCustomer')
      }
      const now = iso(clock.now())
      const id = nextId('tickets', maxId(state.tickets))
      const own = state.tickets.filter((t) => t.tenant_id === tenantOf(ctx))
      const t = {
        id,
        tenant_id: tenantOf(ctx),
        display_id: own.reduce((m, x) => Math.max(m, x.display_id), 20000) + 1,
        title,
        description: typeof b.description === 'string' ? b.description : '',
        priority: priority(b.priority ?? 1),
        status: 0,
        assignee_id: null,
        creator_id: ctx.user.id,
        customer_id: customerId,
        visitor_id: conv ? conv.visitor_id : null,
        conversation_id: conv ? conv.id : null,
        with_files: conv ? b.with_files === true : false,
        due_at: null,
        title_translated: '',
        description_translated: '',
        orig_lang: '',
        translated_lang: '',
        follower_ids: [],
        created_at: now,
        updated_at: now,
      }
      state.tickets.push(t)
      if (conv) addMessage(conv, { sender_kind: 3, content_type: 4, content: `Ticket #${t.display_id} created from this conversation` })
      return { id: t.id, display_id: t.display_id }
    })
    route('PUT', '/api/agent/tickets/:id', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      const b = body(ctx)
      if ('assignee_id' in b) {
        if (ctx.user.role !== 1) fail(403, 'adminOnly')
        const u = agentOf(ctx, b.assignee_id)
        t.assignee_id = u.id
        system(t, '', null, `Assigned to ${u.name}`)
      }
      if ('title' in b) {
        const title = str(b.title)
        if (!title.trim()) fail(400, 'titleRequired')
        t.title = title
        t.title_translated = ''
      }
      if ('description' in b) {
        t.description = str(b.description)
        t.description_translated = ''
      }
      if ('priority' in b) t.priority = priority(b.priority)
      if ('due_at' in b) {
        if (b.due_at === null || b.due_at === '') t.due_at = null
        else if (typeof b.due_at !== 'string' || Number.isNaN(Date.parse(b.due_at))) fail(400, 'badDue')
        else t.due_at = b.due_at
      }
      touch(t)
      return {}
    })
    route('DELETE', '/api/agent/tickets/:id', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      if (ctx.user.role !== 1) fail(403, 'adminOnly')
      state.tickets.splice(state.tickets.indexOf(t), 1)
      state.ticketComments = state.ticketComments.filter((c) => c.ticket_id !== t.id)
      return {}
    })
    route('POST', '/api/agent/tickets/:id/status', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      const s = Number(body(ctx).status)
      if (!Number.isInteger(s) || s < 0 || s > 4) fail(400, 'badStatus')
      t.status = s
      system(t, '', null, `Status changed to ${STATUS_NAMES[s]}`)
      touch(t)
      return {}
    })
    route('POST', '/api/agent/tickets/:id/claim', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      if (t.assignee_id) fail(409, 'alreadyAssigned')
      t.assignee_id = ctx.user.id
      system(t, '', null, `Claimed by ${ctx.user.name}`)
      touch(t)
      return {}
    })

    route('GET', '/api/agent/tickets/:id/comments', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      const list = state.ticketComments.filter((c) => c.ticket_id === t.id).sort((a, b) => timeOf(a.created_at) - timeOf(b.created_at) || a.id - b.id)
      const translations = {}
      for (const c of list) if (c.translation) translations[c.id] = c.translation
      return {
        items: list.map(({ ticket_id: _t, author_id, translation: _x, ...c }) => ({ ...c, author_name: author_id ? userName(author_id) : '' })),
        translations,
      }
    })
    route('POST', '/api/agent/tickets/:id/comments', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      const b = body(ctx)
      const content = str(b.content ?? '')
      if (!content.trim()) fail(400, 'emptyComment')
      const kind = Number(b.kind) === 1 ? 1 : 0
      const c = {
        id: nextId('ticketComments', maxId(state.ticketComments)),
        ticket_id: t.id,
        kind,
        author_id: ctx.user.id,
        content,
        content_key: '',
        content_args: null,
        translation: '',
        created_at: iso(clock.now()),
      }
      state.ticketComments.push(c)
      touch(t)
      return { id: c.id }
    })

    route('GET', '/api/agent/tickets/:id/followers', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      return { items: t.follower_ids.map((id) => ({ user_id: id, name: userName(id) })) }
    })
    route('POST', '/api/agent/tickets/:id/followers', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      const u = agentOf(ctx, body(ctx).user_id)
      if (!t.follower_ids.includes(u.id)) t.follower_ids.push(u.id)
      return {}
    })
    route('DELETE', '/api/agent/tickets/:id/followers/:userId', (ctx) => {
      const t = ticketOf(ctx, ctx.params.id)
      t.follower_ids = t.follower_ids.filter((id) => String(id) !== ctx.params.userId)
      return {}
    })
  },
}
