// Tenant billing: plans, credit packs and SMS packs on sale (priced per
// currency), orders and their payment, invoices and the invoice profile, the
// credit and SMS ledgers, and the account overview.
//
// Payment is SIMULATED only: no payment provider is ever contacted. "pay-url"
// answers an address under https://pay.example.test/ (a name that never
// resolves) and leaves the order unpaid, as a real channel does until it calls
// back; the control call `POST /__control/billing/gateway-paid` plays that
// call-back. "simulate-pay" credits at once when the simulated mode is on.
//
// The tenant's plan, expiry and credit balance live in the tenant settings
// record (tenant-settings area), its seat limit on the tenant (agents area).
//
// Seed member `billing` (each optional): `payConfig` {ready, simulate,
// providers}; `plans`, `creditPacks`, `smsPacks` (prices as `prices:
// {CNY: cents, USD: cents, …}`); `orders`, `invoices` (with `tenant_id`,
// default 1); `ledger`, `smsLedger` (entries of tenant 1 with `kind`, `delta`
// and optional `age_s`, oldest first; `balance_after` is worked out so that
// the last one ends at the balance); `ledgerUsage: n` (n more usage entries
// of one credit each, for paging); `smsBalance: {tenantId: n}`;
// `profiles: {tenantId: {...}}`.

const DAY = 86_400_000
const CUSTOM_RATE = 10 // credits per whole CNY of a custom top-up

const DEMO_PLANS = [
  { id: 1, name: 'Basic', prices: { CNY: 29900, USD: 4900 }, duration_months: 12, max_agents: 5, max_channels: 3, gift_credits: 2000, sort: 1, enabled: true },
  { id: 2, name: 'Pro', prices: { CNY: 59900, USD: 8900 }, duration_months: 12, max_agents: 10, max_channels: 0, gift_credits: 5000, sort: 2, enabled: true },
  { id: 3, name: 'Starter monthly', prices: { CNY: 3900 }, duration_months: 1, max_agents: 3, max_channels: 2, gift_credits: 300, sort: 3, enabled: true },
  { id: 4, name: 'Legacy 2023', prices: { CNY: 19900, USD: 2900 }, duration_months: 12, max_agents: 5, max_channels: 3, gift_credits: 0, sort: 9, enabled: false },
]

const DEMO_CREDIT_PACKS = [
  { id: 1, name: 'Starter 1,000', prices: { CNY: 1000, USD: 200 }, credits: 1000, gift_credits: 0, sort: 1, enabled: true },
  { id: 2, name: 'Standard 5,000', prices: { CNY: 4500, USD: 800 }, credits: 5000, gift_credits: 500, sort: 2, enabled: true },
  { id: 3, name: 'Large 10,000', prices: { CNY: 8000 }, credits: 10000, gift_credits: 2000, sort: 3, enabled: true },
]

const DEMO_SMS_PACKS = [
  { id: 1, name: '100 SMS', prices: { CNY: 1000, USD: 200 }, sms_count: 100, sort: 1, enabled: true },
  { id: 2, name: '1,000 SMS', prices: { CNY: 8000, USD: 1500 }, sms_count: 1000, sort: 2, enabled: true },
]

const DEMO_PAY_CONFIG = {
  ready: true,
  simulate: true,
  providers: [
    { code: 'openpay', name: 'Open Pay', kind: 'openpay' },
    { code: 'mor', name: '', kind: 'mor' },
  ],
}

// Orders of tenant 1: paid with an issued invoice (file), paid without an
// invoice, unpaid, paid through the Merchant-of-Record channel, closed.
function demoOrders() {
  return [
    { id: 1, kind: 2, pack_id: 1, pack_name: 'Starter 1,000', amount_cents: 1000, status: 1, pay_channel: 'simulate', age_s: 30 * 86400 },
    { id: 2, kind: 3, pack_id: 1, pack_name: '100 SMS', amount_cents: 1000, status: 1, pay_channel: 'alipay', age_s: 20 * 86400 },
    { id: 3, kind: 2, pack_id: 2, pack_name: 'Standard 5,000', amount_cents: 4500, status: 0, pay_channel: '', age_s: 86400 },
    { id: 4, kind: 2, pack_id: 1, pack_name: 'Starter 1,000', amount_cents: 1000, status: 1, pay_channel: 'card', provider: 'mor', invoice_url: 'https://pay.example.test/mor/tax-invoice/ORD4.pdf', age_s: 10 * 86400 },
    { id: 5, kind: 3, pack_id: 2, pack_name: '1,000 SMS', amount_cents: 8000, status: 3, pay_channel: '', age_s: 5 * 86400 },
  ]
}

