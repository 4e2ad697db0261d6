// The server set-up page and the sign-in page against the fake server:
// where each kind of account lands, the lock box, the desktop footer, and the
// set-up page's probe and storage (fake shell global object).
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ls, until, useRig, waitHash } from './rig.mjs'
import { TEST_DEFAULT_SERVER } from './support.mjs'

// `api`: the fake server; in the browser cases it also serves the console.
// `consoleOnly`: the console alone, on another origin, as the desktop shell serves it.
const { api, open: openPage, requestsTo } = useRig({ consoleOnly: true })

/**
 * A fresh page. `shell`: settings of a fake desktop shell (the console then
 * comes from its own origin); `storage`: localStorage before the first start.
 */
const open = ({ shell, storage, hash = '#/login' } = {}) => openPage(hash, { shell, storage })

const ss = (page, k) => page.evaluate((key) => sessionStorage.getItem(key), k)
const fakeShell = (page) => page.evaluate(() => window.__fakeShell)

async function passwordSignIn(page, account, password) {
  await page.locator('#login-account').fill(account)
  await page.locator('#login-password').fill(password)
  await page.locator('.pwd-form .btn-lg-full').click()
}

describe('sign-in lands by account', () => {
  // [account, where it lands, role stored]
  const table = [
    ['admin@demo.test', '#/merchant', '1'],
    ['agent', '#/app', '2'],
    ['new@demo.test', '#/change-password', '2'],
  ]
  for (const [account, landing, role] of table) {
    it(`${account} → ${landing}`, async () => {
      const { context, page, errors } = await open()
      try {
        await page.locator('.pwd-form').waitFor()
        await passwordSignIn(page, `  ${account} `, 'demo1234')
        await waitHash(page, landing)
        assert.ok(await ls(page, 'token'))
        assert.equal(await ls(page, 'role'), role)
        assert.match(await ls(page, 'user_id'), /^\d+$/)
        assert.deepEqual(requestsTo('POST', '/api/auth/login')[0].body, { email: account, password: 'demo1234' })
        assert.deepEqual(errors, [])
      } finally {
        await context.close()
      }
    })
  }

  it('an account with two-factor sign-in goes on to /totp with the pending login', async () => {
    const { context, page } = await open()
    try {
      await passwordSignIn(page, 'totp', 'demo1234')
      await waitHash(page, '#/totp')
      assert.ok(await ss(page, 'pre_token'))
      assert.equal(await ss(page, 'totp_email'), 'totp')
      assert.equal(await ls(page, 'token'), null)
    } finally {
      await context.close()
    }
  })

  it('a two-factor answer without its pending login is an error, not a sign-in', async () => {
    api.setAnswer('POST', '/api/auth/login', { status: 200, body: { need_totp: true, role: 2, name: 'X' }, times: 1 })
    const { context, page } = await open()
    try {
      await passwordSignIn(page, 'agent', 'demo1234')
      const err = page.locator('.pwd-form .help.err')
      await err.waitFor()
      assert.equal(
        await err.innerText(),
        'The server asked for two-factor authentication, but its answer was incomplete. Try again or contact your admin.',
      )
      assert.equal(await page.evaluate(() => location.hash), '#/login')
      assert.equal(await ls(page, 'token'), null)
      assert.equal(await ls(page, 'role'), null)
      assert.equal(await ss(page, 'pre_token'), null)
      // the button is usable again
      assert.equal(await page.locator('.pwd-form .btn-lg-full').isDisabled(), false)
    } finally {
      await context.close()
    }
  })

  it('SMS sign-in: code requested, countdown shown, agent lands on /app', async () => {
    const { context, page } = await open()
    try {
      await page.locator('.login-tab').nth(1).click()
      await page.locator('#login-phone').fill('13800000002')
      await page.locator('.code-btn').click()
      await page.locator('.sms-form .help:not(.err)').waitFor()
      assert.equal(await page.locator('.sms-form .help').innerText(), 'Code sent')
      assert.match(await page.locator('.code-btn').innerText(), /^Resend in \d+s$/)
      assert.equal(await page.locator('.code-btn').isDisabled(), true)
      assert.deepEqual(requestsTo('POST', '/api/auth/sms-code')[0].body, { phone: '13800000002' })
      await page.locator('#login-code').fill('654321')
      await page.locator('#login-code').press('Enter')
      await waitHash(page, '#/app')
      assert.equal(await ls(page, 'role'), '2')
    } finally {
      await context.close()
    }
  })
})

