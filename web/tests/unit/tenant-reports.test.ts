// The tenant's figures: the rules of rates, shares, durations and bar widths,
// the plan and credit warnings, the reports page's three reads (channel
// filter, failures, answers of an older load dropped) and the dashboard
// (all reads or nothing, charts drawn and disposed, leaderboard, to-dos,
// announcements, onboarding).
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { setLang } from '@/i18n'
import { toasts } from '@/ui/host'
import {
  barWidth,
  count,
  creditsLow,
  dayText,
  duration,
  fractionPct,
  handoffLabel,
  kindCredits,
  kindLabel,
  pct0,
  planWarning,
  rate,
  share,
} from '@/views/merchant/reports'
import { channelOption, handoffOption, trendOption } from '@/views/merchant/home'
import ReportsView from '@/views/merchant/ReportsView.vue'
import HomeView from '@/views/merchant/HomeView.vue'
import { $, $$, cells, click, cleanup, idle, mountPage, setValue, texts, type Page } from './page-harness'

// The chart library stands in as a recorder: what each chart was given, and its end.
const charts = vi.hoisted(() => [] as { options: Record<string, unknown>[]; disposed: boolean; resized: number }[])
vi.mock('@/ui/charts', () => ({
  echarts: {
    init: () => {
      const c = { options: [] as Record<string, unknown>[], disposed: false, resized: 0 }
      charts.push(c)
      return {
        setOption: (o: Record<string, unknown>) => c.options.push(o),
        resize: () => c.resized++,
        dispose: () => {
          c.disposed = true
        },
      }
    },
  },
}))

beforeAll(() => setLang('en'))

describe('rates, shares and durations', () => {
  it.each([
    [5, 10, '50%'],
    [1, 3, '33%'],
    [2, 3, '67%'],
    [1, 8, '13%'],
    [0, 0, '-'],
    [3, 0, '-'],
    [3, undefined, '-'],
    [3, null, '-'],
    [3, '4', '75%'],
    [undefined, 4, '0%'],
  ])('rate(%j, %j) = %s', (n, d, want) => expect(rate(n, d)).toBe(want))

  it.each([
    [7, 7],
    ['12', 12],
    [' ', 0],
    ['abc', 0],
    [null, 0],
    [undefined, 0],
    [Infinity, 0],
  ])('count(%j) = %j', (v, want) => expect(count(v)).toBe(want))

  it.each([
    [9, 18, 50],
    [0, 0, 0],
    [5, undefined, 0],
    [1, 6, 17],
  ])('the AI share of %j of %j is %i %', (n, d, want) => expect(pct0(n, d)).toBe(want))

  it.each([
    [1, 3, '33.3%'],
    [2, 3, '66.7%'],
    [1, 16, '6.3%'],
    [3, 3, '100.0%'],
    [0, 5, '0.0%'],
    [1, 0, '-'],
    [1, undefined, '-'],
  ])('share(%j, %j) = %s', (c, t, want) => expect(share(c, t)).toBe(want))

  it.each([
    [0.5, '50%'],
    [1, '100%'],
    [0.125, '13%'],
    [0, '0%'],
    [undefined, '-'],
  ])('a win rate of %j shows %s', (f, want) => expect(fractionPct(f)).toBe(want))

  it.each([
    [3900, '1h5m'],
    [3600, '1h0m'],
    [125, '2m5s'],
    [60, '1m0s'],
    [45, '45s'],
    [0, '-'],
    [undefined, '-'],
    [null, '-'],
  ])('duration(%j) = %s', (s, want) => expect(duration(s)).toBe(want))
})

describe('bar widths', () => {
  it.each([
    [10, [10, 5], 100],
    [5, [10, 5], 50],
    ['5', ['10', '5'], 50],
    [1, [3], 33],
    [0, [0, 0], 0],
    // the largest value is at least 1, so a lone fraction does not fill the bar
    [0.5, [0.5], 50],
    [undefined, [4], 0],
  ])('%j of %j is %i %', (v, list, want) => expect(barWidth(v, list)).toBe(want))
})

describe('labels of call kinds and hand-off reasons', () => {
  const scenes = [
    { scene: 'chat', credits: 1200 },
    { scene: 'translate', credits: 30 },
  ]
  it.each([
    [1, 'AI chat', '1,200'],
    [4, 'Live translation', '30'],
    [2, 'Recap', '-'],
    [6, 'Embedding', '-'],
    [9, 'Type 9', '-'],
  ])('kind %i is "%s" and costs %s', (kind, label, credits) => {
    expect(kindLabel(kind)).toBe(label)
    expect(kindCredits(kind, scenes)).toBe(credits)
  })

  it.each([
    [1, 'Visitor request'],
    [4, 'Repeated follow-ups'],
    ['2', "AI couldn't answer"],
    [7, '7'],
  ])('hand-off type %j is "%s"', (t, want) => expect(handoffLabel(t)).toBe(want))
})

