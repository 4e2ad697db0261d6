// Sign-in pieces every realm of the fake server shares: the agents'
// "/api/auth" (fake-server.mjs), the platform operators' "/api/platform"
// (areas/platform-auth.mjs) and the resellers' "/api/portal"
// (areas/portal-auth.mjs). One piece serves all three, so a realm cannot
// drift from the others: the lock after repeated wrong passwords, the SMS
// codes, the password rule and the account's own password and language.
import { DEMO_SMS_CODE } from './data.mjs'

const MINUTE = 60_000
export const LOCK_AFTER = 5 // wrong tries (passwords of one account name, or of one code) before the lock
export const LOCK_MS = 15 * MINUTE
export const SMS_CODE_MS = 5 * MINUTE
export const SMS_RESEND_MS = MINUTE
const PHONE = /^1\d{10}$/
const LANG_TAG = /^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/

/** A new password too weak to take: under 8 characters, or without letters and digits. */
export const weakPassword = (pw) => typeof pw !== 'string' || pw.length < 8 || !/[A-Za-z]/.test(pw) || !/\d/.test(pw)

/**
 * The password check of a sign-in under the account name `key` (lower case):
 * 429 while the name is locked, 401 for a wrong password. Wrong passwords are
 * counted per name in `failures` (a Map), known or not, so a lock reveals
 * nothing; the fifth within 15 minutes locks the name for 15 minutes. A right
 * password clears the count. `log(event)` hears "login_locked" and "login_fail".
 */
export function checkSignIn({ failures, key, now, passes, fail, log = () => {} }) {
  const record = failures.get(key)
  if (record?.lockedUntil > now) {
    log('login_locked')
    fail(429, 'locked')
  }
  if (!passes()) {
    log('login_fail')
    const r = record && now - record.first < LOCK_MS && !record.lockedUntil ? record : { count: 0, first: now }
    r.count++
    if (r.count >= LOCK_AFTER) r.lockedUntil = now + LOCK_MS
    failures.set(key, r)
    fail(r.lockedUntil ? 429 : 401, r.lockedUntil ? 'locked' : 'badCredentials')
  }
  failures.delete(key)
}

/** "Sends" an SMS code under `key` (a number, or an account and its number): 429 within a minute of the last one. */
export function sendSmsCode(codes, key, now, fail, extra = {}) {
  const last = codes.get(key)
  if (last && now - last.sentAt < SMS_RESEND_MS) fail(429, 'smsTooSoon')
  codes.set(key, { code: DEMO_SMS_CODE, sentAt: now, tries: 0, ...extra })
}

/**
 * Uses up the code sent under `key` when it is `code`, at most five minutes
 * old, and `valid` (the caller's own conditions) holds; otherwise fails with
 * `status` and "badSmsCode", and the fifth wrong try voids the code.
 */
export function takeSmsCode(codes, key, code, now, fail, { status = 401, valid = true } = {}) {
  const sent = codes.get(key)
  if (!sent || now - sent.sentAt > SMS_CODE_MS || sent.code !== code || !valid) {
    if (sent && ++sent.tries >= LOCK_AFTER) codes.delete(key)
    fail(status, 'badSmsCode')
  }
  codes.delete(key)
}

/**
 * The SMS sign-in of a realm: `${base}/sms-code` and `${base}/sms-login`.
 * `codes()` is the realm's map of sent codes (rebuilt on every reset),
 * `accounts()` its accounts; `signedIn(account, ctx)` answers a good code.
 */
export function smsSignInRoutes({ route, clock, fail, body, str }, { base, codes, accounts, signedIn }) {
  route('POST', `${base}/sms-code`, (ctx) => {
    const phone = str(body(ctx).phone)
    if (!PHONE.test(phone)) fail(400, 'badPhone')
    // Kept for unknown numbers too, so the answer reveals no account.
    sendSmsCode(codes(), phone, clock.now(), fail)
    return {}
  }, { public: true })

  route('POST', `${base}/sms-login`, (ctx) => {
    const b = body(ctx)
    const phone = str(b.phone)
    const account = accounts().find((a) => a.phone && a.phone === phone)
    takeSmsCode(codes(), phone, str(b.code).trim(), clock.now(), fail, { valid: !!account })
    return signedIn(account, ctx)
  }, { public: true })
}

/**
 * The signed-in account's own password and interface language in a realm:
 * PUT `${base}/password` (the old password, a strong new one that differs;
 * every token issued before the change stops working, the answer carries a
 * new one) and PUT `${base}/ui-lang`.
 */
export function ownAccountRoutes({ route, fail, body, str, checkPassword, hashPassword, issueToken }, { base, realm }) {
  route('PUT', `${base}/password`, (ctx) => {
    const b = body(ctx)
    const oldPw = str(b.old_password)
    const newPw = str(b.new_password)
    if (!checkPassword(ctx.user.password, oldPw)) fail(400, 'wrongPassword')
    if (weakPassword(newPw)) fail(400, 'weakPassword')
    if (newPw === oldPw) fail(400, 'samePassword')
    ctx.user.password = hashPassword(newPw)
    ctx.user.must_change_password = false
    ctx.user.token_epoch++
    return { token: issueToken(ctx.user, { realm }) }
  })

  route('PUT', `${base}/ui-lang`, (ctx) => {
    const lang = str(body(ctx).lang)
    if (!LANG_TAG.test(lang)) fail(400, 'badRequest')
    ctx.user.ui_lang = lang
    return {}
  })
}