describe('two-factor code cells', () => {
  // [step, how it is reached]: the agents' step and the platform operators' share the cells
  const steps = [
    ['the two-factor step', async (page) => {
      await passwordSignIn(page, 'totp', 'demo1234')
      await waitHash(page, '#/totp')
    }, '#/login'],
    ["the platform operators' step", async (page) => {
      await page.locator('#p-user').fill('root')
      await page.locator('#p-password').fill('demo1234')
      await page.locator('#p-password').press('Enter')
      await waitHash(page, '#/platform/totp')
    }, '#/platform/login'],
  ]
  const cellsOf = (page) => page.locator('.code-cell').evaluateAll((cells) => cells.map((c) => c.value))
  const focusOn = (page, cell) => page.waitForFunction((n) => document.activeElement?.matches(`.code-cell[aria-label="${n}"]`) === true, cell)

  for (const [step, reach, hash] of steps) {
    it(`${step}: Backspace in an empty cell goes back and leaves the digit there; in a full one it clears that digit`, async () => {
      const { context, page, errors } = await open({ hash })
      try {
        await reach(page)
        await page.locator('.code-cell').first().focus()
        await page.keyboard.type('123')
        await focusOn(page, '4')
        await page.keyboard.press('Backspace')
        await focusOn(page, '3')
        assert.deepEqual(await cellsOf(page), ['1', '2', '3', '', '', ''])
        await page.keyboard.press('Backspace')
        await page.waitForFunction(() => document.querySelectorAll('.code-cell')[2].value === '')
        await focusOn(page, '3')
        await page.keyboard.press('Backspace')
        await focusOn(page, '2')
        assert.deepEqual(await cellsOf(page), ['1', '2', '', '', '', ''])
        assert.deepEqual(errors, [])
      } finally {
        await context.close()
      }
    })
  }
})

describe('refusals', () => {
  it('a wrong password shows the server message under the form', async () => {
    const { context, page } = await open()
    try {
      await passwordSignIn(page, 'agent', 'wrong')
      await page.locator('.pwd-form .help.err').waitFor()
      assert.equal(await page.locator('.pwd-form .help.err').innerText(), 'Wrong account or password.')
      assert.equal(await page.locator('.lock-box').count(), 0)
    } finally {
      await context.close()
    }
  })

  it('429 shows the lock box and no error line; the next attempt clears both', async () => {
    const { context, page } = await open()
    try {
      // the fifth wrong password locks the account
      for (let i = 1; i <= 5; i++) {
        await passwordSignIn(page, 'agent', 'wrong' + i)
        await until(() => requestsTo('POST', '/api/auth/login').filter((r) => r.status !== null).length === i)
        await page.locator('.pwd-form .btn-lg-full:not([disabled])').waitFor()
      }
      const lock = page.locator('.lock-box')
      await lock.waitFor()
      assert.equal(await lock.innerText(), 'Too many failed sign-ins. Try again in 15 minutes.')
      assert.equal(await page.locator('.pwd-form .help.err').count(), 0)
      assert.equal(requestsTo('POST', '/api/auth/login').at(-1).status, 429)
      // the lock box sits above the sign-in button
      const lockBox = await lock.boundingBox()
      const button = await page.locator('.pwd-form .btn-lg-full').boundingBox()
      assert.ok(lockBox.y < button.y)

      // the form stays usable: another account's wrong password replaces the lock box with the error
      await passwordSignIn(page, 'admin', 'wrong')
      await page.locator('.pwd-form .help.err').waitFor()
      assert.equal(await page.locator('.lock-box').count(), 0)
      assert.equal(await page.locator('.pwd-form .help.err').innerText(), 'Wrong account or password.')
    } finally {
      await context.close()
    }
  })
})

describe('sign-in footer', () => {
  it('in a browser: sign-up, forgot password and the other portals', async () => {
    const { context, page } = await open()
    try {
      await page.locator('.login-links').waitFor()
      const hrefs = await page.locator('.auth-card a').evaluateAll((as) => as.map((a) => a.getAttribute('href')))
      assert.deepEqual(hrefs, ['#/register', '#/forgot-password', '#/portal/login', '#/platform/login'])
    } finally {
      await context.close()
    }
  })

  it('in the desktop shell: forgot password and the way back to the set-up page', async () => {
    const { context, page } = await open({ shell: { server_addr: api.url }, storage: { server_addr: api.url } })
    try {
      await page.locator('.login-links').waitFor()
      const links = page.locator('.auth-card a')
      assert.deepEqual(await links.evaluateAll((as) => as.map((a) => a.getAttribute('href'))), ['#/forgot-password', '#/desktop-setup'])
      assert.deepEqual(await links.allInnerTexts(), ['Forgot password?', 'Change system address'])
      assert.equal(await page.locator('.login-ends').count(), 0)

      // and the desktop sign-in talks to the stored server
      await passwordSignIn(page, 'agent@demo.test', 'demo1234')
      await waitHash(page, '#/app')
    } finally {
      await context.close()
    }
  })
})

