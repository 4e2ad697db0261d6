// The platform's commerce, on the billing area's records (`state.billing`:
// one store of plans, packs, orders, invoices and ledgers for the tenants'
// pages and the platform's): the catalogue with prices per currency, the
// orders and invoice requests of all tenants (offline payment, refund, issue,
// reject), the SMS ledger of any tenant, the tenants' lifecycle, the
// resellers (`state.resellers`, the portal realm's accounts), their
// commissions (`state.commissions`) and withdrawals (`state.withdrawals`).
// The payment channels and the commission rules are members of the platform
// settings document (`payment`, `commission`; see platform-settings.mjs,
// which masks the channels' secrets); the tenants' pay-config follows the
// enabled channels and the simulated mode.
//
// Seed members (each optional): `commissions`, `withdrawals` (lists; `age_s`
// gives the age), `tenantsExtra` ({id: {...members}} laid over the tenant
// records: status, deleted_at, reseller_id, region, invalid_ref …).
import { randomBytes } from 'node:crypto'
import { filePart } from './account.mjs'
import { creditsOf, fulfil } from './billing.mjs'

const DAY = 86_400_000
const PRICE_CURRENCIES = ['USD', 'EUR', 'GBP', 'JPY', 'KRW', 'RUB', 'AED', 'SGD', 'HKD', 'TWD']
const BILLING_CURRENCIES = ['CNY', ...PRICE_CURRENCIES]
// Demo exchange rates into CNY, for the platform's and the resellers' CNY figures only.
export const CNY_PER = { CNY: 1, USD: 7.2, EUR: 7.8, GBP: 9.1, JPY: 0.048, KRW: 0.0053, RUB: 0.08, AED: 1.96, SGD: 5.3, HKD: 0.92, TWD: 0.22 }
const PAY_KINDS = ['openpay', 'cnpay', 'mor']
export const PAY_SECRETS = ['app_secret', 'merchant_key', 'api_key', 'webhook_secret']
const LEGACY_PAY_FIELDS = ['gateway_url', 'merchant_id', 'merchant_key', 'mor_api_key', 'mor_store_id', 'mor_variant_id', 'mor_webhook_secret']
const LEGACY_SECRETS = { cnpay: { merchant_key: 'merchant_key' }, mor: { api_key: 'mor_api_key', webhook_secret: 'mor_webhook_secret' } }
export const SECRET_MASK = '******'

const DEMO_PAYMENT = {
  simulate: true,
  providers: [
    {
      code: 'openpay', kind: 'openpay', name: 'Open Pay', enabled: true, regions: ['CN'], currencies: ['CNY'], sort: 10,
      params: { base_url: '', app_id: 'demo-app', app_secret: 'openpay-demo-secret' },
    },
    {
      code: 'mor', kind: 'mor', name: '', enabled: true, regions: [], currencies: [], sort: 20,
      params: { api_key: 'mor-demo-key', store_id: '1001', variant_id: '2002', webhook_secret: 'mor-demo-hook' },
    },
  ],
}

const DEMO_COMMISSION = { default_rate: 20, min_withdraw_cents: 10000 }

// Reseller 1 (Rex) brought in tenant 1: credits on its two paid demo orders
// (20 % of 10.00 each) and a reversal of an earlier refunded one.
const DEMO_COMMISSIONS = [
  { reseller_id: 1, tenant_id: 1, order_id: 1, kind: 1, order_amount_cents: 1000, rate: 20, amount_cents: 200, age_s: 30 * 86400 },
  { reseller_id: 1, tenant_id: 1, order_id: 2, kind: 1, order_amount_cents: 1000, rate: 20, amount_cents: 200, age_s: 20 * 86400 },
  { reseller_id: 1, tenant_id: 1, order_id: null, kind: 2, order_amount_cents: 6170, rate: 20, amount_cents: -1234, age_s: 15 * 86400 },
]

const DEMO_WITHDRAWALS = [
  { reseller_id: 1, amount_cents: 50000, payee: { info: 'ICBC 6222 0000 1234 (Rex Reseller)' }, status: 0, age_s: 2 * 86400 },
  { reseller_id: 1, amount_cents: 20000, payee: '{"info":"Alipay rex@demo.test"}', status: 1, age_s: 40 * 86400, reviewed_s: 39 * 86400 },
  { reseller_id: 2, amount_cents: 15000, payee: { info: 'Bank 9558 0000 7777' }, status: 2, reject_reason: 'Account name does not match', age_s: 10 * 86400, reviewed_s: 9 * 86400 },
  { reseller_id: 1, amount_cents: 10000, payee: {}, status: 3, age_s: 5 * 86400 },
]

const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v)
const isCount = (v) => Number.isInteger(v) && v >= 0
const DATE_RE = /^\d{4}-\d{2}-\d{2}$/

/** A file link the console may open: http(s), or a path on the server. */
const webLink = (s) => {
  if (s.startsWith('/')) return !s.startsWith('//') && !s.startsWith('/\\')
  try {
    const u = new URL(s)
    return (u.protocol === 'http:' || u.protocol === 'https:') && !!u.host
  } catch {
    return false
  }
}

/** `payment` as it may be shown: every secret of a channel (and of the legacy fields) masked. */
export function maskPayment(payment) {
  if (!isObj(payment)) return payment
  const out = structuredClone(payment)
  for (const c of Array.isArray(out.providers) ? out.providers : []) {
    for (const k of PAY_SECRETS) if (isObj(c?.params) && c.params[k]) c.params[k] = SECRET_MASK
  }
  for (const k of ['merchant_key', 'mor_api_key', 'mor_webhook_secret']) if (out[k]) out[k] = SECRET_MASK
  return out
}

/**
 * The `payment` member to store from what the console sent: the legacy flat
 * fields stay; a secret sent back masked keeps the stored value of that
 * channel (or of the legacy field it was converted from). Throws through
 * `bad(field)` on a member the console could not have sent.
 */
