// The fake server's account area: what the profile page, the two-factor
// step and the recovery pages lean on.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { control as controlCall, request, useFakeServer } from './test-kit.mjs'
import { DEMO_PASSWORD, DEMO_SMS_CODE, DEMO_TOTP_CODE } from './data.mjs'
import { filePart } from './areas/account.mjs'

const server = useFakeServer()
const api = (method, path, options) => request(server, method, path, options)

const login = (email, password = DEMO_PASSWORD) => api('POST', '/api/auth/login', { body: { email, password } })
const tokenOf = async (email) => (await login(email)).body.token
const me = async (token) => (await api('GET', '/api/auth/me', { token })).body
const control = (method, path, body) => controlCall(server, method, path, body)

describe('profile', () => {
  it('/auth/me carries the profile fields', async () => {
    const u = await me(await tokenOf('agent'))
    assert.deepEqual(
      [u.display_name, u.avatar_path, u.phone, u.phone_verified, u.sound_on, u.desktop_notify, u.totp_enabled, u.work_lang],
      ['', '', '13800000002', true, true, false, false, 'zh-CN'],
    )
  })

  // [what is saved, answer status, phone then, verified then]
  const cases = [
    ['a new number without a code', { phone: ' 13900000009 ', phone_code: '' }, 200, '13900000009', false],
    ['a new number with the wrong code', { phone: '13900000009', phone_code: '111111' }, 400, '13800000002', true],
    ['a number of another account', { phone: '13800000001', phone_code: '' }, 409, '13800000002', true],
    ['a malformed number', { phone: '12345', phone_code: '' }, 400, '13800000002', true],
    ['the same number, no code', { phone: '13800000002', phone_code: '' }, 200, '13800000002', true],
    ['no number', { phone: '', phone_code: '' }, 200, '', false],
  ]
  for (const [name, save, status, phone, verified] of cases) {
    it(`saving ${name}`, async () => {
      const token = await tokenOf('agent')
      const r = await api('PUT', '/api/auth/profile', { token, body: { display_name: 'Al', sound_on: false, desktop_notify: true, ...save } })
      assert.equal(r.status, status)
      const u = await me(token)
      assert.deepEqual([u.phone, u.phone_verified], [phone, verified])
      assert.equal(u.display_name, status === 200 ? 'Al' : '', 'a refused save changes nothing')
    })
  }

  it('a code sent to a new number verifies it; the code works once', async () => {
    const token = await tokenOf('agent')
    assert.equal((await api('POST', '/api/auth/phone-code', { token, body: { phone: '13900000009' } })).status, 200)
    assert.equal((await api('POST', '/api/auth/phone-code', { token, body: { phone: '13900000009' } })).status, 429)
    const save = { phone: '13900000009', phone_code: DEMO_SMS_CODE }
    assert.equal((await api('PUT', '/api/auth/profile', { token, body: save })).status, 200)
    assert.deepEqual([(await me(token)).phone, (await me(token)).phone_verified], ['13900000009', true])
    assert.equal((await api('PUT', '/api/auth/profile', { token, body: save })).status, 400)
    assert.deepEqual((await control('GET', '/outbox')).items.map((m) => [m.kind, m.to, m.code]), [['sms', '13900000009', DEMO_SMS_CODE]])
  })

  it('an unverified number entered by an administrator is verified with a code', async () => {
    server.reset({ account: { unverifiedPhones: [2] } })
    const token = await tokenOf('agent')
    assert.equal((await me(token)).phone_verified, false)
    await api('POST', '/api/auth/phone-code', { token, body: { phone: '13800000002' } })
    await api('PUT', '/api/auth/profile', { token, body: { phone: '13800000002', phone_code: DEMO_SMS_CODE } })
    assert.equal((await me(token)).phone_verified, true)
  })

  it('work language: one of the ten codes', async () => {
    const token = await tokenOf('agent')
    assert.equal((await api('PUT', '/api/auth/work-lang', { token, body: { lang: 'ja' } })).status, 200)
    assert.equal((await api('PUT', '/api/auth/work-lang', { token, body: { lang: 'xx' } })).status, 400)
    assert.equal((await me(token)).work_lang, 'ja')
  })

  it('an avatar upload is served back at its path', async () => {
    const token = await tokenOf('agent')
    const form = new FormData()
    form.append('file', new Blob([Buffer.from('\x89PNG fake', 'latin1')], { type: 'image/png' }), 'me.png')
    const res = await fetch(server.url + '/api/auth/avatar', { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form })
    const { avatar_path: path } = await res.json()
    assert.match(path, /^\/files\/\d+\?sig=/)
    assert.equal((await me(token)).avatar_path, path)
    const img = await fetch(server.url + path)
    assert.equal(img.headers.get('content-type'), 'image/png')
    assert.equal(Buffer.from(await img.arrayBuffer()).toString('latin1'), '\x89PNG fake')

    const text = new FormData()
    text.append('file', new Blob(['hi'], { type: 'text/plain' }), 'a.txt')
    const refused = await fetch(server.url + '/api/auth/avatar', { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: text })
    assert.equal(refused.status, 400)
  })

  it('multipart: the file part, whatever comes before it', () => {
    const b = 'XyZ'
    const raw = Buffer.from(
      `--${b}\r\nContent-Disposition: form-data; name="note"\r\n\r\nhello\r\n` +
        `--${b}\r\nContent-Disposition: form-data; name="file"; filename="a.png"\r\nContent-Type: image/png\r\n\r\nAB\r\nC\r\n--${b}--\r\n`,
    )
    const part = filePart(`multipart/form-data; boundary=${b}`, raw)
    assert.deepEqual([part.name, part.filename, part.type, part.data.toString()], ['file', 'a.png', 'image/png', 'AB\r\nC'])
    assert.equal(filePart('application/json', raw), null)
  })

  it('sign-in history: own entries, newest first', async () => {
    await login('agent', 'wrong-password')
    const token = await tokenOf('agent')
    const items = (await api('GET', '/api/auth/login-logs', { token })).body.items
    assert.deepEqual(items.slice(0, 2).map((e) => [e.event, e.ip]), [['login_ok', '127.0.0.1'], ['login_fail', '127.0.0.1']])
    assert.ok(items.every((e) => !('user_id' in e)))
    const other = (await api('GET', '/api/auth/login-logs', { token: await tokenOf('other') })).body.items
    assert.deepEqual(other.map((e) => e.event), ['login_ok'])
  })
})

