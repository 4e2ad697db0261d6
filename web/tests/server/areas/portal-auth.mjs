// Resellers: their accounts (`state.resellers`, the accounts of the "portal"
// token realm; the platform's reseller pages manage the same records), the
// portal sign-in with a password or an SMS code, the forced change of an
// initial password, and the reseller's own password and language.
import { DEMO_PASSWORD, DEMO_SMS_CODE } from '../data.mjs'
import { hashPassword } from '../tokens.mjs'

const SMS_CODE_MS = 5 * 60_000
const SMS_RESEND_MS = 60_000
const LOCK_AFTER = 5
const LOCK_MS = 15 * 60_000

// The demo resellers (password "demo1234"). `ref_code` is the referral code of
// the sign-up link (/register?ref=…); a disabled reseller's link is dead.
const DEMO_RESELLERS = [
  { id: 1, name: 'Rex Reseller', email: 'reseller@demo.test', username: 'reseller', phone: '13800000011', ref_code: 'REXDEMO1' },
  {
    id: 2, name: 'Nina Newpartner', email: 'newreseller@demo.test', username: 'newreseller', phone: '13800000012',
    ref_code: 'NINADEMO', must_change_password: true,
  },
  { id: 3, name: 'Dora Disabled', email: 'disabled@demo.test', username: 'disabled', phone: '13800000013', ref_code: 'DORADEMO', status: 1 },
]

export default {
  name: 'portal-auth',
  texts: {
    accountDisabled: ['账号已停用', 'This account is disabled.'],
  },
  load(state, seed, now) {
    state.resellers = (seed.resellers ?? DEMO_RESELLERS).map((r) => ({
      username: '',
      phone: '',
      commission_rate: null,
      status: 0,
      must_change_password: false,
      ui_lang: '',
      token_epoch: 0,
      created_at: new Date(now).toISOString(),
      ...r,
      password: hashPassword(r.password ?? DEMO_PASSWORD),
    }))
    state.portalSmsCodes = new Map()
    state.portalLoginFailures = new Map()
  },
  routes({ route, state, clock, fail, body, str, issueToken, checkPassword, hashPassword: rehash }) {
    const signedIn = (r) => {
      if (r.status) fail(403, 'accountDisabled')
      return { token: issueToken(r, { realm: 'portal' }), must_change_password: !!r.must_change_password }
    }

    route('POST', '/api/portal/login', (ctx) => {
      const b = body(ctx)
      const key = str(b.email).trim().toLowerCase()
      const now = clock.now()
      const record = state.portalLoginFailures.get(key)
      if (record?.lockedUntil > now) fail(429, 'locked')
      const r = state.resellers.find((x) => x.email.toLowerCase() === key || (x.username && x.username.toLowerCase() === key))
      if (!r || !checkPassword(r.password, str(b.password))) {
        const rec = record && now - record.first < LOCK_MS && !record.lockedUntil ? record : { count: 0, first: now }
        rec.count++
        if (rec.count >= LOCK_AFTER) rec.lockedUntil = now + LOCK_MS
        state.portalLoginFailures.set(key, rec)
        fail(rec.lockedUntil ? 429 : 401, rec.lockedUntil ? 'locked' : 'badCredentials')
      }
      state.portalLoginFailures.delete(key)
      return signedIn(r)
    }, { public: true })

    route('POST', '/api/portal/sms-code', (ctx) => {
      const phone = str(body(ctx).phone)
      if (!/^1\d{10}$/.test(phone)) fail(400, 'badPhone')
      const now = clock.now()
      const last = state.portalSmsCodes.get(phone)
      if (last && now - last.sentAt < SMS_RESEND_MS) fail(429, 'smsTooSoon')
      // Kept for unknown numbers too, so the answer reveals no account.
      state.portalSmsCodes.set(phone, { code: DEMO_SMS_CODE, sentAt: now, tries: 0 })
      return {}
    }, { public: true })

    route('POST', '/api/portal/sms-login', (ctx) => {
      const b = body(ctx)
      const phone = str(b.phone)
      const code = str(b.code).trim()
      const sent = state.portalSmsCodes.get(phone)
      const r = state.resellers.find((x) => x.phone && x.phone === phone)
      if (!sent || clock.now() - sent.sentAt > SMS_CODE_MS || sent.code !== code || !r) {
        if (sent && ++sent.tries >= LOCK_AFTER) state.portalSmsCodes.delete(phone)
        fail(401, 'badSmsCode')
      }
      state.portalSmsCodes.delete(phone)
      return signedIn(r)
    }, { public: true })

    route('PUT', '/api/portal/password', (ctx) => {
      const b = body(ctx)
      const oldPw = str(b.old_password)
      const newPw = str(b.new_password)
      if (!checkPassword(ctx.user.password, oldPw)) fail(400, 'wrongPassword')
      if (newPw.length < 8 || !/[A-Za-z]/.test(newPw) || !/\d/.test(newPw)) fail(400, 'weakPassword')
      if (newPw === oldPw) fail(400, 'samePassword')
      ctx.user.password = rehash(newPw)
      ctx.user.must_change_password = false
      ctx.user.token_epoch++ // every other sign-in ends
      return { token: issueToken(ctx.user, { realm: 'portal' }) }
    })

    route('PUT', '/api/portal/ui-lang', (ctx) => {
      const lang = str(body(ctx).lang)
      if (!/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(lang)) fail(400, 'badRequest')
      ctx.user.ui_lang = lang
      return {}
    })
  },
}
