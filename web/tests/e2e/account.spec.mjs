// The agent's own account against the fake server: two-factor switched on in
// the profile and then used to sign in (with a code and with a recovery code),
// forgot → reset → sign in with the new password, a password change that
// keeps this session and signs the others out, an idle lock that Tab cannot
// leave, and the desktop block with a fake shell.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startFakeServer } from '../server/fake-server.mjs'
import { DEMO_TOTP_CODE } from '../server/data.mjs'
import { consoleDist, fakeShellScript, launchBrowser, mounted, seedStorage, serveStatic } from './support.mjs'

let api
let consoleOnly
let browser

before(async () => {
  const dist = consoleDist()
  api = await startFakeServer({ port: 0, staticDir: dist })
  consoleOnly = await serveStatic(dist)
  browser = await launchBrowser()
})

after(async () => {
  await browser?.close()
  await consoleOnly?.close()
  await api?.close()
})

beforeEach(() => api.reset())

/** A fresh browser page; `agent` seeds the demo agent's sign-in; `shell` a fake desktop shell. */
async function open(hash, { agent = false, shell, install, storage: more = {} } = {}) {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 } })
  const storage = { lang: 'en', ...more }
  if (agent) Object.assign(storage, { token: api.mintToken({ userId: 2 }), role: '2', user_id: '2', user_name: 'Alex Agent' })
  if (shell) {
    await context.addInitScript(fakeShellScript(shell.settings ?? {}))
    if (shell.script) await context.addInitScript(shell.script)
    storage.server_addr = api.url
  }
  await seedStorage(context, storage)
  const page = await context.newPage()
  if (install) await page.clock.install()
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  await page.goto((shell ? consoleOnly.url : api.url + '/') + hash)
  await mounted(page)
  return { context, page, errors }
}

const waitHash = (page, h) => page.waitForFunction((want) => location.hash.split('?')[0] === want, h)
const ls = (page, k) => page.evaluate((key) => localStorage.getItem(key), k)

async function signIn(page, account, password) {
  await waitHash(page, '#/login')
  await page.locator('#login-account').fill(account)
  await page.locator('#login-password').fill(password)
  await page.locator('.pwd-form .btn-lg-full').click()
}

async function signOutLocally(page) {
  await page.evaluate(() => localStorage.clear())
  await page.goto(api.url + '/#/login')
  await mounted(page)
}