describe('two-factor enrolment', () => {
  it('start, confirm, then sign-in needs a code; a recovery code works once; switching off needs the password', async () => {
    const token = await tokenOf('agent')
    assert.equal((await api('POST', '/api/auth/totp/confirm', { token, body: { code: DEMO_TOTP_CODE } })).status, 400)
    const { secret } = (await api('POST', '/api/auth/totp', { token })).body
    assert.match(secret, /^[A-Z2-7]{16}$/)
    assert.equal((await api('POST', '/api/auth/totp/confirm', { token, body: { code: '000000' } })).status, 400)
    const codes = (await api('POST', '/api/auth/totp/confirm', { token, body: { code: DEMO_TOTP_CODE } })).body.recovery_codes
    assert.equal(codes.length, 10)
    assert.equal(new Set(codes).size, 10)
    assert.equal((await me(token)).totp_enabled, true)
    assert.equal((await api('POST', '/api/auth/totp', { token })).status, 409)

    const step = async (code) => {
      const { pre_token } = (await login('agent')).body
      return api('POST', '/api/auth/totp-verify', { body: { pre_token, code } })
    }
    assert.equal((await step(DEMO_TOTP_CODE)).status, 200)
    assert.equal((await step(codes[3].toLowerCase())).status, 200)
    assert.equal((await step(codes[3])).status, 401)

    assert.equal((await api('DELETE', '/api/auth/totp', { token, body: { password: 'nope' } })).status, 400)
    assert.equal((await api('DELETE', '/api/auth/totp', { token, body: { password: DEMO_PASSWORD } })).status, 200)
    assert.ok((await login('agent')).body.token, 'a password alone signs in again')
  })
})

