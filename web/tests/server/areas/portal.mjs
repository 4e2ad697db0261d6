// The reseller portal's pages, on the shared records: the reseller's
// tenants (`state.tenants` with `reseller_id`), opening a trial account for a
// customer, renewals the reseller pays (an order of the billing area's
// `state.billing.orders`, paid through the channel the server picks; the
// billing control call `/__control/billing/gateway-paid` plays the channel's
// call-back, after which the commerce area credits the commission), the
// referral records, the reseller's own commissions (`state.commissions`) and
// withdrawals (`state.withdrawals`), and the profile (`state.resellers`).
//
// Balances: per currency, the commissions (reversals negative) less the
// withdrawals pending or paid out; a rejected or cancelled request returns
// its amount. Figures of several currencies are turned into CNY with the
// demo rates.
//
// Demo data: more commission credits of reseller 1 over the last 30 days
// (unless the seed has `commissions`), so that Rex has a withdrawable balance
// and the home page's charts have something to draw; Rex's default payout
// details (unless the seed has `resellers`).
import { DEMO_SMS_CODE } from '../data.mjs'
import { creditsOf, orderNo } from './billing.mjs'
import { addTenant, CNY_PER, readTenantAccount } from './platform-commerce.mjs'

const DAY = 86_400_000
const CODE_MS = 5 * 60_000
const RESEND_MS = 60_000

const DEMO_MORE_COMMISSIONS = [2, 5, 8, 11, 14, 17, 20, 23, 26, 29].map((days, i) => {
  const order = i % 5 === 4 ? 29900 : 59900
  return { reseller_id: 1, tenant_id: 1, order_id: null, kind: 1, order_amount_cents: order, rate: 20, amount_cents: order / 5, days }
})

const cny = (cents, currency) => Math.round((Number(cents) || 0) * (CNY_PER[String(currency ?? 'CNY').trim() || 'CNY'] ?? 1))
const sum = (list, f) => list.reduce((s, x) => s + f(x), 0)
const currencyOf = (x) => String(x.currency ?? 'CNY').trim() || 'CNY'

