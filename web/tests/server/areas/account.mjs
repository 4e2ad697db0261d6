// The agent's own account beyond signing in: the profile and its
// preferences, phone verification, the avatar, two-factor enrolment, the
// sign-in history; and the account pages before a sign-in: password recovery
// by e-mail link or SMS code, and activation of an invited account.
//
// The fake authenticator always shows DEMO_TOTP_CODE and every SMS carries
// DEMO_SMS_CODE. Mails and SMS "sent" land in the outbox (control call
// GET /__control/outbox), where tests find reset links and codes.
import { randomBytes } from 'node:crypto'
import { DEMO_SMS_CODE, DEMO_TOTP_CODE, text } from '../data.mjs'
import { weakPassword as weak } from '../sign-in.mjs'
import { randomHandle } from '../tokens.mjs'

const MINUTE = 60_000
const CODE_MS = 5 * MINUTE
const RESEND_MS = MINUTE
const RESET_LINK_MS = 30 * MINUTE
const INVITE_MS = 7 * 24 * 60 * MINUTE
const MAX_TRIES = 5
const RECOVERY_CODES = 10
const LANGS = ['zh-CN', 'zh-TW', 'en', 'ar', 'es', 'ja', 'ko', 'ru', 'fr', 'de']
const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp'])
const PHONE = /^1\d{10}$/

const iso = (ms) => new Date(ms).toISOString()
// Without look-alike characters (0/O, 1/I).
const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789'
const randomCode = (n) => [...randomBytes(n)].map((b) => CODE_CHARS[b % CODE_CHARS.length]).join('')
const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'
const randomSecret = () => [...randomBytes(16)].map((b) => BASE32[b % 32]).join('')

/** The one file part of a multipart body: {name, filename, type, data}, or null. */
export function filePart(contentType, bytes) {
  const m = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType ?? '')
  if (!m || !bytes?.length) return null
  const delimiter = Buffer.from('--' + (m[1] ?? m[2]))
  let at = bytes.indexOf(delimiter)
  while (at >= 0) {
    const start = at + delimiter.length + 2 // past the line break
    const next = bytes.indexOf(delimiter, start)
    if (next < 0) break
    const headEnd = bytes.indexOf('\r\n\r\n', start)
    if (headEnd < 0 || headEnd > next) break
    const head = bytes.subarray(start, headEnd).toString('utf8')
    const name = /name="([^"]*)"/i.exec(head)?.[1]
    const filename = /filename="([^"]*)"/i.exec(head)?.[1]
    const type = /content-type:\s*([^\r\n;]+)/i.exec(head)?.[1]?.trim().toLowerCase() ?? ''
    if (filename !== undefined) {
      return { name, filename, type, data: Buffer.from(bytes.subarray(headEnd + 4, next - 2)) }
    }
    at = next
  }
  return null
}

function demoLogs(now) {
  return [
    { user_id: 2, time: iso(now - 3 * 86400_000), ip: '198.51.100.23', event: 'login_fail', detail: 'password' },
    { user_id: 2, time: iso(now - 86400_000), ip: '203.0.113.7', event: 'login_ok', detail: 'password' },
  ]
}

