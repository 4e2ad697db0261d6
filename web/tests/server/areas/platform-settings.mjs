// The platform's settings: the one `PlatformSettings` document
// (`state.platformSettings`; a PUT replaces exactly the top-level members it
// sends, so other areas keep members of their own in it), invite codes, the
// pool of SMTP sending accounts, the master encryption key and the platform's
// blocked words.
import { createHash, randomBytes } from 'node:crypto'
import { text as serverText } from '../data.mjs'
import { checkPassword } from '../tokens.mjs'
import { recordAudit } from './platform-audit.mjs'
import { checkCommission, maskPayment, paymentToStore } from './platform-commerce.mjs'
import { checkSiteBasic } from './site.mjs'

/** What the password of an SMTP account reads as in every answer. */
export const SMTP_MASK = '******'

function demoSettings() {
  return {
    basic: { platform_name: 'ov-rix', site_url: 'https://www.example.com', contact: 'support@example.com', brand_badge: true },
    register_mode: 'open',
    trial: { days: 14, max_agents: 2, gift_credits: 500 },
    register_guard: { blocked_domains: ['mailinator.com'] },
    billing: { credit_per_yuan: 10, grace_days: 3, order_close_minutes: 30 },
    tenant_defaults: {
      limit: { msg_rate_per10s: 5, visitor_daily_ai: 200, ip_daily_visitors: 20, tenant_daily_ai: 5000, auto_resolve_hours: 24 },
      ai: { handoff_rounds: 5 },
    },
    agreements: { terms: 'Terms of the demo platform.', privacy: 'Privacy policy of the demo platform.', widget_privacy_template: '', dpa: '' },
    compliance: { subprocessors: [{ name: 'Example Cloud', purpose: 'Hosting', region: 'EU' }] },
    sms: {
      enabled: false,
      url: 'https://api.mix2.zthysms.com/v2/sendSms',
      method: 'ZTHYSMS',
      success_contains: '"code":200',
      params: { username: 'demo', password: 'demo-secret', content: '【Demo】Your code is {code}' },
      notify_params: {},
      lang_params: {},
    },
  }
}

const DEMO_SMTP = [
  {
    id: 1, host: 'smtp.example.com', port: 465, username: 'noreply@example.com', password: 'smtp-demo-secret',
    from_addr: 'noreply@example.com', from_name: 'ov-rix', tls_mode: 'ssl', enabled: true, send_count: 12,
  },
]

const DEMO_INVITES = [
  { code: 'WELCOME1' },
  { code: 'USEDUP01', used_tenant_id: 1, used_tenant_name: 'Demo Support Co.' },
  { code: 'VOIDED01', voided: true },
]

const DEMO_WORDS = ['blockedword', 'casino']

const fingerprint = () => 'SHA256:' + createHash('sha256').update(randomBytes(32)).digest('base64').slice(0, 32)
const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v)
const isCount = (v) => Number.isInteger(v) && v >= 0