describe('plan and credit warnings', () => {
  const now = Date.parse('2024-05-01T12:00:00Z')
  const inDays = (d: number) => new Date(now + d * 86_400_000).toISOString()
  it.each([
    ['14.5 days left', inDays(14.5), { key: 'home.planExpireIn', n: 14 }],
    ['15 days left', inDays(15), null],
    ['a day and a bit', inDays(1.2), { key: 'home.planExpireIn', n: 1 }],
    ['half a day', inDays(0.5), { key: 'home.planExpireToday', n: 0 }],
    ['already past', inDays(-3), { key: 'home.planExpireToday', n: -3 }],
    ['no end', null, null],
    ['an empty end', '', null],
    ['an unreadable end', 'soon', null],
  ])('%s', (_w, end, want) => expect(planWarning(end, now)).toEqual(want))

  it.each([
    [99, true],
    [100, false],
    [0, true],
    [undefined, false],
    [null, false],
  ])('a balance of %j warns: %s', (b, want) => expect(creditsLow(b)).toBe(want))

  it('a server day is shown as that calendar day in any time zone', () => {
    // read as an instant (midnight UTC) it would be 30 April west of Greenwich
    expect(dayText('2024-05-01')).toBe(new Intl.DateTimeFormat('en', { year: 'numeric', month: 'short', day: 'numeric' }).format(new Date(2024, 4, 1)))
  })
})

describe('chart options', () => {
  it('the trend shows MM-DD days, bars of chats and a line of AI resolutions', () => {
    const o = trendOption([
      { day: '2024-05-01', conversations: 4, ai_resolved: 1 },
      { day: '2024-05-02', conversations: 0, ai_resolved: 0 },
    ]) as { xAxis: { data: string[] }; series: { type: string; data: number[] }[] }
    expect(o.xAxis.data).toEqual(['05-01', '05-02'])
    expect(o.series.map((s) => [s.type, s.data])).toEqual([
      ['bar', [4, 0]],
      ['line', [1, 0]],
    ])
  })

  it('hand-off counts sent as text become slice values; no rows give the centred text', () => {
    const o = handoffOption([{ handoff_type: 2, cnt: '7' }]) as { series: { data: unknown[] }[] }
    expect(o.series[0].data).toEqual([{ name: "AI couldn't answer", value: 7 }])
    expect(handoffOption([])).toEqual({
      graphic: expect.objectContaining({ style: expect.objectContaining({ text: 'No chats in the last 7 days' }) }),
    })
  })

  it('the channels are categories of two bar series', () => {
    const o = channelOption([{ name: 'Web', conversations: 3, ai_resolved: 2 }]) as { yAxis: { data: string[] }; series: { data: number[] }[] }
    expect(o.yAxis.data).toEqual(['Web'])
    expect(o.series.map((s) => s.data)).toEqual([[3], [2]])
  })
})

// ---- the reports page ----

const REPORT = (label: string) => ({
  trend: [{ day: '2024-05-01', conversations: 10, ai_resolved: 4 }],
  channel_compare: [
    { id: 1, name: label, status: 0, conversations: 10, ai_resolved: 4, csat_good: 1, csat_total: 3 },
    { id: 3, name: 'Old', status: 1, conversations: 0, ai_resolved: 0, csat_good: 0, csat_total: 0 },
  ],
  handoff_reasons: [
    { handoff_type: 1, cnt: '10' },
    { handoff_type: 2, cnt: 5 },
  ],
  agents: [{ id: 2, name: 'Alex', handled: 6, resolved: 5, csat_good: 0, csat_total: 0 }],
  usage_by_kind: [
    { kind: 6, calls: 3, tokens: 1200 },
    { kind: 9, calls: 1, tokens: 10 },
  ],
  token_usage: [],
  credits_by_scene: [],
})
const GROUPS = { items: [{ id: 1, name: 'Pre-sales', conversations: 8, avg_first_reply_sec: 3900, avg_resolve_sec: 125, csat_good: 1, csat_total: 2 }] }
const CUSTOMERS = {
  total: 3,
  stage_dist: [{ name: 'Lead', count: 2 }, { name: '', count: 1 }],
  daily_new: [],
  channel_dist: [{ name: 'Website', count: 1 }, { name: '', count: 2 }],
  agent_stats: [{ user_id: 2, name: 'Alex', follows: 1, owned: 2, won: 1, rate: 0.5 }],
  funnel: [],
}

