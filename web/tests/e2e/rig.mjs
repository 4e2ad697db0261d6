// The rig of the browser tests: one fake server (which also serves the
// console build) and one Chromium per test file, pages signed in as the demo
// accounts, and the waits and answers many tests take.
import assert from 'node:assert/strict'
import { late, useFakeServer } from '../server/test-kit.mjs'
import { consoleDist, fakeShellScript, launchBrowser, mounted, seedStorage, serveStatic } from './support.mjs'

/**
 * The rig of a test file. `api`: the fake server, serving the console, reset
 * before every test (with `seed`); `api: false` for none. `consoleOnly`: the
 * console alone on another origin, as the desktop shell serves it. `browser`:
 * Chromium. Each stands for the running object once the tests run. Besides:
 * `open` and `onPage` (see openPage), and `requestsTo(method, path)`, the
 * fake server's log of those requests.
 */
export function useRig({ seed, api: withApi = true, consoleOnly: withConsoleOnly = false } = {}) {
  const api = withApi ? useFakeServer({ options: () => ({ staticDir: consoleDist() }), seed }) : null
  const consoleOnly = withConsoleOnly ? late(() => serveStatic(consoleDist()), (s) => s.close()) : null
  const browser = late(launchBrowser, (b) => b.close())
  const rig = {
    api,
    consoleOnly,
    browser,
    requestsTo: (method, path) => api.requests.filter((r) => r.method === method && r.path === path),
    open: (hash, options) => openPage(rig, hash, options),
    onPage: (hash, body, options) => onPage(rig, hash, body, options),
  }
  return rig
}

// Put in place of window.open: the addresses the console opens, in window.__opened
// (an empty tab opened first and pointed at an address later counts once pointed).
function recordWindowOpen() {
  window.__opened = []
  window.open = (url) => {
    if (url) {
      window.__opened.push(String(url))
      return null
    }
    const tab = { opener: null, closed: false, close: () => void (tab.closed = true) }
    tab.location = {
      get href() {
        return 'about:blank'
      },
      set href(to) {
        window.__opened.push(String(to))
      },
    }
    return tab
  }
}

/**
 * A new browser context with one page at `hash`, once the console has
 * mounted. The console comes from the fake server, or from the console-only
 * origin with a fake desktop shell (`shell`: its settings) or without a fake
 * server. `storage` goes into localStorage before the console starts;
 * `init` are more init scripts; `recordOpen` records window.open instead
 * (window.__opened); `permissions` are granted to the fake server's origin;
 * `clock` installs Playwright's clock, `fixedTime` fixes the page's clock at
 * that time (ms); `context` adds to the context's
 * options (English, 1400×900). Answers {context, page, errors}: `errors`
 * gathers the page's uncaught errors.
 */
export async function openPage(rig, hash, { storage, shell, init = [], recordOpen = false, permissions, clock = false, fixedTime, context: extra = {} } = {}) {
  const context = await rig.browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 }, ...extra })
  if (permissions) await context.grantPermissions(permissions, { origin: rig.api.url })
  if (shell) await context.addInitScript(fakeShellScript(shell))
  for (const script of init) await context.addInitScript(script)
  if (recordOpen) await context.addInitScript(recordWindowOpen)
  if (storage) await seedStorage(context, storage)
  const page = await context.newPage()
  if (clock) await page.clock.install()
  if (fixedTime !== undefined) await page.clock.setFixedTime(fixedTime)
  const errors = []
  page.on('pageerror', (e) => errors.push(e))
  await page.goto((shell || !rig.api ? rig.consoleOnly.url : rig.api.url + '/') + hash)
  await mounted(page)
  return { context, page, errors }
}

/** Runs `body(page)` on a page opened as openPage does; no uncaught page error may occur; the context is closed whatever happens. */
export async function onPage(rig, hash, body, options) {
  const { context, page, errors } = await openPage(rig, hash, options)
  try {
    await body(page)
    assert.deepEqual(errors, [])
  } finally {
    await context.close()
  }
}

// ---- who is signed in (localStorage of a signed-in console, in English) ----