describe('answers that are not the service, and referral links', () => {
  it('a sign-in answered without a token is a failure that says the address does not look like the service', async () => {
    api.setAnswer('POST', '/api/auth/login', { status: 200, body: { ok: true }, times: 1 })
    const { context, page } = await open()
    try {
      await passwordSignIn(page, 'agent', 'demo1234')
      const err = page.locator('.pwd-form .help.err')
      await err.waitFor()
      assert.equal(
        await err.innerText(),
        "This address doesn't look like the helpdesk service: the sign-in returned no session. Check the system address or contact your admin.",
      )
      assert.equal(await page.evaluate(() => location.hash), '#/login')
      assert.deepEqual([await ls(page, 'token'), await ls(page, 'role'), await ls(page, 'user_name')], [null, null, null])
    } finally {
      await context.close()
    }
  })

  it('a plain registration link lands on the registration page with its code; "Sign up" keeps a code that brought the visitor to the sign-in page', async () => {
    const { context, page } = await open()
    try {
      await page.goto(api.url + '/register?ref=REXDEMO1')
      await page.locator('.reg-form').waitFor()
      assert.equal(await page.evaluate(() => location.hash), '#/register?ref=REXDEMO1')
      assert.match(await page.locator('.referral').innerText(), /ref=REXDEMO1/)

      await page.goto(api.url + '/?ref=NINADEMO#/login')
      await page.locator('.link-register').click()
      await page.locator('.reg-form').waitFor()
      assert.equal(await page.evaluate(() => location.hash), '#/register?ref=NINADEMO')
      assert.match(await page.locator('.referral').innerText(), /ref=NINADEMO/)

      // the sign-up carries the code to the server
      api.setAnswer('POST', '/api/auth/register', { status: 400, body: { message: 'stop here' }, times: 1 })
      await page.locator('.reg-form button.btn-lg-full').click()
      await until(() => requestsTo('POST', '/api/auth/register').length === 1, 'the sign-up')
      assert.equal(requestsTo('POST', '/api/auth/register')[0].body.ref, 'NINADEMO')
    } finally {
      await context.close()
    }
  })
})

describe('desktop set-up page', () => {
  const input = (page) => page.locator('#setup-addr')
  const connect = (page) => page.locator('.setup-card .btn-lg-full')

  it('first start: prefilled with the default; a typed address is checked through /healthz and stored in both places', async () => {
    const { context, page, errors } = await open({ shell: {}, hash: '' })
    try {
      await waitHash(page, '#/desktop-setup')
      await input(page).waitFor()
      assert.equal(await input(page).inputValue(), TEST_DEFAULT_SERVER)
      assert.equal(await page.locator('.setup-card h1').innerText(), 'Connect to your helpdesk')
      assert.equal((await fakeShell(page)).saves, 1)

      // blanks, an upper-case scheme and trailing slashes
      const typed = `  ${api.url.replace('http://', 'HTTP://')}//  `
      await input(page).fill(typed)
      await input(page).press('Enter')
      await waitHash(page, '#/login')

      assert.equal(requestsTo('GET', '/healthz').length, 1)
      assert.equal(requestsTo('GET', '/healthz')[0].headers.authorization, null)
      assert.equal(await ls(page, 'server_addr'), api.url)
      const shell = await fakeShell(page)
      assert.equal(shell.settings.server_addr, api.url)
      assert.equal(shell.saves, 2)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })

  it('opened again, it shows the stored address', async () => {
    const addr = 'https://chat.example.com'
    const { context, page } = await open({ shell: { server_addr: addr }, storage: { server_addr: addr }, hash: '#/desktop-setup' })
    try {
      await input(page).waitFor()
      assert.equal(await input(page).inputValue(), addr)
    } finally {
      await context.close()
    }
  })

  it('a server answering 503 is refused and nothing is stored', async () => {
    api.setAnswer('GET', '/healthz', { status: 503, body: { message: 'down' } })
    const { context, page } = await open({ shell: {}, hash: '' })
    try {
      await input(page).waitFor()
      await input(page).fill(api.url)
      await connect(page).click()
      const err = page.locator('.setup-card .help.err')
      await err.waitFor()
      assert.equal(await err.innerText(), "Can't reach this address. Check the URL and your network, or contact your admin.")
      assert.equal(await page.evaluate(() => location.hash), '#/desktop-setup')
      assert.equal(await ls(page, 'server_addr'), TEST_DEFAULT_SERVER)
      assert.equal((await fakeShell(page)).settings.server_addr, TEST_DEFAULT_SERVER)
    } finally {
      await context.close()
    }
  })

  it('an empty address asks for one and sends nothing', async () => {
    const { context, page } = await open({ shell: {}, hash: '' })
    try {
      await input(page).waitFor()
      await input(page).fill('  / ')
      await connect(page).click()
      await page.locator('.setup-card .help.err').waitFor()
      assert.equal(await page.locator('.setup-card .help.err').innerText(), 'Please enter the system address')
      assert.equal(requestsTo('GET', '/healthz').length, 0)
    } finally {
      await context.close()
    }
  })

  it('while the probe runs the button says so and is disabled', async () => {
    api.setAnswer('GET', '/healthz', { delayMs: 1500, times: 1 })
    const { context, page } = await open({ shell: {}, hash: '' })
    try {
      await input(page).waitFor()
      await input(page).fill(api.url)
      await connect(page).click()
      await page.waitForFunction(() => document.querySelector('.setup-card .btn-lg-full')?.textContent?.trim() === 'Connecting…')
      assert.equal(await connect(page).isDisabled(), true)
      await waitHash(page, '#/login')
      assert.equal(await ls(page, 'server_addr'), api.url)
    } finally {
      await context.close()
    }
  })
})
