// Team settings: conversation labels, ticket
// categories, the visitor blocklist and agent groups (members and leaders on
// the core's users as `group_id` / `is_leader`, bound channels on the core's
// channels as `group_id`).
//
// Seed (each replaces the demo list; records default to tenant 1):
// `labels`, `ticketCategories`, `blocklist` (blocked
// visitors: id, display_seq, name, blocked_reason, blocked_by_name,
// blocked_at), `groups` ({id, name, members: [user ids], leaders: [user ids],
// channels: [channel ids]}).

const demo = {
  labels: () => [
    { id: 1, name: 'VIP', color: '#B91C1C' },
    { id: 2, name: 'Refund', color: '#1E40AF' },
  ],
  ticketCategories: () => [
    { id: 1, name: 'Billing' },
    { id: 2, name: 'Technical issue' },
  ],
  blocklist: (now) => [
    { id: 901, display_seq: 31, name: 'Spam Bot', blocked_reason: 'Advertising links', blocked_by_name: 'Ada Admin', blocked_at: new Date(now - 86400_000).toISOString() },
  ],
  groups: () => [{ id: 1, name: 'Pre-sales', members: [2], leaders: [2], channels: [1] }],
}

const HEX = /^#[0-9a-fA-F]{6}$/
const len = (s) => [...s].length