export default {
  name: 'portal',
  // after platform-commerce: it builds the tenants' reseller links and the commission records
  order: 4,
  texts: {
    payeeRequired: ['请填写收款方式', 'Enter your payout details.'],
    wdBelowMin: ['单笔提现不能低于 {min}', 'The minimum withdrawal is {min}.'],
    wdOverBalance: ['超出可提现余额', 'The amount is more than your available balance.'],
    badAmountCents: ['金额无效', 'The amount is not valid.'],
    phoneCodeRequired: ['更换手机号需要短信验证码', 'Changing the phone number needs the SMS code.'],
    phoneTaken: ['该手机号已被使用', 'This phone number is already in use.'],
    usernameTooShort: ['用户名至少 3 位', 'The user name needs at least 3 characters.'],
  },

  load(state, seed, now) {
    if (seed.commissions === undefined) {
      let id = state.seq.get('commissions') ?? state.commissions.length + 1
      for (const { days, ...c } of DEMO_MORE_COMMISSIONS) {
        state.commissions.push({ id: id++, currency: 'CNY', ...c, created_at: new Date(now - days * DAY - 3_600_000).toISOString() })
      }
      state.seq.set('commissions', id)
    }
    if (seed.resellers === undefined) {
      const rex = state.resellers.find((r) => r.id === 1)
      if (rex && rex.payee === undefined) rex.payee = { info: 'Alipay rex@demo.test' }
    }
    state.portalPhoneCodes = new Map()
  },

  routes({ route, state, fail, body, str, iso, clock, page, nextId, hashPassword }) {
    const B = () => state.billing
    const me = (ctx) => ctx.user
    const settings = () => state.platformSettings ?? {}
    const bad = (field) => fail(400, 'badField', { field })
    const myTenants = (ctx) => state.tenants.filter((t) => t.reseller_id === me(ctx).id && !t.deleted_at)
    const myTenant = (ctx, id) => myTenants(ctx).find((t) => t.id === Number(id)) ?? fail(404, 'tenantNotFound')
    const tenantName = (id) => state.tenants.find((t) => t.id === id)?.name ?? ''
    const adminEmail = (t) => state.users.find((u) => u.tenant_id === t.id && u.role === 1)?.email ?? ''
    const mine = (list, ctx) => list.filter((x) => x.reseller_id === me(ctx).id)
    const newestFirst = (list) => [...list].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at) || b.id - a.id)
    const inRange = (at, q) => {
      const day = String(at ?? '').slice(0, 10)
      return (!q.from || day >= q.from) && (!q.to || day <= q.to)
    }
    const monthStart = () => {
      const d = new Date(clock.now())
      return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1)
    }
    const rateOf = (r) => r.commission_rate ?? settings().commission?.default_rate ?? 20
    const planOf = (t) => B().plans.find((p) => p.id === Number(creditsOf(state, t.id).plan_id))

    /** Per currency: the commissions less the withdrawals pending or paid out; CNY always listed first. */
    function balances(ctx) {
      const out = new Map([['CNY', 0]])
      for (const c of mine(state.commissions, ctx)) out.set(currencyOf(c), (out.get(currencyOf(c)) ?? 0) + c.amount_cents)
      for (const w of mine(state.withdrawals, ctx)) {
        if (w.status === 0 || w.status === 1) out.set(currencyOf(w), (out.get(currencyOf(w)) ?? 0) - w.amount_cents)
      }
      return [...out].map(([currency, cents]) => ({ currency, withdrawable_cents: cents }))
    }

    const tenantRow = (t) => {
      const s = creditsOf(state, t.id)
      const convs = (state.conversations ?? []).filter((c) => c.tenant_id === t.id && Date.parse(c.created_at ?? '') >= monthStart())
      return {
        id: t.id, name: t.name, plan_name: planOf(t)?.name ?? '', plan_expires_at: s.plan_expires_at || null,
        credits_balance: Number(s.credits_balance) || 0, month_conversations: convs.length, status: t.status ?? 0,
      }
    }

    // ---- home ----

    route('GET', '/api/portal/overview', (ctx) => {
      const r = me(ctx)
      const list = balances(ctx)
      return {
        ref_code: r.ref_code,
        tenant_count: myTenants(ctx).length,
        total_commission: sum(mine(state.commissions, ctx), (c) => cny(c.amount_cents, c.currency)),
        withdrawable_cents: list[0].withdrawable_cents,
        balances: list,
        commission_rate: rateOf(r),
        public_url: settings().public_url ?? '',
      }
    })

    route('GET', '/api/portal/stats', (ctx) => {
      const days = Math.min(90, Math.max(1, Math.floor(Number(ctx.query.days)) || 30))
      const now = clock.now()
      const commissions = mine(state.commissions, ctx)
      const withdrawals = mine(state.withdrawals, ctx)
      const today = Date.UTC(new Date(now).getUTCFullYear(), new Date(now).getUTCMonth(), new Date(now).getUTCDate())
      const trend = []
      for (let i = days - 1; i >= 0; i--) {
        const day = iso(today - i * DAY).slice(0, 10)
        trend.push({
          day,
          commission_cents: sum(commissions.filter((c) => c.created_at.slice(0, 10) === day), (c) => cny(c.amount_cents, c.currency)),
          new_tenants: myTenants(ctx).filter((t) => String(t.created_at ?? '').slice(0, 10) === day).length,
        })
      }
      return {
        month_commission: sum(commissions.filter((c) => Date.parse(c.created_at) >= monthStart()), (c) => cny(c.amount_cents, c.currency)),
        paid_cents: sum(withdrawals.filter((w) => w.status === 1), (w) => cny(w.amount_cents, w.currency)),
        pending_withdrawals: withdrawals.filter((w) => w.status === 0).length,
        expiring_tenants: myTenants(ctx).filter((t) => {
          const at = Date.parse(creditsOf(state, t.id).plan_expires_at || '')
          return Number.isFinite(at) && at > now && at - now <= 15 * DAY
        }).length,
        trend,
      }
    })

    route('GET', '/api/portal/tenants', (ctx) => ({ items: [...myTenants(ctx)].sort((a, b) => b.id - a.id).map(tenantRow) }))

    // A trial account, attributed to the reseller; its administrator changes the initial password first.
    route('POST', '/api/portal/tenants', (ctx) => {
      const b = body(ctx)
      const account = readTenantAccount(state, { name: b.name, admin_email: b.admin_email, init_password: b.init_password }, fail, bad)
      const trial = settings().trial ?? {}
      const now = clock.now()
      const id = addTenant(state, {
        ...account, password: hashPassword(account.password), planId: 0, resellerId: me(ctx).id,
        maxAgents: Number(trial.max_agents ?? 2) || 2, credits: Number(trial.gift_credits ?? 0) || 0, sms: 0,
        expiry: iso(now + (Number(trial.days ?? 14) || 14) * DAY),
      }, now)
      return { id }
    })

    const salePlans = () =>
      B().plans
        .filter((p) => p.enabled !== false && Number.isInteger(p.prices?.CNY))
        .sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0) || a.id - b.id)
    route('GET', '/api/portal/plans', () => ({
      items: salePlans().map((p) => ({ id: p.id, name: p.name, price_cents: p.prices.CNY, duration_months: p.duration_months, max_agents: p.max_agents, gift_credits: p.gift_credits ?? 0 })),
    }))

    // A renewal the reseller pays, in CNY.
    route('POST', '/api/portal/tenants/:id/order', (ctx) => {
      const t = myTenant(ctx, ctx.params.id)
      const plan = salePlans().find((p) => p.id === Number(body(ctx).plan_id)) ?? fail(400, 'planNotFound')
      const id = nextId('orders')
      const now = clock.now()
      B().orders.push({
        id, tenant_id: t.id, order_no: orderNo(id, now), kind: 1, plan_id: plan.id, pack_id: null, plan_name: plan.name, pack_name: '',
        amount_cents: plan.prices.CNY, currency: 'CNY', status: 0, pay_channel: '', provider: '', invoice_url: '', paid_at: null,
        paid_by_reseller_id: me(ctx).id, created_at: iso(now),
      })
      return { id }
    })

    // The server picks the channel: the first enabled one. No provider is contacted.
    route('POST', '/api/portal/orders/:id/pay-url', (ctx) => {
      const o = B().orders.find((x) => x.id === Number(ctx.params.id) && x.paid_by_reseller_id === me(ctx).id) ?? fail(404, 'orderNotFound')
      if (o.status !== 0) fail(400, 'orderNotUnpaid')
      const provider = (B().payConfig?.providers ?? [])[0] ?? fail(400, 'payNotReady')
      return { pay_url: `https://pay.example.test/${encodeURIComponent(provider.code)}/checkout?order_no=${encodeURIComponent(o.order_no)}` }
    })

    // ---- records ----

    route('GET', '/api/portal/records', (ctx) => ({
      items: [...myTenants(ctx)].sort((a, b) => Date.parse(b.created_at ?? '') - Date.parse(a.created_at ?? '') || b.id - a.id).map((t) => ({
        id: t.id,
        created_at: t.created_at ?? null,
        name: t.name,
        admin_email: adminEmail(t),
        plan_name: planOf(t)?.name ?? '',
        status: t.status ?? 0,
        total_paid_cents: sum(B().orders.filter((o) => o.tenant_id === t.id && o.status === 1), (o) => cny(o.amount_cents, o.currency)),
        total_commission_cents: sum(mine(state.commissions, ctx).filter((c) => c.tenant_id === t.id), (c) => cny(c.amount_cents, c.currency)),
      })),
    }))

    // ---- commissions and withdrawals ----

    const myCommissions = (ctx) => newestFirst(mine(state.commissions, ctx).filter((c) => inRange(c.created_at, ctx.query))).map((c) => ({ ...c, tenant_name: tenantName(c.tenant_id) }))
    const myWithdrawals = (ctx) => newestFirst(mine(state.withdrawals, ctx).filter((w) => inRange(w.created_at, ctx.query)))
    const amount = (cents) => (cents / 100).toFixed(2)
    const csv = (rows) => {
      const cell = (v) => {
        const s = String(v ?? '')
        const safe = /^[=+\-@]/.test(s) ? "'" + s : s
        return /[",\n]/.test(safe) ? '"' + safe.replace(/"/g, '""') + '"' : safe
      }
      return '\ufeff' + rows.map((r) => r.map(cell).join(',')).join('\n') + '\n'
    }
    const sendCsv = (ctx, name, rows) => {
      ctx.res.writeHead(200, { 'Content-Type': 'text/csv; charset=utf-8', 'Content-Disposition': `attachment; filename="${name}"` })
      ctx.res.end(csv(rows))
    }
    const payeeInfo = (p) => {
      try {
        return (typeof p === 'string' ? JSON.parse(p) : p)?.info ?? ''
      } catch {
        return ''
      }
    }

    route('GET', '/api/portal/commissions', (ctx) => page(myCommissions(ctx), ctx.query, 50))
    route('GET', '/api/portal/commissions/export', (ctx) =>
      sendCsv(ctx, 'commissions.csv', [
        ['id', 'created_at', 'tenant', 'kind', 'order_amount', 'rate', 'commission', 'currency'],
        ...myCommissions(ctx).map((c) => [c.id, c.created_at, c.tenant_name, c.kind, amount(c.order_amount_cents), c.rate, amount(c.amount_cents), currencyOf(c)]),
      ]))

    route('GET', '/api/portal/withdrawals', (ctx) => page(myWithdrawals(ctx), ctx.query, 50))
    route('GET', '/api/portal/withdrawals/export', (ctx) =>
      sendCsv(ctx, 'withdrawals.csv', [
        ['id', 'created_at', 'amount', 'currency', 'payee', 'status', 'reviewed_at', 'reject_reason'],
        ...myWithdrawals(ctx).map((w) => [w.id, w.created_at, amount(w.amount_cents), currencyOf(w), payeeInfo(w.payee), w.status, w.reviewed_at ?? '', w.reject_reason ?? '']),
      ]))

    route('POST', '/api/portal/withdraw', (ctx) => {
      const b = body(ctx)
      const cents = b.amount_cents
      if (!Number.isInteger(cents) || cents < 1) fail(400, 'badAmountCents')
      const payee = str(b.payee ?? '')
      if (!payee.trim()) fail(400, 'payeeRequired')
      const currency = str(b.currency ?? 'CNY').trim() || 'CNY'
      const balance = balances(ctx).find((x) => x.currency === currency) ?? fail(400, 'badCurrency', { currency })
      const min = Number(settings().commission?.min_withdraw_cents ?? 10000) || 0
      if (currency === 'CNY' && cents < min) fail(400, 'wdBelowMin', { min: amount(min) })
      if (cents > balance.withdrawable_cents) fail(400, 'wdOverBalance')
      const id = nextId('withdrawals')
      state.withdrawals.push({
        id, reseller_id: me(ctx).id, amount_cents: cents, currency, payee: { info: payee }, status: 0, reject_reason: '',
        reviewed_at: null, created_at: iso(clock.now()),
      })
      return { id }
    })

    route('POST', '/api/portal/withdrawals/:id/cancel', (ctx) => {
      const w = mine(state.withdrawals, ctx).find((x) => x.id === Number(ctx.params.id)) ?? fail(404, 'wdNotFound')
      if (w.status !== 0) fail(400, 'wdNotPending')
      w.status = 3
      return {}
    })

    // ---- profile ----

    route('GET', '/api/portal/profile', (ctx) => {
      const r = me(ctx)
      return {
        username: r.username ?? '', ref_code: r.ref_code, commission_rate: r.commission_rate ?? null,
        name: r.name, email: r.email, phone: r.phone ?? '', payee: r.payee ?? { info: '' },
      }
    })

    route('POST', '/api/portal/phone-code', (ctx) => {
      const phone = str(body(ctx).phone ?? '').trim()
      if (!/^1\d{10}$/.test(phone)) fail(400, 'badPhone')
      const key = `${me(ctx).id}:${phone}`
      const last = state.portalPhoneCodes.get(key)
      if (last && clock.now() - last.sentAt < RESEND_MS) fail(429, 'smsTooSoon')
      state.portalPhoneCodes.set(key, { code: DEMO_SMS_CODE, sentAt: clock.now() })
      return {}
    })

    route('PUT', '/api/portal/profile', (ctx) => {
      const r = me(ctx)
      const b = body(ctx)
      const name = str(b.name ?? '').trim()
      if (!name) fail(400, 'nameRequired')
      const email = str(b.email ?? '').trim().toLowerCase()
      if (!email) fail(400, 'emailRequired')
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) bad('email')
      const taken = (list, field, value, self) => (list ?? []).some((a) => a !== self && String(a[field] ?? '').toLowerCase() === value)
      if (email !== r.email.toLowerCase() && [state.users, state.resellers, state.platformAdmins].some((l) => taken(l, 'email', email, r))) fail(400, 'emailTaken')
      const phone = str(b.phone ?? '').trim()
      if (phone !== (r.phone ?? '')) {
        if (phone && !/^1\d{10}$/.test(phone)) fail(400, 'badPhone')
        if (phone && taken(state.resellers, 'phone', phone, r)) fail(400, 'phoneTaken')
        if (phone) {
          const key = `${r.id}:${phone}`
          const sent = state.portalPhoneCodes.get(key)
          const code = str(b.phone_code ?? '').trim()
          if (!code) fail(400, 'phoneCodeRequired')
          if (!sent || clock.now() - sent.sentAt > CODE_MS || sent.code !== code) fail(400, 'badSmsCode')
          state.portalPhoneCodes.delete(key)
        }
      }
      const username = str(b.username ?? '').trim()
      if (username && !r.username) {
        if (username.includes('@')) fail(400, 'usernameAt')
        if (username.length < 3) fail(400, 'usernameTooShort')
        if ([state.users, state.resellers].some((l) => taken(l, 'username', username.toLowerCase(), r))) fail(400, 'usernameTaken')
        r.username = username
      }
      Object.assign(r, { name, email, phone, payee: { info: str(b.payee ?? '') } })
      return {}
    })
  },
}