function demoLedger() {
  return [
    { kind: 3, delta: 300, attrs: { source: 'plan_gift' }, age_s: 40 * 86400 },
    { kind: 1, delta: 1000, order_id: 1, attrs: { source: 'pack_recharge' }, age_s: 30 * 86400 },
    { kind: 2, delta: -120, scene: 'chat', attrs: { model: 'gpt-4o-mini' }, age_s: 3 * 86400 },
    { kind: 2, delta: -30, scene: 'summary', attrs: '{"model":"gpt-4o-mini"}', age_s: 2 * 86400 },
    { kind: 2, delta: -50, scene: 'translate', attrs: '', age_s: 86400 },
    { kind: 4, delta: -100, age_s: 3600 },
  ]
}

function demoSmsLedger() {
  return [
    { kind: 0, delta: 10, age_s: 40 * 86400 },
    { kind: 1, delta: 100, order_id: 2, age_s: 20 * 86400 },
    { kind: 2, delta: -1, event: 'queue_backlog', age_s: 2 * 86400 },
    { kind: 2, delta: -1, event: 'plan_expiry', age_s: 86400 },
    { kind: 3, delta: 1, age_s: 86400 },
  ]
}

export const orderNo = (id, ms) => 'ORD' + new Date(ms).toISOString().slice(0, 10).replaceAll('-', '') + String(id).padStart(5, '0')

/** `ms` moved on by whole calendar months (the day clamped to the month's end). */
function addMonths(ms, months) {
  const d = new Date(ms)
  const day = d.getUTCDate()
  d.setUTCDate(1)
  d.setUTCMonth(d.getUTCMonth() + months)
  const last = new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 0)).getUTCDate()
  d.setUTCDate(Math.min(day, last))
  return d.getTime()
}

/** A tax id that looks like one: two letters then 6 to 14 letters or digits, or 8 to 20 letters and digits. */
const usualTaxId = (s) => /^[A-Z]{2}[0-9A-Z]{6,14}$/i.test(s) || /^[0-9A-Z]{8,20}$/i.test(s)

const PROFILE_FIELDS = ['title', 'tax_no', 'email', 'country', 'tax_id', 'address_line', 'city', 'postal_code', 'bank_name', 'bank_account', 'addr', 'phone']