describe('recovery and activation', () => {
  const newPw = 'fresh2024pw'

  it('a reset link sets the new password once and signs every device out', async () => {
    const old = await tokenOf('agent')
    const r = await api('POST', '/api/auth/forgot', { body: { account: 'agent@demo.test' } })
    assert.equal(r.status, 200)
    assert.match(r.body.message, /reset link/)
    const mail = (await control('GET', '/outbox')).items.at(-1)
    assert.equal(mail.to, 'agent@demo.test')
    assert.equal(mail.link, `/#/reset-password?token=${mail.token}`)
    assert.equal((await api('POST', '/api/auth/reset', { body: { token: mail.token, new_password: 'short' } })).status, 400)
    assert.equal((await api('POST', '/api/auth/reset', { body: { token: mail.token, new_password: newPw } })).status, 200)
    assert.equal((await api('POST', '/api/auth/reset', { body: { token: mail.token, new_password: newPw } })).status, 410)
    assert.equal((await api('GET', '/api/auth/me', { token: old })).status, 401)
    assert.equal((await login('agent')).status, 401)
    assert.equal((await login('agent', newPw)).status, 200)
  })

  it('an unknown account gets the same answer and no mail; no token is refused', async () => {
    const r = await api('POST', '/api/auth/forgot', { body: { account: 'nobody@demo.test' } })
    assert.equal(r.status, 200)
    assert.deepEqual((await control('GET', '/outbox')).items, [])
    assert.equal((await api('POST', '/api/auth/reset', { body: { token: '', new_password: newPw } })).status, 400)
  })

  it('a reset link expires after 30 minutes', async () => {
    await api('POST', '/api/auth/forgot', { body: { account: 'agent' } })
    const { token } = (await control('GET', '/outbox')).items.at(-1)
    server.state.clock.advance(31 * 60_000)
    assert.equal((await api('POST', '/api/auth/reset', { body: { token, new_password: newPw } })).status, 410)
  })

  it('an SMS code resets by phone; reset methods follow the seed', async () => {
    assert.equal((await api('POST', '/api/auth/forgot', { body: { account: '13800000002' } })).status, 200)
    const bad = await api('POST', '/api/auth/reset', { body: { phone: '13800000002', code: '000000', new_password: newPw } })
    assert.equal(bad.status, 400)
    const ok = await api('POST', '/api/auth/reset', { body: { phone: ' 13800000002 ', code: DEMO_SMS_CODE, new_password: newPw } })
    assert.equal(ok.status, 200)
    assert.equal((await login('agent', newPw)).status, 200)

    assert.deepEqual((await api('GET', '/api/auth/reset-methods')).body.email_available, true)
    server.reset({ account: { emailAvailable: false } })
    assert.deepEqual((await api('GET', '/api/auth/reset-methods')).body.email_available, false)
    assert.equal((await api('POST', '/api/auth/forgot', { body: { account: 'agent@demo.test' } })).status, 400)
  })

  it('an invitation activates once', async () => {
    const { token, user_id } = await control('POST', '/invite', { email: 'invited@demo.test', name: 'Ivy' })
    assert.equal((await login('invited@demo.test', newPw)).status, 401)
    assert.equal((await api('POST', '/api/auth/activate', { body: { token, password: newPw } })).status, 200)
    const again = await api('POST', '/api/auth/activate', { body: { token, password: newPw } })
    assert.equal(again.status, 410)
    assert.match(again.body.message, /expired or was already used/)
    const signedIn = await login('invited@demo.test', newPw)
    assert.equal(signedIn.body.user_id, user_id)
  })
})