let page: Page | undefined
afterEach(() => {
  cleanup(page)
  page = undefined
  charts.length = 0
  localStorage.clear()
})

const reads = (http: Page['http']) => http.requests.filter((r) => r.method === 'GET').map((r) => [r.url, r.params ?? null])

async function openReports(routes: (http: Page['http']) => void) {
  page = await mountPage(ReportsView, {
    path: '/merchant/reports',
    storage: { role: '1' },
    routes: (http) => {
      http.on('GET', '/agent/channels', { body: { items: [{ id: 1, name: 'Website', status: 0 }, { id: 3, name: 'Old', status: 1 }] } })
      routes(http)
    },
  })
  return page
}

describe('the reports page', () => {
  it('reads the three reports in order and shows the figures', async () => {
    const { http } = await openReports((h) =>
      h
        .on('GET', '/admin/reports', { body: REPORT('Website') })
        .on('GET', '/agent/reports/groups', { body: GROUPS })
        .on('GET', '/agent/reports/customers', { body: CUSTOMERS }),
    )
    expect(reads(http).slice(1)).toEqual([
      ['/admin/reports', { days: 7 }],
      ['/agent/reports/groups', { days: 7 }],
      ['/agent/reports/customers', { days: 7 }],
    ])
    expect(texts('.rep-channel option')).toEqual(['All channels', 'Website', 'Old (disabled)'])
    expect(cells('.rep-channels .rep-row')).toEqual(['Website 10 4 40% 33%', 'Old(disabled) 0 0 - -'])
    expect($$('.rep-handoffs .bar').map((b) => b.style.width)).toEqual(['100%', '50%'])
    expect(cells('.rep-groups .rep-row')).toEqual(['Pre-sales 8 1h5m 2m5s 50%'])
    expect(cells('.rep-agents .rep-row')).toEqual(['Alex 6 5 -'])
    expect(cells('.rep-usage .rep-row')).toEqual(['Embedding 3 1,200 -', 'Type 9 1 10 -'])
    expect(cells('.rep-crm .fig-card')).toEqual(['Customers 3', 'Lead 2', 'Unowned 1'])
    expect(texts('.rep-crm-source .share')).toEqual(['33.3%', '66.7%'])
    expect(cells('.rep-crm-agents .rep-row')).toEqual(['Alex 1 2 1 50%'])
    expect(texts('.rep-usage-daily .empty-row')).toEqual(['No AI calls in this period'])
  })

  it('a channel changes the service report only; the range changes all three', async () => {
    const { http } = await openReports((h) =>
      h
        .on('GET', '/admin/reports', (req) => ({ body: REPORT(req.params?.channel ? 'Only website' : 'Website') }))
        .on('GET', '/agent/reports/groups', { body: GROUPS })
        .on('GET', '/agent/reports/customers', { body: CUSTOMERS }),
    )
    http.requests.length = 0
    await setValue('.rep-channel', '1')
    expect(reads(http)).toEqual([
      ['/admin/reports', { days: 7, channel: 1 }],
      ['/agent/reports/groups', { days: 7 }],
      ['/agent/reports/customers', { days: 7 }],
    ])
    expect(cells('.rep-channels .rep-row')[0]).toMatch(/^Only website/)
    http.requests.length = 0
    await click('.rep-range[data-days="30"]')
    expect(reads(http).map(([, p]) => p)).toEqual([{ days: 30, channel: 1 }, { days: 30 }, { days: 30 }])
    expect($('.rep-range.on')!.dataset.days).toBe('30')
  })

  it('a failed service report keeps every section and skips the other reads', async () => {
    let fail = false
    const { http } = await openReports((h) =>
      h
        .on('GET', '/admin/reports', () => (fail ? { status: 500, body: { message: 'down' } } : { body: REPORT('Website') }))
        .on('GET', '/agent/reports/groups', { body: GROUPS })
        .on('GET', '/agent/reports/customers', { body: CUSTOMERS }),
    )
    fail = true
    http.requests.length = 0
    await click('.rep-range[data-days="30"]')
    expect(reads(http).map(([u]) => u)).toEqual(['/admin/reports'])
    expect(cells('.rep-channels .rep-row')[0]).toMatch(/^Website/)
    expect(cells('.rep-groups .rep-row')).toEqual(['Pre-sales 8 1h5m 2m5s 50%'])
    expect(toasts).toEqual([])
  })

  it('a failed group or customer report empties its sections and shows the error with a reload, no "no data"', async () => {
    await openReports((h) =>
      h
        .on('GET', '/admin/reports', { body: REPORT('Website') })
        .on('GET', '/agent/reports/groups', { status: 500, body: {} })
        .on('GET', '/agent/reports/customers', { network: true }),
    )
    expect(texts('.rep-groups .empty-row')).toEqual([])
    expect(cells('.rep-crm .fig-card')).toEqual([])
    expect(texts('.rep-crm-source .empty-row')).toEqual([])
    expect($('.rep-load-error')).not.toBeNull()
    expect(cells('.rep-channels .rep-row')[0]).toMatch(/^Website/)
    page!.http.on('GET', '/agent/reports/groups', { body: { items: [] } }).on('GET', '/agent/reports/customers', { body: { total: 0 } })
    await click('.rep-load-error button')
    expect($('.rep-load-error')).toBeNull()
    expect(texts('.rep-groups .empty-row')).toEqual(['No group data'])
    expect(cells('.rep-crm .fig-card')).toEqual(['Customers 0'])
  })

  it('an older load answering last does not overwrite the newer one', async () => {
    const { http } = await openReports((h) =>
      h
        .on('GET', '/admin/reports', (req) => ({ body: REPORT(`${req.params?.days} days`) }))
        .on('GET', '/agent/reports/groups', { body: GROUPS })
        .on('GET', '/agent/reports/customers', { body: CUSTOMERS }),
    )
    const release = http.hold('GET', '/admin/reports')
    $('.rep-range[data-days="30"]')!.click()
    await idle()
    await click('.rep-range[data-days="7"]')
    expect(cells('.rep-channels .rep-row')[0]).toMatch(/^7 days/)
    release({ body: REPORT('30 days') })
    await idle()
    expect(cells('.rep-channels .rep-row')[0]).toMatch(/^7 days/)
  })
})