export function paymentToStore(sent, stored, bad) {
  if (!isObj(sent) || !Array.isArray(sent.providers)) bad('payment')
  const old = isObj(stored) ? stored : {}
  const oldChannels = Array.isArray(old.providers) ? old.providers : []
  const seen = new Set()
  const providers = sent.providers.map((c, i) => {
    if (!isObj(c)) bad(`payment.providers[${i}]`)
    const code = typeof c.code === 'string' ? c.code : ''
    if (!/^[A-Za-z0-9-]{2,32}$/.test(code)) bad(`payment.providers[${i}].code`)
    if (seen.has(code.toLowerCase())) bad(`payment.providers[${i}].code`)
    seen.add(code.toLowerCase())
    if (!PAY_KINDS.includes(c.kind)) bad(`payment.providers[${i}].kind`)
    if (!isCount(c.sort)) bad(`payment.providers[${i}].sort`)
    for (const f of ['regions', 'currencies']) {
      if (!Array.isArray(c[f]) || c[f].some((x) => typeof x !== 'string' || !/^[A-Z]{2,3}$/.test(x))) bad(`payment.providers[${i}].${f}`)
    }
    const params = isObj(c.params) ? { ...c.params } : {}
    const before = oldChannels.find((o) => String(o?.code).toLowerCase() === code.toLowerCase() && o.kind === c.kind)
    for (const k of PAY_SECRETS) {
      if (params[k] !== SECRET_MASK) continue
      const legacy = LEGACY_SECRETS[c.kind]?.[k]
      params[k] = before?.params?.[k] ?? (legacy ? (old[legacy] ?? '') : '')
    }
    return { code, kind: c.kind, name: String(c.name ?? ''), enabled: c.enabled !== false, regions: c.regions, currencies: c.currencies, sort: c.sort, params }
  })
  const out = { simulate: sent.simulate !== false, providers }
  for (const k of LEGACY_PAY_FIELDS) if (old[k] !== undefined) out[k] = old[k]
  return out
}

/** Checks the `commission` member through `bad(field)`. */
export function checkCommission(v, bad) {
  if (!isObj(v)) bad('commission')
  if (!(typeof v.default_rate === 'number' && v.default_rate >= 0 && v.default_rate <= 90)) bad('commission.default_rate')
  if (!(Number.isInteger(v.min_withdraw_cents) && v.min_withdraw_cents >= 100)) bad('commission.min_withdraw_cents')
}

const DEMO_TENANT = { id: 3, name: 'Northwind Trading', currency: 'USD', region: 'US', reseller_id: 2, max_agents: 5 }

function addDemoTenant(state, now) {
  const B = state.billing
  const iso = (ms) => new Date(ms).toISOString()
  const t = { ...DEMO_TENANT, status: 0, deleted_at: null, invalid_ref: '', created_at: iso(now - 60 * DAY) }
  state.tenants.push(t)
  const template = state.tenantSettings?.get(1)
  const settings = { ...(template ? structuredClone(template) : {}), credits_balance: 5000, plan_id: 1, plan_expires_at: iso(now + 300 * DAY) }
  if (state.tenantSettings) state.tenantSettings.set(t.id, settings)
  else (state.billingSettings ??= new Map()).set(t.id, settings)
  B.sms.set(t.id, 40)
  const userId = state.users.reduce((m, u) => Math.max(m, u.id), 0) + 1
  state.users.push({
    ...structuredClone({ ...state.users.find((u) => u.id === 1), recovery_codes: undefined }),
    recovery_codes: new Set(), id: userId, tenant_id: t.id, role: 1, name: 'Nick North', email: 'nick@northwind.test',
    username: 'nick', phone: '', must_change_password: false, totp: false, token_epoch: 0, last_login_at: iso(now - 2 * DAY),
  })
  const orderNo = (id, ms) => 'ORD' + iso(ms).slice(0, 10).replaceAll('-', '') + String(id).padStart(5, '0')
  const next = B.orders.reduce((m, o) => Math.max(m, o.id), 0) + 1
  const paidAt = now - 12 * DAY
  const base = { tenant_id: t.id, plan_id: null, pack_id: null, plan_name: '', pack_name: '', currency: 'USD', pay_channel: '', provider: '', invoice_url: '', paid_at: null }
  B.orders.push(
    { ...base, id: next, order_no: orderNo(next, paidAt), kind: 1, plan_id: 1, plan_name: 'Basic', amount_cents: 4900, status: 1, pay_channel: 'card', provider: 'openpay', paid_at: iso(paidAt), created_at: iso(paidAt) },
    { ...base, id: next + 1, order_no: orderNo(next + 1, now - DAY), kind: 2, pack_id: 2, pack_name: 'Standard 5,000', amount_cents: 800, status: 0, created_at: iso(now - DAY) },
  )
  state.seq.set('orders', Math.max(state.seq.get('orders') ?? 1, next + 2))
  const id = B.invoices.reduce((m, i) => Math.max(m, i.id), 0) + 1
  B.invoices.push({
    id, tenant_id: t.id, order_id: next, status: 0, file_id: null, file_url: '', reject_reason: '',
    title: 'Northwind Trading Inc.', tax_no: 'US12-3456789', kind: 1, email: 'billing@northwind.test', applied_at: iso(now - 6 * DAY),
  })
  state.seq.set('invoices', Math.max(state.seq.get('invoices') ?? 1, id + 1))
}

function csv(rows) {
  const cell = (v) => {
    const s = String(v ?? '')
    // A cell starting with =, +, - or @ would run as a formula in a spreadsheet.
    const safe = /^[=+\-@]/.test(s) ? "'" + s : s
    return /[",\n]/.test(safe) ? '"' + safe.replace(/"/g, '""') + '"' : safe
  }
  return '\ufeff' + rows.map((r) => r.map(cell).join(',')).join('\n') + '\n'
}

const accountIn = (lists, field, value) =>
  lists.some((list) => (list ?? []).some((a) => String(a[field] ?? '').toLowerCase() === value))

/**
 * The new tenant's name and first administrator from a create request (the
 * platform's or a reseller's): name, e-mail (unique across every realm),
 * optional user name and the initial password of at least 8 characters.
 */
export function readTenantAccount(state, b, fail, bad) {
  const name = typeof b.name === 'string' ? b.name.trim() : ''
  if (!name) fail(400, 'nameRequired')
  const email = typeof b.admin_email === 'string' ? b.admin_email.trim().toLowerCase() : ''
  if (!email) fail(400, 'emailRequired')
  if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) bad('admin_email')
  if (accountIn([state.users, state.resellers, state.platformAdmins], 'email', email)) fail(400, 'emailTaken')
  const username = typeof b.admin_username === 'string' ? b.admin_username.trim() : ''
  if (username.includes('@')) fail(400, 'usernameAt')
  if (username && accountIn([state.users, state.resellers], 'username', username.toLowerCase())) fail(400, 'usernameTaken')
  const password = typeof b.init_password === 'string' ? b.init_password : ''
  if (password.length < 8) fail(400, 'weakInitPassword')
  return { name, email, username, password }
}