export default {
  name: 'platform-settings',
  // first, so that areas keeping a member of their own in the document can set it in their load
  order: -10,
  texts: {
    badSettings: ['设置内容有误：{field}', 'Invalid setting: {field}'],
    badCount: ['生成数量须为 1 到 100 的整数', 'The number of codes must be a whole number from 1 to 100.'],
    inviteNotUnused: ['只能作废未使用的邀请码', 'Only unused invite codes can be voided.'],
    smtpField: ['请填写{field}', 'Enter the {field}.'],
    smtpBadEmail: ['邮箱地址无效', 'The email address is not valid.'],
    smtpSent: ['测试邮件已发送到 {to}', 'A test email was sent to {to}.'],
    smtpDisabled: ['该发件账号已停用', 'This sending account is disabled.'],
    emptyWord: ['请输入敏感词', 'Enter a word.'],
    wordExists: ['该敏感词已存在', 'This word is already on the list.'],
    needFile: ['请选择文件', 'Choose a file.'],
  },
  load(state, seed, now) {
    const at = new Date(now).toISOString()
    state.platformSettings = structuredClone(seed.platformSettings ?? demoSettings())
    state.inviteCodes = (seed.inviteCodes ?? DEMO_INVITES).map((c, i) => ({
      id: i + 1,
      code: c.code,
      voided_at: c.voided ? at : null,
      used_tenant_id: c.used_tenant_id ?? null,
      used_tenant_name: c.used_tenant_name ?? '',
      created_at: at,
    }))
    state.smtpAccounts = structuredClone(seed.smtpAccounts ?? DEMO_SMTP)
    state.encKey = { fingerprint: fingerprint(), rotated_at: null }
    state.platformWords = (seed.platformWords ?? DEMO_WORDS).map((word, i) => ({ id: i + 1, word }))
    state.seq.set('inviteCodes', state.inviteCodes.length + 1)
    state.seq.set('smtpAccounts', state.smtpAccounts.reduce((m, a) => Math.max(m, a.id), 0) + 1)
    state.seq.set('platformWords', state.platformWords.length + 1)
  },
  routes({ route, state, clock, fail, body, str, iso, nextId }) {
    const bad = (field) => fail(400, 'badSettings', { field })

    /** Refuses a member that the console could not have sent. */
    function check(key, v) {
      switch (key) {
        case 'register_mode':
          if (!['open', 'closed', 'invite'].includes(v)) bad(key)
          return
        case 'trial':
          for (const f of ['days', 'max_agents', 'gift_credits']) if (!isCount(v?.[f])) bad(`trial.${f}`)
          return
        case 'billing':
          if (!(typeof v?.credit_per_yuan === 'number' && v.credit_per_yuan > 0)) bad('billing.credit_per_yuan')
          for (const f of ['grace_days', 'order_close_minutes']) if (!isCount(v?.[f])) bad(`billing.${f}`)
          return
        case 'tenant_defaults':
          for (const [k, n] of Object.entries({ ...(v?.limit ?? {}), ...(v?.ai ?? {}) })) if (!isCount(n)) bad(`tenant_defaults.${k}`)
          return
        case 'register_guard':
          if (!Array.isArray(v?.blocked_domains) || v.blocked_domains.some((d) => typeof d !== 'string' || !d)) bad(key)
          return
        case 'sms':
          if (!['ZTHYSMS', 'JSON', 'POST', 'GET'].includes(v?.method)) bad('sms.method')
          for (const f of ['params', 'notify_params']) if (!isObj(v[f])) bad(`sms.${f}`)
          if (!isObj(v.lang_params) || Object.values(v.lang_params).some((p) => !isObj(p))) bad('sms.lang_params')
          return
        case 'payment':
          // checked (and its masked secrets restored) by paymentToStore
          return
        case 'commission':
          checkCommission(v, bad)
          return
        case 'site_basic':
          checkSiteBasic(v, bad)
          return
        case 'public_url':
          // the server's own address: no page writes it
          bad(key)
          return
        default:
          if (!isObj(v)) bad(key)
      }
    }

    // The payment channels' secrets are never given back in the clear.
    route('GET', '/api/platform/settings', () => {
      const s = state.platformSettings
      return 'payment' in s ? { ...s, payment: maskPayment(s.payment) } : s
    })
    route('PUT', '/api/platform/settings', (ctx) => {
      const b = body(ctx)
      if (!isObj(b) || Object.keys(b).length === 0) fail(400, 'badRequest')
      for (const [k, v] of Object.entries(b)) check(k, v)
      const payment = 'payment' in b ? paymentToStore(b.payment, state.platformSettings.payment, bad) : undefined
      for (const [k, v] of Object.entries(b)) state.platformSettings[k] = k === 'payment' ? payment : structuredClone(v)
      recordAudit(state, ctx, 'platform_settings_change', Object.keys(b).join(', '))
      return {}
    })

    // Invite codes, newest first.
    route('GET', '/api/platform/invite-codes', () => ({ items: [...state.inviteCodes].reverse() }))
    route('POST', '/api/platform/invite-codes', (ctx) => {
      const count = body(ctx).count
      if (!Number.isInteger(count) || count < 1 || count > 100) fail(400, 'badCount')
      for (let i = 0; i < count; i++) {
        state.inviteCodes.push({
          id: nextId('inviteCodes'),
          code: randomBytes(5).toString('hex').toUpperCase().slice(0, 8),
          voided_at: null,
          used_tenant_id: null,
          used_tenant_name: '',
          created_at: iso(clock.now()),
        })
      }
      return {}
    })
    route('DELETE', '/api/platform/invite-codes/:id', (ctx) => {
      const c = state.inviteCodes.find((x) => String(x.id) === ctx.params.id)
      if (!c) fail(404, 'notFound')
      if (c.voided_at || c.used_tenant_id) fail(400, 'inviteNotUnused')
      c.voided_at = iso(clock.now())
      return {}
    })

    // SMTP accounts: the password never leaves the server; the mask keeps it.
    const publicSmtp = (a) => ({ ...a, password: a.password ? SMTP_MASK : '' })
    function smtpInput(ctx, old) {
      const b = body(ctx)
      const host = str(b.host ?? '').trim()
      if (!host) fail(400, 'smtpField', { field: 'host' })
      const port = Number(b.port)
      if (!Number.isInteger(port) || port < 1 || port > 65535) fail(400, 'smtpField', { field: 'port' })
      const fromAddr = str(b.from_addr ?? '').trim()
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(fromAddr)) fail(400, 'smtpBadEmail')
      const tls = ['ssl', 'starttls', 'none'].includes(b.tls_mode) ? b.tls_mode : fail(400, 'smtpField', { field: 'tls_mode' })
      const password = str(b.password ?? '')
      return {
        host,
        port,
        username: str(b.username ?? '').trim(),
        password: old && password === SMTP_MASK ? old.password : password,
        from_addr: fromAddr,
        from_name: str(b.from_name ?? '').trim(),
        tls_mode: tls,
        enabled: b.enabled !== false,
      }
    }
    const smtpOf = (ctx) => state.smtpAccounts.find((a) => String(a.id) === ctx.params.id) ?? fail(404, 'notFound')
    route('GET', '/api/platform/smtp-accounts', () => ({ items: state.smtpAccounts.map(publicSmtp) }))
    route('POST', '/api/platform/smtp-accounts', (ctx) => {
      const a = { id: nextId('smtpAccounts'), ...smtpInput(ctx, null), send_count: 0 }
      state.smtpAccounts.push(a)
      return publicSmtp(a)
    })
    route('PUT', '/api/platform/smtp-accounts/:id', (ctx) => {
      const a = smtpOf(ctx)
      Object.assign(a, smtpInput(ctx, a))
      return publicSmtp(a)
    })
    route('DELETE', '/api/platform/smtp-accounts/:id', (ctx) => {
      const a = smtpOf(ctx)
      state.smtpAccounts.splice(state.smtpAccounts.indexOf(a), 1)
      return {}
    })
    route('POST', '/api/platform/smtp-accounts/:id/test', (ctx) => {
      const a = smtpOf(ctx)
      const to = str(body(ctx).to ?? '').trim()
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(to)) fail(400, 'smtpBadEmail')
      if (!a.enabled) fail(400, 'smtpDisabled')
      a.send_count++
      return { message: text(ctx, 'smtpSent', { to }) }
    })

    // The master key: only its fingerprint is ever shown. Rotating needs the operator's password.
    route('GET', '/api/platform/settings/enc-key', () => ({ ...state.encKey, rotated_at: state.encKey.rotated_at ?? '' }))
    route('POST', '/api/platform/settings/enc-key/rotate', (ctx) => {
      if (!checkPassword(ctx.user.password, body(ctx).password)) fail(400, 'wrongPassword')
      state.encKey = { fingerprint: fingerprint(), rotated_at: iso(clock.now()) }
      return { fingerprint: state.encKey.fingerprint }
    })

    // The platform's blocked words.
    const wordOf = (ctx) => state.platformWords.find((w) => String(w.id) === ctx.params.id) ?? fail(404, 'notFound')
    const known = (word, except) => state.platformWords.some((w) => w !== except && w.word.toLowerCase() === word.toLowerCase())
    route('GET', '/api/platform/sensitive-words', () => ({ items: state.platformWords }))
    route('POST', '/api/platform/sensitive-words', (ctx) => {
      const word = str(body(ctx).word ?? '').trim()
      if (!word) fail(400, 'emptyWord')
      if (known(word)) fail(400, 'wordExists')
      const w = { id: nextId('platformWords'), word }
      state.platformWords.push(w)
      return w
    })
    route('PUT', '/api/platform/sensitive-words/:id', (ctx) => {
      const w = wordOf(ctx)
      const word = str(body(ctx).word ?? '').trim()
      if (!word) fail(400, 'emptyWord')
      if (known(word, w)) fail(400, 'wordExists')
      w.word = word
      return w
    })
    route('DELETE', '/api/platform/sensitive-words/:id', (ctx) => {
      const w = wordOf(ctx)
      state.platformWords.splice(state.platformWords.indexOf(w), 1)
      return {}
    })
    // A text file, one word a line, as the multipart field `file`.
    route('POST', '/api/platform/sensitive-words/import', (ctx) => {
      const content = multipartFile(ctx.req.headers['content-type'] ?? '', (ctx.bytes ?? Buffer.alloc(0)).toString('utf8'), 'file')
      if (content === null) fail(400, 'needFile')
      let added = 0
      let skipped = 0
      for (const line of content.split(/\r?\n/)) {
        const word = line.trim()
        if (!word) continue
        if (known(word)) {
          skipped++
          continue
        }
        state.platformWords.push({ id: nextId('platformWords'), word })
        added++
      }
      recordAudit(state, ctx, 'sensitive_import', String(added))
      return { added, skipped }
    })
  },
}

// The server's message in the caller's language (Chinese for "zh…", else English).
function text(ctx, key, args) {
  return serverText(ctx.lang, key, args)
}

/** The content of the multipart part named `name` (as text), or null when absent. */
export function multipartFile(contentType, raw, name) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType)
  if (!boundary) return null
  const sepr = '--' + (boundary[1] ?? boundary[2]).trim()
  for (const part of raw.split(sepr)) {
    const headEnd = part.indexOf('\r\n\r\n')
    if (headEnd < 0) continue
    const head = part.slice(0, headEnd)
    if (!new RegExp(`name="${name}"`, 'i').test(head)) continue
    return part.slice(headEnd + 4).replace(/\r\n$/, '')
  }
  return null
}