export default {
  name: 'billing',
  // after tenant-settings and agents: it changes their plan, credits and seats
  order: 1,
  texts: {
    notForSale: ['该商品暂不可购买', 'This item is not for sale.'],
    customCnyOnly: ['自定义充值仅支持人民币结算的商户', 'Custom top-ups are available to workspaces billed in CNY only.'],
    badAmount: ['充值金额须为 1-100000 的整数', 'The amount must be a whole number from 1 to 100000.'],
    orderNotFound: ['订单不存在', 'Order not found.'],
    orderNotUnpaid: ['订单不是待支付状态', 'This order is not awaiting payment.'],
    payNotReady: ['支付通道不可用', 'No payment channel is available.'],
    badProvider: ['不支持的支付通道', 'This payment channel is not offered.'],
    simulateOff: ['模拟支付未开启', 'Simulated payment is switched off.'],
    invoiceNotPaid: ['仅已支付订单可申请发票', 'Invoices are available for paid orders only.'],
    invoiceMor: ['该订单由海外通道开具发票', 'The overseas channel issues the invoice for this order.'],
    invoiceExists: ['该订单已申请发票', 'An invoice has already been requested for this order.'],
    invoiceTitleRequired: ['请填写发票抬头', 'Enter the invoice title.'],
    badCountry: ['国家/地区代码须为两位字母', 'The country code must be two letters.'],
  },

  load(state, seed, now) {
    const own = seed.billing ?? {}
    const ago = (s) => new Date(now - (s ?? 0) * 1000).toISOString()
    const currencyOf = (tid) => state.tenants.find((t) => t.id === tid)?.currency ?? 'CNY'

    state.billing = {
      payConfig: structuredClone(own.payConfig ?? DEMO_PAY_CONFIG),
      plans: structuredClone(own.plans ?? DEMO_PLANS),
      creditPacks: structuredClone(own.creditPacks ?? DEMO_CREDIT_PACKS),
      smsPacks: structuredClone(own.smsPacks ?? DEMO_SMS_PACKS),
      orders: (own.orders ?? demoOrders()).map((o) => {
        const tenant_id = o.tenant_id ?? 1
        const created = o.created_at ?? ago(o.age_s)
        const { age_s: _age, ...rest } = o
        return {
          tenant_id,
          plan_id: null,
          pack_id: null,
          plan_name: '',
          pack_name: '',
          currency: currencyOf(tenant_id),
          pay_channel: '',
          provider: '',
          invoice_url: '',
          paid_at: o.status === 1 ? created : null,
          order_no: orderNo(o.id, Date.parse(created)),
          ...rest,
          created_at: created,
        }
      }),
      invoices: (own.invoices ?? [{ id: 1, order_id: 1, status: 1, file_id: 2, file_url: '', age_s: 25 * 86400 }]).map((i) => ({
        tenant_id: 1,
        status: 0,
        file_id: null,
        file_url: '',
        reject_reason: '',
        ...i,
        applied_at: i.applied_at ?? ago(i.age_s),
      })),
      profiles: new Map(Object.entries(own.profiles ?? {}).map(([tid, p]) => [Number(tid), { ...p }])),
      ledger: [],
      smsLedger: [],
      sms: new Map(state.tenants.map((t) => [t.id, Number(own.smsBalance?.[t.id] ?? (t.id === 1 ? 110 : 10))])),
    }
    for (const o of state.billing.orders) countFrom(state, 'orders', o.id + 1)
    for (const i of state.billing.invoices) countFrom(state, 'invoices', i.id + 1)

    // Tenant 1 is on trial for another 14 days unless the seed says otherwise.
    const s1 = state.tenantSettings?.get(1)
    if (s1 && !s1.plan_expires_at && seed.tenantSettings?.[1]?.plan_expires_at === undefined) s1.plan_expires_at = ago(-14 * 86400)

    // The ledgers of tenant 1 end at its balances.
    const chain = (inputs, end) => {
      let balance = end - inputs.reduce((sum, e) => sum + e.delta, 0)
      return inputs.map((e, i) => {
        balance += e.delta
        const { age_s: _age, ...rest } = e
        return { id: i + 1, tenant_id: 1, order_id: null, ...rest, balance_after: balance, created_at: e.created_at ?? ago(e.age_s) }
      })
    }
    const credits1 = Number(creditsOf(state, 1).credits_balance) || 0
    const ledgerIn = [...(own.ledger ?? demoLedger())]
    for (let i = 0; i < (own.ledgerUsage ?? 0); i++) ledgerIn.push({ kind: 2, delta: -1, scene: 'chat', attrs: { model: 'gpt-4o-mini' }, age_s: 60 * ((own.ledgerUsage ?? 0) - i) })
    state.billing.ledger = chain(ledgerIn, credits1)
    state.billing.smsLedger = chain(own.smsLedger ?? demoSmsLedger(), state.billing.sms.get(1) ?? 0)
    countFrom(state, 'ledger', state.billing.ledger.length + 1)
    countFrom(state, 'smsLedger', state.billing.smsLedger.length + 1)
  },

  routes({ route, state, fail, body, clock, iso, page, nextId }) {
    const B = () => state.billing
    const tid = (ctx) => ctx.user.tenant_id
    const tenantOf = (ctx) => state.tenants.find((t) => t.id === tid(ctx)) ?? fail(404, 'notFound')
    const currency = (ctx) => tenantOf(ctx).currency ?? 'CNY'
    const newestFirst = (list) => [...list].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at) || b.id - a.id)

    /** The items on sale to the caller: enabled, priced in its currency, in catalogue order, with that price. */
    const onSale = (list, ctx) =>
      list
        .filter((x) => x.enabled !== false && Number.isInteger(x.prices?.[currency(ctx)]))
        .sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0) || a.id - b.id)
        .map(({ prices, ...x }) => ({ ...x, price_cents: prices[currency(ctx)] }))
    const saleItem = (list, id, ctx) => onSale(list, ctx).find((x) => x.id === Number(id)) ?? fail(400, 'notForSale')

    const ordersOf = (ctx) => B().orders.filter((o) => o.tenant_id === tid(ctx))
    const orderOf = (ctx, id) => ordersOf(ctx).find((o) => o.id === Number(id)) ?? fail(404, 'orderNotFound')
    const unpaidOrder = (ctx, id) => {
      const o = orderOf(ctx, id)
      if (o.status !== 0) fail(400, 'orderNotUnpaid')
      return o
    }

    function createOrder(ctx, fields) {
      const id = nextId('orders')
      const now = clock.now()
      const o = {
        id,
        tenant_id: tid(ctx),
        order_no: orderNo(id, now),
        plan_id: null,
        pack_id: null,
        plan_name: '',
        pack_name: '',
        currency: currency(ctx),
        status: 0,
        pay_channel: '',
        provider: '',
        invoice_url: '',
        paid_at: null,
        created_at: iso(now),
        ...fields,
      }
      B().orders.push(o)
      return o
    }

    route('GET', '/api/admin/billing/pay-config', () => structuredClone(B().payConfig))
    route('GET', '/api/admin/billing/plans', (ctx) => ({ items: onSale(B().plans, ctx) }))
    route('GET', '/api/admin/billing/packs', (ctx) => ({ items: onSale(B().creditPacks, ctx) }))

    route('GET', '/api/admin/billing/ledger', (ctx) => page(newestFirst(B().ledger.filter((e) => e.tenant_id === tid(ctx))), ctx.query, 50))

    route('GET', '/api/admin/billing/sms', (ctx) => {
      const p = page(newestFirst(B().smsLedger.filter((e) => e.tenant_id === tid(ctx))), ctx.query, 20)
      return { sms_balance: B().sms.get(tid(ctx)) ?? 0, packs: onSale(B().smsPacks, ctx), ledger: p.items, total: p.total }
    })

    route('POST', '/api/admin/billing/order-plan', (ctx) => {
      const plan = saleItem(B().plans, body(ctx).plan_id, ctx)
      return createOrder(ctx, { kind: 1, plan_id: plan.id, plan_name: plan.name, amount_cents: plan.price_cents })
    })

    route('POST', '/api/admin/billing/order-pack', (ctx) => {
      const pack = saleItem(B().creditPacks, body(ctx).pack_id, ctx)
      return createOrder(ctx, { kind: 2, pack_id: pack.id, pack_name: pack.name, amount_cents: pack.price_cents })
    })

    route('POST', '/api/admin/billing/order-custom', (ctx) => {
      if (currency(ctx) !== 'CNY') fail(400, 'customCnyOnly')
      const yuan = body(ctx).amount_yuan
      if (!Number.isInteger(yuan) || yuan < 1 || yuan > 100000) fail(400, 'badAmount')
      return createOrder(ctx, { kind: 2, amount_cents: yuan * 100, credits: yuan * CUSTOM_RATE })
    })

    route('POST', '/api/admin/billing/order-sms-pack', (ctx) => {
      const pack = saleItem(B().smsPacks, body(ctx).pack_id, ctx)
      return createOrder(ctx, { kind: 3, pack_id: pack.id, pack_name: pack.name, amount_cents: pack.price_cents })
    })

    route('POST', '/api/admin/billing/pay-url', (ctx) => {
      const b = body(ctx)
      const cfg = B().payConfig
      if (!cfg.ready) fail(400, 'payNotReady')
      const provider = (cfg.providers ?? []).find((p) => p.code === b.provider) ?? fail(400, 'badProvider')
      const o = unpaidOrder(ctx, b.order_id)
      // No provider is contacted: the address names a host that never resolves.
      return { pay_url: `https://pay.example.test/${encodeURIComponent(provider.code)}/checkout?order_no=${encodeURIComponent(o.order_no)}` }
    })

    route('POST', '/api/admin/billing/simulate-pay', (ctx) => {
      if (!B().payConfig.simulate) fail(403, 'simulateOff')
      fulfil(state, unpaidOrder(ctx, body(ctx).order_id), { pay_channel: 'simulate', provider: 'simulate' }, clock.now())
      return {}
    })

    route('GET', '/api/admin/billing/orders', (ctx) => page(newestFirst(ordersOf(ctx)), ctx.query, 20))

    route('GET', '/api/admin/invoices', (ctx) => ({
      items: B().invoices.filter((i) => i.tenant_id === tid(ctx)).sort((a, b) => a.id - b.id),
    }))

    route('GET', '/api/admin/invoice-profiles', (ctx) => ({ kind: 1, ...(B().profiles.get(tid(ctx)) ?? {}) }))

    route('POST', '/api/admin/invoice-profiles', (ctx) => {
      const p = readProfile(body(ctx), fail)
      B().profiles.set(tid(ctx), p)
      return { tax_id_warning: p.tax_id !== '' && !usualTaxId(p.tax_id) }
    })

    route('POST', '/api/admin/orders/:id/invoice', (ctx) => {
      const o = orderOf(ctx, ctx.params.id)
      if (o.status !== 1) fail(400, 'invoiceNotPaid')
      if (o.provider === 'mor') fail(400, 'invoiceMor')
      const last = B().invoices.filter((i) => i.order_id === o.id).at(-1)
      if (last && last.status !== 2) fail(400, 'invoiceExists')
      const p = readProfile(body(ctx), fail)
      if (!p.title.trim()) fail(400, 'invoiceTitleRequired')
      const inv = {
        id: nextId('invoices'),
        tenant_id: o.tenant_id,
        order_id: o.id,
        order_no: o.order_no,
        status: 0,
        file_id: null,
        file_url: '',
        reject_reason: '',
        amount_cents: o.amount_cents,
        currency: o.currency,
        applied_at: iso(clock.now()),
        ...p,
      }
      B().invoices.push(inv)
      return { id: inv.id }
    })

    route('GET', '/api/admin/account/overview', (ctx) => {
      const t = tid(ctx)
      const s = creditsOf(state, t)
      const monthStart = (() => {
        const d = new Date(clock.now())
        return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1)
      })()
      const thisMonth = (e) => Date.parse(e.created_at) >= monthStart
      const planId = Number(s.plan_id) || 0
      const plan = B().plans.find((p) => p.id === planId)
      return {
        is_trial: !planId,
        plan_name: plan?.name ?? '',
        agent_count: state.users.filter((u) => u.tenant_id === t && (u.status ?? 0) === 0).length,
        max_agents: tenantOf(ctx).max_agents ?? 0,
        plan_expires_at: s.plan_expires_at || null,
        credits_balance: Number(s.credits_balance) || 0,
        month_credits_used: -B().ledger.filter((e) => e.tenant_id === t && e.kind === 2 && thisMonth(e)).reduce((n, e) => n + e.delta, 0),
        sms_balance: B().sms.get(t) ?? 0,
        month_sms_sent: B().smsLedger.filter((e) => e.tenant_id === t && e.kind === 2 && thisMonth(e)).length,
        recent_orders: newestFirst(ordersOf(ctx)).slice(0, 5),
      }
    })
  },

  control: {
    // The payment channel's call-back: {order_no} or {order_id}, optional
    // provider, pay_channel and invoice_url (a Merchant-of-Record tax invoice).
    'POST /billing/gateway-paid'(b, { state, clock }) {
      const o = state.billing.orders.find((x) => (b.order_no ? x.order_no === b.order_no : x.id === Number(b.order_id)))
      if (!o || o.status !== 0) return { ok: false }
      fulfil(state, o, { pay_channel: b.pay_channel ?? 'alipay', provider: b.provider ?? 'openpay', invoice_url: b.invoice_url ?? '' }, clock.now())
      return { ok: true, order: o }
    },
    // The platform decides on the last invoice request of an order: {order_id,
    // status: 1 | 2, file_id, file_url, reject_reason}.
    'POST /billing/invoice'(b, { state }) {
      const inv = state.billing.invoices.filter((i) => i.order_id === Number(b.order_id)).at(-1)
      if (!inv) return { ok: false }
      Object.assign(inv, {
        status: Number(b.status ?? 1),
        file_id: b.file_id ?? null,
        file_url: b.file_url ?? '',
        reject_reason: b.reject_reason ?? '',
      })
      return { ok: true, invoice: inv }
    },
  },
}