/**
 * Adds a tenant with its settings record, SMS balance and first administrator
 * (who must change the initial password); answers the new id. `o`: name,
 * email, username, password (hashed), planId (0 = trial), resellerId,
 * maxAgents, credits, sms, expiry (ISO).
 */
export function addTenant(state, o, now) {
  const id = state.tenants.reduce((m, t) => Math.max(m, t.id), 0) + 1
  state.tenants.push({
    id, name: o.name, currency: 'CNY', region: 'CN', reseller_id: o.resellerId ?? null, max_agents: o.maxAgents,
    status: 0, deleted_at: null, invalid_ref: '', created_at: new Date(now).toISOString(),
  })
  const template = state.tenantSettings?.get(1)
  const s = { ...(template ? structuredClone(template) : {}), credits_balance: o.credits, plan_id: o.planId, plan_expires_at: o.expiry }
  if (state.tenantSettings) state.tenantSettings.set(id, s)
  else {
    state.billingSettings ??= new Map()
    state.billingSettings.set(id, s)
  }
  state.billing.sms.set(id, o.sms)
  state.users.push({
    id: state.users.reduce((m, u) => Math.max(m, u.id), 0) + 1,
    tenant_id: id, role: 1, name: o.username || o.email.split('@')[0], email: o.email, username: o.username || o.email, phone: '',
    must_change_password: true, totp: false, password: o.password, recovery_codes: new Set(),
    availability: 0, ui_lang: '', work_lang: 'zh-CN', token_epoch: 0, today_todos: 0,
    stats: { handled: 0, resolved: 0, csat_good: 0, csat_total: 0 },
    display_name: '', avatar_path: '', phone_verified: false, sound_on: true, desktop_notify: false, totp_pending: null,
    status: 0, max_concurrent: 0, group_id: null, is_leader: false, last_login_at: null,
  })
  return id
}