describe('two-factor', () => {
  it('switched on in the profile, then the sign-in asks for a code; a recovery code works once', async () => {
    const { context, page, errors } = await open('#/app/profile', { agent: true })
    try {
      await page.locator('.totp-start').click()
      const secret = page.locator('.totp .secret')
      await secret.waitFor()
      assert.match(await secret.innerText(), /^[A-Z2-7]{16}$/)
      await page.locator('.totp-code').fill(DEMO_TOTP_CODE)
      await page.locator('.totp-confirm').click()
      await page.locator('.recovery .code').first().waitFor()
      const codes = await page.locator('.recovery .code').allInnerTexts()
      assert.equal(codes.length, 10)
      assert.equal(await page.locator('.totp').getAttribute('data-state'), 'on')

      // With the authenticator's code.
      await signOutLocally(page)
      await signIn(page, 'agent@demo.test', 'demo1234')
      await waitHash(page, '#/totp')
      assert.match(await page.locator('.auth-sub').innerText(), /agent@demo\.test/)
      await page.locator('.code-cell').first().focus()
      await page.keyboard.type(DEMO_TOTP_CODE) // each digit moves on; the sixth submits
      await waitHash(page, '#/app')
      assert.ok(await ls(page, 'token'))
      assert.equal(await page.evaluate(() => sessionStorage.getItem('pre_token')), null)

      // With a recovery code (typed in lower case, with blanks): once.
      for (const [attempt, lands] of [[1, '#/app'], [2, '#/totp']]) {
        await signOutLocally(page)
        await signIn(page, 'agent', 'demo1234')
        await waitHash(page, '#/totp')
        await page.locator('.mode-link').click()
        await page.locator('#totp-recovery').fill(`  ${codes[4].toLowerCase()} `)
        await page.locator('.totp-verify').click()
        if (attempt === 1) {
          await waitHash(page, lands)
        } else {
          const err = page.locator('.totp-err')
          await err.waitFor()
          assert.equal(await err.innerText(), 'The code is wrong or has expired.')
          assert.equal(await page.evaluate(() => location.hash), '#/totp')
        }
      }
      const verifies = api.requests.filter((r) => r.path === '/api/auth/totp-verify').map((r) => [r.body.code, r.status])
      assert.deepEqual(verifies, [[DEMO_TOTP_CODE, 200], [codes[4].toLowerCase(), 200], [codes[4].toLowerCase(), 401]])
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('password recovery', () => {
  it('forgot → the e-mailed link → a new password → sign in with it', async () => {
    const { context, page, errors } = await open('#/login')
    try {
      await page.locator('.link-forgot').click()
      await waitHash(page, '#/forgot-password')
      await page.locator('#forgot-email').fill('agent@demo.test')
      await page.locator('.send-link').click()
      const sent = page.locator('.sent-box')
      await sent.waitFor()
      assert.match(await sent.innerText(), /reset link has been sent/)
      const mail = api.state.outbox.at(-1)
      assert.equal(mail.to, 'agent@demo.test')

      await page.goto(api.url + mail.link)
      await page.locator('#setpwd-new').fill('fresh2024pw')
      await page.locator('#setpwd-again').fill('fresh2024pw')
      await page.locator('#setpwd-again').press('Enter')
      await waitHash(page, '#/login')
      await signIn(page, 'agent@demo.test', 'demo1234')
      await page.locator('.pwd-form .help.err').waitFor()
      await signIn(page, 'agent@demo.test', 'fresh2024pw')
      await waitHash(page, '#/app')

      // The link works once: a second use shows the expiry box with the way back.
      await signOutLocally(page)
      await page.goto(api.url + mail.link)
      await page.locator('#setpwd-new').fill('other2024pw')
      await page.locator('#setpwd-again').fill('other2024pw')
      await page.locator('.setpwd-submit').click()
      const expired = page.locator('.expired-box')
      await expired.waitFor()
      assert.match(await expired.innerText(), /This link has expired or was already used\./)
      await page.locator('.retry-forgot').click()
      await waitHash(page, '#/forgot-password')
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})

describe('password change', () => {
  it('keeps this session and signs the others out', async () => {
    const here = await open('#/app/profile', { agent: true })
    const elsewhere = await open('#/app', { agent: true })
    try {
      const { page } = here
      // The other page asks for the same figures with its own (soon refused) token.
      const otherAuth = 'Bearer ' + (await ls(elsewhere.page, 'token'))
      await page.locator('#pf-pwd-old').fill('demo1234')
      await page.locator('#pf-pwd-new').fill('fresh2024pw')
      await page.locator('#pf-pwd-confirm').fill('fresh2024pw')
      await page.locator('.pwd-save').click()
      const result = page.locator('.pwd-result.info')
      await result.waitFor()
      assert.equal(await result.innerText(), 'Password changed — all other devices have been signed out')

      // This page goes on with its new token; the other one is sent to sign in.
      await page.locator('.pf-tab[data-tab="stats"]').click()
      await page.locator('.t-num').first().waitFor()
      await page.reload()
      await mounted(page)
      await page.locator('.profile-page').waitFor()
      assert.equal(await page.evaluate(() => location.hash), '#/app/profile')
      const mine = api.requests.filter(
        (r) => r.path === '/api/agent/my-stats' && r.headers.authorization !== otherAuth && r.status !== null,
      )
      assert.ok(mine.length > 0 && mine.every((r) => r.status === 200), JSON.stringify(mine.map((r) => r.status)))

      await elsewhere.page.reload()
      await waitHash(elsewhere.page, '#/login')
      assert.equal(await ls(elsewhere.page, 'token'), null)
    } finally {
      await here.context.close()
      await elsewhere.context.close()
    }
  })

  it('a forced change of the initial password lands in the workspace; a refusal shows in the red box', async () => {
    const { context, page } = await open('#/login')
    try {
      await signIn(page, 'new@demo.test', 'demo1234')
      await waitHash(page, '#/change-password')
      await page.locator('#chg-old').fill('demo1234')
      await page.locator('#chg-new').fill('demo1234')
      await page.locator('#chg-again').fill('demo1234')
      await page.locator('.change-submit').click()
      const err = page.locator('.change-err')
      await err.waitFor()
      assert.equal(await err.innerText(), "The new password can't be the same as the current one.")
      await page.locator('#chg-new').fill('fresh2024pw')
      await page.locator('#chg-again').fill('fresh2024pw')
      await page.locator('.change-submit').click()
      await waitHash(page, '#/app')
    } finally {
      await context.close()
    }
  })
})

describe('idle lock', () => {
  it('Tab cannot leave the lock, and the page beneath is inert', async () => {
    // An agent cannot read the tenant's setting: the minutes last read in this browser apply.
    const { context, page } = await open('#/app', { agent: true, install: true, storage: { idle_lock_min: '1' } })
    try {
      await page.locator('.ws-page').waitFor()
      await page.clock.runFor(2 * 60_000)
      const lock = page.locator('.idle-lock')
      await lock.waitFor()
      const inLock = () => page.evaluate(() => !!document.activeElement?.closest('.idle-lock'))
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab')
        assert.ok(await inLock(), `focus left the lock after ${i + 1} presses`)
      }
      assert.equal(await page.evaluate(() => document.querySelector('#app').hasAttribute('inert')), true)
      // a click where the menu is, beneath the lock, neither reaches it nor takes the focus
      await page.mouse.click(40, 200)
      assert.ok(await inLock())
      assert.equal(await page.evaluate(() => location.hash), '#/app')

      await page.locator('.lock-input').fill('demo1234')
      await page.locator('.lock-btn').click()
      await lock.waitFor({ state: 'detached' })
      assert.equal(await page.evaluate(() => document.querySelector('#app').hasAttribute('inert')), false)
    } finally {
      await context.close()
    }
  })
})

describe('desktop block (fake shell)', () => {
  it('records a shortcut into settings.json and announces it; a refused launch at login shows the error, unticked', async () => {
    // launch at login as a shell whose service cannot write its entry
    const script = `(() => {
      window.__OVRIX_SHELL__.autostart = {
        isEnabled: async () => false,
        enable: async () => { throw new Error('cannot create /home/u/.config/autostart: Read-only file system') },
        disable: async () => {},
      }
    })()`
    const { context, page, errors } = await open('#/app/profile', { agent: true, shell: { settings: { server_addr: 'x' }, script } })
    try {
      await page.locator('.pf-tab[data-tab="prefs"]').click()
      const field = page.locator('.shortcut')
      await field.waitFor()
      assert.equal(await field.inputValue(), 'CmdOrCtrl+Shift+K')
      await field.click()
      await page.keyboard.press('Shift+J') // Shift alone: refused
      assert.equal(await field.inputValue(), 'CmdOrCtrl+Shift+K')
      await page.keyboard.press('Control+Alt+j')
      assert.equal(await field.inputValue(), 'CmdOrCtrl+Alt+J')
      await page.waitForFunction(() => window.__fakeShell.settings.shortcut === 'CmdOrCtrl+Alt+J')
      const emitted = await page.evaluate(() => window.__fakeShell.emitted.filter((e) => e.name === 'app:shortcut'))
      assert.deepEqual(emitted, [{ name: 'app:shortcut', payload: 'CmdOrCtrl+Alt+J' }])

      await page.locator('.auto-start').check({ force: true }).catch(() => {})
      const toast = page.locator('.ui-toast-text', { hasText: 'launch at startup' })
      await toast.first().waitFor()
      assert.match(await toast.first().innerText(), /Read-only file system/)
      await page.waitForFunction(() => !document.querySelector('.auto-start').checked)
      assert.deepEqual(errors, [])
    } finally {
      await context.close()
    }
  })
})