/** A tenant's account: Ada, tenant 1's administrator (user 1), unless told otherwise (user 2: Alex, an agent). */
export function tenantSession(api, { userId = 1, role = userId === 2 ? 2 : 1, name = userId === 2 ? 'Alex Agent' : 'Ada Admin' } = {}) {
  return { lang: 'en', token: api.mintToken({ userId }), role: String(role), user_id: String(userId), user_name: name }
}

/** Rita, the platform operator (operator 1). */
export const operatorSession = (api) => ({ lang: 'en', platform_token: api.mintToken({ userId: 1, realm: 'platform' }), platform_name: 'Rita Root' })

/** Rex, the reseller (reseller 1). */
export const resellerSession = (api) => ({ lang: 'en', portal_token: api.mintToken({ userId: 1, realm: 'portal' }) })

// ---- waits and answers ----

/** Waits until `cond` holds (the fake server runs in this process). */
export async function until(cond, what = 'condition', ms = 10_000) {
  const end = Date.now() + ms
  while (!(await cond())) {
    if (Date.now() > end) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 20))
  }
}

/**
 * Starts a record of the API requests the page asks for from now on, in the
 * order it asks for them: each is noted where the console's http client
 * opens it (XMLHttpRequest.open), before anything asynchronous on its way
 * out, so a request asked for after another is always after it in the
 * record. Answers a function that reads the record: [{method, path}].
 */
export async function askedRequests(page) {
  await page.evaluate(() => {
    const noting = !!window.__askedRequests
    window.__askedRequests = []
    if (noting) return
    const open = XMLHttpRequest.prototype.open
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      const { pathname } = new URL(String(url), location.href)
      if (pathname.startsWith('/api/')) window.__askedRequests.push({ method: String(method).toUpperCase(), path: pathname })
      return open.call(this, method, url, ...rest)
    }
  })
  return () => page.evaluate(() => window.__askedRequests)
}

/**
 * Lets a held answer go (`letGo`) and waits until the page has taken the
 * answer of its `method path` request: the browser has read the whole
 * response and two turns of the page's event loop have passed (the answer's
 * handlers ran), whatever the page's clock does.
 */
export async function answerTaken(page, method, path, letGo) {
  const response = page.waitForResponse((r) => r.request().method() === method && new URL(r.url()).pathname === path)
  letGo()
  await (await response).finished()
  for (let i = 0; i < 2; i++) {
    await page.evaluate(
      () =>
        new Promise((done) => {
          const turn = new MessageChannel()
          turn.port1.onmessage = () => done()
          turn.port2.postMessage(null)
        }),
    )
  }
}

/** Waits until the location's hash is `hash`. */
export const waitHash = (page, hash) => page.waitForFunction((want) => location.hash === want, hash)

/** A toast holding `text`, case and all (Playwright's plain text match ignores case: "Saved" would match "…nothing was saved"). */
export const toast = (page, text) =>
  page
    .locator('.ui-toast', { hasText: new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) })
    .first()
    .waitFor()

/** The trimmed texts of the elements `sel` matches. */
export const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.trim()))

/** localStorage[key] of the page. */
export const ls = (page, key) => page.evaluate((k) => localStorage.getItem(k), key)

/**
 * Answers the console's question dialog: checks its message against
 * `message` (when given), types `value` (prompts) and presses OK, or cancels.
 * Waits until it is gone or replaced by the next question (the same box
 * shows it); answers the message.
 */
export async function answerDialog(page, { ok = true, value, message } = {}) {
  await page.locator('.ui-dlg').waitFor()
  const asked = await page.locator('.ui-dlg-msg').innerText()
  if (message !== undefined) assert.equal(asked, message)
  if (value !== undefined) await page.locator('.ui-dlg-input').fill(value)
  await page.locator(ok ? '.ui-dlg .ui-btn-primary' : '.ui-dlg .ui-btn-ghost').click()
  await page.waitForFunction((m) => document.querySelector('.ui-dlg-msg')?.innerText !== m, asked)
  return asked
}