export default {
  name: 'platform-commerce',
  // after billing (its records), the tenant settings, the agents and the platform settings
  order: 3,
  texts: {
    nameRequired: ['请填写名称', 'Enter a name.'],
    badField: ['{field} 的取值无效', 'The value of {field} is not valid.'],
    planInUse: ['有商户正在使用该套餐，只能下架', 'Workspaces are on this plan; you can only unlist it.'],
    itemNotFound: ['商品不存在', 'Item not found.'],
    dupCurrency: ['币种 {currency} 重复', 'The currency {currency} is listed twice.'],
    badCurrency: ['不支持的币种 {currency}', 'The currency {currency} is not supported.'],
    badPrice: ['{currency} 的价格须大于 0', 'The price in {currency} must be above 0.'],
    orderNotFound: ['订单不存在', 'Order not found.'],
    orderNotUnpaid: ['订单不是待支付状态', 'This order is not awaiting payment.'],
    orderNotPaid: ['只有已支付订单可以退款', 'Only paid orders can be refunded.'],
    voucherRequired: ['请填写打款凭证号', 'Enter the payment voucher number.'],
    invoiceNotFound: ['开票申请不存在', 'Invoice request not found.'],
    invoiceIssued: ['该发票已开具', 'This invoice has already been issued.'],
    invoiceNotPending: ['只能驳回待开具的申请', 'Only pending requests can be rejected.'],
    invoiceNeedsFile: ['请上传发票文件或填写链接', 'Upload the invoice file or enter a link.'],
    badInvoiceFile: ['仅支持 PDF、PNG、JPG 文件', 'Only PDF, PNG and JPG files are accepted.'],
    badLink: ['链接须以 http:// 或 https:// 开头', 'The link must start with http:// or https://.'],
    rejectReasonRequired: ['请填写驳回原因', 'Enter the reason for rejecting.'],
    tenantNotFound: ['商户不存在', 'Workspace not found.'],
    emailRequired: ['请填写邮箱', 'Enter an email address.'],
    emailTaken: ['该邮箱已被使用', 'This email address is already in use.'],
    usernameTaken: ['该用户名已被使用', 'This user name is already in use.'],
    usernameAt: ['用户名不能包含 @', 'The user name cannot contain @.'],
    weakInitPassword: ['初始密码至少 8 位', 'The initial password needs at least 8 characters.'],
    weakResellerPassword: ['密码至少 8 位且包含字母和数字', 'The password needs at least 8 characters with letters and digits.'],
    planNotFound: ['套餐不存在', 'Plan not found.'],
    resellerNotFound: ['代理商不存在', 'Reseller not found.'],
    badRegion: ['国家/地区代码须为两位字母', 'The country code must be two letters.'],
    reasonRequired: ['请填写原因', 'Enter a reason.'],
    nothingToGrant: ['请填写积分或短信数量', 'Enter credits or SMS to grant.'],
    balanceTooLow: ['余额不足，无法扣减', 'The balance is too low for this deduction.'],
    noAdmin: ['该商户没有管理员账号', 'This workspace has no admin account.'],
    alreadyDeactivated: ['该商户已注销', 'This workspace is already deactivated.'],
    notDeactivated: ['该商户未注销', 'This workspace is not deactivated.'],
    restoreExpired: ['已超过 30 天恢复期', 'The 30-day restore period has passed.'],
    badPhone: ['请填写正确的手机号', 'Enter a valid phone number.'],
    badRate: ['佣金比例须在 0 到 100 之间', 'The commission rate must be from 0 to 100.'],
    wdNotFound: ['提现申请不存在', 'Withdrawal request not found.'],
    wdNotPending: ['该申请已处理', 'This request has already been handled.'],
  },

  load(state, seed, now) {
    const ago = (s) => new Date(now - (s ?? 0) * 1000).toISOString()
    const B = state.billing

    // The settings document's members of this area (demo document only: a
    // seeded document is taken as it stands).
    if (seed.platformSettings === undefined) {
      state.platformSettings.payment = structuredClone(DEMO_PAYMENT)
      state.platformSettings.commission = { ...DEMO_COMMISSION }
      state.platformSettings.public_url = 'https://support.example.test'
    }

    // A third tenant (USD, brought in by reseller 2) with its administrator,
    // orders and a pending invoice request: the platform's demo only.
    if (seed.billing?.orders === undefined && !state.tenants.some((t) => t.id === DEMO_TENANT.id)) addDemoTenant(state, now)

    // Tenants as the platform sees them.
    const extra = seed.tenantsExtra ?? {}
    for (const t of state.tenants) {
      const defaults = {
        region: t.currency && t.currency !== 'CNY' ? 'US' : 'CN',
        status: 0,
        deleted_at: null,
        reseller_id: t.id === 1 ? 1 : null,
        invalid_ref: t.id === 2 ? 'OLDCODE9' : '',
        created_at: ago((400 - t.id * 100) * 86400),
      }
      for (const [k, v] of Object.entries(defaults)) if (t[k] === undefined) t[k] = v
      Object.assign(t, extra[t.id] ?? {})
    }

    state.commissions = (seed.commissions ?? DEMO_COMMISSIONS).map((c, i) => {
      const { age_s: _age, ...rest } = c
      return { id: i + 1, currency: 'CNY', order_id: null, ...rest, created_at: c.created_at ?? ago(c.age_s) }
    })
    state.withdrawals = (seed.withdrawals ?? DEMO_WITHDRAWALS).map((w, i) => {
      const { age_s: _age, reviewed_s: reviewed, ...rest } = w
      return {
        id: i + 1, currency: 'CNY', payee: {}, status: 0, reject_reason: '', ...rest,
        reviewed_at: w.reviewed_at ?? (reviewed !== undefined ? ago(reviewed) : null),
        created_at: w.created_at ?? ago(w.age_s),
      }
    })
    state.seq.set('commissions', state.commissions.length + 1)
    state.seq.set('withdrawals', state.withdrawals.length + 1)

    // What tenants may pay with follows the platform's payment channels
    // (unless a test seeds the billing area's own pay-config).
    if (seed.billing?.payConfig === undefined) {
      Object.defineProperty(B, 'payConfig', {
        configurable: true,
        enumerable: true,
        get() {
          const p = state.platformSettings.payment ?? {}
          const providers = (Array.isArray(p.providers) ? p.providers : [])
            .filter((c) => c && c.enabled !== false)
            .sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0))
            .map((c) => ({ code: c.code, name: c.name ?? '', kind: c.kind }))
          return { ready: providers.length > 0, simulate: p.simulate !== false, providers }
        },
      })
    }

    // Every order that becomes paid, here or on the tenant's side, earns the
    // commission of the tenant's reseller.
    B.afterPaid = (o, at) => {
      const tenant = state.tenants.find((t) => t.id === o.tenant_id)
      const reseller = tenant?.reseller_id ? state.resellers?.find((r) => r.id === tenant.reseller_id) : null
      if (!reseller) return
      const rate = reseller.commission_rate ?? state.platformSettings.commission?.default_rate ?? DEMO_COMMISSION.default_rate
      o.commission_rate = rate
      if (!rate) return
      state.commissions.push({
        id: state.seq.get('commissions'), reseller_id: reseller.id, tenant_id: o.tenant_id, order_id: o.id, kind: 1,
        order_amount_cents: o.amount_cents, rate, amount_cents: Math.round((o.amount_cents * rate) / 100),
        currency: o.currency ?? 'CNY', created_at: new Date(at).toISOString(),
      })
      state.seq.set('commissions', state.seq.get('commissions') + 1)
    }
    for (const c of state.commissions) {
      const o = c.order_id ? B.orders.find((x) => x.id === c.order_id) : null
      if (o && c.kind === 1) o.commission_rate = c.rate
    }
  },

  routes({ route, state, fail, body, str, iso, clock, page, nextId, hashPassword }) {
    const B = () => state.billing
    const bad = (field) => fail(400, 'badField', { field })
    const settings = () => state.platformSettings ?? {}
    const tenantById = (id) => state.tenants.find((t) => t.id === Number(id))
    const tenantName = (id) => tenantById(id)?.name ?? ''
    const resellerById = (id) => (id ? state.resellers.find((r) => r.id === Number(id)) : undefined)
    const newestFirst = (list, at = 'created_at') => [...list].sort((a, b) => Date.parse(b[at]) - Date.parse(a[at]) || b.id - a.id)
    const inRange = (at, q) => {
      const day = String(at ?? '').slice(0, 10)
      return (!q.from || day >= q.from) && (!q.to || day <= q.to)
    }

    // ---- catalogue ----

    const CATALOGUES = {
      plans: { list: () => B().plans, fields: { max_agents: 1, duration_months: 1, gift_credits: 0, max_channels: 0 } },
      packs: { list: () => B().creditPacks, fields: { credits: 1, gift_credits: 0 } },
      'sms/packs': { list: () => B().smsPacks, fields: { sms_count: 1 } },
    }

    const platformItem = (kind, x) => {
      const { prices, disabled_prices: _off, ...rest } = x
      const out = { ...rest, price_cents: prices?.CNY ?? 0, sort: x.sort ?? 0, enabled: x.enabled !== false }
      if (kind === 'packs') {
        const since = clock.now() - 30 * DAY
        out.buys_30d = B().orders.filter((o) => o.kind === 2 && o.pack_id === x.id && o.status === 1 && Date.parse(o.paid_at ?? '') >= since).length
      }
      return out
    }

    function readItem(kind, b) {
      const name = str(b.name ?? '').trim()
      if (!name) fail(400, 'nameRequired')
      if (!isCount(b.price_cents)) bad('price_cents')
      const item = { name, sort: Number.isInteger(b.sort) ? b.sort : bad('sort'), enabled: b.enabled !== false }
      for (const [f, min] of Object.entries(CATALOGUES[kind].fields)) {
        const v = b[f] ?? (min === 0 ? 0 : undefined)
        if (!Number.isInteger(v) || v < min) bad(f)
        item[f] = v
      }
      return item
    }

    for (const kind of Object.keys(CATALOGUES)) {
      const base = `/api/platform/${kind}`
      const list = CATALOGUES[kind].list
      const itemOf = (ctx) => list().find((x) => x.id === Number(ctx.params.id)) ?? fail(404, 'itemNotFound')

      route('GET', base, () => ({
        items: [...list()].sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0) || a.id - b.id).map((x) => platformItem(kind, x)),
      }))
      route('POST', base, (ctx) => {
        const b = body(ctx)
        const item = readItem(kind, b)
        const id = list().reduce((m, x) => Math.max(m, x.id), 0) + 1
        list().push({ id, ...item, prices: { CNY: b.price_cents } })
        return { id }
      })
      route('PUT', base + '/:id', (ctx) => {
        const x = itemOf(ctx)
        const b = body(ctx)
        Object.assign(x, readItem(kind, b))
        x.prices = { ...(x.prices ?? {}), CNY: b.price_cents }
        return {}
      })
      route('DELETE', base + '/:id', (ctx) => {
        const x = itemOf(ctx)
        if (kind === 'plans') {
          const inUse = state.tenants.some((t) => Number(creditsOf(state, t.id).plan_id) === x.id)
          if (inUse) fail(400, 'planInUse')
        }
        list().splice(list().indexOf(x), 1)
        return {}
      })
      route('GET', base + '/:id/prices', (ctx) => {
        const x = itemOf(ctx)
        const on = Object.entries(x.prices ?? {}).filter(([c]) => c !== 'CNY').map(([currency, cents]) => ({ currency, price_cents: cents, enabled: true }))
        const off = Object.entries(x.disabled_prices ?? {}).map(([currency, cents]) => ({ currency, price_cents: cents, enabled: false }))
        return { items: [...on, ...off].sort((a, b) => PRICE_CURRENCIES.indexOf(a.currency) - PRICE_CURRENCIES.indexOf(b.currency)) }
      })
      route('PUT', base + '/:id/prices', (ctx) => {
        const x = itemOf(ctx)
        const rows = body(ctx).items
        if (!Array.isArray(rows)) bad('items')
        const prices = { CNY: x.prices?.CNY ?? 0 }
        const off = {}
        const seen = new Set()
        for (const r of rows) {
          const currency = str(r?.currency ?? '')
          if (!PRICE_CURRENCIES.includes(currency)) fail(400, 'badCurrency', { currency })
          if (seen.has(currency)) fail(400, 'dupCurrency', { currency })
          seen.add(currency)
          if (!Number.isInteger(r.price_cents) || r.price_cents < 1) fail(400, 'badPrice', { currency })
          ;(r.enabled === false ? off : prices)[currency] = r.price_cents
        }
        x.prices = prices
        x.disabled_prices = off
        return {}
      })
    }

    route('GET', '/api/platform/sms/ledger', (ctx) => {
      const t = tenantById(ctx.query.tenant_id) ?? fail(404, 'tenantNotFound')
      return { sms_balance: B().sms.get(t.id) ?? 0, items: newestFirst(B().smsLedger.filter((e) => e.tenant_id === t.id)) }
    })

    // ---- orders ----

    const orderOf = (id) => B().orders.find((o) => o.id === Number(id)) ?? fail(404, 'orderNotFound')
    const platformOrder = (o) => ({ ...o, tenant_name: tenantName(o.tenant_id), commission_rate: o.commission_rate ?? 0 })

    route('GET', '/api/platform/orders', (ctx) => {
      const q = ctx.query
      const kw = String(q.kw ?? '').trim().toLowerCase()
      const status = Number(q.status ?? -1)
      const kind = Number(q.kind ?? -1)
      const rows = B().orders.filter(
        (o) =>
          (!kw || o.order_no.toLowerCase().includes(kw) || tenantName(o.tenant_id).toLowerCase().includes(kw)) &&
          (status < 0 || o.status === status) &&
          (kind < 0 || (kind === 2 ? o.kind !== 1 && o.kind !== 3 : o.kind === kind)) &&
          inRange(o.created_at, q),
      )
      return page(newestFirst(rows).map(platformOrder), q, 50)
    })

    route('POST', '/api/platform/orders/:id/mark-paid', (ctx) => {
      const o = orderOf(ctx.params.id)
      if (o.status !== 0) fail(400, 'orderNotUnpaid')
      const b = body(ctx)
      const voucher = str(b.voucher_no ?? '').trim()
      if (!voucher) fail(400, 'voucherRequired')
      fulfil(state, o, { pay_channel: 'offline', provider: 'offline', voucher_no: voucher, note: str(b.note ?? '') }, clock.now())
      return {}
    })

    route('POST', '/api/platform/orders/:id/refund', (ctx) => {
      const o = orderOf(ctx.params.id)
      if (o.status !== 1) fail(400, 'orderNotPaid')
      const now = clock.now()
      o.status = 2
      o.refunded_at = iso(now)
      // The bonus credits of the order go back, an SMS pack's quota is reversed.
      const s = creditsOf(state, o.tenant_id)
      const gift = o.kind === 1 ? (B().plans.find((p) => p.id === o.plan_id)?.gift_credits ?? 0) : o.pack_id && o.kind !== 3 ? (B().creditPacks.find((p) => p.id === o.pack_id)?.gift_credits ?? 0) : 0
      if (gift) {
        s.credits_balance = (Number(s.credits_balance) || 0) - gift
        B().ledger.push({ id: nextId('ledger'), tenant_id: o.tenant_id, kind: 5, delta: -gift, balance_after: s.credits_balance, order_id: o.id, scene: '', attrs: {}, created_at: iso(now) })
      }
      if (o.kind === 3) {
        const count = B().smsPacks.find((p) => p.id === o.pack_id)?.sms_count ?? 0
        const balance = (B().sms.get(o.tenant_id) ?? 0) - count
        B().sms.set(o.tenant_id, balance)
        B().smsLedger.push({ id: nextId('smsLedger'), tenant_id: o.tenant_id, kind: 4, delta: -count, balance_after: balance, order_id: o.id, event: '', created_at: iso(now) })
      }
      // The reseller's commission on it is reversed.
      for (const c of state.commissions.filter((x) => x.order_id === o.id && x.kind === 1)) {
        if (state.commissions.some((x) => x.order_id === o.id && x.kind === 2 && x.reverses === c.id)) continue
        state.commissions.push({
          ...c, id: nextId('commissions'), kind: 2, amount_cents: -c.amount_cents, reverses: c.id, created_at: iso(now),
        })
      }
      return {}
    })

    // ---- invoices ----

    const invoiceOf = (id) => B().invoices.find((i) => i.id === Number(id)) ?? fail(404, 'invoiceNotFound')
    const platformInvoice = (i) => {
      const o = B().orders.find((x) => x.id === i.order_id)
      return {
        ...i,
        tenant_name: tenantName(i.tenant_id),
        order_no: i.order_no ?? o?.order_no ?? '',
        title: i.title ?? '',
        tax_no: i.tax_no ?? '',
        amount_cents: i.amount_cents ?? o?.amount_cents ?? 0,
        currency: i.currency ?? o?.currency ?? 'CNY',
      }
    }

    route('GET', '/api/platform/invoices', (ctx) => {
      const status = Number(ctx.query.status ?? -1)
      const rows = B().invoices.filter((i) => status < 0 || i.status === status)
      return { items: newestFirst(rows, 'applied_at').map(platformInvoice) }
    })

    route('POST', '/api/platform/invoices/:id/file', (ctx) => {
      const inv = invoiceOf(ctx.params.id)
      const part = filePart(ctx.req.headers['content-type'], ctx.bytes)
      if (!part) fail(400, 'badInvoiceFile')
      if (!/\.(pdf|png|jpe?g)$/i.test(part.filename)) fail(400, 'badInvoiceFile')
      const id = state.files.reduce((m, f) => Math.max(m, Number(f.id) || 0), 0) + 1
      state.files.push({ id, tenant_id: inv.tenant_id, name: part.filename, mime: part.type || 'application/octet-stream', body: part.data })
      return { file_id: id }
    })

    route('PUT', '/api/platform/invoices/:id', (ctx) => {
      const inv = invoiceOf(ctx.params.id)
      const b = body(ctx)
      if (b.action === 'issue') {
        if (inv.status === 1) fail(400, 'invoiceIssued')
        const fileId = Number(b.file_id) || 0
        const url = str(b.file_url ?? '').trim()
        if (fileId && !state.files.some((f) => Number(f.id) === fileId)) bad('file_id')
        if (url && !webLink(url)) fail(400, 'badLink')
        if (!fileId && !url) fail(400, 'invoiceNeedsFile')
        Object.assign(inv, { status: 1, file_id: fileId || inv.file_id || null, file_url: url, reject_reason: '', issued_at: iso(clock.now()) })
        return {}
      }
      if (b.action === 'reject') {
        if (inv.status !== 0) fail(400, 'invoiceNotPending')
        const reason = str(b.reject_reason ?? '').trim()
        if (!reason) fail(400, 'rejectReasonRequired')
        Object.assign(inv, { status: 2, reject_reason: reason })
        return {}
      }
      return bad('action')
    })

    // ---- tenants ----

    const adminsOf = (t) => state.users.filter((u) => u.tenant_id === t.id && u.role === 1)
    const graceDays = () => Number(settings().billing?.grace_days ?? 3) || 0

    function tenantRow(t, detail) {
      const s = creditsOf(state, t.id)
      const plan = B().plans.find((p) => p.id === Number(s.plan_id))
      const expiry = s.plan_expires_at || null
      const users = state.users.filter((u) => u.tenant_id === t.id && (u.status ?? 0) === 0)
      const monthStart = (() => {
        const d = new Date(clock.now())
        return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1)
      })()
      const convs = (state.conversations ?? []).filter((c) => c.tenant_id === t.id)
      const lastLogin = users.map((u) => Date.parse(u.last_login_at ?? '')).filter(Number.isFinite)
      const paid = B().orders.filter((o) => o.tenant_id === t.id && o.status === 1)
      const row = {
        id: t.id,
        name: t.name,
        admin_email: adminsOf(t)[0]?.email ?? '',
        status: t.status ?? 0,
        deleted_at: t.deleted_at ?? null,
        reseller_id: t.reseller_id ?? null,
        reseller_name: resellerById(t.reseller_id)?.name ?? '',
        plan_name: plan?.name ?? '',
        plan_expires_at: expiry,
        max_agents: t.max_agents ?? 0,
        admin_count: users.filter((u) => u.role === 1).length,
        staff_count: users.filter((u) => u.role !== 1).length,
        credits_balance: Number(s.credits_balance) || 0,
        sms_balance: B().sms.get(t.id) ?? 0,
        paid_amount_cents: paid.reduce((sum, o) => sum + Math.round(o.amount_cents * (CNY_PER[o.currency ?? 'CNY'] ?? 1)), 0),
        month_conversations: convs.filter((c) => Date.parse(c.created_at ?? '') >= monthStart).length,
        last_active_at: lastLogin.length ? iso(Math.max(...lastLogin)) : null,
        region: t.region ?? '',
        currency: t.currency ?? 'CNY',
      }
      if (!detail) return row
      return {
        ...row,
        created_at: t.created_at ?? null,
        invalid_ref: t.invalid_ref ?? '',
        grace_until: plan && expiry ? iso(Date.parse(expiry) + graceDays() * DAY) : null,
        user_count: users.length,
        channel_count: (state.channels ?? []).filter((c) => c.tenant_id === t.id).length,
        group_count: (state.groups ?? []).filter((g) => (g.tenant_id ?? 1) === t.id).length,
        channel_limit: plan ? (plan.max_channels ? plan.max_channels : -1) : 3,
        conversation_count: convs.length,
        api_key_hint: t.api_key_hint ?? '',
      }
    }

    /** The business state filter: expiring within 7 days, in the grace period, or stopped. */
    function stateOf(t) {
      const s = creditsOf(state, t.id)
      const expiry = Date.parse(s.plan_expires_at || '')
      if (!Number.isFinite(expiry)) return ''
      const now = clock.now()
      if (expiry > now) return expiry - now <= 7 * DAY ? 'expiring' : ''
      const grace = Number(s.plan_id) ? expiry + graceDays() * DAY : expiry
      return grace > now ? 'grace' : 'disabled'
    }

    const tenantOf = (ctx) => tenantById(ctx.params.id) ?? fail(404, 'tenantNotFound')
    const endSessions = (t) => {
      for (const u of state.users) if (u.tenant_id === t.id) u.token_epoch = (u.token_epoch ?? 0) + 1
    }
    const emailTaken = (email) =>
      [state.users, state.resellers, state.platformAdmins].some((list) => (list ?? []).some((a) => String(a.email ?? '').toLowerCase() === email))
    const usernameTaken = (name) =>
      [state.users, state.resellers].some((list) => (list ?? []).some((a) => String(a.username ?? '').toLowerCase() === name))
    const dateToIso = (d, field) => {
      if (!DATE_RE.test(d) || Number.isNaN(Date.parse(d))) bad(field)
      return new Date(d + 'T23:59:59.000Z').toISOString()
    }
    const addMonths = (ms, n) => {
      const d = new Date(ms)
      d.setUTCMonth(d.getUTCMonth() + n)
      return d.getTime()
    }

    route('GET', '/api/platform/tenants', (ctx) => {
      const q = ctx.query
      const kw = String(q.kw ?? '').trim().toLowerCase()
      const reseller = Number(q.reseller ?? -1)
      const status = Number(q.status ?? -1)
      const want = String(q.state ?? '')
      const rows = state.tenants.filter((t) => {
        if (kw && !t.name.toLowerCase().includes(kw) && !adminsOf(t).some((u) => u.email.toLowerCase().includes(kw))) return false
        if (reseller === 0 && t.reseller_id) return false
        if (reseller > 0 && t.reseller_id !== reseller) return false
        if (status >= 0 && (t.status ?? 0) !== status) return false
        if (want && stateOf(t) !== want) return false
        return true
      })
      return page([...rows].sort((a, b) => b.id - a.id).map((t) => tenantRow(t, false)), q, 20)
    })

    route('GET', '/api/platform/tenants/:id', (ctx) => tenantRow(tenantOf(ctx), true))

    route('POST', '/api/platform/tenants', (ctx) => {
      const b = body(ctx)
      const account = readTenantAccount(state, b, fail, bad)
      const plan = b.plan_id !== undefined ? (B().plans.find((p) => p.id === Number(b.plan_id)) ?? fail(400, 'planNotFound')) : null
      const reseller = b.reseller_id !== undefined ? (resellerById(b.reseller_id) ?? fail(400, 'resellerNotFound')) : null
      if (!Number.isInteger(b.max_agents) || b.max_agents < 1) bad('max_agents')
      for (const f of ['init_credits', 'init_sms']) if (!isCount(b[f])) bad(f)
      const now = clock.now()
      const trialDays = Number(settings().trial?.days ?? 14)
      const expiry = b.plan_expires_at
        ? dateToIso(str(b.plan_expires_at), 'plan_expires_at')
        : iso(plan ? addMonths(now, plan.duration_months) : now + trialDays * DAY)
      const id = addTenant(state, {
        ...account, password: hashPassword(account.password), planId: plan?.id ?? 0, resellerId: reseller?.id ?? null,
        maxAgents: b.max_agents, credits: b.init_credits, sms: b.init_sms, expiry,
      }, now)
      return { id }
    })

    route('PUT', '/api/platform/tenants/:id/status', (ctx) => {
      const t = tenantOf(ctx)
      const status = body(ctx).status
      if (status !== 0 && status !== 1) bad('status')
      t.status = status
      if (status === 1) endSessions(t)
      return {}
    })

    route('PUT', '/api/platform/tenants/:id/reseller', (ctx) => {
      const t = tenantOf(ctx)
      const id = body(ctx).reseller_id
      t.reseller_id = id === null || id === undefined ? null : (resellerById(id) ?? fail(400, 'resellerNotFound')).id
      return {}
    })

    route('PUT', '/api/platform/tenants/:id/plan', (ctx) => {
      const t = tenantOf(ctx)
      const b = body(ctx)
      const planId = Number(b.plan_id)
      if (!Number.isInteger(planId) || planId < -1) bad('plan_id')
      const plan = planId > 0 ? (B().plans.find((p) => p.id === planId) ?? fail(400, 'planNotFound')) : null
      const expiry = b.plan_expires_at ? dateToIso(str(b.plan_expires_at), 'plan_expires_at') : ''
      const seats = b.max_agents ?? 0
      if (!isCount(seats)) bad('max_agents')
      const s = creditsOf(state, t.id)
      if (planId === -1) s.plan_id = 0
      else if (plan) {
        s.plan_id = plan.id
        if (!seats) t.max_agents = plan.max_agents
      }
      if (expiry) s.plan_expires_at = expiry
      if (seats) t.max_agents = seats
      return {}
    })

    route('PUT', '/api/platform/tenants/:id/region', (ctx) => {
      const t = tenantOf(ctx)
      const b = body(ctx)
      const region = str(b.region ?? '').trim()
      if (region && !/^[A-Z]{2}$/.test(region)) fail(400, 'badRegion')
      if (!BILLING_CURRENCIES.includes(b.currency)) fail(400, 'badCurrency', { currency: String(b.currency ?? '') })
      t.region = region
      t.currency = b.currency
      return {}
    })

    route('POST', '/api/platform/tenants/:id/grant', (ctx) => {
      const t = tenantOf(ctx)
      const b = body(ctx)
      const reason = str(b.reason ?? '').trim()
      if (!reason) fail(400, 'reasonRequired')
      const credits = b.credits ?? 0
      const sms = b.sms ?? 0
      if (!Number.isInteger(credits)) bad('credits')
      if (!Number.isInteger(sms)) bad('sms')
      if (!credits && !sms) fail(400, 'nothingToGrant')
      const s = creditsOf(state, t.id)
      const creditBalance = (Number(s.credits_balance) || 0) + credits
      const smsBalance = (B().sms.get(t.id) ?? 0) + sms
      if (creditBalance < 0 || smsBalance < 0) fail(400, 'balanceTooLow')
      const at = iso(clock.now())
      if (credits) {
        s.credits_balance = creditBalance
        B().ledger.push({ id: nextId('ledger'), tenant_id: t.id, kind: 4, delta: credits, balance_after: creditBalance, order_id: null, scene: '', attrs: { reason }, created_at: at })
      }
      if (sms) {
        B().sms.set(t.id, smsBalance)
        B().smsLedger.push({ id: nextId('smsLedger'), tenant_id: t.id, kind: sms > 0 ? 0 : 5, delta: sms, balance_after: smsBalance, order_id: null, event: '', created_at: at })
      }
      return {}
    })

    route('POST', '/api/platform/tenants/:id/reset-admin-password', (ctx) => {
      const t = tenantOf(ctx)
      const admin = adminsOf(t)[0] ?? fail(400, 'noAdmin')
      const password = 'Rp' + randomBytes(5).toString('hex')
      admin.password = hashPassword(password)
      admin.must_change_password = true
      admin.token_epoch = (admin.token_epoch ?? 0) + 1
      return { password }
    })

    route('POST', '/api/platform/tenants/:id/deactivate', (ctx) => {
      const t = tenantOf(ctx)
      if (t.deleted_at) fail(400, 'alreadyDeactivated')
      t.deleted_at = iso(clock.now())
      endSessions(t)
      return {}
    })

    route('POST', '/api/platform/tenants/:id/restore', (ctx) => {
      const t = tenantOf(ctx)
      if (!t.deleted_at) fail(400, 'notDeactivated')
      if (clock.now() - Date.parse(t.deleted_at) > 30 * DAY) fail(400, 'restoreExpired')
      t.deleted_at = null
      return {}
    })

    // ---- resellers ----

    const resellerOf = (ctx) => resellerById(ctx.params.id) ?? fail(404, 'resellerNotFound')
    const weak = (pw) => typeof pw !== 'string' || pw.length < 8 || !/[A-Za-z]/.test(pw) || !/\d/.test(pw)
    const readRate = (v) => {
      if (v === null || v === undefined) return null
      if (typeof v !== 'number' || !Number.isFinite(v) || v < 0 || v > 100) fail(400, 'badRate')
      return v
    }
    const readNameEmail = (b, self) => {
      const name = str(b.name ?? '').trim()
      if (!name) fail(400, 'nameRequired')
      const email = str(b.email ?? '').trim().toLowerCase()
      if (!email) fail(400, 'emailRequired')
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) bad('email')
      if (email !== String(self?.email ?? '').toLowerCase() && emailTaken(email)) fail(400, 'emailTaken')
      return { name, email }
    }
    const monthStart = () => {
      const d = new Date(clock.now())
      return Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1)
    }
    const publicReseller = (r) => {
      const own = state.tenants.filter((t) => t.reseller_id === r.id)
      return {
        id: r.id, name: r.name, email: r.email, username: r.username ?? '', phone: r.phone ?? '',
        commission_rate: r.commission_rate ?? null, ref_code: r.ref_code, status: r.status ?? 0, created_at: r.created_at,
        tenant_count: own.length,
        month_new: own.filter((t) => Date.parse(t.created_at ?? '') >= monthStart()).length,
      }
    }

    route('GET', '/api/platform/resellers', () => ({ items: [...state.resellers].sort((a, b) => b.id - a.id).map(publicReseller) }))
    route('GET', '/api/platform/resellers/options', () => ({ items: state.resellers.map((r) => ({ id: r.id, name: r.name })) }))

    route('POST', '/api/platform/resellers', (ctx) => {
      const b = body(ctx)
      const { name, email } = readNameEmail(b, null)
      if (weak(b.password)) fail(400, 'weakResellerPassword')
      const username = str(b.username ?? '').trim()
      if (username.includes('@')) fail(400, 'usernameAt')
      if (username && usernameTaken(username.toLowerCase())) fail(400, 'usernameTaken')
      const phone = str(b.phone ?? '').trim()
      if (phone && !/^1\d{10}$/.test(phone)) fail(400, 'badPhone')
      const rate = readRate(b.commission_rate)
      let ref
      do ref = randomBytes(4).toString('hex').toUpperCase()
      while (state.resellers.some((r) => r.ref_code === ref))
      const id = state.resellers.reduce((m, r) => Math.max(m, r.id), 0) + 1
      state.resellers.push({
        id, name, email, username, phone, commission_rate: rate, ref_code: ref, status: 0, must_change_password: true,
        ui_lang: '', token_epoch: 0, created_at: iso(clock.now()), password: hashPassword(b.password),
      })
      return { id }
    })

    route('PUT', '/api/platform/resellers/:id', (ctx) => {
      const r = resellerOf(ctx)
      const b = body(ctx)
      const { name, email } = readNameEmail(b, r)
      const rate = readRate(b.commission_rate)
      Object.assign(r, { name, email, commission_rate: rate })
      return {}
    })

    route('POST', '/api/platform/resellers/:id/disable', (ctx) => {
      const r = resellerOf(ctx)
      r.status = 1
      r.token_epoch = (r.token_epoch ?? 0) + 1
      return {}
    })

    route('POST', '/api/platform/resellers/:id/enable', (ctx) => {
      resellerOf(ctx).status = 0
      return {}
    })

    route('POST', '/api/platform/resellers/:id/reset-password', (ctx) => {
      const r = resellerOf(ctx)
      const pw = body(ctx).password
      if (weak(pw)) fail(400, 'weakResellerPassword')
      r.password = hashPassword(pw)
      r.must_change_password = true
      r.token_epoch = (r.token_epoch ?? 0) + 1
      return {}
    })

    // ---- commissions and withdrawals ----

    const resellerName = (id) => resellerById(id)?.name ?? ''
    const withdrawalsIn = (q) => newestFirst(state.withdrawals.filter((w) => inRange(w.created_at, q)))
    const commissionsIn = (q) => newestFirst(state.commissions.filter((c) => inRange(c.created_at, q)))
    const publicWithdrawal = (w) => ({ ...w, reseller_name: resellerName(w.reseller_id) })
    const publicCommission = (c) => ({ ...c, reseller_name: resellerName(c.reseller_id), tenant_name: tenantName(c.tenant_id) })
    const sendCsv = (ctx, name, rows) => {
      ctx.res.writeHead(200, { 'Content-Type': 'text/csv; charset=utf-8', 'Content-Disposition': `attachment; filename="${name}"` })
      ctx.res.end(csv(rows))
    }
    const amount = (cents) => (cents / 100).toFixed(2)

    route('GET', '/api/platform/withdrawals', (ctx) => page(withdrawalsIn(ctx.query).map(publicWithdrawal), ctx.query, 50))
    route('GET', '/api/platform/withdrawals/export', (ctx) => {
      const rows = withdrawalsIn(ctx.query).map(publicWithdrawal)
      const payee = (p) => {
        try {
          return (typeof p === 'string' ? JSON.parse(p) : p)?.info ?? ''
        } catch {
          return ''
        }
      }
      sendCsv(ctx, 'withdrawals.csv', [
        ['id', 'created_at', 'reseller', 'amount', 'currency', 'payee', 'status', 'reviewed_at', 'reject_reason'],
        ...rows.map((w) => [w.id, w.created_at, w.reseller_name, amount(w.amount_cents), w.currency, payee(w.payee), w.status, w.reviewed_at ?? '', w.reject_reason ?? '']),
      ])
    })

    const pendingWithdrawal = (ctx) => {
      const w = state.withdrawals.find((x) => x.id === Number(ctx.params.id)) ?? fail(404, 'wdNotFound')
      if (w.status !== 0) fail(400, 'wdNotPending')
      return w
    }
    route('POST', '/api/platform/withdrawals/:id/approve', (ctx) => {
      Object.assign(pendingWithdrawal(ctx), { status: 1, reviewed_at: iso(clock.now()) })
      return {}
    })
    route('POST', '/api/platform/withdrawals/:id/reject', (ctx) => {
      const w = pendingWithdrawal(ctx)
      const reason = str(body(ctx).reason ?? '').trim()
      if (!reason) fail(400, 'rejectReasonRequired')
      Object.assign(w, { status: 2, reject_reason: reason, reviewed_at: iso(clock.now()) })
      return {}
    })

    route('GET', '/api/platform/commissions', (ctx) => page(commissionsIn(ctx.query).map(publicCommission), ctx.query, 50))
    route('GET', '/api/platform/commissions/export', (ctx) => {
      const rows = commissionsIn(ctx.query).map(publicCommission)
      sendCsv(ctx, 'commissions.csv', [
        ['id', 'created_at', 'reseller', 'tenant', 'kind', 'order_amount', 'rate', 'commission', 'currency'],
        ...rows.map((c) => [c.id, c.created_at, c.reseller_name, c.tenant_name, c.kind, amount(c.order_amount_cents), c.rate, amount(c.amount_cents), c.currency]),
      ])
    })
  },
}