// ---- the dashboard ----

const OVERVIEW = {
  conversations: 18,
  ai_resolved: 9,
  handoffs: 10,
  queued: 2,
  csat_pct: 77.8,
  csat_count: 9,
  credits_balance: 99,
  plan_expires_at: null,
  pending_questions: 0,
  overdue_tickets: 3,
  non_admin_agents: 2,
}
const AGENTS = Array.from({ length: 7 }, (_, i) => ({ id: i + 1, name: `A${i + 1}`, handled: 10 - i, resolved: 1, csat_good: 1, csat_total: i ? 2 : 0 }))

async function openHome(o: { overview?: unknown; report?: unknown; notices?: unknown; storage?: Record<string, string> } = {}) {
  page = await mountPage(HomeView, {
    path: '/merchant',
    storage: { role: '1', ...o.storage },
    routes: (http) =>
      http
        .on('GET', '/admin/overview', (o.overview ?? { body: OVERVIEW }) as { body: unknown })
        .on('GET', '/admin/reports', (o.report ?? { body: { ...REPORT('Website'), agents: AGENTS } }) as { body: unknown })
        .on('GET', '/admin/announcements/unread', (o.notices ?? { body: { items: [{ id: 4, title: 'Maintenance' }] } }) as { body: unknown })
        .on('POST', '/admin/announcements/4/read', { body: {} }),
  })
  await idle()
  return page
}