export default {
  name: 'account',
  texts: {
    badLang: ['不支持的语言', 'This language is not supported.'],
    phoneTaken: ['该手机号已被其他账号使用', 'This phone number belongs to another account.'],
    notImage: ['请上传 PNG、JPEG、GIF 或 WebP 图片', 'Upload a PNG, JPEG, GIF or WebP image.'],
    noFile: ['请选择文件', 'Choose a file.'],
    totpOn: ['两步验证已开启', 'Two-factor authentication is already on.'],
    noEnrolment: ['请先开始绑定', 'Start the setup first.'],
    accountRequired: ['请输入账号', 'Enter your account.'],
    emailUnavailable: ['暂不支持邮件找回，请使用短信', 'Reset by e-mail is not available. Use SMS.'],
    resetSent: ['如果该账号存在，重置链接已发送到其邮箱', 'If the account exists, a reset link has been sent to its e-mail address.'],
    linkInvalid: ['重置链接无效', 'This reset link is not valid.'],
    linkExpired: ['链接已过期或已使用', 'This link has expired or was already used.'],
    passwordReset: ['密码已重置，请用新密码登录', 'Password reset. Sign in with your new password.'],
    inviteInvalid: ['邀请链接无效', 'This invitation link is not valid.'],
    inviteExpired: ['邀请已过期或已使用，请联系管理员重新邀请', 'This invitation has expired or was already used. Ask your admin for a new one.'],
    activated: ['账号已激活，请登录', 'Account activated. Please sign in.'],
  },

  load(state, seed, now) {
    const own = seed.account ?? {}
    const unverified = new Set(own.unverifiedPhones ?? [])
    for (const u of state.users) {
      u.display_name = u.display_name ?? ''
      u.avatar_path = u.avatar_path ?? ''
      u.phone_verified = !unverified.has(u.id)
      u.sound_on = u.sound_on ?? true
      u.desktop_notify = u.desktop_notify ?? false
      u.totp_pending = null
    }
    state.emailAvailable = own.emailAvailable ?? true
    state.loginLogs.push(...(own.loginLogs ?? demoLogs(now)))
    state.phoneCodes = new Map() // user id → {phone, code, sentAt, tries}
    state.resetCodes = new Map() // phone → {code, sentAt, tries}
    state.resetTokens = new Map() // token → {userId, expires, used}
    state.invites = new Map() // token → {userId, expires, used}
    state.outbox = [] // {kind: "reset" | "sms" | "invite", to, token?, code?, link?, at}
  },

  routes({ route, state, clock, fail, body, str, checkPassword, hashPassword, findAccount, fileSig }) {
    const setPassword = (user, pw) => {
      user.password = hashPassword(pw)
      user.must_change_password = false
      user.token_epoch++ // every device signed in before is signed out
    }

    // ---- profile ----

    route('PUT', '/api/auth/profile', (ctx) => {
      const u = ctx.user
      const b = body(ctx)
      const phone = typeof b.phone === 'string' ? b.phone.trim() : u.phone
      const code = typeof b.phone_code === 'string' ? b.phone_code.trim() : ''
      if (phone !== '' && !PHONE.test(phone)) fail(400, 'badPhone')
      if (phone !== '' && state.users.some((o) => o.id !== u.id && o.phone === phone)) fail(409, 'phoneTaken')
      let verified = u.phone_verified
      if (phone === '') {
        verified = false
      } else if (code !== '') {
        // A code checks the number it was sent to, changed or not.
        const sent = state.phoneCodes.get(u.id)
        const now = clock.now()
        if (!sent || sent.phone !== phone || now - sent.sentAt > CODE_MS || sent.code !== code) {
          if (sent && ++sent.tries >= MAX_TRIES) state.phoneCodes.delete(u.id)
          fail(400, 'badSmsCode')
        }
        state.phoneCodes.delete(u.id)
        verified = true
      } else if (phone !== u.phone) {
        verified = false // saved, but not verified until a code confirms it
      }
      if (typeof b.display_name === 'string') u.display_name = b.display_name.trim().slice(0, 40)
      if (typeof b.sound_on === 'boolean') u.sound_on = b.sound_on
      if (typeof b.desktop_notify === 'boolean') u.desktop_notify = b.desktop_notify
      u.phone = phone
      u.phone_verified = verified
      return {}
    })

    route('PUT', '/api/auth/work-lang', (ctx) => {
      const lang = str(body(ctx).lang)
      if (!LANGS.includes(lang)) fail(400, 'badLang')
      ctx.user.work_lang = lang
      return {}
    })

    route('POST', '/api/auth/phone-code', (ctx) => {
      const u = ctx.user
      const phone = str(body(ctx).phone).trim()
      if (!PHONE.test(phone)) fail(400, 'badPhone')
      if (state.users.some((o) => o.id !== u.id && o.phone === phone)) fail(409, 'phoneTaken')
      const now = clock.now()
      const last = state.phoneCodes.get(u.id)
      if (last && now - last.sentAt < RESEND_MS) fail(429, 'smsTooSoon')
      state.phoneCodes.set(u.id, { phone, code: DEMO_SMS_CODE, sentAt: now, tries: 0 })
      state.outbox.push({ kind: 'sms', to: phone, code: DEMO_SMS_CODE, at: iso(now) })
      return {}
    })

    route('POST', '/api/auth/avatar', (ctx) => {
      const part = filePart(ctx.req.headers['content-type'], ctx.bytes)
      if (!part || part.name !== 'file' || !part.data.length) fail(400, 'noFile')
      if (!IMAGE_TYPES.has(part.type)) fail(400, 'notImage')
      const id = state.files.reduce((m, f) => Math.max(m, Number(f.id) || 0), 0) + 1
      state.files.push({ id, tenant_id: ctx.user.tenant_id, name: part.filename || 'avatar', mime: part.type, body: part.data })
      ctx.user.avatar_path = `/files/${id}?sig=${fileSig(id)}`
      return { avatar_path: ctx.user.avatar_path }
    })

    route('GET', '/api/auth/login-logs', (ctx) => ({
      items: state.loginLogs
        .filter((e) => e.user_id === ctx.user.id)
        .slice(-50)
        .reverse()
        .map(({ user_id: _u, ...e }) => e),
    }))

    // ---- two-factor enrolment ----

    route('POST', '/api/auth/totp', (ctx) => {
      if (ctx.user.totp) fail(409, 'totpOn')
      ctx.user.totp_pending = randomSecret()
      const label = encodeURIComponent(`ov-rix:${ctx.user.email}`)
      return { secret: ctx.user.totp_pending, otpauth_url: `otpauth://totp/${label}?secret=${ctx.user.totp_pending}&issuer=ov-rix` }
    })

    route('POST', '/api/auth/totp/confirm', (ctx) => {
      const u = ctx.user
      if (!u.totp_pending) fail(400, 'noEnrolment')
      const code = typeof body(ctx).code === 'string' ? body(ctx).code.trim() : ''
      if (code !== DEMO_TOTP_CODE) fail(400, 'badTotp')
      const codes = Array.from({ length: RECOVERY_CODES }, () => randomCode(8))
      u.totp = true
      u.totp_pending = null
      u.recovery_codes = new Set(codes)
      return { recovery_codes: codes }
    })

    route('DELETE', '/api/auth/totp', (ctx) => {
      const u = ctx.user
      if (!checkPassword(u.password, body(ctx).password)) fail(400, 'wrongPassword')
      u.totp = false
      u.totp_pending = null
      u.recovery_codes = new Set()
      return {}
    })

    // ---- before a sign-in ----

    route('GET', '/api/auth/reset-methods', () => ({ email_available: state.emailAvailable, sms_available: true }), {
      public: true,
    })

    route('POST', '/api/auth/forgot', (ctx) => {
      const account = str(body(ctx).account).trim()
      if (!account) fail(400, 'accountRequired')
      const now = clock.now()
      if (PHONE.test(account)) {
        const last = state.resetCodes.get(account)
        if (last && now - last.sentAt < RESEND_MS) fail(429, 'smsTooSoon')
        // Kept for unknown numbers too, so the answer reveals no account.
        state.resetCodes.set(account, { code: DEMO_SMS_CODE, sentAt: now, tries: 0 })
        if (state.users.some((u) => u.phone === account)) {
          state.outbox.push({ kind: 'sms', to: account, code: DEMO_SMS_CODE, at: iso(now) })
        }
        return {}
      }
      if (!state.emailAvailable) fail(400, 'emailUnavailable')
      const user = findAccount(account)
      if (user) {
        const token = randomHandle()
        state.resetTokens.set(token, { userId: user.id, expires: now + RESET_LINK_MS, used: false })
        state.outbox.push({ kind: 'reset', to: user.email, token, link: `/#/reset-password?token=${token}`, at: iso(now) })
      }
      return { message: text(ctx.lang, 'resetSent') }
    }, { public: true })

    route('POST', '/api/auth/reset', (ctx) => {
      const b = body(ctx)
      const now = clock.now()
      let user
      if (typeof b.token === 'string' && b.token !== '' || typeof b.phone !== 'string') {
        const link = typeof b.token === 'string' ? state.resetTokens.get(b.token) : undefined
        if (!link) fail(400, 'linkInvalid')
        if (link.used || link.expires <= now) fail(410, 'linkExpired')
        if (weak(b.new_password)) fail(400, 'weakPassword')
        link.used = true
        user = state.users.find((u) => u.id === link.userId)
      } else {
        const phone = b.phone.trim()
        const code = typeof b.code === 'string' ? b.code.trim() : ''
        const sent = state.resetCodes.get(phone)
        user = state.users.find((u) => u.phone && u.phone === phone)
        if (!sent || now - sent.sentAt > CODE_MS || sent.code !== code || !user) {
          if (sent && ++sent.tries >= MAX_TRIES) state.resetCodes.delete(phone)
          fail(400, 'badSmsCode')
        }
        if (weak(b.new_password)) fail(400, 'weakPassword')
        state.resetCodes.delete(phone)
      }
      setPassword(user, b.new_password)
      return { message: text(ctx.lang, 'passwordReset') }
    }, { public: true })

    route('POST', '/api/auth/activate', (ctx) => {
      const b = body(ctx)
      const invite = typeof b.token === 'string' && b.token !== '' ? state.invites.get(b.token) : undefined
      if (!invite) fail(400, 'inviteInvalid')
      if (invite.used || invite.expires <= clock.now()) fail(410, 'inviteExpired')
      if (weak(b.password)) fail(400, 'weakPassword')
      invite.used = true
      const user = state.users.find((u) => u.id === invite.userId)
      setPassword(user, b.password)
      user.activated = true
      return { message: text(ctx.lang, 'activated') }
    }, { public: true })
  },

  control: {
    // Mails and SMS the server "sent", oldest first.
    'GET /outbox': (_b, { state }) => ({ items: state.outbox }),
    // Invites a new agent of tenant 1 ({email, name?}); answers the activation token.
    'POST /invite': (b, { state, hashPassword }) => {
      const email = String(b.email ?? '').trim().toLowerCase()
      if (!email || state.users.some((u) => u.email.toLowerCase() === email)) return { error: 'email missing or taken' }
      const id = state.users.reduce((m, u) => Math.max(m, u.id), 0) + 1
      state.users.push({
        id, tenant_id: 1, role: 2, name: String(b.name ?? email), email, username: email.split('@')[0] + id, phone: '',
        must_change_password: false, totp: false, recovery_codes: new Set(), availability: 0, ui_lang: '',
        work_lang: 'zh-CN', token_epoch: 0, today_todos: 0, activated: false,
        stats: { handled: 0, resolved: 0, csat_good: 0, csat_total: 0 },
        // nobody knows this password: the account signs in only after activation
        password: hashPassword(randomHandle()),
        display_name: '', avatar_path: '', phone_verified: false, sound_on: true, desktop_notify: false, totp_pending: null,
      })
      const token = randomHandle()
      const now = state.clock.now()
      state.invites.set(token, { userId: id, expires: now + INVITE_MS, used: false })
      state.outbox.push({ kind: 'invite', to: email, token, link: `/#/activate?token=${token}`, at: iso(now) })
      return { user_id: id, token }
    },
  },
}
