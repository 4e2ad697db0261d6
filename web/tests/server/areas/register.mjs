// Sign-up of new tenants: the registration mode and trial the platform
// settings hold (areas/platform-settings.mjs), image captchas (one use each,
// 5 minutes), and the sign-up itself, which makes the tenant and its first
// administrator and signs that administrator in.
import { randomBytes } from 'node:crypto'
import { randomHandle } from '../tokens.mjs'

const CAPTCHA_MS = 5 * 60_000
const CAPTCHA_CHARS = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789'
const CURRENCIES = ['CNY', 'USD', 'EUR', 'GBP', 'JPY', 'KRW', 'RUB', 'AED', 'SGD', 'HKD', 'TWD']
const REGIONS = ['CN', 'HK', 'TW', 'US', 'GB', 'DE', 'FR', 'ES', 'JP', 'KR', 'RU', 'AE', 'SA', 'SG']

/** A captcha picture of `code`: the characters tilted, with a few lines across. */
export function captchaSvg(code) {
  const r = randomBytes(16)
  const chars = [...code]
    .map((c, i) => {
      const x = 14 + i * 22
      const y = 26 + (r[i] % 6) - 3
      const turn = (r[i + 4] % 40) - 20
      return `<text x="${x}" y="${y}" transform="rotate(${turn} ${x} ${y})" font-family="monospace" font-size="24" font-weight="bold" fill="#1e3a8a">${c}</text>`
    })
    .join('')
  const lines = [0, 1, 2]
    .map((i) => `<line x1="0" y1="${6 + (r[8 + i] % 28)}" x2="110" y2="${6 + (r[11 + i] % 28)}" stroke="#94a3b8" stroke-width="1.5"/>`)
    .join('')
  return `<svg xmlns="http://www.w3.org/2000/svg" width="110" height="40" viewBox="0 0 110 40"><rect width="110" height="40" fill="#eef2ff"/>${lines}${chars}</svg>`
}