/**
 * The members of the tenant settings that billing changes (a private record
 * when the tenant has no settings record, started from what sign-up gave it).
 */
export function creditsOf(state, tenantId) {
  let s = state.tenantSettings?.get(tenantId)
  if (!s) {
    state.billingSettings ??= new Map()
    s = state.billingSettings.get(tenantId)
    if (!s) {
      const t = state.tenants?.find((x) => x.id === tenantId)
      s = { credits_balance: Number(t?.credits) || 0, plan_id: 0, plan_expires_at: t?.trial_ends_at ?? '' }
      state.billingSettings.set(tenantId, s)
    }
  }
  return s
}

function readProfile(b, fail) {
  const p = {}
  for (const k of PROFILE_FIELDS) p[k] = typeof b[k] === 'string' ? b[k] : ''
  p.kind = Number(b.kind) === 2 ? 2 : 1
  p.country = p.country.trim().toUpperCase()
  if (p.country && !/^[A-Z]{2}$/.test(p.country)) fail(400, 'badCountry')
  return p
}

/**
 * Marks an order paid and delivers what it bought; `state.billing.afterPaid(o,
 * now)`, when an area sets it, runs for every order paid (reseller commissions).
 */
export function fulfil(state, o, how, now) {
  const B = state.billing
  const iso = (ms) => new Date(ms).toISOString()
  const s = creditsOf(state, o.tenant_id)
  const addCredits = (delta, kind, attrs) => {
    s.credits_balance = (Number(s.credits_balance) || 0) + delta
    B.ledger.push({
      id: nextLedgerId(state, 'ledger'),
      tenant_id: o.tenant_id,
      kind,
      delta,
      balance_after: s.credits_balance,
      order_id: o.id,
      scene: '',
      attrs,
      created_at: iso(now),
    })
  }
  Object.assign(o, { status: 1, paid_at: iso(now), ...how })
  B.afterPaid?.(o, now)

  if (o.kind === 1) {
    const plan = B.plans.find((p) => p.id === o.plan_id)
    if (!plan) return
    const expiry = Date.parse(s.plan_expires_at || '') || 0
    // Renewing the same plan extends from the current expiry; a new plan starts today.
    const from = Number(s.plan_id) === plan.id && expiry > now ? expiry : now
    s.plan_id = plan.id
    s.plan_expires_at = iso(addMonths(from, plan.duration_months))
    const tenant = state.tenants.find((t) => t.id === o.tenant_id)
    if (tenant) tenant.max_agents = plan.max_agents
    if (plan.gift_credits) addCredits(plan.gift_credits, 3, { source: 'plan_gift' })
  } else if (o.kind === 3) {
    const pack = B.smsPacks.find((p) => p.id === o.pack_id)
    const count = pack?.sms_count ?? 0
    const balance = (B.sms.get(o.tenant_id) ?? 0) + count
    B.sms.set(o.tenant_id, balance)
    B.smsLedger.push({ id: nextLedgerId(state, 'smsLedger'), tenant_id: o.tenant_id, kind: 1, delta: count, balance_after: balance, order_id: o.id, event: '', created_at: iso(now) })
  } else if (o.pack_id) {
    const pack = B.creditPacks.find((p) => p.id === o.pack_id)
    addCredits((pack?.credits ?? 0) + (pack?.gift_credits ?? 0), 1, { source: 'pack_recharge' })
  } else {
    addCredits(o.credits ?? Math.round(o.amount_cents / 100) * CUSTOM_RATE, 1, {})
  }
}

/** Ids of `kind` count on from at least `start`. */
function countFrom(state, kind, start) {
  state.seq.set(kind, Math.max(state.seq.get(kind) ?? 1, start))
}

function nextLedgerId(state, kind) {
  const n = state.seq.get(kind) ?? 1
  state.seq.set(kind, n + 1)
  return n
}
