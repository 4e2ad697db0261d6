// The tenant's figures: today's overview of the dashboard, the service report
// over a range (optionally of one channel), the group and customer reports.
// (The platform's announcements that the dashboard lists are served by
// areas/announcements.mjs, from what the operators published.)
//
// The figures are computed from a small activity record per tenant, day and
// channel, so a range or a channel changes what the reports say:
//   activity: [{tenant_id, age_d (0 = today), channel_id, conversations,
//               ai_resolved, handoffs: [visitor, no answer, keyword, follow-ups],
//               csat_good, csat_total, agents: {<user id>: {handled, resolved,
//               csat_good, csat_total}}}]
//   usage:    [{tenant_id, age_d, model, kind, calls, tokens, credits}]
// Seed members (each replaces its demo data): `activity`, `usage`,
// `pendingQuestions` ({<tenant id>: n}).
// Tenant 2 has no activity at all (an empty dashboard).

const DAY_MS = 86_400_000
// The billing scene of each AI call kind; kind 6 (embeddings) has none.
const SCENES = { 1: 'chat', 2: 'summary', 3: 'suggest', 4: 'translate', 5: 'detect' }
// Average first reply and resolution times of the demo groups, in turn.
const GROUP_TIMES = [
  [3900, 7260],
  [125, 2400],
  [45, 600],
]

function demoActivity() {
  const out = []
  for (let d = 0; d < 40; d++) {
    for (const ch of [1, 2, 3]) {
      // The old landing page (channel 3) was switched off ten days ago.
      if (ch === 3 && d < 10) continue
      const conversations = (ch === 1 ? 9 : ch === 2 ? 5 : 2) + ((d * 7 + ch * 3) % 5)
      const ai = Math.floor(conversations * (ch === 1 ? 0.6 : 0.4))
      const handed = conversations - ai
      const good = Math.max(0, handed - 1 - (d % 2))
      const a2 = Math.ceil(handed * 0.6)
      out.push({
        tenant_id: 1,
        age_d: d,
        channel_id: ch,
        conversations,
        ai_resolved: ai,
        handoffs: [Math.ceil(handed / 2), Math.floor(handed / 3), d % 3 === 0 ? 1 : 0, ch === 1 && d % 4 === 0 ? 1 : 0],
        csat_good: good,
        csat_total: handed,
        agents: {
          2: { handled: a2, resolved: Math.max(0, a2 - 1), csat_good: Math.min(good, a2), csat_total: a2 },
          1: { handled: handed - a2, resolved: handed - a2, csat_good: Math.max(0, good - a2), csat_total: handed - a2 },
        },
      })
    }
  }
  return out
}

function demoUsage() {
  const out = []
  for (let d = 0; d < 40; d++) {
    const chat = 20 + (d % 7)
    out.push({ tenant_id: 1, age_d: d, model: 'gpt-4o-mini', kind: 1, calls: chat, tokens: chat * 350, credits: chat })
    if (d % 2 === 0) out.push({ tenant_id: 1, age_d: d, model: 'gpt-4o-mini', kind: 2, calls: 4, tokens: 2400, credits: 2 })
    out.push({ tenant_id: 1, age_d: d, model: 'qwen-mt', kind: 4, calls: 6, tokens: 900, credits: 3 })
    if (d % 5 === 1) out.push({ tenant_id: 1, age_d: d, model: 'text-embedding-3-small', kind: 6, calls: 12, tokens: 18000, credits: 0 })
  }
  // A call kind this console does not know yet.
  out.push({ tenant_id: 1, age_d: 3, model: 'gpt-4o-mini', kind: 9, calls: 1, tokens: 120, credits: 1 })
  return out
}

const sum = (list, f) => list.reduce((s, x) => s + (Number(f(x)) || 0), 0)