export default {
  name: 'register',
  texts: {
    regClosed: ['当前暂未开放注册', 'Registration is currently closed.'],
    badCaptcha: ['图形验证码错误或已过期', 'The captcha is wrong or has expired.'],
    needAgree: ['请阅读并同意服务协议与隐私政策', 'Please accept the Terms of Service and the Privacy Policy.'],
    badWorkspaceName: ['商户名称须为 2–30 个字符', 'The workspace name needs 2 to 30 characters.'],
    regBadEmail: ['邮箱地址无效', 'The email address is not valid.'],
    regEmailTaken: ['该邮箱已注册', 'This email address is already registered.'],
    emailDomainBlocked: ['该邮箱域名不允许注册', 'Sign-up with this email domain is not allowed.'],
    badInvite: ['邀请码无效或已使用', 'The invite code is not valid or has been used.'],
    badRef: ['推广链接无效', 'The referral link is not valid.'],
    badRegion: ['国家/地区或币种无效', 'The country/region or the currency is not valid.'],
  },
  load(state) {
    state.captchas = new Map()
  },
  routes({ route, state, clock, fail, body, str, iso, issueToken, hashPassword }) {
    const settings = () => state.platformSettings ?? {}

    route('GET', '/api/public/register-mode', () => ({
      mode: settings().register_mode ?? 'open',
      trial: settings().trial ?? null,
    }), { public: true })

    route('GET', '/api/public/captcha', () => {
      const now = clock.now()
      for (const [id, c] of state.captchas) if (c.expires <= now) state.captchas.delete(id)
      const code = Array.from(randomBytes(4), (b) => CAPTCHA_CHARS[b % CAPTCHA_CHARS.length]).join('')
      const id = randomHandle(12)
      state.captchas.set(id, { code, expires: now + CAPTCHA_MS })
      state.lastCaptchaId = id
      return { id, svg: captchaSvg(code) }
    }, { public: true })

    route('POST', '/api/auth/register', (ctx) => {
      const b = body(ctx)
      // The captcha goes with the first attempt, right or wrong.
      const captcha = state.captchas.get(str(b.captcha_id ?? ''))
      state.captchas.delete(str(b.captcha_id ?? ''))
      if (!captcha || captcha.expires <= clock.now() || captcha.code !== str(b.captcha_code ?? '').trim().toUpperCase()) {
        fail(400, 'badCaptcha')
      }
      const ref = str(b.ref ?? '').trim()
      const reseller = ref ? (state.resellers ?? []).find((r) => r.ref_code === ref && !r.status) : null
      if (ref && !reseller) fail(400, 'badRef')
      const mode = settings().register_mode ?? 'open'
      if (mode === 'closed' && !reseller) fail(403, 'regClosed')
      if (b.agree_terms !== true) fail(400, 'needAgree')
      const name = str(b.name ?? '').trim()
      if ([...name].length < 2 || [...name].length > 30) fail(400, 'badWorkspaceName')
      const email = str(b.email ?? '').trim().toLowerCase()
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) fail(400, 'regBadEmail')
      const blocked = settings().register_guard?.blocked_domains ?? []
      if (blocked.includes(email.split('@')[1])) fail(400, 'emailDomainBlocked')
      const taken = (list) => (list ?? []).some((u) => u.email.toLowerCase() === email || u.username?.toLowerCase() === email)
      if (taken(state.users) || taken(state.resellers)) fail(400, 'regEmailTaken')
      const password = str(b.password ?? '')
      if (password.length < 8 || !/[A-Za-z]/.test(password) || !/\d/.test(password)) fail(400, 'weakPassword')
      if (!REGIONS.includes(b.region) || !CURRENCIES.includes(b.currency)) fail(400, 'badRegion')
      let invite = null
      if (mode === 'invite') {
        const code = str(b.invite_code ?? '').trim().toUpperCase()
        invite = (state.inviteCodes ?? []).find((c) => c.code === code && !c.voided_at && !c.used_tenant_id)
        if (!invite) fail(400, 'badInvite')
      }

      const now = clock.now()
      const trial = settings().trial ?? { days: 14, max_agents: 2, gift_credits: 500 }
      const tenantId = state.tenants.reduce((m, t) => Math.max(m, t.id), 0) + 1
      const tenant = {
        id: tenantId,
        name,
        currency: b.currency,
        region: b.region,
        reseller_id: reseller?.id ?? null,
        trial_ends_at: iso(now + trial.days * 86_400_000),
        max_agents: trial.max_agents,
        credits: trial.gift_credits,
        created_at: iso(now),
      }
      state.tenants.push(tenant)
      if (invite) {
        invite.used_tenant_id = tenantId
        invite.used_tenant_name = name
      }
      const user = {
        id: state.users.reduce((m, u) => Math.max(m, u.id), 0) + 1,
        tenant_id: tenantId,
        role: 1,
        name: email.split('@')[0],
        email,
        username: email,
        phone: '',
        must_change_password: false,
        totp: false,
        password: hashPassword(password),
        recovery_codes: new Set(),
        availability: 0,
        ui_lang: '',
        work_lang: 'zh-CN',
        token_epoch: 0,
        today_todos: 0,
        stats: { handled: 0, resolved: 0, csat_good: 0, csat_total: 0 },
        // what the own-account pages keep per user (areas/account.mjs)
        display_name: '',
        avatar_path: '',
        phone_verified: false,
        sound_on: true,
        desktop_notify: false,
        totp_pending: null,
      }
      state.users.push(user)
      return { token: issueToken(user), role: 1, name: user.name, user_name: user.name, user_id: user.id, tenant_id: tenantId }
    }, { public: true })
  },
  control: {
    // The text of a captcha (the latest one without an id), for tests that must type it.
    'POST /captcha': (b, { state }) => {
      const id = typeof b.id === 'string' && b.id ? b.id : state.lastCaptchaId
      return { id, code: state.captchas.get(id)?.code ?? null }
    },
  },
}
