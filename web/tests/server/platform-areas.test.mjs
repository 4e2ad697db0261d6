// The fake server's platform and portal realms, sign-up and platform settings:
// what the browser and desktop tests of those pages lean on.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from './fake-server.mjs'
import { DEMO_PASSWORD } from './data.mjs'
import { DEMO_TOTP_SECRET, base32, totpCode } from './areas/platform-auth.mjs'
import { multipartFile } from './areas/platform-settings.mjs'

let server
before(async () => {
  server = await startFakeServer()
})
after(async () => {
  await server?.close()
})
beforeEach(() => server.reset())

async function api(method, path, { token, body, raw, headers = {} } = {}) {
  const res = await fetch(server.url + path, {
    method,
    headers: {
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  })
  const text = await res.text()
  let json = null
  try {
    json = JSON.parse(text)
  } catch {}
  return { status: res.status, body: json }
}

/** An operator signed in through the whole two-step path; answers the sign-in. */
async function operator(name = 'root', password = DEMO_PASSWORD) {
  const first = await api('POST', '/api/platform/login', { body: { email: name, password } })
  assert.equal(first.status, 200)
  const code = totpCode(DEMO_TOTP_SECRET, Date.now())
  const done = await api('POST', '/api/platform/totp-verify', { body: { pre_token: first.body.pre_token, code } })
  assert.equal(done.status, 200)
  return done.body
}

async function captcha() {
  const c = await api('GET', '/api/public/captcha')
  return { captcha_id: c.body.id, captcha_code: server.state.captchas.get(c.body.id).code }
}

const signUp = async (fields = {}) =>
  api('POST', '/api/auth/register', {
    body: {
      name: 'Acme', email: 'boss@acme.test', password: 'secret123', agree_terms: true, ref: '', invite_code: '',
      region: 'US', currency: 'USD', ...(await captcha()), ...fields,
    },
  })

describe('authenticator codes', () => {
  it('match the RFC 6238 SHA-1 vectors', () => {
    const secret = base32(Buffer.from('12345678901234567890'))
    assert.equal(secret, 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ')
    // the 8-digit vectors' last six digits
    for (const [sec, code] of [[59, '287082'], [1111111109, '081804'], [1234567890, '005924'], [2000000000, '279037']]) {
      assert.equal(totpCode(secret, sec * 1000), code, String(sec))
    }
  })
})

describe('platform operators', () => {
  it('every sign-in goes through the two-step page; enrolment answers recovery codes once', async () => {
    const first = await api('POST', '/api/platform/login', { body: { email: 'newop', password: DEMO_PASSWORD } })
    assert.equal(first.body.need_totp_setup, true)
    const pre = first.body.pre_token
    // verification before enrolment, and a confirmation before the set-up, are refused
    assert.equal((await api('POST', '/api/platform/totp-verify', { body: { pre_token: pre, code: '123456' } })).status, 400)
    assert.equal((await api('POST', '/api/platform/totp-confirm', { body: { pre_token: pre, code: '123456' } })).status, 400)
    const setup = await api('POST', '/api/platform/totp-setup', { body: { pre_token: pre } })
    assert.match(setup.body.otpauth_url, /^otpauth:\/\/totp\/ov-rix%3Anewop\?secret=[A-Z2-7]{32}&issuer=ov-rix/)
    assert.equal((await api('POST', '/api/platform/totp-confirm', { body: { pre_token: pre, code: '000000' } })).status, 401)
    const ok = await api('POST', '/api/platform/totp-confirm', { body: { pre_token: pre, code: totpCode(setup.body.secret, Date.now()) } })
    assert.equal(ok.body.recovery_codes.length, 8)
    assert.equal(ok.body.login.must_change_password, true)
    assert.equal(ok.body.login.name, 'Omar Operator')
    // the pending sign-in is spent
    assert.equal((await api('POST', '/api/platform/totp-setup', { body: { pre_token: pre } })).status, 401)

    // next time: verification, a recovery code works once
    const again = await api('POST', '/api/platform/login', { body: { email: 'newop', password: DEMO_PASSWORD } })
    assert.equal(again.body.need_totp_setup, false)
    const code = ok.body.recovery_codes[0]
    assert.equal((await api('POST', '/api/platform/totp-verify', { body: { pre_token: again.body.pre_token, code: code.toLowerCase() } })).status, 200)
    const third = await api('POST', '/api/platform/login', { body: { email: 'newop', password: DEMO_PASSWORD } })
    assert.equal((await api('POST', '/api/platform/totp-verify', { body: { pre_token: third.body.pre_token, code } })).status, 401)
  })

  it('tokens belong to the operator: a password change ends the others, sign-out ends its own', async () => {
    const a = (await operator()).token
    const b = (await operator()).token
    assert.equal((await api('GET', '/api/platform/settings', { token: a })).status, 200)
    const changed = await api('PUT', '/api/platform/password', { token: a, body: { old_password: DEMO_PASSWORD, new_password: 'Better123' } })
    assert.equal(changed.status, 200)
    assert.equal((await api('GET', '/api/platform/settings', { token: b })).status, 401)
    const c = changed.body.token
    assert.equal((await api('GET', '/api/platform/settings', { token: c })).status, 200)
    assert.equal((await api('POST', '/api/platform/logout', { token: c })).status, 200)
    assert.equal((await api('GET', '/api/platform/settings', { token: c })).status, 401)
    // a platform token is no reseller's token
    assert.equal((await api('PUT', '/api/portal/ui-lang', { token: b, body: { lang: 'en' } })).status, 401)
  })

  it('five wrong passwords lock the operator name', async () => {
    for (let i = 0; i < 4; i++) assert.equal((await api('POST', '/api/platform/login', { body: { email: 'root', password: 'x' } })).status, 401)
    assert.equal((await api('POST', '/api/platform/login', { body: { email: 'root', password: 'x' } })).status, 429)
    assert.equal((await api('POST', '/api/platform/login', { body: { email: 'root', password: DEMO_PASSWORD } })).status, 429)
  })
})

describe('resellers', () => {
  it('sign in by password or SMS code; a disabled reseller cannot, and a disabled reseller token stops working', async () => {
    const pw = await api('POST', '/api/portal/login', { body: { email: 'reseller@demo.test', password: DEMO_PASSWORD } })
    assert.equal(pw.body.must_change_password, false)
    assert.equal((await api('POST', '/api/portal/login', { body: { email: 'newreseller', password: DEMO_PASSWORD } })).body.must_change_password, true)
    assert.equal((await api('POST', '/api/portal/login', { body: { email: 'disabled', password: DEMO_PASSWORD } })).status, 403)
    assert.equal((await api('POST', '/api/portal/sms-code', { body: { phone: '13800000011' } })).status, 200)
    const sms = await api('POST', '/api/portal/sms-login', { body: { phone: '13800000011', code: '654321' } })
    assert.equal(sms.status, 200)
    // an agent's SMS code is no reseller's
    await api('POST', '/api/auth/sms-code', { body: { phone: '13800000012' } })
    assert.equal((await api('POST', '/api/portal/sms-login', { body: { phone: '13800000012', code: '654321' } })).status, 401)

    assert.equal((await api('PUT', '/api/portal/ui-lang', { token: sms.body.token, body: { lang: 'de' } })).status, 200)
    server.state.resellers[0].status = 1
    assert.equal((await api('PUT', '/api/portal/ui-lang', { token: sms.body.token, body: { lang: 'de' } })).status, 401)
  })
})

describe('sign-up', () => {
  it('makes the tenant and its administrator, who can sign in', async () => {
    const r = await signUp()
    assert.equal(r.status, 200)
    assert.equal(r.body.user_name, 'boss')
    assert.equal(server.state.tenants.at(-1).currency, 'USD')
    const again = await api('POST', '/api/auth/login', { body: { email: 'boss@acme.test', password: 'secret123' } })
    assert.equal(again.body.role, 1)
    assert.equal((await signUp()).body.message, 'This email address is already registered.')
  })

  it('a captcha serves one attempt, right or wrong', async () => {
    const c = await captcha()
    assert.equal((await signUp({ ...c, agree_terms: false })).status, 400)
    assert.equal((await signUp(c)).body.message, 'The captcha is wrong or has expired.')
  })

  // [mode, fields, status, message]
  const table = [
    ['closed', {}, 403, 'Registration is currently closed.'],
    ['closed', { ref: 'REXDEMO1' }, 200, null],
    ['closed', { ref: 'DORADEMO' }, 400, 'The referral link is not valid.'],
    ['invite', {}, 400, 'The invite code is not valid or has been used.'],
    ['invite', { invite_code: 'USEDUP01' }, 400, 'The invite code is not valid or has been used.'],
    ['invite', { invite_code: 'VOIDED01' }, 400, 'The invite code is not valid or has been used.'],
    ['invite', { invite_code: 'welcome1' }, 200, null],
    ['open', { email: 'x@MAILINATOR.com' }, 400, 'Sign-up with this email domain is not allowed.'],
    ['open', { password: 'short1' }, 400, 'The new password needs at least 8 characters with letters and numbers.'],
    ['open', { name: 'A' }, 400, 'The workspace name needs 2 to 30 characters.'],
  ]
  for (const [mode, fields, status, message] of table) {
    it(`${mode} ${JSON.stringify(fields)} → ${status}`, async () => {
      server.state.platformSettings.register_mode = mode
      const r = await signUp(fields)
      assert.equal(r.status, status)
      if (message) assert.equal(r.body.message, message)
      if (status === 200 && fields.invite_code) {
        const code = server.state.inviteCodes.find((c) => c.code === 'WELCOME1')
        assert.equal(code.used_tenant_name, 'Acme')
      }
      if (status === 200 && fields.ref) assert.equal(server.state.tenants.at(-1).reseller_id, 1)
    })
  }
})

describe('platform settings', () => {
  it('a PUT replaces exactly the members it sends and refuses what the page could not send', async () => {
    const token = (await operator()).token
    server.state.platformSettings.payment = { channels: [1] }
    const put = (body) => api('PUT', '/api/platform/settings', { token, body })
    assert.equal((await put({ trial: { days: 30, max_agents: 3, gift_credits: 0 } })).status, 200)
    const doc = (await api('GET', '/api/platform/settings', { token })).body
    assert.deepEqual(doc.trial, { days: 30, max_agents: 3, gift_credits: 0 })
    assert.deepEqual(doc.payment, { channels: [1] })
    assert.equal(doc.basic.platform_name, 'ov-rix')
    for (const bad of [{ trial: { days: '', max_agents: 2, gift_credits: 1 } }, { register_mode: 'sometimes' }, { billing: { credit_per_yuan: 0, grace_days: 1, order_close_minutes: 1 } }, {}]) {
      assert.equal((await put(bad)).status, 400, JSON.stringify(bad))
    }
    assert.equal((await api('GET', '/api/platform/settings', { token })).body.trial.days, 30)
  })

  it('SMTP passwords never leave the server; the mask keeps the stored one', async () => {
    const token = (await operator()).token
    const list = (await api('GET', '/api/platform/smtp-accounts', { token })).body.items
    assert.equal(list[0].password, '******')
    const form = { ...list[0], host: 'mail.example.org' }
    assert.equal((await api('PUT', `/api/platform/smtp-accounts/${form.id}`, { token, body: form })).status, 200)
    assert.equal(server.state.smtpAccounts[0].password, 'smtp-demo-secret')
    assert.equal((await api('PUT', `/api/platform/smtp-accounts/${form.id}`, { token, body: { ...form, password: 'new' } })).status, 200)
    assert.equal(server.state.smtpAccounts[0].password, 'new')
    const test = await api('POST', `/api/platform/smtp-accounts/${form.id}/test`, { token, body: { to: 'me@example.com' } })
    assert.equal(test.body.message, 'A test email was sent to me@example.com.')
    assert.equal(server.state.smtpAccounts[0].send_count, 13)
  })

  it('invite codes: a count of 1 to 100; only an unused code can be voided', async () => {
    const token = (await operator()).token
    for (const count of ['', 0, 101, 2.5]) {
      assert.equal((await api('POST', '/api/platform/invite-codes', { token, body: { count } })).status, 400, String(count))
    }
    assert.equal((await api('POST', '/api/platform/invite-codes', { token, body: { count: 3 } })).status, 200)
    const items = (await api('GET', '/api/platform/invite-codes', { token })).body.items
    assert.equal(items.length, 6)
    const used = items.find((c) => c.code === 'USEDUP01')
    assert.equal((await api('DELETE', `/api/platform/invite-codes/${used.id}`, { token })).status, 400)
    assert.equal((await api('DELETE', `/api/platform/invite-codes/${items[0].id}`, { token })).status, 200)
  })

  it('blocked words: a text file, one word a line, known words skipped', async () => {
    const token = (await operator()).token
    const boundary = 'XyZ'
    const raw = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="w.txt"\r\nContent-Type: text/plain\r\n\r\nfoo\r\n\r\n CASINO \r\nbar\r\nfoo\r\n--${boundary}--\r\n`
    const r = await api('POST', '/api/platform/sensitive-words/import', {
      token, raw, headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` },
    })
    assert.deepEqual(r.body, { added: 2, skipped: 2 })
    assert.deepEqual(server.state.platformWords.map((w) => w.word), ['blockedword', 'casino', 'foo', 'bar'])
    assert.equal(multipartFile('text/plain', raw, 'file'), null)
  })

  it('rotating the master key needs the operator password', async () => {
    const token = (await operator()).token
    const before = (await api('GET', '/api/platform/settings/enc-key', { token })).body
    assert.equal(before.rotated_at, '')
    assert.equal((await api('POST', '/api/platform/settings/enc-key/rotate', { token, body: { password: 'x' } })).status, 400)
    const r = await api('POST', '/api/platform/settings/enc-key/rotate', { token, body: { password: DEMO_PASSWORD } })
    assert.notEqual(r.body.fingerprint, before.fingerprint)
    assert.ok((await api('GET', '/api/platform/settings/enc-key', { token })).body.rotated_at)
  })
})
