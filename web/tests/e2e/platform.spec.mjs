// Registration, the platform operators' and the resellers' sign-in and the
// platform settings page, in Chromium against the fake server (browser only:
// the desktop shell routes none of these pages).
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { totpCode } from '../server/areas/platform-auth.mjs'
import { ls, useRig, waitHash } from './rig.mjs'

const { api, open: openPage, requestsTo } = useRig()
const open = (hash, storage) => openPage(hash, { storage })
const captchaCode = () => api.state.captchas.get(api.state.lastCaptchaId)?.code

async function typeCells(page, code) {
  for (let i = 0; i < code.length; i++) await page.locator('.code-cell').nth(i).type(code[i])
}

describe('registration', () => {
  it('signs up a tenant with the captcha shown as an image, then signs in again', async () => {
    const { context, page, errors } = await open('#/register')
    try {
      const img = page.locator('img.captcha-img')
      await img.waitFor()
      assert.match(await img.getAttribute('src'), /^data:image\/svg\+xml/)
      assert.equal(await page.locator('.auth-card svg').count(), 0)
      // open mode: no invite field; the trial banner of the server's terms
      assert.equal(await page.locator('#reg-invite').count(), 0)
      assert.equal(await page.locator('.alert.trial').innerText(), 'Free 14-day trial on sign-up: 2 agents · 500 bonus credits')
      // English browser, no ui_lang: the region starts at CN; Germany selects EUR
      assert.equal(await page.locator('#reg-region').inputValue(), 'CN')
      await page.locator('#reg-region').selectOption('DE')
      assert.equal(await page.locator('#reg-currency').inputValue(), 'EUR')

      await page.locator('#reg-name').fill('Acme Widgets')
      await page.locator('#reg-email').fill('owner@acme.test')
      await page.locator('#reg-password').fill('secret123')
      await page.locator('#reg-captcha').fill(captchaCode())
      await page.locator('.agree-box').check()
      await page.locator('.reg-btn').click()
      await waitHash(page, '#/merchant')
      assert.ok(await ls(page, 'token'))
      assert.equal(await ls(page, 'role'), '1')
      assert.equal(await ls(page, 'user_name'), 'owner')
      const sent = requestsTo('POST', '/api/auth/register')[0].body
      assert.deepEqual({ ...sent, captcha_id: undefined, captcha_code: undefined }, {
        name: 'Acme Widgets', email: 'owner@acme.test', password: 'secret123', agree_terms: true, ref: '',
        invite_code: '', region: 'DE', currency: 'EUR', captcha_id: undefined, captcha_code: undefined,
      })
      assert.equal(api.state.tenants.at(-1).name, 'Acme Widgets')

      // signed out, the new administrator signs in on the ordinary sign-in page
      await page.evaluate(() => localStorage.clear())
      await page.goto(api.url + '/#/login')
      await page.locator('#login-account').fill('owner@acme.test')
      await page.locator('#login-password').fill('secret123')
      await page.locator('.pwd-form .btn-lg-full').click()
      await waitHash(page, '#/merchant')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('an SVG carrying a script or onload runs nothing', async () => {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" width="110" height="40" onload="window.__pwned=1">' +
      '<script>window.__pwned=2</script><style>body{display:none}</style>' +
      '<image href="x" onerror="window.__pwned=3"/><text x="5" y="25">AB12</text></svg>'
    api.setAnswer('GET', '/api/public/captcha', { status: 200, body: { id: 'evil', svg } })
    const { context, page } = await open('#/register')
    try {
      const img = page.locator('img.captcha-img')
      await img.waitFor()
      // loaded as an image, whose scripts and handlers never run; and no copy
      // of the picture in the page whose handlers could run later
      await page.waitForFunction(() => document.querySelector('img.captcha-img').complete)
      assert.equal(await page.evaluate(() => window.__pwned), undefined)
      assert.equal(await page.evaluate(() => document.querySelectorAll('script:not([type=module])').length), 0)
      assert.equal(await page.evaluate(() => document.querySelectorAll('[onload], [onerror], iframe, object, embed').length), 0)
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).display), 'block')
      assert.equal(await page.locator('#reg-name').isVisible(), true)
    } finally {
      await context.close()
    }
  })

  it('a refused sign-up shows the message under the password and brings a fresh captcha', async () => {
    const { context, page } = await open('#/register')
    try {
      await page.locator('img.captcha-img').waitFor()
      const first = await page.locator('img.captcha-img').getAttribute('src')
      await page.locator('#reg-name').fill('Acme Widgets')
      await page.locator('#reg-email').fill('owner@acme.test')
      await page.locator('#reg-password').fill('secret123')
      await page.locator('#reg-captcha').fill('ZZZZ')
      await page.locator('.agree-box').check()
      await page.locator('.reg-btn').click()
      await page.locator('.field-error').waitFor()
      assert.equal(await page.locator('.field-error').innerText(), 'The captcha is wrong or has expired.')
      await page.waitForFunction((old) => document.querySelector('img.captcha-img')?.getAttribute('src') !== old, first)
      assert.equal(await page.locator('#reg-captcha').inputValue(), '')
      assert.equal(requestsTo('GET', '/api/public/captcha').length, 2)
      assert.equal(await page.evaluate(() => location.hash), '#/register')
    } finally {
      await context.close()
    }
  })

  it('closed sign-up hides the form; a referral link keeps it', async () => {
    api.state.platformSettings.register_mode = 'closed'
    const { context, page } = await open('#/register')
    try {
      await page.locator('.closed-note').waitFor()
      assert.equal(await page.locator('.reg-form').count(), 0)
      assert.equal(await page.locator('.alert.trial').count(), 0)
      await page.goto(api.url + '/#/register?ref=REXDEMO1')
      await page.locator('.reg-form').waitFor()
      assert.match(await page.locator('.referral').innerText(), /ref=REXDEMO1/)
      assert.equal(await page.locator('.alert.trial').count(), 0)
    } finally {
      await context.close()
    }
  })
})

