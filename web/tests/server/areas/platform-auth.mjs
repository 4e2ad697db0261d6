// Platform operators: their accounts (`state.platformAdmins`, the accounts of
// the "platform" token realm), the sign-in with its compulsory two-step
// verification (enrolment of an authenticator with one-time recovery codes on
// the first sign-in, a code on every later one), the forced change of an
// initial password, the operator's own password, language and sign-out.
import { createHmac, randomBytes } from 'node:crypto'
import { DEMO_PASSWORD, DEMO_RECOVERY_CODE, DEMO_TOTP_CODE } from '../data.mjs'
import { hashPassword, randomHandle } from '../tokens.mjs'

const PRE_TOKEN_MS = 5 * 60_000
const LOCK_AFTER = 5
const LOCK_MS = 15 * 60_000
const RECOVERY_CODES = 8

// The demo operators (password "demo1234"). `root` has an authenticator
// (secret below; the code 123456 works too, or the recovery code R3C0VERY);
// `newop` signs in for the first time: enrolment, then the initial password.
export const DEMO_TOTP_SECRET = 'JBSWY3DPEHPK3PXP'
const DEMO_ADMINS = [
  { id: 1, name: 'Rita Root', username: 'root', email: 'root@platform.test', totp_secret: DEMO_TOTP_SECRET },
  { id: 2, name: 'Omar Operator', username: 'newop', email: 'newop@platform.test', must_change_password: true },
]

// ---- RFC 6238 codes (SHA-1, 30 s, 6 digits) ----

const B32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567'

export function base32(buf) {
  let bits = 0
  let value = 0
  let out = ''
  for (const byte of buf) {
    value = (value << 8) | byte
    bits += 8
    while (bits >= 5) {
      out += B32[(value >>> (bits - 5)) & 31]
      bits -= 5
    }
  }
  if (bits > 0) out += B32[(value << (5 - bits)) & 31]
  return out
}

function unbase32(text) {
  const bytes = []
  let bits = 0
  let value = 0
  for (const ch of String(text).toUpperCase().replace(/[\s=]/g, '')) {
    const i = B32.indexOf(ch)
    if (i < 0) continue
    value = (value << 5) | i
    bits += 5
    if (bits >= 8) {
      bytes.push((value >>> (bits - 8)) & 255)
      bits -= 8
    }
  }
  return Buffer.from(bytes)
}

/** The 6-digit code of `secret` (base32) at `ms`, `step` periods later or earlier. */
export function totpCode(secret, ms, step = 0) {
  const counter = Math.floor(ms / 30_000) + step
  const msg = Buffer.alloc(8)
  msg.writeBigUInt64BE(BigInt(counter))
  const mac = createHmac('sha1', unbase32(secret)).update(msg).digest()
  const off = mac[mac.length - 1] & 15
  const n = (mac.readUInt32BE(off) & 0x7fffffff) % 1_000_000
  return String(n).padStart(6, '0')
}

/** The code is the demo code or the secret's code of now, the period before or the one after. */
function codeMatches(secret, code, now) {
  if (code === DEMO_TOTP_CODE) return true
  return [-1, 0, 1].some((s) => totpCode(secret, now, s) === code)
}

function newRecoveryCodes() {
  const alphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789'
  return Array.from({ length: RECOVERY_CODES }, () =>
    Array.from(randomBytes(8), (b) => alphabet[b % alphabet.length]).join(''),
  )
}