describe('the dashboard', () => {
  it('fills the cards, the first five agents, the to-dos and draws the three charts', async () => {
    const { http } = await openHome()
    expect(http.requests.find((r) => r.url === '/admin/reports')!.params).toEqual({ days: 7 })
    expect(texts('.stat .st-value')).toEqual(['18', '9', '10', '77.8%', '99', '-'])
    expect(texts('.st-ai .st-sub')).toEqual(['50% resolved'])
    expect(cells('.leader-row')).toEqual(['A1 10 1 -', 'A2 9 1 50%', 'A3 8 1 50%', 'A4 7 1 50%', 'A5 6 1 50%'])
    expect($('.credit-bar')).not.toBeNull()
    expect($('.plan-bar')).toBeNull()
    expect($('.todo-questions')).toBeNull()
    expect(texts('.todo-tickets')).toEqual(['· 3 overdue tickets (handle them in the workspace)'])
    expect($('.todo-none')).toBeNull()
    expect(charts.map((c) => c.options.length)).toEqual([1, 1, 1])
    window.dispatchEvent(new Event('resize'))
    expect(charts.map((c) => c.resized)).toEqual([1, 1, 1])
    page!.wrapper.unmount()
    expect(charts.every((c) => c.disposed)).toBe(true)
    window.dispatchEvent(new Event('resize'))
    expect(charts.map((c) => c.resized)).toEqual([1, 1, 1])
    page = undefined
  })

  it.each([
    ['the overview', { overview: { status: 500, body: { message: 'x' } } }],
    ['the report', { report: { network: true } }],
    ['the announcements', { notices: { status: 403, body: {} } }],
  ])('when %s fails nothing is filled and no chart drawn; the error has a reload', async (_w, o) => {
    const { http } = await openHome(o)
    expect(texts('.stat .st-value')).toEqual(['', '', '', '', '', ''])
    expect($$('.notice')).toEqual([])
    expect(cells('.leader-row')).toEqual([])
    expect(texts('.leaders .empty-row')).toEqual([])
    expect($('.todo-none')).toBeNull()
    expect($('.home-load-error')).not.toBeNull()
    expect(charts).toEqual([])
    expect(toasts).toEqual([])
    http
      .on('GET', '/admin/overview', { body: OVERVIEW })
      .on('GET', '/admin/reports', { body: { ...REPORT('Website'), agents: AGENTS } })
      .on('GET', '/admin/announcements/unread', { body: { items: [] } })
    await click('.home-load-error button')
    expect($('.home-load-error')).toBeNull()
    expect(texts('.stat .st-value')[0]).toBe('18')
    expect(cells('.leader-row')).toHaveLength(5)
  })

  it('an absent balance shows no credit bar and 0 on the card; nothing to do says so', async () => {
    const { credits_balance, ...rest } = OVERVIEW
    void credits_balance
    await openHome({ overview: { body: { ...rest, overdue_tickets: 0, conversations: 0 } } })
    expect($('.credit-bar')).toBeNull()
    expect(texts('.st-credits .st-value')).toEqual(['0'])
    expect(texts('.st-ai .st-sub')).toEqual(['0% resolved'])
    expect(texts('.todo-none')).toEqual(['Nothing urgent right now'])
  })

  it('a dismissed announcement leaves only when the read mark was stored', async () => {
    const { http } = await openHome()
    http.on('POST', '/admin/announcements/4/read', { status: 500, body: { message: 'Try later' } })
    await click('.notice-dismiss')
    expect($$('.notice')).toHaveLength(1)
    expect(toasts.map((t) => t.text)).toEqual(['Try later'])
    http.on('POST', '/admin/announcements/4/read', { body: {} })
    await click('.notice-dismiss')
    expect($$('.notice')).toHaveLength(0)
  })

  it.each([
    ['agents and nothing stored', { non_admin_agents: 2 }, {}, false],
    ['no agents, nothing stored', { non_admin_agents: 0 }, {}, true],
    ['the count absent', {}, {}, true],
    ['no agents but dismissed before', { non_admin_agents: 0 }, { onboard_done: '1' }, false],
  ])('onboarding with %s: %s', async (_w, extra, storage, shown) => {
    const { non_admin_agents, ...rest } = OVERVIEW
    void non_admin_agents
    await openHome({ overview: { body: { ...rest, ...extra } }, storage })
    expect(!!$('[data-modal="onboarding"]')).toBe(shown)
  })

  it('onboarding never opens over a failed overview read; once read without agents it opens, and a step link stores the choice and goes there', async () => {
    const { http, router } = await openHome({ overview: { network: true } })
    expect($('[data-modal="onboarding"]')).toBeNull()
    const { non_admin_agents, ...rest } = OVERVIEW
    void non_admin_agents
    http.on('GET', '/admin/overview', { body: rest })
    await click('.home-load-error button')
    expect($('[data-modal="onboarding"] .m-close')).toBeNull()
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await idle()
    expect($('[data-modal="onboarding"]')).not.toBeNull()
    await click('.ob-step[data-step="3"]')
    expect(localStorage.getItem('onboard_done')).toBe('1')
    expect(router.currentRoute.value.path).toBe('/merchant/ai')
  })

  it('skip stores the choice and closes the dialog', async () => {
    await openHome({ overview: { body: { ...OVERVIEW, non_admin_agents: 0 } } })
    await click('.ob-skip')
    expect($('[data-modal="onboarding"]')).toBeNull()
    expect(localStorage.getItem('onboard_done')).toBe('1')
  })
})
