// What an agent does with a conversation beyond reading and answering it
// (the core serves the lists, the thread, claim and take-over): resolve,
// reopen, return to the queue, transfer to an agent or into a group's queue,
// assign (administrators) and leader-assign (group leaders); the agent groups
// and the caller's group members as the workspace reads them; conversation
// labels; and the customer card of a conversation's detail record (the
// customer linked to its visitor).
//
// Groups, members and leaders are the team area's (`group_id`, `is_leader`
// on the users); a member is online while their `availability` is 0 (seed
// `availability`: {user id: 0|1|2}). The tenant's labels are the team
// area's too. Seed `convLabels`: [{conversation_id, label_id}] (default: VIP
// on conversation 1).

const demoConvLabels = () => [{ conversation_id: 1, label_id: 1 }]

export default {
  name: 'conversations',
  // after team (groups and labels) and the CRM areas
  order: 2,
  texts: {
    notResolved: ['会话未结束', 'The conversation is not resolved.'],
    alreadyResolved: ['会话已结束', 'The conversation is already resolved.'],
    notQueued: ['会话不在排队中', 'The conversation is not waiting in the queue.'],
    noSuchAgent: ['坐席不存在', 'No such agent.'],
    noSuchGroup: ['坐席组不存在', 'No such agent group.'],
    noSuchLabel: ['标签不存在', 'No such label.'],
    notYourself: ['不能转接给自己', 'You cannot transfer a conversation to yourself.'],
    leadersOnlyAssign: ['仅组长可指派本组成员', 'Only a group leader can assign to the members of the group.'],
  },

  load(state, seed) {
    const convs = new Map(state.conversations.map((c) => [c.id, c]))
    state.convLabels = (seed.convLabels ?? demoConvLabels())
      .filter((l) => convs.has(Number(l.conversation_id)))
      .map((l) => ({ tenant_id: convs.get(Number(l.conversation_id)).tenant_id, conversation_id: Number(l.conversation_id), label_id: Number(l.label_id) }))

    // The detail record's customer card: the customer linked to the conversation's visitor.
    state.customerCard = (conv) => {
      const v = (state.visitors ?? []).find((x) => x.id === conv.visitor_id && x.tenant_id === conv.tenant_id)
      const c = v && (state.customers ?? []).find((x) => x.id === v.customer_id && x.tenant_id === conv.tenant_id && !x.deleted_at)
      if (!c) return null
      const stage = (state.customerStages ?? []).find((s) => s.id === c.stage_id && s.tenant_id === c.tenant_id)
      const owner = state.users.find((u) => u.id === c.owner_id && u.tenant_id === c.tenant_id)
      const follows = (state.follows ?? []).filter((f) => f.customer_id === c.id && f.tenant_id === c.tenant_id)
      const last = follows.slice().sort((a, b) => String(b.happened_at).localeCompare(String(a.happened_at)) || b.id - a.id)[0]
      return {
        id: c.id,
        name: c.name,
        display_seq: c.display_seq,
        suspect_dup: !!c.suspect_dup,
        stage_id: stage ? c.stage_id : null,
        owner_id: owner ? c.owner_id : null,
        owner_name: owner?.name ?? '',
        last_follow: last?.content ?? '',
        todo_count: follows.filter((f) => !f.done && f.next_at).length,
        tags: (c.tag_ids ?? [])
          .map((id) => (state.customerTags ?? []).find((t) => t.id === id && t.tenant_id === c.tenant_id))
          .filter(Boolean)
          .map(({ id, name }) => ({ id, name })),
        company: c.company ?? '',
        title: c.title ?? '',
      }
    }
  },

  routes({ route, state, fail, body, broadcast, conversationOf, addMessage, publicConv, iso, clock }) {
    const tenantOf = (ctx) => ctx.user.tenant_id
    const agentOf = (ctx, id) => {
      const u = state.users.find((x) => x.id === Number(id) && x.tenant_id === tenantOf(ctx) && Number(x.status ?? 0) === 0)
      return u ?? fail(400, 'noSuchAgent')
    }
    const changed = (conv) =>
      broadcast(conv.tenant_id, { t: 'conv.update', d: { conversation_id: conv.id, status: conv.status, assignee_id: conv.assignee_id } })
    const notice = (conv, content, key = '', args = null) =>
      addMessage(conv, { sender_kind: 3, content_type: 4, content, content_key: key, content_args: args })
    const queue = (conv) => {
      conv.status = 1
      conv.assignee_id = 0
      conv.queued_at = iso(clock.now())
    }
    const open = (conv) => conv.status !== 3 || fail(409, 'alreadyResolved')
    const membersOf = (groupId, tenantId) =>
      state.users.filter((u) => u.tenant_id === tenantId && u.group_id === groupId && Number(u.status ?? 0) === 0)
    const onlineOf = (list) => list.filter((u) => u.availability === 0).length

    route('POST', '/api/agent/conversations/:id/resolve', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      open(conv)
      conv.status = 3
      notice(conv, 'Conversation resolved', 'sys.resolved')
      changed(conv)
      return {}
    })

    route('POST', '/api/agent/conversations/:id/reopen', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      if (conv.status !== 3) fail(409, 'notResolved')
      conv.status = 2
      conv.assignee_id = ctx.user.id
      notice(conv, `Conversation reopened by ${ctx.user.name}`)
      changed(conv)
      return publicConv(conv, true)
    })

    route('POST', '/api/agent/conversations/:id/requeue', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      open(conv)
      const note = body(ctx).note
      conv.requeue_note = typeof note === 'string' ? note : ''
      queue(conv)
      changed(conv)
      return {}
    })

    route('POST', '/api/agent/conversations/:id/transfer', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      open(conv)
      const b = body(ctx)
      const to = agentOf(ctx, b.to)
      if (to.id === ctx.user.id) fail(400, 'notYourself')
      conv.status = 2
      conv.assignee_id = to.id
      conv.transfer_note = typeof b.note === 'string' ? b.note : ''
      notice(conv, `The conversation was transferred to ${to.name}`, 'sys.transfer', { agent: to.name })
      changed(conv)
      return {}
    })

    route('POST', '/api/agent/conversations/:id/transfer-group', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      open(conv)
      const g = (state.groups ?? []).find((x) => x.id === Number(body(ctx).group_id) && x.tenant_id === tenantOf(ctx))
      if (!g) fail(400, 'noSuchGroup')
      queue(conv)
      conv.group_id = g.id
      changed(conv)
      return { no_agent_online: onlineOf(membersOf(g.id, g.tenant_id)) === 0 }
    })

    // Administrators give a queued conversation to any agent.
    route('POST', '/api/agent/conversations/:id/assign', (ctx) => {
      if (ctx.user.role !== 1) fail(403, 'adminOnly')
      const conv = conversationOf(ctx, ctx.params.id)
      if (conv.status !== 1) fail(409, 'notQueued')
      const to = agentOf(ctx, body(ctx).to)
      conv.status = 2
      conv.assignee_id = to.id
      changed(conv)
      return {}
    })

    // A group leader gives a queued conversation to a member of the group.
    route('POST', '/api/agent/conversations/:id/leader-assign', (ctx) => {
      const me = ctx.user
      if (!me.is_leader || !me.group_id) fail(403, 'leadersOnlyAssign')
      const conv = conversationOf(ctx, ctx.params.id)
      if (conv.status !== 1) fail(409, 'notQueued')
      const to = agentOf(ctx, body(ctx).to)
      if (to.group_id !== me.group_id) fail(403, 'leadersOnlyAssign')
      conv.status = 2
      conv.assignee_id = to.id
      changed(conv)
      return {}
    })

    route('GET', '/api/agent/groups', (ctx) => ({
      items: (state.groups ?? [])
        .filter((g) => g.tenant_id === tenantOf(ctx))
        .map((g) => {
          const members = membersOf(g.id, g.tenant_id)
          return { id: g.id, name: g.name, online_count: onlineOf(members), member_count: members.length }
        }),
    }))

    // The members of the caller's group (none when the caller is in no group).
    route('GET', '/api/agent/group/members', (ctx) => ({
      items: ctx.user.group_id
        ? membersOf(ctx.user.group_id, tenantOf(ctx)).map((u) => ({
            id: u.id,
            display_name: u.display_name ?? '',
            name: u.name,
            is_leader: !!u.is_leader,
            availability: u.availability,
          }))
        : [],
    }))

    // ---- labels ----
    const labelOf = (ctx, id) =>
      (state.labels ?? []).find((l) => l.id === Number(id) && l.tenant_id === tenantOf(ctx)) ?? fail(400, 'noSuchLabel')
    const pubLabel = ({ id, name, color }) => ({ id, name, color })
    route('GET', '/api/agent/labels', (ctx) => ({ items: (state.labels ?? []).filter((l) => l.tenant_id === tenantOf(ctx)).map(pubLabel) }))
    route('GET', '/api/agent/conversations/:id/labels', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      const ids = state.convLabels.filter((l) => l.conversation_id === conv.id).map((l) => l.label_id)
      return { items: (state.labels ?? []).filter((l) => l.tenant_id === conv.tenant_id && ids.includes(l.id)).map(pubLabel) }
    })
    route('POST', '/api/agent/conversations/:id/labels', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      const label = labelOf(ctx, body(ctx).label_id)
      if (!state.convLabels.some((l) => l.conversation_id === conv.id && l.label_id === label.id)) {
        state.convLabels.push({ tenant_id: conv.tenant_id, conversation_id: conv.id, label_id: label.id })
      }
      return {}
    })
    route('DELETE', '/api/agent/conversations/:id/labels/:labelId', (ctx) => {
      const conv = conversationOf(ctx, ctx.params.id)
      state.convLabels = state.convLabels.filter((l) => !(l.conversation_id === conv.id && l.label_id === Number(ctx.params.labelId)))
      return {}
    })
  },
}