export default {
  name: 'platform-auth',
  texts: {
    badTotpSetup: ['该账号已绑定验证器', 'This account already has an authenticator.'],
    needTotpSetup: ['请先绑定验证器', 'Bind an authenticator first.'],
    accountDisabled: ['账号已停用', 'This account is disabled.'],
  },
  load(state, seed, now) {
    state.platformAdmins = (seed.platformAdmins ?? DEMO_ADMINS).map((a) => ({
      status: 0,
      must_change_password: false,
      totp_secret: '',
      ui_lang: '',
      token_epoch: 0,
      created_at: new Date(now).toISOString(),
      ...a,
      password: hashPassword(a.password ?? DEMO_PASSWORD),
      recovery_codes: new Set(a.totp_secret ? [DEMO_RECOVERY_CODE] : []),
    }))
    state.platformPreTokens = new Map()
    state.platformLoginFailures = new Map()
  },
  routes({ route, state, clock, fail, body, str, issueToken, checkPassword, hashPassword: rehash }) {
    const login = (a) => ({
      token: issueToken(a, { realm: 'platform' }),
      name: a.name,
      must_change_password: !!a.must_change_password,
    })

    /** The pending sign-in of a pre_token; 401 when there is none (or it expired). */
    const pendingOf = (ctx) => {
      const pre = typeof body(ctx).pre_token === 'string' ? body(ctx).pre_token : ''
      const p = state.platformPreTokens.get(pre)
      if (!p || p.expires <= clock.now()) {
        state.platformPreTokens.delete(pre)
        fail(401, 'noPending')
      }
      const admin = state.platformAdmins.find((a) => a.id === p.adminId)
      if (!admin || admin.status) fail(401, 'noPending')
      return { pre, p, admin }
    }
    const wrongCode = (pre, p) => {
      if (++p.tries >= LOCK_AFTER) state.platformPreTokens.delete(pre)
      fail(401, 'badTotp')
    }

    // User name (or e-mail) and password; every operator goes on to the two-step page.
    route('POST', '/api/platform/login', (ctx) => {
      const b = body(ctx)
      const name = str(b.email).trim().toLowerCase()
      const password = str(b.password)
      const now = clock.now()
      const record = state.platformLoginFailures.get(name)
      if (record?.lockedUntil > now) fail(429, 'locked')
      const admin = state.platformAdmins.find((a) => a.username.toLowerCase() === name || a.email.toLowerCase() === name)
      if (!admin || !checkPassword(admin.password, password)) {
        const r = record && now - record.first < LOCK_MS && !record.lockedUntil ? record : { count: 0, first: now }
        r.count++
        if (r.count >= LOCK_AFTER) r.lockedUntil = now + LOCK_MS
        state.platformLoginFailures.set(name, r)
        fail(r.lockedUntil ? 429 : 401, r.lockedUntil ? 'locked' : 'badCredentials')
      }
      state.platformLoginFailures.delete(name)
      if (admin.status) fail(403, 'accountDisabled')
      const pre = randomHandle()
      state.platformPreTokens.set(pre, { adminId: admin.id, expires: now + PRE_TOKEN_MS, tries: 0, secret: '' })
      return { pre_token: pre, need_totp_setup: !admin.totp_secret }
    }, { public: true })

    // Enrolment: a new secret for the pending sign-in (a repeated call makes a new one).
    route('POST', '/api/platform/totp-setup', (ctx) => {
      const { p, admin } = pendingOf(ctx)
      if (admin.totp_secret) fail(400, 'badTotpSetup')
      p.secret = base32(randomBytes(20))
      const label = encodeURIComponent(`ov-rix:${admin.username}`)
      return { otpauth_url: `otpauth://totp/${label}?secret=${p.secret}&issuer=ov-rix&digits=6&period=30`, secret: p.secret }
    }, { public: true })

    // Enrolment confirmed with a code of the new secret: recovery codes (shown once) and the sign-in.
    route('POST', '/api/platform/totp-confirm', (ctx) => {
      const { pre, p, admin } = pendingOf(ctx)
      if (admin.totp_secret) fail(400, 'badTotpSetup')
      if (!p.secret) fail(400, 'needTotpSetup')
      const code = str(body(ctx).code).trim()
      if (!codeMatches(p.secret, code, clock.now())) wrongCode(pre, p)
      state.platformPreTokens.delete(pre)
      admin.totp_secret = p.secret
      const codes = newRecoveryCodes()
      admin.recovery_codes = new Set(codes)
      return { recovery_codes: codes, login: login(admin) }
    }, { public: true })

    // A code of the authenticator, or one of the recovery codes (each works once).
    route('POST', '/api/platform/totp-verify', (ctx) => {
      const { pre, p, admin } = pendingOf(ctx)
      if (!admin.totp_secret) fail(400, 'needTotpSetup')
      const code = str(body(ctx).code).trim()
      if (admin.recovery_codes.has(code.toUpperCase())) admin.recovery_codes.delete(code.toUpperCase())
      else if (!codeMatches(admin.totp_secret, code, clock.now())) wrongCode(pre, p)
      state.platformPreTokens.delete(pre)
      return login(admin)
    }, { public: true })

    route('PUT', '/api/platform/password', (ctx) => {
      const b = body(ctx)
      const oldPw = str(b.old_password)
      const newPw = str(b.new_password)
      if (!checkPassword(ctx.user.password, oldPw)) fail(400, 'wrongPassword')
      if (newPw.length < 8 || !/[A-Za-z]/.test(newPw) || !/\d/.test(newPw)) fail(400, 'weakPassword')
      if (newPw === oldPw) fail(400, 'samePassword')
      ctx.user.password = rehash(newPw)
      ctx.user.must_change_password = false
      ctx.user.token_epoch++ // every other sign-in ends
      return { token: issueToken(ctx.user, { realm: 'platform' }) }
    })

    route('PUT', '/api/platform/ui-lang', (ctx) => {
      const lang = str(body(ctx).lang)
      if (!/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(lang)) fail(400, 'badRequest')
      ctx.user.ui_lang = lang
      return {}
    })

    route('POST', '/api/platform/logout', (ctx) => {
      state.revoked.add(ctx.claims.jti)
      return {}
    })
  },
}