export default {
  name: 'team',
  // after the agents area: team sets the group fields that agents adds
  order: 1,
  texts: {
    labelName: ['标签名须为 1-30 个字', 'A label name has 1–30 characters.'],
    labelColor: ['颜色格式无效', 'The colour must be # and six hexadecimal digits.'],
    nameTaken: ['名称已存在', 'This name is already in use.'],
    categoryName: ['分类名须为 1-30 个字', 'A category name has 1–30 characters.'],
    groupName: ['组名须为 2-20 个字', 'A group name has 2–20 characters.'],
    inOtherGroup: ['{name} 已在其他组', '{name} is already in another group.'],
    leaderNotMember: ['组长必须是组内成员', 'A lead must be a member of the group.'],
    notBlocked: ['该访客不在黑名单中', 'This visitor is not blocked.'],
  },

  load(state, seed, now) {
    const own = (list) => list.map((r) => ({ tenant_id: 1, ...r }))
    state.labels = own(seed.labels ?? demo.labels())
    state.ticketCategories = own(seed.ticketCategories ?? demo.ticketCategories())
    state.blocklist = own(seed.blocklist ?? demo.blocklist(now))
    const groups = own(seed.groups ?? demo.groups())
    state.groups = groups.map(({ members: _m, leaders: _l, channels: _c, ...g }) => g)
    for (const g of groups) {
      for (const u of state.users) {
        if (u.tenant_id !== g.tenant_id) continue
        if ((g.members ?? []).includes(u.id)) {
          u.group_id = g.id
          u.is_leader = (g.leaders ?? []).includes(u.id)
        }
      }
      for (const c of state.channels) if (c.tenant_id === g.tenant_id && (g.channels ?? []).includes(c.id)) c.group_id = g.id
    }
    for (const kind of ['labels', 'ticketCategories', 'groups']) {
      state.seq.set(kind, state[kind].reduce((m, r) => Math.max(m, r.id), 0) + 1)
    }
  },

  routes({ route, state, fail, body, str, nextId }) {
    const tid = (ctx) => ctx.user.tenant_id
    const mine = (list, ctx) => list.filter((r) => r.tenant_id === tid(ctx))
    const recordOf = (list, ctx) => list.find((r) => r.id === Number(ctx.params.id) && r.tenant_id === tid(ctx)) ?? fail(404, 'notFound')
    const adminOnly = (ctx) => ctx.user.role !== 1 && fail(403, 'adminOnly')
    const unique = (list, ctx, name, exceptId) =>
      mine(list, ctx).some((r) => r.id !== exceptId && r.name.toLowerCase() === name.toLowerCase()) && fail(400, 'nameTaken')
    const strip = ({ tenant_id: _t, ...r }) => r
    const remove = (list, rec) => list.splice(list.indexOf(rec), 1)

    // ---- labels ----
    const labelName = (v) => {
      const name = str(v).trim()
      if (!name || len(name) > 30) fail(400, 'labelName')
      return name
    }
    const labelColor = (v) => (typeof v === 'string' && HEX.test(v) ? v : fail(400, 'labelColor'))
    route('GET', '/api/admin/labels', (ctx) => ({ items: mine(state.labels, ctx).map(strip) }))
    route('POST', '/api/admin/labels', (ctx) => {
      const b = body(ctx)
      const name = labelName(b.name)
      const color = labelColor(b.color)
      unique(state.labels, ctx, name, 0)
      const rec = { id: nextId('labels'), tenant_id: tid(ctx), name, color }
      state.labels.push(rec)
      return strip(rec)
    })
    route('PUT', '/api/admin/labels/:id', (ctx) => {
      const rec = recordOf(state.labels, ctx)
      const b = body(ctx)
      const name = labelName(b.name)
      const color = labelColor(b.color)
      unique(state.labels, ctx, name, rec.id)
      Object.assign(rec, { name, color })
      return {}
    })
    route('DELETE', '/api/admin/labels/:id', (ctx) => {
      remove(state.labels, recordOf(state.labels, ctx))
      return {}
    })

    // Shared replies (/api/admin/public-canned) are the canned-replies area's (areas/canned.mjs).

    // ---- ticket categories (agents read them; administrators change them) ----
    const categoryName = (v) => {
      const name = str(v).trim()
      if (!name || len(name) > 30) fail(400, 'categoryName')
      return name
    }
    route('GET', '/api/agent/ticket-categories', (ctx) => ({ items: mine(state.ticketCategories, ctx).map(strip) }))
    route('POST', '/api/agent/ticket-categories', (ctx) => {
      adminOnly(ctx)
      const name = categoryName(body(ctx).name)
      unique(state.ticketCategories, ctx, name, 0)
      const rec = { id: nextId('ticketCategories'), tenant_id: tid(ctx), name }
      state.ticketCategories.push(rec)
      return strip(rec)
    })
    route('PUT', '/api/agent/ticket-categories/:id', (ctx) => {
      adminOnly(ctx)
      const rec = recordOf(state.ticketCategories, ctx)
      const name = categoryName(body(ctx).name)
      unique(state.ticketCategories, ctx, name, rec.id)
      rec.name = name
      return {}
    })
    route('DELETE', '/api/agent/ticket-categories/:id', (ctx) => {
      adminOnly(ctx)
      const rec = recordOf(state.ticketCategories, ctx)
      remove(state.ticketCategories, rec)
      for (const t of state.tickets ?? []) if (t.tenant_id === rec.tenant_id && t.category_id === rec.id) t.category_id = null
      return {}
    })

    // ---- blocklist ----
    // The blocklist is the visitors area's blocked visitors plus entries kept
    // here (demo data and the block-visitor control call); unblocking is the
    // visitors area's route, which clears both.
    route('GET', '/api/admin/blacklist', (ctx) => {
      const kept = mine(state.blocklist, ctx).map(strip)
      const ids = new Set(kept.map((r) => r.id))
      const blocked = (state.visitors ?? [])
        .filter((v) => v.blocked && v.tenant_id === tid(ctx) && !ids.has(v.id))
        .map((v) => ({
          id: v.id,
          display_seq: v.display_seq,
          name: v.name ?? '',
          blocked_reason: v.blocked_reason ?? '',
          blocked_by_name: v.blocked_by_name ?? '',
          blocked_at: v.blocked_at ?? '',
        }))
      return { items: kept.concat(blocked) }
    })

    // ---- groups ----
    const groupName = (v) => {
      const name = str(v).trim()
      if (len(name) < 2 || len(name) > 20) fail(400, 'groupName')
      return name
    }
    const users = (ctx) => state.users.filter((u) => u.tenant_id === tid(ctx))
    const groupRow = (g) => {
      const members = state.users.filter((u) => u.group_id === g.id)
      return {
        id: g.id,
        name: g.name,
        member_count: members.length,
        leader_names: members.filter((u) => u.is_leader).map((u) => u.name).join(', '),
        channel_count: state.channels.filter((c) => c.group_id === g.id).length,
      }
    }
    route('GET', '/api/admin/groups', (ctx) => ({ items: mine(state.groups, ctx).map(groupRow) }))
    route('POST', '/api/admin/groups', (ctx) => {
      const name = groupName(body(ctx).name)
      unique(state.groups, ctx, name, 0)
      const rec = { id: nextId('groups'), tenant_id: tid(ctx), name }
      state.groups.push(rec)
      return groupRow(rec)
    })
    route('PUT', '/api/admin/groups/:id', (ctx) => {
      const g = recordOf(state.groups, ctx)
      const name = groupName(body(ctx).name)
      unique(state.groups, ctx, name, g.id)
      g.name = name
      return {}
    })
    route('GET', '/api/admin/groups/:id/members', (ctx) => {
      const g = recordOf(state.groups, ctx)
      const all = users(ctx).filter((u) => Number(u.status ?? 0) === 0)
      return {
        agents: all.map((u) => ({ id: u.id, name: u.name, group_id: u.group_id ?? null })),
        members: all.filter((u) => u.group_id === g.id).map((u) => ({ id: u.id, is_leader: !!u.is_leader })),
      }
    })
    route('PUT', '/api/admin/groups/:id/members', (ctx) => {
      const g = recordOf(state.groups, ctx)
      const b = body(ctx)
      const ids = (v) => (Array.isArray(v) && v.every((x) => Number.isInteger(x)) ? new Set(v) : fail(400, 'badRequest'))
      const memberIds = ids(b.member_ids)
      const leaderIds = ids(b.leader_ids)
      const pick = users(ctx)
      for (const id of memberIds) {
        const u = pick.find((x) => x.id === id) ?? fail(400, 'badRequest')
        if (u.group_id && u.group_id !== g.id) fail(400, 'inOtherGroup', { name: u.name })
      }
      for (const id of leaderIds) if (!memberIds.has(id)) fail(400, 'leaderNotMember')
      for (const u of pick) {
        if (memberIds.has(u.id)) {
          u.group_id = g.id
          u.is_leader = leaderIds.has(u.id)
        } else if (u.group_id === g.id) {
          u.group_id = null
          u.is_leader = false
        }
      }
      return {}
    })
    route('GET', '/api/admin/groups/:id/channels', (ctx) => {
      const g = recordOf(state.groups, ctx)
      return { items: state.channels.filter((c) => c.group_id === g.id).map(({ id, name }) => ({ id, name })) }
    })
    route('DELETE', '/api/admin/groups/:id', (ctx) => {
      const g = recordOf(state.groups, ctx)
      for (const c of state.channels) if (c.group_id === g.id) c.group_id = null
      for (const u of state.users) {
        if (u.group_id === g.id) {
          u.group_id = null
          u.is_leader = false
        }
      }
      remove(state.groups, g)
      return {}
    })
  },

  control: {
    // A visitor blocked from elsewhere (the workspace): {id, tenant_id?, display_seq?, name?, blocked_reason?, blocked_by_name?}.
    'POST /block-visitor': (b, { state, iso, clock }) => {
      const id = Number(b.id)
      if (!Number.isSafeInteger(id) || id <= 0) return { error: 'id must be a positive integer' }
      const rec = {
        tenant_id: 1,
        display_seq: id,
        name: '',
        blocked_reason: '',
        blocked_by_name: '',
        ...b,
        id,
        blocked_at: iso(clock.now()),
      }
      state.blocklist = state.blocklist.filter((r) => r.id !== id).concat(rec)
      return rec
    },
  },
}