export default {
  name: 'reports',

  load(state, seed) {
    state.activity = (seed.activity ?? demoActivity()).map((a) => ({ tenant_id: 1, handoffs: [], agents: {}, ...a }))
    state.aiUsage = (seed.usage ?? demoUsage()).map((u) => ({ tenant_id: 1, ...u }))
    state.pendingQuestions = { 1: 2, ...(seed.pendingQuestions ?? {}) }
  },

  routes({ route, state, fail, iso, clock }) {
    const tenantOf = (ctx) => ctx.user.tenant_id
    const today = () => Date.parse(iso(clock.now()).slice(0, 10))
    const dayOf = (age) => iso(today() - age * DAY_MS).slice(0, 10)
    const rangeOf = (q) => Math.min(90, Math.max(1, Math.floor(Number(q.days)) || 7))

    /** The tenant's activity of the last `days` days, of one channel when given. */
    function activity(ctx, days, channel) {
      return state.activity.filter(
        (a) => a.tenant_id === tenantOf(ctx) && a.age_d < days && (!channel || a.channel_id === channel),
      )
    }

    route('GET', '/api/admin/overview', (ctx) => {
      const t = tenantOf(ctx)
      const now = activity(ctx, 1, 0)
      const good = sum(now, (a) => a.csat_good)
      const rated = sum(now, (a) => a.csat_total)
      const settings = state.tenantSettings?.get(t) ?? {}
      const nowMs = clock.now()
      return {
        conversations: sum(now, (a) => a.conversations),
        ai_resolved: sum(now, (a) => a.ai_resolved),
        handoffs: sum(now, (a) => sum(a.handoffs, (n) => n)),
        queued: state.conversations.filter((c) => c.tenant_id === t && c.status === 1).length,
        csat_pct: rated ? Math.round((good / rated) * 1000) / 10 : 0,
        csat_count: rated,
        credits_balance: settings.credits_balance ?? 0,
        plan_expires_at: settings.plan_expires_at || null,
        pending_questions: state.pendingQuestions[t] ?? 0,
        overdue_tickets: (state.tickets ?? []).filter(
          (k) => k.tenant_id === t && k.status < 3 && k.due_at && Date.parse(k.due_at) < nowMs,
        ).length,
        non_admin_agents: state.users.filter((u) => u.tenant_id === t && u.role !== 1).length,
      }
    })

    route('GET', '/api/admin/reports', (ctx) => {
      const t = tenantOf(ctx)
      const days = rangeOf(ctx.query)
      const channel = Number(ctx.query.channel) || 0
      const rows = activity(ctx, days, channel)

      const trend = []
      for (let age = days - 1; age >= 0; age--) {
        const of = rows.filter((a) => a.age_d === age)
        if (of.length) trend.push({ day: dayOf(age), conversations: sum(of, (a) => a.conversations), ai_resolved: sum(of, (a) => a.ai_resolved) })
      }

      const channel_compare = state.channels
        .filter((c) => c.tenant_id === t && (!channel || c.id === channel))
        .map((c) => {
          const of = rows.filter((a) => a.channel_id === c.id)
          return {
            id: c.id,
            name: c.name,
            status: c.status,
            conversations: sum(of, (a) => a.conversations),
            ai_resolved: sum(of, (a) => a.ai_resolved),
            csat_good: sum(of, (a) => a.csat_good),
            csat_total: sum(of, (a) => a.csat_total),
          }
        })

      // The real server sends the counts of its grouping query as text.
      const handoff_reasons = [1, 2, 3, 4]
        .map((type) => ({ handoff_type: type, cnt: String(sum(rows, (a) => a.handoffs[type - 1])) }))
        .filter((h) => h.cnt !== '0')

      const agents = state.users
        .filter((u) => u.tenant_id === t)
        .map((u) => {
          const of = rows.map((a) => a.agents[u.id]).filter(Boolean)
          return {
            id: u.id,
            name: u.name,
            handled: sum(of, (x) => x.handled),
            resolved: sum(of, (x) => x.resolved),
            csat_good: sum(of, (x) => x.csat_good),
            csat_total: sum(of, (x) => x.csat_total),
          }
        })
        .filter((a) => a.handled > 0)
        .sort((a, b) => b.handled - a.handled)

      const usage = state.aiUsage.filter((u) => u.tenant_id === t && u.age_d < days)
      const kinds = [...new Set(usage.map((u) => u.kind))].sort((a, b) => a - b)
      const usage_by_kind = kinds.map((kind) => {
        const of = usage.filter((u) => u.kind === kind)
        return { kind, calls: sum(of, (u) => u.calls), tokens: sum(of, (u) => u.tokens) }
      })
      const token_usage = [...usage]
        .sort((a, b) => a.age_d - b.age_d || a.kind - b.kind)
        .map((u) => ({ day: dayOf(u.age_d), model: u.model, kind: u.kind, calls: u.calls, tokens: u.tokens }))
      const scenes = new Map()
      for (const u of usage) {
        const scene = SCENES[u.kind]
        if (scene) scenes.set(scene, (scenes.get(scene) ?? 0) + (Number(u.credits) || 0))
      }
      const credits_by_scene = [...scenes].map(([scene, credits]) => ({ scene, credits }))

      return { trend, channel_compare, handoff_reasons, agents, usage_by_kind, token_usage, credits_by_scene }
    })

    route('GET', '/api/agent/reports/groups', (ctx) => {
      const t = tenantOf(ctx)
      const rows = activity(ctx, rangeOf(ctx.query), 0)
      const groups = (state.groups ?? []).filter((g) => g.tenant_id === t)
      return {
        items: groups.map((g, i) => {
          const channels = state.channels.filter((c) => c.group_id === g.id).map((c) => c.id)
          const of = rows.filter((a) => channels.includes(a.channel_id))
          const conversations = sum(of, (a) => a.conversations)
          const [first, resolve] = conversations ? GROUP_TIMES[i % GROUP_TIMES.length] : [0, 0]
          return {
            id: g.id,
            name: g.name,
            conversations,
            avg_first_reply_sec: first,
            avg_resolve_sec: resolve,
            csat_good: sum(of, (a) => a.csat_good),
            csat_total: sum(of, (a) => a.csat_total),
          }
        }),
      }
    })

    route('GET', '/api/agent/reports/customers', (ctx) => {
      const t = tenantOf(ctx)
      const days = rangeOf(ctx.query)
      const since = today() - (days - 1) * DAY_MS
      const customers = (state.customers ?? []).filter((c) => c.tenant_id === t && !c.deleted_at)
      const stages = (state.customerStages ?? []).filter((s) => s.tenant_id === t).sort((a, b) => a.sort - b.sort)
      const stage_dist = stages.map((s) => ({ name: s.name, count: customers.filter((c) => c.stage_id === s.id).length }))
      const noStage = customers.filter((c) => !stages.some((s) => s.id === c.stage_id)).length
      if (noStage) stage_dist.push({ name: '', count: noStage })

      const fresh = customers.filter((c) => Date.parse(c.created_at) >= since)
      const byDay = new Map()
      for (const c of fresh) byDay.set(c.created_at.slice(0, 10), (byDay.get(c.created_at.slice(0, 10)) ?? 0) + 1)
      const daily_new = [...byDay].sort(([a], [b]) => a.localeCompare(b)).map(([day, count]) => ({ day, count }))

      const bySource = new Map()
      for (const c of customers) {
        // Where the customer came from: the channel of the visitor it was made from.
        const from = c.source_channel_id ?? (state.visitors ?? []).find((v) => v.customer_id === c.id)?.channel_id
        const name = state.channels.find((ch) => ch.id === from)?.name ?? ''
        bySource.set(name, (bySource.get(name) ?? 0) + 1)
      }
      const channel_dist = [...bySource].map(([name, count]) => ({ name, count }))

      const won = new Set(stages.filter((s) => s.is_won).map((s) => s.id))
      const agent_stats = state.users
        .filter((u) => u.tenant_id === t)
        .map((u) => {
          const owned = customers.filter((c) => c.owner_id === u.id)
          const wonCount = owned.filter((c) => won.has(c.stage_id)).length
          return {
            user_id: u.id,
            name: u.name,
            follows: owned.filter((c) => c.last_contact_at && Date.parse(c.last_contact_at) >= since).length,
            owned: owned.length,
            won: wonCount,
            rate: owned.length ? wonCount / owned.length : 0,
          }
        })
        .filter((a) => a.owned > 0)

      const deals = (state.deals ?? []).filter((d) => d.tenant_id === t)
      const funnel = (state.dealStages ?? [])
        .filter((s) => s.tenant_id === t)
        .sort((a, b) => a.sort - b.sort)
        .map((s) => {
          const of = deals.filter((d) => d.stage_id === s.id)
          return { name: s.name, count: of.length, amount_cents: sum(of, (d) => d.amount_cents) }
        })

      return { total: customers.length, stage_dist, daily_new, channel_dist, agent_stats, funnel }
    })
  },
}