describe('platform operators', () => {
  it('first sign-in: enrolment with QR and recovery codes, forced password change, the console; then a recovery code', async () => {
    const { context, page, errors } = await open('#/platform/login')
    try {
      await page.locator('#p-user').fill('newop')
      await page.locator('#p-password').fill('demo1234')
      await page.locator('#p-password').press('Enter')
      await waitHash(page, '#/platform/totp')
      assert.equal(await page.evaluate(() => sessionStorage.getItem('p_totp_mode')), 'setup')

      // enrolment: a QR image, the key for manual entry, no recovery-code link
      const qr = page.locator('img.qr')
      await qr.waitFor()
      assert.match(await qr.getAttribute('src'), /^data:image\/png;base64,/)
      const secret = await page.locator('code.secret').innerText()
      assert.match(secret, /^[A-Z2-7]{32}$/)
      assert.equal(await page.locator('.flip-link').count(), 0)

      // a wrong code: the error, empty cells, the focus back on the first
      await typeCells(page, '000000')
      await page.locator('.alert.err').waitFor()
      assert.equal(await page.locator('.alert.err').innerText(), 'The code is wrong or has expired.')
      assert.deepEqual(await page.locator('.code-cell').evaluateAll((c) => c.map((x) => x.value)), ['', '', '', '', '', ''])
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), '1')

      // the authenticator's code: recovery codes, shown once, then the console after the password change
      await typeCells(page, totpCode(secret, Date.now()))
      await page.locator('.recovery-pill').first().waitFor()
      const codes = await page.locator('.recovery-pill').allInnerTexts()
      assert.equal(codes.length, 8)
      assert.equal(await page.locator('.code-cell').count(), 0)
      await page.locator('.enter-btn').click()
      await waitHash(page, '#/platform/change-password')
      assert.equal(await page.evaluate(() => sessionStorage.getItem('p_pre_token')), null)
      assert.equal(await ls(page, 'platform_name'), 'Omar Operator')

      await page.locator('#pc-old').fill('demo1234')
      await page.locator('#pc-new').fill('Newpass123')
      await page.locator('#pc-confirm').fill('Newpass124')
      await page.locator('.btn-lg-full').click()
      assert.equal(await page.locator('.alert.err').innerText(), "The two new passwords don't match")
      await page.locator('#pc-confirm').fill('Newpass123')
      await page.locator('.btn-lg-full').click()
      await waitHash(page, '#/platform')
      await page.locator('.op-badge').waitFor()
      assert.equal(await page.locator('.op-badge').innerText(), 'O')
      assert.equal(await page.locator('.topbar .title').innerText(), 'Overview')
      assert.equal(await page.locator('.nav-link').count(), 19)

      // sign out, and in again: verification, this time with a recovery code
      await page.locator('.switch-btn').click()
      await waitHash(page, '#/platform/login')
      assert.equal(await ls(page, 'platform_token'), null)
      assert.equal(requestsTo('POST', '/api/platform/logout').length, 1)
      await page.locator('#p-user').fill('newop')
      await page.locator('#p-password').fill('Newpass123')
      await page.locator('.btn-lg-full').click()
      await waitHash(page, '#/platform/totp')
      await page.locator('.flip-link').click()
      await page.locator('#p-recovery').fill(`  ${codes[3]} `)
      await page.locator('.verify-btn').click()
      await waitHash(page, '#/platform')
      assert.equal(requestsTo('POST', '/api/platform/totp-verify').at(-1).body.code, codes[3])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('the two-step page without a pending login goes back to the sign-in page', async () => {
    const { context, page } = await open('#/login')
    try {
      await page.locator('#login-account').waitFor() // the first navigation has finished
      await page.evaluate(() => (location.hash = '#/platform/totp'))
      await waitHash(page, '#/platform/login')
      // replaced, not pushed: one step back is the page before it
      await page.goBack()
      await waitHash(page, '#/login')
    } finally {
      await context.close()
    }
  })
})

describe('resellers', () => {
  it('a reseller signs in to the portal; one with an initial password changes it first', async () => {
    const { context, page, errors } = await open('#/portal/login')
    try {
      await page.locator('#login-account').fill('reseller')
      await page.locator('#login-password').fill('wrong')
      await page.locator('.pwd-form .btn-lg-full').click()
      await page.locator('.pwd-form .help.err').waitFor()
      assert.equal(await page.locator('.pwd-form .help.err').innerText(), 'Wrong account or password.')
      await page.locator('#login-password').fill('demo1234')
      await page.locator('.pwd-form .btn-lg-full').click()
      await waitHash(page, '#/portal')
      assert.ok(await ls(page, 'portal_token'))
      assert.equal(await page.locator('.logo-main').innerText(), 'ov-rix Reseller Center')
      assert.equal(await page.locator('.topbar .title').innerText(), 'My customers')

      await page.locator('.switch-btn').click()
      await waitHash(page, '#/portal/login')
      assert.equal(await ls(page, 'portal_token'), null)

      await page.locator('#login-account').fill('newreseller@demo.test')
      await page.locator('#login-password').fill('demo1234')
      await page.locator('.pwd-form .btn-lg-full').click()
      await waitHash(page, '#/portal/change-password')
      await page.locator('#pcp-old').fill('demo1234')
      await page.locator('#pcp-new').fill('Partner2024')
      await page.locator('#pcp-confirm').fill('Partner2024')
      await page.locator('.pcp-btn').click()
      await waitHash(page, '#/portal')
      assert.equal(api.state.resellers.find((r) => r.id === 2).must_change_password, false)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('platform settings', () => {
  const signedIn = () => ({ platform_token: api.mintToken({ userId: 1, realm: 'platform' }), platform_name: 'Rita Root' })

  it('the trial length and an SMTP account are saved and read back', async () => {
    const { context, page, errors } = await open('#/platform/settings', signedIn())
    try {
      await page.locator('.ps-page[data-loaded="1"]').waitFor()
      await page.locator('.ps-tab[data-tab=register]').click()
      await page.locator('.trial-days').fill('30')
      await page.locator('[data-panel=register] .ps-save').click()
      await page.locator('.ps-strip').waitFor()
      assert.equal(await page.locator('.ps-strip').innerText(), 'Saved — takes effect immediately')
      const put = requestsTo('PUT', '/api/platform/settings').at(-1).body
      assert.deepEqual(Object.keys(put).sort(), ['register_guard', 'register_mode', 'trial'])
      assert.deepEqual(put.trial, { days: 30, max_agents: 2, gift_credits: 500 })

      await page.locator('.ps-tab[data-tab=email]').click()
      await page.locator('.smtp-row .edit').click()
      assert.equal(await page.locator('#smtp-pass').inputValue(), '******')
      await page.locator('#smtp-host').fill('mail.example.org')
      await page.locator('#smtp-port').fill('587')
      await page.locator('#smtp-tls').selectOption('starttls')
      await page.locator('.smtp-save').click()
      await page.locator('.modal[data-modal=smtp]').waitFor({ state: 'detached' })

      // read back after a reload
      await page.reload()
      await page.locator('.ps-page[data-loaded="1"]').waitFor()
      await page.locator('.ps-tab[data-tab=register]').click()
      assert.equal(await page.locator('.trial-days').inputValue(), '30')
      await page.locator('.ps-tab[data-tab=email]').click()
      await page.locator('.smtp-row').first().waitFor()
      assert.equal(await page.locator('.smtp-row td').first().innerText(), 'mail.example.org:587')
      assert.equal(await page.locator('.smtp-row td').nth(2).innerText(), 'STARTTLS')
      // the unchanged mask kept the stored password
      assert.equal(api.state.smtpAccounts[0].password, 'smtp-demo-secret')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('a failed read shows the error and keeps every save disabled until a read succeeds', async () => {
    api.setAnswer('GET', '/api/platform/settings', { status: 500, body: { message: 'settings store down' }, times: 1 })
    const { context, page } = await open('#/platform/settings', signedIn())
    try {
      const error = page.locator('.ps-load-error')
      await error.waitFor()
      assert.match(await error.innerText(), /settings store down/)
      const saves = page.locator('.ps-page .ps-save')
      assert.equal(await saves.count(), 7)
      for (const disabled of await saves.evaluateAll((bs) => bs.map((b) => b.disabled))) assert.equal(disabled, true)
      // the blocked words wait for the settings; the invite codes do not
      assert.equal(requestsTo('GET', '/api/platform/sensitive-words').length, 0)
      assert.equal(requestsTo('GET', '/api/platform/invite-codes').length, 1)

      await page.locator('.ps-load-error .reload').click()
      await page.locator('.ps-page[data-loaded="1"]').waitFor()
      assert.equal(await error.count(), 0)
      for (const disabled of await saves.evaluateAll((bs) => bs.map((b) => b.disabled))) assert.equal(disabled, false)
      assert.equal(await page.locator('#ps-name').inputValue(), 'ov-rix')
      assert.equal(requestsTo('PUT', '/api/platform/settings').length, 0)
    } finally {
      await context.close()
    }
  })
})
