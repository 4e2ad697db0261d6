// The platform's read-only figures: the overview (counts of workspaces and
// resellers from their records, the day's money and activity from
// `state.platformFigures`), the error log (`state.systemErrors`) and the
// platform reports for 7 or 30 days (`state.platformReport(days)`, made up
// deterministically unless a test seeds `platformReport`), with CSV export.
import { sendCsv } from './platform-audit.mjs'

const DAY = 86_400_000

const DEMO_FIGURES = {
  today_income_cents: 128_800,
  month_income_cents: 3_456_700,
  pending_withdrawals: 2,
  pending_withdrawal_cents: 150_000,
  today_conversations: 57,
  today_ai_calls: 342,
}

function demoErrors(now) {
  const sources = ['panic', 'http', 'worker', 'db']
  const out = []
  for (let i = 1; i <= 23; i++) {
    const source = sources[i % sources.length]
    out.push({
      id: i,
      source,
      message: source === 'panic' ? `runtime error: index out of range [${i}] with length ${i}` : `upstream timeout after 30s (#${i})`,
      path: i % 5 === 0 ? '' : `/api/agent/conversations/${100 + i}/messages`,
      detail: i % 7 === 0 ? '' : `goroutine ${i} [running]:\nmain.handler(0x${(4096 + i).toString(16)})\n\t/srv/app/handler.go:${40 + i}\nmain.serve()\n\t/srv/app/server.go:88`,
      created_at: new Date(now - (24 - i) * 3 * 3600_000).toISOString(),
    })
  }
  return out
}

/** A made-up but stable report of the last `days` days up to `now`. */
export function demoReport(days, now) {
  const daily = []
  const tenants = []
  for (let i = days - 1; i >= 0; i--) {
    const day = new Date(now - i * DAY).toISOString().slice(5, 10)
    const k = (days - i) % 7
    daily.push({ day, plan_cents: 20_000 + k * 3_500, pack_cents: 8_000 + k * 1_200 })
    tenants.push({ day, direct_cnt: k % 3, ref_cnt: k % 2 })
  }
  const sum = (list, f) => list.reduce((n, x) => n + f(x), 0)
  const planCents = sum(daily, (d) => d.plan_cents)
  const packCents = sum(daily, (d) => d.pack_cents)
  const scale = days / 7
  return {
    summary: {
      income_cents: planCents + packCents,
      plan_orders: Math.round(12 * scale),
      pack_orders: Math.round(30 * scale),
      new_tenants: sum(tenants, (t) => t.direct_cnt + t.ref_cnt),
      new_tenants_ref: sum(tenants, (t) => t.ref_cnt),
      credits_used: Math.round(8_400 * scale),
      ai_calls: Math.round(2_310 * scale),
      ai_tokens: Math.round(1_254_000 * scale),
      active_tenants: 2,
      total_tenants: 2,
    },
    income_by_currency: [
      { currency: 'CNY', cents: planCents + packCents - Math.round(9_900 * scale) },
      { currency: 'USD', cents: Math.round(1_400 * scale) },
    ],
    ai_by_model: [
      { model: 'gpt-mini', calls: Math.round(1_900 * scale), prompt_tokens: Math.round(820_000 * scale), completion_tokens: Math.round(240_000 * scale), credits: Math.round(1_900 * scale), tenants_used: 2 },
      { model: 'qwen3-plus', calls: Math.round(410 * scale), prompt_tokens: Math.round(150_000 * scale), completion_tokens: 9_800, credits: Math.round(1_230 * scale), tenants_used: 1 },
    ],
    usage_by_kind: [
      { kind: 1, calls: Math.round(1_600 * scale), tokens: Math.round(900_000 * scale) },
      { kind: 4, calls: Math.round(500 * scale), tokens: Math.round(230_000 * scale) },
      { kind: 6, calls: Math.round(210 * scale), tokens: Math.round(124_000 * scale) },
    ],
    credits_by_scene: [
      { scene: 'chat', credits: Math.round(6_800 * scale) },
      { scene: 'translate', credits: Math.round(1_600 * scale) },
    ],
    income_daily: daily,
    new_tenants_daily: tenants,
  }
}

export default {
  name: 'platform-overview',
  load(state, seed, now) {
    state.platformFigures = { ...DEMO_FIGURES, ...(seed.platformFigures ?? {}) }
    state.systemErrors = (seed.systemErrors ?? demoErrors(now)).map((e, i) => ({ id: i + 1, source: '', message: '', path: '', detail: '', created_at: new Date(now).toISOString(), ...e }))
    state.platformReport = seed.platformReport ? () => structuredClone(seed.platformReport) : (days) => demoReport(days, state.clock.now())
  },
  routes({ route, state, clock, fail, page, iso }) {
    route('GET', '/api/platform/overview', () => {
      const now = clock.now()
      const today = iso(now).slice(0, 10)
      // Workspaces made before the fake started (the demo ones) count as a month old.
      const createdAt = (t) => t.created_at ?? iso(now - 30 * DAY - t.id * 3600_000)
      const resellerName = (t) => (state.resellers ?? []).find((r) => r.id === t.reseller_id)?.name ?? ''
      const recent = [...state.tenants].sort((a, b) => (createdAt(a) < createdAt(b) ? 1 : createdAt(a) > createdAt(b) ? -1 : b.id - a.id)).slice(0, 10)
      return {
        stats: {
          total_tenants: state.tenants.length,
          total_resellers: (state.resellers ?? []).length,
          today_tenants: state.tenants.filter((t) => createdAt(t).slice(0, 10) === today).length,
          ...state.platformFigures,
        },
        recent_tenants: recent.map((t) => ({
          id: t.id,
          name: t.name,
          created_at: createdAt(t),
          reseller_name: resellerName(t),
          status: t.status ?? 0,
        })),
      }
    })

    route('GET', '/api/platform/system-errors', (ctx) => {
      const rows = [...state.systemErrors].sort((a, b) => b.id - a.id)
      return page(rows, ctx.query, 20)
    })

    const daysOf = (ctx) => {
      const d = Number(ctx.query.days)
      if (d !== 7 && d !== 30) fail(400, 'badRequest')
      return d
    }

    route('GET', '/api/platform/reports', (ctx) => state.platformReport(daysOf(ctx)))

    route('GET', '/api/platform/reports/export', (ctx) => {
      const r = state.platformReport(daysOf(ctx))
      const s = r.summary
      const lines = [
        ['metric', 'value'],
        ...Object.entries(s).map(([k, v]) => [k, v]),
        [],
        ['day', 'plan_cents', 'pack_cents', 'direct_tenants', 'referred_tenants'],
        ...r.income_daily.map((d, i) => [d.day, d.plan_cents, d.pack_cents, r.new_tenants_daily[i]?.direct_cnt ?? 0, r.new_tenants_daily[i]?.ref_cnt ?? 0]),
      ]
      sendCsv(ctx.res, 'platform-report.csv', lines)
    })
  },
}
